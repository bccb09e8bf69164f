#pragma once
// The program's only loop and the mouse drag that turns the model.
//   Frame_Loop(form)                    pass after pass until the process ends
//   Frame_Pass(form, counters)          one pass: events, drag, Cull_Faces, Project_Faces,
//                                       Draw_Scene (or the stereo mode's picture; a big mesh
//                                       at a simplified level while it moves, and not at all
//                                       while the screen already shows it: shown_frame.h; a
//                                       slow full frame of it cut short, unpresented, by a
//                                       press or a key arriving meanwhile), a
//                                       picture a save asked for, then the
//                                       statistics once a clock second, then, under Limit
//                                       Frame Rate, the wait for the refresh, or with nothing
//                                       drawn, the wait for the next event
//   Picture_Mouse_Down / _Up(form)      start and end a drag over Picture1
//   Statistics_Due(now, next_refresh)   the once-a-second rule, wrap of the clock included
// The loop catches nothing: a fault in a pass goes up to the program's top level. Only Draw_Scene
// skips a listed face number outside the tables, which Cull_Faces never lists (model/numeric.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/motion_detail.h"
#include "model/scene.h"

class DuomiraForm;

// What a pass reads from the platform. The window holds the real ones; tests hold fakes.
struct Frame_Services {
    std::function<float()> Clock;  // time of day, seconds, as float32
    std::function<Point()> Get_Cursor_Pos;
    std::function<void(std::int32_t dx, std::int32_t dy)> Move_Cursor_By;  // from wherever it is by then
    // For Limit Frame Rate: a monotonic clock, and a wait until a time on it.
    std::function<std::chrono::steady_clock::time_point()> Steady_Now;
    std::function<void(std::chrono::steady_clock::time_point)> Sleep_Until;
    // With nothing new to draw: handles events, waiting for the first one at most `longest`.
    std::function<void(std::chrono::milliseconds longest)> Wait_For_Events;
    // While a full frame that motion may cut short is drawn: its start, then at each of its
    // steps whether a press or a key has come since; neither handles any event.
    std::function<void()> Watch_Input;
    std::function<bool()> Input_Arrived;
};

// Time_Of_Day, the QCursor layer, std::chrono::steady_clock, std::this_thread::sleep_until,
// the event loop's own wait and the display server's input state (input_watch.h)
Frame_Services Platform_Frame_Services();

// What the loop keeps beyond its locals, reached by the mouse handlers too; the window holds it
// (DuomiraForm::Frame).
//   Drag_Reference   where the drag measures the pointer's motion from, screen pixels
//   Pin_Holds        a pin that had to move the pointer has been seen to hold during this
//                    drag (see Drag_Step)
//   Limit_Frame_Rate Application > Limit Frame Rate is checked (kept in the user's settings)
//   Next_Frame       when the next paced frame may start
//   Detail           the motion and the full frames' times that choose a mesh's level
//   Shown_Key        the mesh's picture on the screen (Shown_Frame_Key); empty when unknown
//   Back_Buffer_Cut  the device's back buffer holds a frame cut short, not the one shown
struct Frame_Loop_State {
    Frame_Services Services = Platform_Frame_Services();
    Point Drag_Reference{};
    bool Pin_Holds = false;
    bool Limit_Frame_Rate = false;
    std::chrono::steady_clock::time_point Next_Frame{};
    Motion_Detail Detail;
    std::string Shown_Key;
    bool Back_Buffer_Cut = false;  // the last frame was cut short: the back buffer holds a part
};

// The loop's locals, living as long as the loop.
struct Frame_Counters {
    std::int32_t Frames = 0;    // frames drawn since the last statistics refresh
    float Next_Refresh = 0.0f;  // clock time, seconds, after which the statistics refresh
};

[[noreturn]] void Frame_Loop(DuomiraForm& form);
void Frame_Pass(DuomiraForm& form, Frame_Counters& counters);

void Picture_Mouse_Down(DuomiraForm& form);
void Picture_Mouse_Up(DuomiraForm& form);

bool Statistics_Due(float now, float next_refresh);
