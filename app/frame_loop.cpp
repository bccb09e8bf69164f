#include "frame_loop.h"

#include <QCoreApplication>
#include <QLabel>
#include <QString>
#include <QTimer>
#include <thread>

#include "app/clock.h"
#include "app/comfort_window.h"
#include "app/cursor.h"
#include "app/frame_pacing.h"
#include "app/main_window.h"
#include "app/picture_output.h"
#include "app/shown_frame.h"
#include "app/stereo_mode.h"
#include "model/numeric.h"
#include "model/rotation.h"
#include "render/renderer.h"
#include "view/view.h"

namespace {

// Turns the pointer's motion since the previous frame into a rotation of the model, then pins
// the pointer back at the anchor, so a drag can go on without limit.
//
// The motion is measured from Drag_Reference. Where the platform moves the pointer that is the
// anchor itself. Where it refuses (some Wayland sessions ignore a warp), the pointer stays where
// the user left it; measuring from the anchor would then turn the model by the whole offset
// again on every frame and the drag would run away, so the reference becomes the position read
// back after the pin. The read-back is only needed until one pin has been seen to hold: from
// then on the anchor serves, so motion that lands between a pin and its read-back is not lost.
void Drag_Step(DuomiraForm& form) {
    Scene& scene = *form.scene;
    Frame_Loop_State& loop = *form.Frame;
    scene.Cursor_Now = loop.Services.Get_Cursor_Pos();
    // Pixels; a difference beyond int16 is an Overflow fault, which ends the program.
    const auto dx = Narrow<std::int16_t>(std::int64_t{loop.Drag_Reference.x} - scene.Cursor_Now.x);
    const auto dy = Narrow<std::int16_t>(std::int64_t{loop.Drag_Reference.y} - scene.Cursor_Now.y);
    if (dx != 0 || dy != 0) {
        Turn_Shown_Model_By_Drag(scene, form.Mesh, dx, dy);
        Record_Drag(form.History, dx, dy);
        Note_Motion(loop.Detail, loop.Services.Steady_Now());
    }
    loop.Services.Set_Cursor_Pos(scene.Drag_Anchor.x, scene.Drag_Anchor.y);
    if (!loop.Pin_Holds) {
        const Point back = loop.Services.Get_Cursor_Pos();
        loop.Pin_Holds = back.x == scene.Drag_Anchor.x && back.y == scene.Drag_Anchor.y;
        loop.Drag_Reference = back;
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

// The pair drawn at the level the motion asks for (full detail for a frame a save will capture),
// unless the screen shows that picture already; full frames timed for the next choice, and the
// panel's line told at once when the level changes. False when nothing was drawn.
bool Draw_Frame_At_Level(DuomiraForm& form) {
    Frame_Loop_State& loop = *form.Frame;
    const Steady_Time start = loop.Services.Steady_Now();
    loop.Detail.Held = form.scene->Dragging || View_Slider_Held(form);
    const std::size_t wanted =
        form.Save_Picture_Asked ? 0 : Motion_Level(loop.Detail, form.Mesh, start, Screen_Refresh_Rate(form));
    if (Frame_Is_On_Screen(form, wanted)) return false;
    form.Mesh.Pair_Level = wanted;
    Draw_Frame(form);  // the model on show, as a pair in the default mode (stereo_mode.h)
    Note_Frame_Shown(form, wanted);
    if (!Mesh_View_Loaded(form.Mesh)) return true;
    const std::size_t level = form.Mesh.Drawn_Level;
    if (level == 0)
        Note_Full_Frame(loop.Detail,
                        std::chrono::duration<double>(loop.Services.Steady_Now() - start).count());
    const QString text = Detail_Text(form.Mesh, level);
    if (form.Label_Detail->text() == text) return true;
    form.Label_Detail->setText(text);
    form.Label_Detail->setToolTip(Detail_Tip(form.Mesh, level, loop.Detail.Levels));
    return true;
}

// The event loop's own wait; a timer's timeout is an event too, so it ends by `longest`.
void Wait_For_Events(std::chrono::milliseconds longest) {
    QTimer wake;
    wake.setSingleShot(true);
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
    return Frame_Services{Time_Of_Day,
                          Get_Cursor_Pos,
                          Set_Cursor_Pos,
                          std::chrono::steady_clock::now,
                          [](std::chrono::steady_clock::time_point t) { std::this_thread::sleep_until(t); },
                          Wait_For_Events};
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
    const bool drew = Draw_Frame_At_Level(form);
    Clear_Detail_Line(form);
    Take_Asked_Picture(form);  // a save asked during the events takes the frame just drawn
    if (drew) counters.Frames = Add<std::int32_t>(counters.Frames, 1);
    const Frame_Services& services = form.Frame->Services;
    if (Statistics_Due(services.Clock(), counters.Next_Refresh)) {
        counters.Next_Refresh = F32(services.Clock() + 1.0);
        Refresh_Statistics(form, counters.Frames);
        counters.Frames = 0;
    }
    if (!drew) {
        // A still mesh: nothing to do until an event changes something. The wait is bounded so
        // that the statistics still refresh about once a second.
        services.Wait_For_Events(std::chrono::milliseconds(100));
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
