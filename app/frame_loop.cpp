#include "frame_loop.h"

#include <QCoreApplication>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <thread>

#include "app/clock.h"
#include "app/comfort_window.h"
#include "app/cursor.h"
#include "app/frame_pacing.h"
#include "app/input_watch.h"
#include "app/main_window.h"
#include "app/picture_output.h"
#include "app/shown_frame.h"
#include "app/stereo_mode.h"
#include "model/numeric.h"
#include "model/rotation.h"
#include "render/renderer.h"
#include "view/view.h"

namespace {

enum class Frame_Drawn { Drawn, Nothing, Cut_Short };

// Turns the pointer's motion since the previous frame into a rotation of the model and pins the
// pointer back at the anchor, so a drag can go on without limit.
//
// The pin is a move by the offset just read, from wherever the pointer is when the display
// server takes it: motion that comes between the read and the pin stays in the pointer and
// turns the model on the next frame, as if it had come a moment later. An absolute move to
// the anchor would undo it. The pin comes straight after the read, before the turn, so the
// read-back below sees the pointer before anything slow can pass.
//
// The motion is measured from Drag_Reference. Where the platform moves the pointer that is the
// anchor itself. Where it refuses (some Wayland sessions ignore a warp), the pointer stays where
// the user left it; measuring from the anchor would then turn the model by the whole offset
// again on every frame and the drag would run away, so the reference becomes the position read
// back after the pin. Only a pin that had to move the pointer proves anything: one of no
// distance holds on any platform. From the first pin seen to hold, the anchor serves and
// nothing more is read back.
void Drag_Step(DuomiraForm& form) {
    Scene& scene = *form.scene;
    Frame_Loop_State& loop = *form.Frame;
    scene.Cursor_Now = loop.Services.Get_Cursor_Pos();
    // Pixels; a difference beyond int16 is an Overflow fault, which ends the program.
    const auto dx = Narrow<std::int16_t>(std::int64_t{loop.Drag_Reference.x} - scene.Cursor_Now.x);
    const auto dy = Narrow<std::int16_t>(std::int64_t{loop.Drag_Reference.y} - scene.Cursor_Now.y);
    const Point to_anchor{Sub<std::int32_t>(scene.Drag_Anchor.x, scene.Cursor_Now.x),
                          Sub<std::int32_t>(scene.Drag_Anchor.y, scene.Cursor_Now.y)};
    loop.Services.Move_Cursor_By(to_anchor.x, to_anchor.y);
    if (!loop.Pin_Holds) {
        const bool moved = to_anchor.x != 0 || to_anchor.y != 0;
        const Point back = moved ? loop.Services.Get_Cursor_Pos() : scene.Drag_Anchor;
        loop.Pin_Holds = moved && back.x == scene.Drag_Anchor.x && back.y == scene.Drag_Anchor.y;
        loop.Drag_Reference = back;
    }
    if (dx != 0 || dy != 0) {
        Turn_Shown_Model_By_Drag(scene, form.Mesh, dx, dy);
        Record_Drag(form.History, dx, dy);
        Note_Motion(loop.Detail, loop.Services.Steady_Now());
    }
}

void Refresh_Statistics(DuomiraForm& form, std::int32_t frames) {
    const Panel_Statistics counts = Shown_Statistics(*form.scene, form.Mesh);
    form.FPS_Display->setText(QString::number(frames));
    form.Label_Total_Faces->setText(QString::number(counts.Faces));
    form.Label_Total_Triangles->setText(QString::number(counts.Triangles));
    form.Label_Visible_Faces->setText(QString::number(counts.Visible_Faces));
    form.Label_Visible_Triangles->setText(QString::number(counts.Visible_Triangles));
    // The comfort figures are the full mesh's: while a simplified level is on show they keep
    // those of the last full frame, and follow again from the first one after the motion.
    if (form.Mesh.Drawn_Level != 0) return;
    // Nothing drawn since the last refresh (a still mesh at rest): the figures stand as they were,
    // and measuring a big mesh's corners again would be most of the resting window's work.
    if (frames == 0) return;
    form.Label_Eye_Counts->setText(
        Eye_Counts_Text(Measure_Comfort(*form.scene, form.Drawing, false, form.Screen)));
    Refresh_Comfort_Window(form);  // follows the view with the panel, when it is open
}

// The next frame starts one refresh after this one did; the events that arrive meanwhile wait
// for the next pass, at most one refresh period.
void Wait_For_Refresh(DuomiraForm& form) {
    Frame_Loop_State& loop = *form.Frame;
    const Steady_Time now = loop.Services.Steady_Now();
    loop.Next_Frame = Next_Frame_Time(loop.Next_Frame, now, Screen_Refresh_Rate(form));
    if (loop.Next_Frame > now) loop.Services.Sleep_Until(loop.Next_Frame);
}

// Hidden or minimised, nobody sees the frames: the loop keeps to the screen's refresh rather
// than drawing flat out for no one.
bool Out_Of_Sight(const DuomiraForm& form) {
    return !form.isVisible() || form.isMinimized();
}

// A full frame of a big mesh that a press or a key arriving meanwhile may cut short: one the
// motion would replace by a level, and never one a save is about to capture.
bool Cut_Short_Allowed(const DuomiraForm& form, std::size_t wanted, Steady_Time now) {
    if (wanted != 0 || form.Save_Picture_Asked || !Mesh_View_Loaded(form.Mesh)) return false;
    return May_Cut_Short(form.Frame->Detail, form.Mesh, now, Screen_Refresh_Rate(form));
}

void Tell_Detail_Line(DuomiraForm& form, std::size_t level) {
    const QString text = Detail_Text(form.Mesh, level);
    if (form.Label_Detail->text() == text) return;
    form.Label_Detail->setText(text);
    form.Label_Detail->setToolTip(Detail_Tip(form.Mesh, level, form.Frame->Detail.Levels));
}

// The pair drawn at the level the motion asks for (full detail for a frame a save will capture),
// unless the screen shows that picture already; full frames timed for the next choice, and the
// panel's line told at once when the level changes. A full frame cut short leaves the screen,
// the key of what it shows, the measurements and the line as they were.
Frame_Drawn Draw_Frame_At_Level(DuomiraForm& form) {
    Frame_Loop_State& loop = *form.Frame;
    const Steady_Time start = loop.Services.Steady_Now();
    loop.Detail.Held = form.scene->Dragging || View_Slider_Held(form);
    const std::size_t wanted =
        form.Save_Picture_Asked ? 0 : Motion_Level(loop.Detail, form.Mesh, start, Screen_Refresh_Rate(form));
    if (Frame_Is_On_Screen(form, wanted)) return Frame_Drawn::Nothing;
    // A level on the screen for this very view stays while the motion goes on: a new frame
    // time alone changes the level of the next picture, not of this one.
    const std::size_t shown = form.Mesh.Drawn_Level;
    if (wanted != 0 && shown != 0 && Frame_Is_On_Screen(form, shown)) return Frame_Drawn::Nothing;
    form.Mesh.Pair_Level = wanted;
    std::function<bool()> stop;
    if (Cut_Short_Allowed(form, wanted, start)) {
        loop.Services.Watch_Input();
        stop = loop.Services.Input_Arrived;
    }
    // The model on show, as a pair in the default mode (stereo_mode.h)
    if (!Draw_Frame(form, stop)) return Frame_Drawn::Cut_Short;
    Note_Frame_Shown(form, wanted);
    if (!Mesh_View_Loaded(form.Mesh)) return Frame_Drawn::Drawn;
    const std::size_t level = form.Mesh.Drawn_Level;
    const double seconds = std::chrono::duration<double>(loop.Services.Steady_Now() - start).count();
    if (level == 0)
        Note_Full_Frame(loop.Detail, seconds);
    else
        Note_Level_Frame(loop.Detail, Mesh_Level_Triangles(form.Mesh, level), seconds);
    Tell_Detail_Line(form, level);
    return Frame_Drawn::Drawn;
}

// A still mesh: nothing to do until an event changes something. The wait is bounded so that
// the statistics still refresh about once a second, and so that full detail comes back when it
// is due after a motion, not at the next bound.
std::chrono::milliseconds Rest_Bound(const DuomiraForm& form) {
    constexpr std::chrono::milliseconds longest(100);
    const Frame_Loop_State& loop = *form.Frame;
    const auto due = Full_Detail_Due(loop.Detail, form.Mesh, Screen_Refresh_Rate(form));
    if (!due) return longest;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - loop.Services.Steady_Now());
    return std::clamp(left, std::chrono::milliseconds(0), longest);
}

// The event loop's own wait; a timer's timeout is an event too, so it ends by `longest`.
void Wait_For_Events(std::chrono::milliseconds longest) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);  // a coarse one may wake a few ms late for full detail
    wake.start(longest);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// No mesh on show: no detail line.
void Clear_Detail_Line(DuomiraForm& form) {
    if (Mesh_View_Loaded(form.Mesh) || form.Label_Detail->text().isEmpty()) return;
    form.Label_Detail->clear();
    form.Label_Detail->setToolTip({});
}

}  // namespace

Frame_Services Platform_Frame_Services() {
    const auto watch = std::make_shared<Input_Watch>();  // the frame's start, shared by the two
    return Frame_Services{Time_Of_Day,
                          Get_Cursor_Pos,
                          Move_Cursor_By,
                          std::chrono::steady_clock::now,
                          [](std::chrono::steady_clock::time_point t) { std::this_thread::sleep_until(t); },
                          Wait_For_Events,
                          [watch] { *watch = Watch_Input(); },
                          [watch] { return Input_Arrived(*watch); }};
}

// Due when the clock has passed the refresh time, strictly. The clock is the time of day, so it
// falls back to about 0 at midnight (and jumps back when someone sets it back): a reading more
// than a second below the time of the last refresh (Next_Refresh - 1) means that happened, and
// the refresh comes at once instead of a day later. Each refresh restarts the rule from a fresh
// reading, so it keeps working across any number of midnights.
bool Statistics_Due(float now, float next_refresh) {
    return now > next_refresh || now < next_refresh - 2.0f;
}

void Picture_Mouse_Down(DuomiraForm& form) {
    Scene& scene = *form.scene;
    if (scene.Dragging) return;  // a second button keeps the first anchor
    scene.Dragging = true;
    scene.Drag_Anchor = form.Frame->Services.Get_Cursor_Pos();
    form.Frame->Drag_Reference = scene.Drag_Anchor;
    form.Frame->Pin_Holds = false;
    // A drag begins: its first frames are quick ones, so that a press and a short stroke that
    // both arrive while a slow full frame is drawn still turn the model at the screen's rate.
    Note_Motion(form.Frame->Detail, form.Frame->Services.Steady_Now());
}

// The release ends the drag's motion: full detail comes back a refresh period after it.
void Picture_Mouse_Up(DuomiraForm& form) {
    if (form.scene->Dragging) Note_Motion(form.Frame->Detail, form.Frame->Services.Steady_Now());
    form.scene->Dragging = false;
}

void Frame_Pass(DuomiraForm& form, Frame_Counters& counters) {
    Scene& scene = *form.scene;
    // Every handler of the program runs here, in this thread; a modal window opened by one of
    // them runs its own event loop, and the pass waits until it closes.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (scene.Dragging) Drag_Step(form);
    Place_Shown_Model(scene, form.Mesh);
    const Frame_Drawn outcome = Draw_Frame_At_Level(form);
    const bool drew = outcome == Frame_Drawn::Drawn;
    Clear_Detail_Line(form);
    Take_Asked_Picture(form);  // a save asked during the events takes the frame just drawn
    if (drew) counters.Frames = Add<std::int32_t>(counters.Frames, 1);
    const Frame_Services& services = form.Frame->Services;
    if (Statistics_Due(services.Clock(), counters.Next_Refresh)) {
        counters.Next_Refresh = F32(services.Clock() + 1.0);
        Refresh_Statistics(form, counters.Frames);
        counters.Frames = 0;
    }
    if (outcome == Frame_Drawn::Cut_Short) {
        // The input that cut the frame short is waiting: the next pass takes it at once.
    } else if (!drew) {
        services.Wait_For_Events(Rest_Bound(form));
    } else if (form.Frame->Limit_Frame_Rate || Out_Of_Sight(form)) {
        Wait_For_Refresh(form);
    }
}

void Frame_Loop(DuomiraForm& form) {
    Frame_Counters counters;
    // Never sleeps unless Limit Frame Rate is checked or the window is out of sight: the frame
    // rate is the pipeline's.
    for (;;) Frame_Pass(form, counters);
}
