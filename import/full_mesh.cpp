// The whole model as a mesh: every cleaned triangle, its corners welded where position, normal,
// texture coordinates and colour all agree, in the vertex order meshoptimizer gives for the
// post-transform cache and for fetching.

#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>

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

Corner Corner_At(const Import_Mesh& mesh, const Face& f, int j) {
    const Vec3& p = mesh.Vertices[f.V[j]].Position;
    const Vec3& n = f.Normal[j];
    return {{float(p.x), float(p.y), float(p.z)},
            {float(n.x), float(n.y), float(n.z)},
            {f.Uv[j].u, f.Uv[j].v},
            Corner_Color(mesh, f, f.V[j])};
}

// The faces' corners welded where all their bytes agree, numbered in the order they first
// appear, with the index list: each corner is compared only with the distinct corners at its
// welded position (a handful), where hashing every corner whole took most of the welding's time.
std::vector<Corner> Weld_Corners(const Import_Mesh& mesh, const Reduction& faces, std::vector<std::uint32_t>& indices) {
    std::vector<std::uint32_t> own_spot;
    const std::vector<std::uint32_t>& spot = Welded_Positions(mesh, own_spot);
    constexpr std::uint32_t None = 0xFFFFFFFF;
    std::vector<std::uint32_t> first(spot.size(), None), next;  // the distinct corners at each position
    std::vector<Corner> vertices;
    vertices.reserve(faces.Faces.size());
    next.reserve(faces.Faces.size());
    indices.resize(faces.Faces.size() * 3);
    std::size_t k = 0;
    for (const Face& f : faces.Faces)
        for (int j = 0; j < 3; ++j) {
            const Corner c = Corner_At(mesh, f, j);
            std::uint32_t& chain = first[spot[f.V[j]]];
            std::uint32_t u = chain;
            while (u != None && std::memcmp(&vertices[u], &c, sizeof c) != 0) u = next[u];
            if (u == None) {
                u = static_cast<std::uint32_t>(vertices.size());
                vertices.push_back(c);
                next.push_back(chain);
                chain = u;
            }
            indices[k++] = u;
        }
    return vertices;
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

// One edge filed under its smaller end.
struct Edge_End {
    std::uint32_t Other;  // the larger end's welded position
    bool Forward;         // running from the smaller end to the larger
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
    // The edges grouped by their smaller end with a counting sort: a few under each end, so each
    // group is sorted alone, where sorting all of them at once took most of this test's time.
    std::vector<std::uint32_t> start(spot.size() + 1, 0);
    for (const Triangle& t : mesh.Triangles)
        for (int k = 0; k < 3; ++k) ++start[std::min(spot[t.V[k]], spot[t.V[(k + 1) % 3]]) + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<Edge_End> ends(start.back());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (const Triangle& t : mesh.Triangles)
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = spot[t.V[k]], b = spot[t.V[(k + 1) % 3]];
            ends[fill[std::min(a, b)]++] = {std::max(a, b), a < b};
        }
    const auto by_other = [](const Edge_End& x, const Edge_End& y) { return x.Other < y.Other; };
    for (std::size_t v = 0; v + 1 < start.size(); ++v) {
        const auto first = ends.begin() + start[v], last = ends.begin() + start[v + 1];
        std::sort(first, last, by_other);
        for (auto i = first; i != last;) {
            auto j = i;
            while (j != last && j->Other == i->Other) ++j;
            // A closed surface's edge has exactly two triangles running along it in opposite
            // directions; anything else (a border, a fin, a flipped neighbour) shows a back face.
            if (j - i != 2 || i->Forward == (i + 1)->Forward) return true;
            i = j;
        }
    }
    return false;
}

bool Cache_Order_Helps(const std::vector<std::uint32_t>& indices, std::size_t vertices) {
    const meshopt_VertexCacheStatistics now =
        meshopt_analyzeVertexCache(indices.data(), indices.size(), vertices, Vertex_Cache_Size, 0, 0);
    // No order fetches a vertex less than once: a mesh whose triangles share few corners (facet
    // normals, a soup) read in a file's own strips is there already.
    const double least = double(vertices) / double(indices.size() / 3);
    return now.acmr > least * Cache_Order_Slack;
}

void Order_For_Vertex_Cache(std::vector<std::uint32_t>& indices, std::size_t vertices) {
    meshopt_optimizeVertexCacheFifo(indices.data(), indices.data(), indices.size(), vertices, Vertex_Cache_Size);
}

Mesh Weld_Mesh(const Import_Mesh& mesh, const Reduction& faces, const std::string& texture_name) {
    std::vector<std::uint32_t> indices;
    std::vector<Corner> vertices = Weld_Corners(mesh, faces, indices);
    const std::size_t count = indices.size(), unique = vertices.size();
    // Without a new triangle order the welding's numbering (first use) is already the fetch order.
    if (Cache_Order_Helps(indices, unique)) {
        Order_For_Vertex_Cache(indices, unique);
        meshopt_optimizeVertexFetch(vertices.data(), indices.data(), count, vertices.data(), unique,
                                    sizeof(Corner));
    }
    Mesh out = Split_Attributes(vertices, std::move(indices));
    out.Texture_Name = texture_name;
    return out;
}
