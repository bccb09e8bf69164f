#pragma once
// The same stereo frame drawn by Mesa's llvmpipe through OSMesa, for comparison with our device:
//   Llvmpipe_Frame gl(width, height, texture)   one single-threaded context (LP_NUM_THREADS=0)
//   gl.Renderer()                                what Mesa really runs ("llvmpipe (LLVM ..., 256 bits)")
//   gl.Draw(scene)                               clear, every listed face for both eyes, read back
// The corners are the Scene's own Lit_Vertices, passed in place with stride 32 like DrawPrimitiveUP;
// a vertex shader only maps screen pixels to clip space, with w = 1 / rhw for perspective-correct
// texturing. Nearest texels, wrapping, modulated by the diffuse colour, clockwise faces kept.

#include <cstdint>
#include <string>
#include <vector>

#include "model/scene.h"

struct IDirect3DTexture8;

class Llvmpipe_Frame {
public:
    Llvmpipe_Frame(int width, int height, const IDirect3DTexture8* texture);
    ~Llvmpipe_Frame();
    Llvmpipe_Frame(const Llvmpipe_Frame&) = delete;
    Llvmpipe_Frame& operator=(const Llvmpipe_Frame&) = delete;

    std::string Renderer() const;
    // Returns once the frame is in Pixels() (0xAARRGGBB, rows top to bottom).
    void Draw(const Scene& scene);
    const std::vector<std::uint32_t>& Pixels() const { return Pixels_; }

private:
    struct Context;
    Context* Gl_;
    std::vector<std::uint32_t> Pixels_;
};
