// Duomira: a 3D model as a free-viewing stereo pair.

#include <QCoreApplication>
#include <QIcon>
#include <exception>

#include "app/command_line.h"
#include "app/fault_report.h"
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/model_opener.h"
#include "app/qt_host.h"
#include "app/start_up.h"
#include "app/stereo_mode.h"

namespace {

// The icon rendered from the SVG at the hicolor sizes, built into the program, so the window
// needs neither the SVG plugin nor an installed icon theme.
QIcon Window_Icon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/%1x%1/apps/duomira.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = Answer_Help_Or_Version(argc, argv)) return *status;
    // Picture1 needs a native window of its own; its neighbours need none.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    Duomira_Application application(argc, argv);
    const Command_Line line = Read_Command_Line(QCoreApplication::arguments());
    if (line.Exit_Status) return *line.Exit_Status;
    QApplication::setWindowIcon(Window_Icon());
    // Docks and task bars match the window to its desktop entry by this (Wayland's app id) or by
    // the X11 class "duomira", which the entry names as StartupWMClass.
    QGuiApplication::setDesktopFileName("org.duomira.Duomira");
    Install_Qt_Host();
    DuomiraForm form;  // outside the try, so the window stays behind the fault's message box
    try {
        Start_Up(form);
        Set_Stereo_Mode(form, line.Mode);
        Set_Swap_Lines(form, line.Swap_Lines);
        Open_Model_Files(form, line.Files);  // each opens off the frame loop, in this order
        Frame_Loop(form);                    // ends only with the process
    } catch (const std::exception& fault) {
        Report_Fault(fault.what());
    }
}
