#pragma once
// Input that has reached the display server but not yet the window, seen without handling it.
// While a slow full-detail frame is drawn, the frame pass asks between the frame's steps whether
// the user has pressed a button or a key since the frame began; the input itself stays queued for
// the next pass. Nothing is handled in the middle of a frame, so a close, a reload, a resize or a
// lost device can only come between frames.
//   Input_Watch watch = Watch_Input();   at the frame's start: the pointer's buttons and the
//                                        keyboard as they stand
//   Input_Arrived(watch)                 a button has gone down since, over one of the program's
//                                        windows, or a key while one of them has the focus
// On X11 both read the server's state on Qt's own connection (one round trip each), through
// the libxcb Qt's platform plugin loaded; elsewhere nothing is ever seen, and frames are not cut
// short.
// No errors: a query that fails counts as no input.

#include <array>
#include <cstdint>

struct Input_Watch {
    bool Live = false;               // the state below was read from the server
    std::uint16_t Buttons = 0;       // the pointer's button bits
    std::array<std::uint8_t, 32> Keys{};  // one bit a key code
};

Input_Watch Watch_Input();
bool Input_Arrived(const Input_Watch& watch);
