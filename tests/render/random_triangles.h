#pragma once
// Random triangles for comparing devices: fans of four corners of every size, most on the
// surface and some far off it, Gouraud or flat, and textures of noise.
//   Random_Fans(rng, count, width, height)   count quads around a width x height surface
//   Noise_Texture(width, height, seed)        every texel unlike its neighbours
//   Pick(rng, values)                         one of the values

#include <memory>
#include <random>
#include <vector>

#include "render/device.h"

std::unique_ptr<IDirect3DTexture8> Noise_Texture(int width, int height, std::uint32_t seed);
float Pick(std::mt19937& rng, const std::vector<float>& values);
std::vector<std::vector<Lit_Vertex>> Random_Fans(std::mt19937& rng, int count, float width, float height);
