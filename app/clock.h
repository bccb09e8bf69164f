#pragma once
// The frame loop's clock: the time of day in seconds, with a fractional part.
//   Time_Of_Day()   local time since midnight, seconds, as float32 (0 <= t < 86400)
// It falls back to about 0 at midnight; the statistics rule in frame_loop.cpp allows for that.
// Within a day float32 keeps 1/128 s or better, so the clock never loses precision however
// long the program runs.

float Time_Of_Day();
