#pragma once
// The fast rasteriser behind the hardware device (D3DDEVTYPE_HAL): the same triangles and the same
// pixels as Draw_Triangle (render/rasterizer.h), bit for bit, eight pixels at a time with AVX2.
//   Fast_Rasteriser_Supported()        whether this processor can run it (checked at run time)
//   Fill_Triangle_In_Rows(target, t, first_row, last_row)   only after that said yes: a triangle
//                                      set up once (render/raster_setup.h), filled band by band
//   Cull_Triangles_Fast(target, corners, index, first, end, out)   an indexed list's cull
//   Snap_Corners_Fast(target, textured, depth, v, first, end, out)   and its corners
//   Setup_Small_Triangles_Fast(target, texture, depth, base, corners, flat, lanes, one_pixels, out)   and
//                                      the set-up of four of its small triangles at once
//   Paint_One_Pixel(target, depth, pixel)   the fill of one that paints a single pixel

#include <cstddef>
#include <cstdint>

#include "model/scene.h"
#include "render/device.h"
#include "render/raster_setup.h"

bool Fast_Rasteriser_Supported();

// The set-up triangle's pixels in rows first_row..last_row only (0 <= first_row <= last_row <
// target.Height): exactly those that the reference fill (render/rasterizer.h) paints there. The
// whole surface is the band 0..target.Height - 1.
void Fill_Triangle_In_Rows(Back_Buffer& target, const raster::Triangle& t, std::int32_t first_row,
                           std::int32_t last_row);
// raster::Cull_Triangles (render/raster_setup.h), the same triangles kept in the same order, eight
// at a time; only after Fast_Rasteriser_Supported said yes.
std::uint32_t Cull_Triangles_Fast(const Back_Buffer& target, const raster::Snapped_Corner* corners,
                                  const std::uint32_t* index, std::uint32_t first, std::uint32_t end,
                                  raster::Kept_Triangle* out);
// raster::Snap_Corners, eight corners at a time; only after Fast_Rasteriser_Supported said yes.
void Snap_Corners_Fast(const Back_Buffer& target, bool textured, bool depth, const Lit_Vertex* v, std::uint64_t first,
                       std::uint64_t end, raster::Snapped_Corner* out);
// A small triangle that paints one pixel at most, answered without a set-up triangle: the
// pixel (when Paints) with the colour and depth the fill would give it, to be stored in the
// list's order by Paint_One_Pixel. A textured one's colour is its Texel modulated by
// Modulation (the fill's 16 bits a channel, blue first), worked out when it is painted, so
// that the texel's fetch, started by the set-up, has time to arrive.
struct One_Pixel {
    std::int32_t X, Y;
    std::uint32_t Color;  // untextured
    float Z;              // with a depth test
    bool Paints;
    const std::uint32_t* Texel;  // textured: the texel, else null
    std::uint64_t Modulation;
};

// The fill's Modulate of one pixel: round(t * c / 255) per channel, in its 16-bit arithmetic
// (the texel's byte times 256, the high half of the product, and the wrap of its sums).
inline std::uint32_t Modulated(std::uint32_t texel, std::uint64_t modulation) {
    std::uint32_t out = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t t = ((texel >> (8 * i)) & 0xFFu) << 8, c = std::uint32_t(modulation >> (16 * i)) & 0xFFFFu;
        const std::uint16_t y = std::uint16_t(((t * c) >> 16) + 128);
        out |= std::uint32_t(std::uint16_t(y + (y >> 8)) >> 8) << (8 * i);
    }
    return out;
}

// What Setup_Small_Triangles_Fast answers for lane j: Count[j] (0 or 1) drawn, as Triangle[j], or
// as Pixel[j] for the lanes in One_Pixel_Lanes (each drawn).
struct Small_Set_Up {
    raster::Triangle Triangle[4];
    int Count[4];
    unsigned One_Pixel_Lanes;
    One_Pixel Pixel[4];
};

// raster::Setup_Inside_Triangle of up to four triangles at once, bit for bit: triangle j's three
// corners are base[corners[j][0..2]], for each lane j in `lanes` (a bit each; the other lanes'
// corners must still be readable, and are ignored), all of triangles Cull_Triangle called Inside;
// with flat, each drawn in its first corner's colour (as if the other two had it too). Read
// straight from the vertex buffer by the corners' numbers, so no corner is copied first.
// texture: the draw's view of its texture (raster::View_Of), or null. Returns the lanes it
// answered; a lane whose pixel box holds more than raster::Few_Centres centres, or whose
// corners lie 16 pixels apart or more, is not answered, and goes to Setup_Inside_Triangle.
// With one_pixels, a drawn triangle whose fill would paint one pixel or none is answered by that
// pixel, exactly as the fill of its set-up triangle would paint it; without, every drawn lane
// gets its set-up triangle. Only after Fast_Rasteriser_Supported said yes.
unsigned Setup_Small_Triangles_Fast(const Back_Buffer& target, const raster::Texture_View* texture,
                                    const Depth_Test& depth, const Lit_Vertex* base,
                                    const std::uint32_t* const (&corners)[4], bool flat, unsigned lanes,
                                    bool one_pixels, Small_Set_Up& out);

// The fill of a one-pixel triangle: its pixel stored where the depth test (Func 0, or no depth
// surface: none) passes, its depth too when the test writes.
inline void Paint_One_Pixel(Back_Buffer& target, const Depth_Test& depth, const One_Pixel& p) {
    const std::size_t at = std::size_t(p.Y) * std::size_t(target.Width) + std::size_t(p.X);
    if (depth.Func != 0 && !target.Depth.empty()) {
        float* stored = target.Depth.data() + at;
        if (!raster::Depth_Passes(depth.Func, p.Z, *stored)) return;
        if (depth.Write) *stored = p.Z;
    }
    target.Pixels.data()[at] = p.Texel != nullptr ? Modulated(*p.Texel, p.Modulation) : p.Color;
}
