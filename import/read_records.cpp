// The vertex records, triangles and result the own readers make, as the general reader's are
// made (read_scene.cpp: Append_Mesh).

#include <cmath>

#include "fast_read.h"
#include "mesh/mesh_file.h"

namespace {

std::uint8_t Channel(float c) {
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(c * 255));
}

}  // namespace

Vec3 Read_Position(const float* p) {
    // The general reader's identity transform, term by term: -0 comes out as 0 there too.
    return {double{p[0]} * 1 + double{p[1]} * 0 + double{p[2]} * 0 + 0,
            double{p[0]} * 0 + double{p[1]} * 1 + double{p[2]} * 0 + 0,
            double{p[0]} * 0 + double{p[1]} * 0 + double{p[2]} * 1 + 0};
}

Vertex Make_Vertex(const Read_Corner& corner) {
    Vertex v;
    v.Position = Read_Position(corner.Position);
    if (corner.Normal != nullptr) {
        const float* n = corner.Normal;
        v.Normal = Unit(Vec3{double{n[0]} * 1 + double{n[1]} * 0 + double{n[2]} * 0,
                             double{n[0]} * 0 + double{n[1]} * 1 + double{n[2]} * 0,
                             double{n[0]} * 0 + double{n[1]} * 0 + double{n[2]} * 1});
        if (Length(v.Normal) > 0) v.Flags |= Has_Normal;
    }
    if (corner.Uv != nullptr) {
        const float u = corner.Uv[0], t = 1.0f - corner.Uv[1];  // the top-left origin
        if (std::isfinite(u) && std::isfinite(t) && std::fabs(u) < 1e6f && std::fabs(t) < 1e6f) {
            v.Uv = {u, t};
            v.Flags |= Has_Uv;
        }
    }
    if (corner.Rgb != nullptr) {
        // As 8-bit channels come through the general reader: c / 255 as a float, then rounded back.
        const auto c = [&](int k) { return std::uint32_t{Channel(float(corner.Rgb[k]) / 255.0f)}; };
        v.Color = c(0) << 16 | c(1) << 8 | c(2);
        v.Flags |= Has_Color;
    }
    return v;
}

void Add_Vertex(Import_Mesh& mesh, const Read_Corner& corner) {
    mesh.Vertices.push_back(Make_Vertex(corner));
}

void Add_Triangle(Import_Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (mesh.Triangles.size() >= Max_Mesh_Triangles)
        throw Import_Error("the model is too large: it has more than " + std::to_string(Max_Mesh_Triangles) +
                           " triangles, the limit");
    mesh.Triangles.push_back(Triangle{{a, b, c}, 0});
}

Read_Result Finish_Read(Import_Mesh&& geometry, File_Frame frame, const Material& material) {
    Read_Result result;
    result.Geometry = std::move(geometry);
    result.Geometry.Materials.assign(1, material);
    result.Frame = frame;
    return result;
}

