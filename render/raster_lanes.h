#pragma once
// Inside the device layer: the SSE2 lanes both fills start a triangle from, built one way so that
// both begin every row with the same values.
//   First_Row_Lanes(plane)   an attribute at pixels 0..3 of the first row visited
//   Color_Lanes_Of(color)    the Gouraud colour's float lanes and its 16-bit steps
// Included before any target pragma: these stay SSE2, which AVX2 code may call and inline.

#include <emmintrin.h>

#include <cstdint>

#include "render/raster_setup.h"

namespace raster {

// fl(Start + fl(Step1 * j)) in lane j.
inline __m128 First_Row_Lanes(const Plane& p) {
    return _mm_add_ps(_mm_set1_ps(p.Start), _mm_mul_ps(_mm_set1_ps(p.Step1), _mm_set_ps(3, 2, 1, 0)));
}

// The Gouraud colour for two pixels per register (blue, green, red, alpha lanes). A run starts it
// in float and then steps it in 16 bits with saturating additions, so it can neither wrap nor
// drift far: the step is rounded to 1/256 (at most 1/512 off per four pixels) and the lanes are
// started afresh from the float plane every Anchor_Pixels.
struct Color_Lanes {
    __m128 row;                  // channels at the first pixel visited of the current row, 1/256 steps
    __m128 down, dx, dx2;        // per row down, per pixel and per two pixels to the right
    __m128i step_up, step_down;  // per four pixels, the rise and the fall of each 16-bit lane
};

inline std::int16_t Lane16(std::uint16_t v) {
    return std::int16_t(v);
}

inline Color_Lanes Color_Lanes_Of(const Color_Plane& p) {
    Color_Lanes c;
    c.row = _mm_set_ps(-32768.0f, p.Start[2], p.Start[1], p.Start[0]);
    c.down = _mm_set_ps(0.0f, p.Down[2], p.Down[1], p.Down[0]);
    c.dx = _mm_set_ps(0.0f, p.Dx[2], p.Dx[1], p.Dx[0]);
    c.dx2 = _mm_add_ps(c.dx, c.dx);
    const std::int16_t u0 = Lane16(p.Step_Up[0]), u1 = Lane16(p.Step_Up[1]), u2 = Lane16(p.Step_Up[2]);
    const std::int16_t d0 = Lane16(p.Step_Down[0]), d1 = Lane16(p.Step_Down[1]), d2 = Lane16(p.Step_Down[2]);
    c.step_up = _mm_set_epi16(0, u2, u1, u0, 0, u2, u1, u0);
    c.step_down = _mm_set_epi16(0, d2, d1, d0, 0, d2, d1, d0);
    return c;
}

}  // namespace raster
