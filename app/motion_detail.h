#pragma once
// A big model drawn quickly while it moves: when the last full-detail frames took longer than
// the screen's refresh period, the pair is drawn at a simplified level of the mesh while the user
// drags it, turns it with the arrow keys or moves a slider (by mouse, key or typed value), and at
// full detail again from the first frame a refresh period after the last motion. A drag's
// button or a slider held down keeps the motion going through its pauses: its end is the
// release, a refresh period after which full detail comes back. Only the pair
// on the screen changes: saved pictures, Copy Pair, the comfort figures and the snapshot tool draw full
// detail.
//   Note_Motion(detail, now)                 a drag begun or a step of it that turned the model,
//                                            an arrow key's turn (view_keys.h), a slider moved
//   Note_Full_Frame(detail, seconds)         how long a full-detail frame took to draw
//   Motion_Level(detail, view, now, hz)      the level for the next pair (0 = full detail)
//   Detail_Text(view, level), Detail_Tip(view, level)   the Information panel's line
//   View_Slider_Held(form)                   a view slider is held down by the mouse
//   Watch_View_Motion(form)                  notes every slider's motion and release (at
//                                            construction)
// No errors: every input is a count or a time the loop measured.

#include <QString>
#include <array>
#include <chrono>
#include <cstddef>

#include "mesh_view/mesh_view.h"

class DuomiraForm;

// Where a mesh's simplified levels stand when it has none yet: the tip says why motion draws it
// in full. As_Loaded is a mesh that has its levels, or is too small for any.
enum class Level_Supply { As_Loaded, Being_Made, Not_Made };

struct Motion_Detail {
    using Time = std::chrono::steady_clock::time_point;
    Level_Supply Levels = Level_Supply::As_Loaded;  // of the mesh on show (app/model_opener.h)
    bool Moved = false;  // some motion has been noted (Last_Motion holds its time)
    bool Held = false;   // a drag's button or a slider is down: the motion has not ended
    Time Last_Motion{};
    // The last few full-detail frames' drawing times, seconds: their mean is the measurement.
    std::array<double, 4> Full_Seconds{};
    std::size_t Full_Count = 0, Next = 0;
};

void Note_Motion(Motion_Detail& detail, Motion_Detail::Time now);
void Note_Full_Frame(Motion_Detail& detail, double seconds);
// Full detail (0) with no mesh or no levels, before any full frame was measured, when a full
// frame fits the period, or from a period after the last motion unless Held; else the most
// detailed level
// whose triangles fit the period at the full frames' rate of triangles a second.
std::size_t Motion_Level(const Motion_Detail& detail, const Mesh_View& view, Motion_Detail::Time now,
                         double hz);

// "" with no mesh on show; "Detail: full", or "Detail: 1/16" for a level of a sixteenth of the
// mesh's triangles; the tip gives the level's triangles and why it is drawn, and for a mesh
// without levels whether they are still being made or could not be.
QString Detail_Text(const Mesh_View& view, std::size_t level);
QString Detail_Tip(const Mesh_View& view, std::size_t level, Level_Supply levels = Level_Supply::As_Loaded);

bool View_Slider_Held(const DuomiraForm& form);
void Watch_View_Motion(DuomiraForm& form);
