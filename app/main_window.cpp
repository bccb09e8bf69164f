#include "main_window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QWindow>

#include "app/control_handlers.h"
#include "app/controls_layout.h"
#include "app/echo_entry.h"
#include "app/first_use.h"
#include "app/frame_loop.h"
#include "app/help_window.h"
#include "app/model_opener.h"
#include "app/motion_detail.h"
#include "app/qt_host.h"
#include "app/shown_frame.h"
#include "app/stereo_mode.h"
#include "app/up_axis_menu.h"
#include "app/user_settings.h"
#include "app/view_keys.h"

DuomiraForm::DuomiraForm()
    : Frame(std::make_unique<Frame_Loop_State>()), Opener(std::make_unique<Model_Opener>()) {
    setObjectName("DuomiraForm");
    Build_Window(*this);    // fixed single border, the client area and its place on the screen
    Build_Menu(*this);      // Application > Open Model..., Limit Frame Rate, pictures, Exit; Help
    Build_View_Menu(*this);  // View > Stereo Mode, Full Screen: between the two
    // Application > Up Axis, for an imported file; a new axis opens the file again.
    Build_Up_Axis_Menu(*this, [this](const QString& path) { Open_Model_Files(*this, {path}); });
    Build_Controls(*this);  // Picture1 and the View Adjustments, Object and Information panels
    Connect_Handlers(*this);
    Make_Echo_Boxes_Editable(*this);  // a value typed beside a slider moves it
    Watch_View_Motion(*this);         // a moving slider draws a big model simplified meanwhile
    Install_First_Use_Aids(*this);    // "Choose a model…", what the figures count, F1 and Ctrl+Q
    Restore_User_Settings(*this);     // Limit Frame Rate as the user last left it
    Install_F1_Help(*this);       // F1 anywhere in the program opens the help window
    Prepare_Model_Opener(*this);  // the importer beside the program, the user's cache, drops
    // Start-up proper (showing the window, the view values, the device) is Start_Up's.
}

DuomiraForm::~DuomiraForm() = default;

void DuomiraForm::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_Unload();
}

bool DuomiraForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Picture_Window) {
        // Any button, any shift state; a double click's second press arrives as a press too.
        if (event->type() == QEvent::MouseButtonPress) {
            // Keys go to the picture that was clicked, not to a slider that had the focus before.
            setFocus(Qt::MouseFocusReason);
            Picture_Mouse_Down(*this);
        }
        if (event->type() == QEvent::KeyPress && View_Key_Pressed(*this, static_cast<QKeyEvent*>(event)->key()))
            return true;
        if (event->type() == QEvent::MouseButtonRelease) Picture_Mouse_Up(*this);
        // What the screen shows of the picture is no longer known: the next pass draws it.
        if (event->type() == QEvent::Expose || event->type() == QEvent::Resize) Forget_Shown_Frame(*this);
        // Picture1 is a window of its own: a drop on it reaches it, not the form's widgets.
        if (event->type() == QEvent::DragEnter) dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        if (event->type() == QEvent::Drop) dropEvent(static_cast<QDropEvent*>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

// Keys the control with the focus did not take come here.
void DuomiraForm::keyPressEvent(QKeyEvent* event) {
    if (!View_Key_Pressed(*this, event->key())) QMainWindow::keyPressEvent(event);
}

void DuomiraForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!Dropped_Model_Files(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DuomiraForm::dropEvent(QDropEvent* event) {
    const QStringList files = Dropped_Model_Files(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    Open_Model_Files(*this, files);
}
