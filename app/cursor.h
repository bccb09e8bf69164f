#pragma once
// The pointer in screen pixels, over QCursor: what the drag reads and how it pins the pointer.
//   Get_Cursor_Pos()          where the pointer is now
//   Move_Cursor_By(dx, dy)    move it by that much from wherever it is when the display server
//                             gets the request, so that motion the user makes after the last
//                             read stays in the pointer. On X11 one relative warp on Qt's own
//                             connection (through the libxcb its platform plugin loaded), where
//                             the screen's pixel ratio is a whole number; elsewhere a read and
//                             an absolute move straight after it, which can still lose what
//                             comes between the two.
// A platform may refuse to move the pointer at all (Wayland does, and so may an X server inside
// a Wayland session), which the drag detects by reading the position back. No errors.

#include <cstdint>

#include "model/scene.h"

Point Get_Cursor_Pos();
void Move_Cursor_By(std::int32_t dx, std::int32_t dy);
