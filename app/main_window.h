#pragma once
// The program's one main window and what it owns: the Scene, the renderer and the controls.
//   DuomiraForm form;        builds every control and the menu and wires their handlers
//   Start_Up(form)           start-up steps 1 to 11 (start_up.h)
//   Frame_Loop(form)         step 12: one Frame_Pass after another, never returns (frame_loop.h)
// Handlers only set Scene fields and echo values; drawing happens in the frame pass alone.
// Every control carries its name as objectName, so tests find them by name too.
// Errors in app/: a failure the user can act on (a file that cannot be opened or saved, a
// picture that is not shown) is one message box through the host's Show_Message with the
// lower room's message, and the window goes on. A Fault from any room is caught only at the
// top (Duomira_Application::notify for handlers, main for start-up and the loop; fault_report.h):
// one message box, then the end of the process. The command line alone answers on stderr with
// an exit status (command_line.h), before any window.

#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/control_table.h"
#include "app/first_use.h"
#include "app/stereo_mode.h"
#include "mesh_view/mesh_view.h"
#include "model/scene.h"
#include "render/renderer.h"
#include "settings/settings.h"
#include "stereo/stereo.h"
#include "view/view.h"

class QAction;
class QMenu;
class QTextBrowser;
class QWindow;
struct Frame_Loop_State;
struct Model_Opener;

class DuomiraForm : public QMainWindow {
    Q_OBJECT

public:
    DuomiraForm();
    ~DuomiraForm() override;

    // ~130 KB of fixed tables: on the heap, all zero.
    const std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Renderer renderer{};
    // A full-detail model when one is on show (mesh_view/mesh_view.h); none while the Scene's
    // faces are the model.
    Mesh_View Mesh;
    // How the model on show draws and measures its eyes, the faces' or the mesh's, decided at each
    // call: the frame pass, the capture, the stereo modes and the comfort figures all use it.
    const Eye_Drawing Drawing = Shown_Drawing(*scene, Mesh, renderer);

    // The frame loop's state: its clock and cursor (tests put fakes in Frame->Services) and the
    // drag's reference point. The loop owns its meaning (frame_loop.h); the window only keeps it
    // where the mouse handlers reach it too.
    const std::unique_ptr<Frame_Loop_State> Frame;

    // The files the user opened, and the one being opened (app/model_opener.h).
    const std::unique_ptr<Model_Opener> Opener;

    // What the user did to the lighting and texture switches in this run (first_use.h).
    Switch_Choices Switches;

    // The model last chosen and the drags since, for the settings a save writes.
    View_History History;
    // Save Picture only asks; the next frame pass captures the pair right after drawing it,
    // with the settings of that frame (picture_output.h).
    bool Save_Picture_Asked = false;
    QString Last_Picture_Path;  // the save dialog's file name, the last one saved; empty before the first
    // The screen the comfort figures are for; the comfort window's fields change it.
    Screen_Geometry Screen{};
    std::unique_ptr<QWidget> Comfort_Window;  // made on the first Stereo Comfort...

    // What Picture1 shows (View > Stereo Mode, app/stereo_mode.h): the free-viewing pair unless
    // the user picks another mode; not saved. The swap trades the eyes' lines in the
    // interlaced modes; the full screen view, while it is open, shows the mode alone.
    Stereo_Mode Mode{};
    bool Swap_Lines = false;
    std::unique_ptr<QWidget> Full_Screen_View;

    QString Help_File;                          // set at start-up: <program dir>/DuomiraHelp.html
    std::unique_ptr<QTextBrowser> Help_Window;  // made on the first F1

    // The drawing surface: a native window of its own that the device presents into, held
    // in a container widget that sits at Picture1's place.
    QWindow* Picture_Window = nullptr;

    // Every control of control_table.h under its own name: Picture1, Frame1, HScroll_Img_Sep...
#define DUOMIRA_CONTROL_MEMBER(name, kind, ...) Widget_Of<Control_Kind::kind>* name = nullptr;
    DUOMIRA_CONTROL_TABLE(DUOMIRA_CONTROL_MEMBER)
#undef DUOMIRA_CONTROL_MEMBER

    QAction* Menu_Application_Limit_Frame_Rate = nullptr;
    QMenu* Menu_Application_Recent = nullptr;  // Open Recent (app/recent_files.h)
    QMenu* Menu_Application_Up_Axis = nullptr;  // an imported file's up axis (up_axis_menu.h)
    QAction *Menu_Application_Open = nullptr, *Menu_Application_Save_Picture = nullptr,
            *Menu_Application_Copy_Pair = nullptr, *Menu_Application_Stereo_Comfort = nullptr;
    QAction *Menu_Application_Exit = nullptr, *Menu_Help_Help = nullptr, *Menu_Help_About = nullptr;
    std::array<QAction*, Stereo_Mode_Count> Menu_View_Stereo_Mode{};  // in Stereo_Mode_Entries' order
    QAction *Menu_View_Swap_Lines = nullptr, *Menu_View_Full_Screen = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;                // closing by any means ends the process
    bool eventFilter(QObject* watched, QEvent* event) override;  // F1 anywhere; Picture1's buttons, keys
    void keyPressEvent(QKeyEvent* event) override;               // the view keys (app/view_keys.h)
    void dragEnterEvent(QDragEnterEvent* event) override;        // files dropped on the window open
    void dropEvent(QDropEvent* event) override;
};
