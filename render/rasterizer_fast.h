#pragma once
// The fast rasteriser behind the hardware device (D3DDEVTYPE_HAL): the same triangles and the same
// pixels as Draw_Triangle (render/rasterizer.h), bit for bit, eight pixels at a time with AVX2.
//   Fast_Rasteriser_Supported()        whether this processor can run it (checked at run time)
//   Draw_Triangle_Fast(target, ...)    only after that said yes

#include "model/scene.h"
#include "render/device.h"

bool Fast_Rasteriser_Supported();

void Draw_Triangle_Fast(Back_Buffer& target, const IDirect3DTexture8* texture, const Lit_Vertex& a,
                        const Lit_Vertex& b, const Lit_Vertex& c);
