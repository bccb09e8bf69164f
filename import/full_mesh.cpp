// The whole model as a mesh: every cleaned triangle, its corners welded where position, normal,
// texture coordinates and colour all agree, in the vertex order meshoptimizer gives for the
// post-transform cache and for fetching.

#include <meshoptimizer.h>

#include <algorithm>

#include "mesh.h"
#include "weld.h"

namespace {

// One corner as the mesh file stores it, compared byte for byte by the welding.
struct Corner {
    float Position[3], Normal[3], Uv[2];
    std::uint32_t Color;
};
static_assert(sizeof(Corner) == 36, "no padding: the welding compares the bytes");

std::uint32_t Corner_Color(const Import_Mesh& mesh, const Face& f, std::uint32_t v) {
    const Vertex& vx = mesh.Vertices[v];
    if (vx.Flags & Has_Color) return vx.Color & 0xFFFFFF;
    const Material& m = mesh.Materials[f.Material];
    return m.Has_Color ? m.Color & 0xFFFFFF : No_Color;
}

std::vector<Corner> Corners_Of(const Import_Mesh& mesh, const Reduction& faces) {
    std::vector<Corner> out;
    out.reserve(faces.Faces.size() * 3);
    for (const Face& f : faces.Faces)
        for (int j = 0; j < 3; ++j) {
            const Vec3& p = mesh.Vertices[f.V[j]].Position;
            const Vec3& n = f.Normal[j];
            out.push_back({{float(p.x), float(p.y), float(p.z)},
                           {float(n.x), float(n.y), float(n.z)},
                           {f.Uv[j].u, f.Uv[j].v},
                           Corner_Color(mesh, f, f.V[j])});
        }
    return out;
}

Mesh Split_Attributes(const std::vector<Corner>& vertices, std::vector<std::uint32_t> indices) {
    Mesh out;
    const std::size_t n = vertices.size();
    out.Positions.reserve(3 * n);
    out.Normals.reserve(3 * n);
    out.Tex_Coords.reserve(2 * n);
    out.Colors.reserve(n);
    for (const Corner& c : vertices) {
        out.Positions.insert(out.Positions.end(), c.Position, c.Position + 3);
        out.Normals.insert(out.Normals.end(), c.Normal, c.Normal + 3);
        out.Tex_Coords.insert(out.Tex_Coords.end(), c.Uv, c.Uv + 2);
        out.Colors.push_back(c.Color);
    }
    out.Indices = std::move(indices);
    return out;
}

struct Edge_Use {
    std::uint64_t Key;  // the two ends' welded positions, smaller first
    bool Forward;       // from the smaller to the larger
};

}  // namespace

Reduction All_Triangles(const Import_Mesh& mesh) {
    Reduction out;
    out.Faces.reserve(mesh.Triangles.size());
    for (const Triangle& t : mesh.Triangles) {
        Face face{};
        face.V = {t.V[0], t.V[1], t.V[2], t.V[2]};
        face.Material = t.Material;
        out.Faces.push_back(face);
    }
    out.Triangles = mesh.Triangles.size();
    return out;
}

bool Has_Open_Edge(const Import_Mesh& mesh) {
    std::vector<std::uint32_t> own_spot;
    const std::vector<std::uint32_t>& spot = Welded_Positions(mesh, own_spot);
    std::vector<Edge_Use> edges;
    edges.reserve(mesh.Triangles.size() * 3);
    for (const Triangle& t : mesh.Triangles)
        for (int k = 0; k < 3; ++k) {
            const std::uint64_t a = spot[t.V[k]], b = spot[t.V[(k + 1) % 3]];
            edges.push_back({std::min(a, b) << 32 | std::max(a, b), a < b});
        }
    std::sort(edges.begin(), edges.end(), [](const Edge_Use& x, const Edge_Use& y) { return x.Key < y.Key; });
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i;
        while (j < edges.size() && edges[j].Key == edges[i].Key) ++j;
        // A closed surface's edge has exactly two triangles running along it in opposite
        // directions; anything else (a border, a fin, a flipped neighbour) shows a back face.
        if (j - i != 2 || edges[i].Forward == edges[i + 1].Forward) return true;
        i = j;
    }
    return false;
}

Mesh Weld_Mesh(const Import_Mesh& mesh, const Reduction& faces, const std::string& texture_name) {
    std::vector<Corner> corners = Corners_Of(mesh, faces);
    const std::size_t count = corners.size();
    std::vector<std::uint32_t> remap(count);
    const std::size_t unique =
        meshopt_generateVertexRemap(remap.data(), nullptr, count, corners.data(), count, sizeof(Corner));
    std::vector<Corner> vertices(unique);
    meshopt_remapVertexBuffer(vertices.data(), corners.data(), count, sizeof(Corner), remap.data());
    std::vector<Corner>().swap(corners);
    // The corners were in triangle order, so the remap is the index list.
    std::vector<std::uint32_t> indices = std::move(remap);
    meshopt_optimizeVertexCache(indices.data(), indices.data(), count, unique);
    meshopt_optimizeVertexFetch(vertices.data(), indices.data(), count, vertices.data(), unique, sizeof(Corner));
    Mesh out = Split_Attributes(vertices, std::move(indices));
    out.Texture_Name = texture_name;
    return out;
}
