// Duomira: a 3D model as a free-viewing stereo pair.

#include <QCoreApplication>
#include <exception>

#include "app/fault_report.h"
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/qt_host.h"
#include "app/start_up.h"

int main(int argc, char** argv) {
    // Picture1 needs a native window of its own; its neighbours need none.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    Duomira_Application application(argc, argv);
    Install_Qt_Host();
    DuomiraForm form;  // outside the try, so the window stays behind the fault's message box
    try {
        Start_Up(form);
        Frame_Loop(form);  // ends only with the process
    } catch (const std::exception& fault) {
        Report_Fault(fault.what());
    }
}
