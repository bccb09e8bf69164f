#pragma once
// A mesh frame drawn by Mesa's llvmpipe through OSMesa, for comparison with the mesh view's:
//   Llvmpipe_Mesh_Frame gl(width, height, texture)   one context; llvmpipe's threads are
//                                                     LP_NUM_THREADS of the process, read once
//   gl.Draw(scene, mesh, turn)                         clear colour and depth, the mesh for each
//                                                     eye into its half of the surface, read back
// The vertex shader turns, lights (diffuse, per vertex) and projects the mesh's own arrays with the
// Scene's eyes, image centres and focal length, as the mesh view does on the CPU; depth test,
// back faces culled, indexed triangles, bilinear texels modulated by the lit colour.

#include <cstdint>
#include <string>
#include <vector>

#include "mesh/mesh.h"
#include "model/rotation.h"
#include "model/scene.h"

struct IDirect3DTexture8;

class Llvmpipe_Mesh_Frame {
public:
    Llvmpipe_Mesh_Frame(int width, int height, const IDirect3DTexture8* texture);
    ~Llvmpipe_Mesh_Frame();
    Llvmpipe_Mesh_Frame(const Llvmpipe_Mesh_Frame&) = delete;
    Llvmpipe_Mesh_Frame& operator=(const Llvmpipe_Mesh_Frame&) = delete;

    std::string Renderer() const;
    void Draw(const Scene& scene, const Mesh& mesh, const Matrix3& turn);
    const std::vector<std::uint32_t>& Pixels() const { return Pixels_; }

private:
    struct Context;
    Context* Gl_;
    int Width_, Height_;
    std::vector<std::uint32_t> Pixels_;
};
