#pragma once
// The fast rasteriser behind the hardware device (D3DDEVTYPE_HAL): the same triangles and the same
// pixels as Draw_Triangle (render/rasterizer.h), bit for bit, eight pixels at a time with AVX2.
//   Fast_Rasteriser_Supported()        whether this processor can run it (checked at run time)
//   Draw_Triangle_Fast_In_Rows(target, ..., first_row, last_row)   only after that said yes

#include <cstdint>

#include "model/scene.h"
#include "render/device.h"

bool Fast_Rasteriser_Supported();

// The triangle's pixels in rows first_row..last_row only (0 <= first_row <= last_row <
// target.Height): exactly those that Draw_Triangle (render/rasterizer.h) paints there. The whole
// surface is the band 0..target.Height - 1.
void Draw_Triangle_Fast_In_Rows(Back_Buffer& target, const IDirect3DTexture8* texture, const Lit_Vertex& a,
                                const Lit_Vertex& b, const Lit_Vertex& c, std::int32_t first_row,
                                std::int32_t last_row);
