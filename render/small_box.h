#pragma once
// Inside the device layer: the edges of a triangle whose pixel box holds at most Few_Centres
// centres, written from which of those centres lie inside, so that the scalar set-up and the
// set-up of four such triangles at once write the same bounds from the same bits.
//   unsigned inside[Few_Centres];   // per row of the box, a bit for each centre inside all edges
//   unsigned allowed;               // a bit for each row the horizontal edges leave
//   Set_Small_Bounds(t, inside, allowed, columns)
// Included before any target pragma: this stays SSE2, which AVX2 code may call and inline.

#include <cstdint>

#include "render/raster_setup.h"

namespace raster {

// A pixel box of at most this many centres is set up and tested centre by centre.
inline constexpr std::int64_t Few_Centres = 4;

// t's rows (from t.Y_First, the box's first row) and its runs as one left and one right bound of
// divisor 1 that step linearly, which a box of one row, of one column or of two rows always
// allows: the rows left by the horizontal edges are a half-plane of rows (one run of them), and
// each row's run is that of its centres inside. The fills read nothing else of the bounds, so
// they paint exactly the pixels the general bounds would give. False when no row is left.
inline bool Set_Small_Bounds(Triangle& t, const unsigned (&inside)[Few_Centres], unsigned allowed,
                             std::int32_t columns) {
    if (allowed == 0) return false;
    const std::int32_t k_first = __builtin_ctz(allowed), k_last = 31 - __builtin_clz(allowed);
    const std::int32_t used = k_last - k_first + 1;
    // A row's run lo..hi of the centres inside (lo > hi: none).
    const auto lo = [&](std::int32_t k) { return inside[k_first + k] ? __builtin_ctz(inside[k_first + k]) : columns; };
    const auto hi = [&](std::int32_t k) {
        return inside[k_first + k] ? 31 - __builtin_clz(inside[k_first + k]) : columns - 1;
    };
    std::int32_t left0 = lo(0), left_step = 0, right0 = hi(0), right_step = 0;
    if (used == 2) {
        left_step = lo(1) - lo(0), right_step = hi(1) - hi(0);
    } else if (used > 2) {  // one column: the rows inside are one run of rows, a..b
        unsigned column = 0;
        for (std::int32_t k = 0; k < used; ++k) column |= (inside[k_first + k] & 1u) << k;
        left0 = column ? __builtin_ctz(column) : used, left_step = -1;      // lo = max(0, a - k)
        right0 = column ? 31 - __builtin_clz(column) : -1, right_step = -1;  // hi = min(0, b - k)
    }
    t.Left[0] = Row_Bound{-left0, 0, 1, -left_step, 0};
    t.Right[0] = Row_Bound{right0, 0, 1, right_step, 0};
    t.Left_Count = t.Right_Count = 1;
    t.Y_Last = t.Y_First + k_last;
    t.Y_First += k_first;
    return true;
}

}  // namespace raster
