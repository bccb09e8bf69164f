#pragma once
// The pointer in screen pixels, over QCursor: what the drag reads and where it pins the pointer.
//   Get_Cursor_Pos()         where the pointer is now
//   Set_Cursor_Pos(x, y)     move it there; a platform may refuse (Wayland does, and so may
//                            an X server inside a Wayland session), which the drag detects by
//                            reading the position back

#include <cstdint>

#include "model/scene.h"

Point Get_Cursor_Pos();
void Set_Cursor_Pos(std::int32_t x, std::int32_t y);
