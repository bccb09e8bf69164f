#pragma once
// The fast rasteriser behind the hardware device (D3DDEVTYPE_HAL): the same triangles and the same
// pixels as Draw_Triangle (render/rasterizer.h), bit for bit, eight pixels at a time with AVX2.
//   Fast_Rasteriser_Supported()        whether this processor can run it (checked at run time)
//   Fill_Triangle_In_Rows(target, t, first_row, last_row)   only after that said yes: a triangle
//                                      set up once (render/raster_setup.h), filled band by band
//   Cull_Triangles_Fast(target, corners, index, first, end, out)   an indexed list's cull
//   Snap_Corners_Fast(target, textured, depth, v, first, end, out)   and its corners
//   Setup_Small_Triangles_Fast(target, texture, depth, corners, lanes, out, count)   and the
//                                      set-up of four of its small triangles at once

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
// raster::Setup_Inside_Triangle of up to four triangles at once, bit for bit: corners[j] are
// triangle j's three corners, for each lane j in `lanes` (a bit each; the other lanes' corners
// must still be readable, and are ignored), all of triangles Cull_Triangle called Inside.
// texture: the draw's view of its texture (raster::View_Of), or null. Returns the lanes it
// answered: count[j] (0 or 1) set-up triangles in out[j]; a lane whose pixel box holds more than
// raster::Few_Centres centres, or whose corners lie 16 pixels apart or more, is not answered,
// and goes to Setup_Inside_Triangle. Only after Fast_Rasteriser_Supported said yes.
unsigned Setup_Small_Triangles_Fast(const Back_Buffer& target, const raster::Texture_View* texture,
                                    const Depth_Test& depth, const Lit_Vertex* const (&corners)[4], unsigned lanes,
                                    raster::Triangle (&out)[4], int (&count)[4]);
