#pragma once
// The software rasteriser behind DrawPrimitiveUP and DrawIndexedPrimitive: one pre-transformed,
// pre-lit triangle at a time into a 32-bit back buffer, depth-tested when `depth` asks for it
// (and the target has a depth surface). No blending: a drawn pixel is simply overwritten.

#include "model/scene.h"
#include "render/device.h"

// Draws triangle (a, b, c) when its screen corners run clockwise (sy grows downwards), with the
// diffuse colour interpolated across it, multiplied by `texture` when there is one. Not drawn:
// counter-clockwise or zero-area triangles, a non-finite sx/sy/rhw (or tu/tv when textured) and
// any corner with rhw <= 0 (behind the camera). Returns how many set-up triangles were filled
// (0 when nothing was drawn; more than 1 when the guard band cut it).
int Draw_Triangle(Back_Buffer& target, const IDirect3DTexture8* texture, const Depth_Test& depth,
                  const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c);
