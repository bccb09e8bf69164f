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

std::uint32_t Corner_Color(const Import_Mesh& mesh, std::uint32_t material, std::uint32_t v) {
    const Vertex& vx = mesh.Vertices[v];
    if (vx.Flags & Has_Color) return vx.Color & 0xFFFFFF;
    const Material& m = mesh.Materials[material];
    return m.Has_Color ? m.Color & 0xFFFFFF : No_Color;
}

Corner Make_Corner(const Import_Mesh& mesh, std::uint32_t v, std::uint32_t material, const Vec3f& n,
                   Vec2 uv) {
    const Vec3& p = mesh.Vertices[v].Position;
    return {
        {float(p.x), float(p.y), float(p.z)}, {n.x, n.y, n.z}, {uv.u, uv.v}, Corner_Color(mesh, material, v)};
}

// Every triangle's corners in order, body(vertex, corner): the whole mesh's triangles, or the
// first three corners of each face.
template <class Body>
void For_Each_Corner(const Import_Mesh& mesh, const Reduction& faces, Body body) {
    if (faces.Whole_Mesh) {
        for (std::size_t t = 0; t < mesh.Triangles.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = mesh.Triangles[t].V[k];
                body(v, Make_Corner(mesh, v, mesh.Triangles[t].Material, faces.Corner_Normal[3 * t + k],
                                    faces.Corner_Uv[3 * t + k]));
            }
        return;
    }
    for (const Face& f : faces.Faces)
        for (int j = 0; j < 3; ++j) body(f.V[j], Make_Corner(mesh, f.V[j], f.Material, f.Normal[j], f.Uv[j]));
}

// The welded corners go straight into the mesh's own arrays, which the welding also compares
// against: no interleaved copy of them to split afterwards (72 MB for a facet-normal model of a
// million triangles, with as much again while it grew).
void Append_Corner(Mesh& out, const Corner& c) {
    out.Positions.insert(out.Positions.end(), c.Position, c.Position + 3);
    out.Normals.insert(out.Normals.end(), c.Normal, c.Normal + 3);
    out.Tex_Coords.insert(out.Tex_Coords.end(), c.Uv, c.Uv + 2);
    out.Colors.push_back(c.Color);
}

bool Same_Corner(const Mesh& out, std::uint32_t u, const Corner& c) {
    // The normal first: the corners at one position differ in it far more often than in the rest.
    return std::memcmp(&out.Normals[3 * std::size_t{u}], c.Normal, sizeof c.Normal) == 0 &&
           std::memcmp(&out.Positions[3 * std::size_t{u}], c.Position, sizeof c.Position) == 0 &&
           std::memcmp(&out.Tex_Coords[2 * std::size_t{u}], c.Uv, sizeof c.Uv) == 0 &&
           out.Colors[u] == c.Color;
}

// The faces' corners welded where all their bytes agree, numbered in the order they first
// appear, with the index list: each corner is compared only with the distinct corners at its
// welded position (a handful), where hashing every corner whole took most of the welding's time.
// Room is reserved once for as many welded corners as the model has vertices, which they seldom
// exceed (a vertex splits only where its faces' normals or coordinates part, at a crease or a
// seam): the arrays are then not moved while they grow, and the reservation stays within what
// the child's address space allows for the input.
Mesh Weld_Corners(const Import_Mesh& mesh, const Reduction& faces) {
    std::vector<std::uint32_t> own_spot;
    const std::vector<std::uint32_t>& spot = Welded_Positions(mesh, own_spot);
    constexpr std::uint32_t None = 0xFFFFFFFF;
    const std::size_t corners = 3 * (faces.Whole_Mesh ? faces.Triangles : faces.Faces.size());
    const std::size_t room = std::min(corners, mesh.Vertices.size());
    // The distinct corners at each position.
    std::vector<std::uint32_t> first(Spot_Count(mesh, spot), None), next;
    next.reserve(room);
    Mesh out;
    out.Positions.reserve(3 * room);
    out.Normals.reserve(3 * room);
    out.Tex_Coords.reserve(2 * room);
    out.Colors.reserve(room);
    out.Indices.resize(corners);
    std::size_t k = 0;
    For_Each_Corner(mesh, faces, [&](std::uint32_t v, const Corner& c) {
        std::uint32_t& chain = first[spot[v]];
        std::uint32_t u = chain;
        while (u != None && !Same_Corner(out, u, c)) u = next[u];
        if (u == None) {
            u = static_cast<std::uint32_t>(next.size());
            Append_Corner(out, c);
            next.push_back(chain);
            chain = u;
        }
        out.Indices[k++] = u;
    });
    return out;
}

// One attribute array put into the order `remap` gives (old vertex -> new), `width` numbers a vertex.
template <class T>
void Remap_Stream(std::vector<T>& values, const std::vector<unsigned>& remap, std::size_t width) {
    std::vector<T> moved(values.size());
    for (std::size_t v = 0; v < remap.size(); ++v)
        std::copy_n(&values[width * v], width, &moved[width * std::size_t{remap[v]}]);
    values.swap(moved);
}

// The vertices numbered in the order the triangles first use them, every attribute array alike.
void Order_For_Fetching(Mesh& out) {
    const std::size_t unique = Vertex_Count(out);
    std::vector<unsigned> remap(unique);
    meshopt_optimizeVertexFetchRemap(remap.data(), out.Indices.data(), out.Indices.size(), unique);
    meshopt_remapIndexBuffer(out.Indices.data(), out.Indices.data(), out.Indices.size(), remap.data());
    Remap_Stream(out.Positions, remap, 3);
    Remap_Stream(out.Normals, remap, 3);
    Remap_Stream(out.Tex_Coords, remap, 2);
    Remap_Stream(out.Colors, remap, 1);
}

// One edge filed under its smaller end.
struct Edge_End {
    std::uint32_t Other;  // the larger end's welded position
    bool Forward;         // running from the smaller end to the larger
};

}  // namespace

Reduction All_Triangles(const Import_Mesh& mesh) {
    Reduction out;
    out.Whole_Mesh = true;
    out.Triangles = mesh.Triangles.size();
    out.Corner_Normal.resize(3 * out.Triangles);
    out.Corner_Uv.resize(3 * out.Triangles);
    return out;
}

bool Has_Open_Edge(const Import_Mesh& mesh) {
    std::vector<std::uint32_t> own_spot;
    const std::vector<std::uint32_t>& spot = Welded_Positions(mesh, own_spot);
    // The edges grouped by their smaller end with a counting sort: a few under each end, so each
    // group is sorted alone, where sorting all of them at once took most of this test's time.
    std::vector<std::uint32_t> start(Spot_Count(mesh, spot) + 1, 0);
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
    meshopt_optimizeVertexCacheFifo(indices.data(), indices.data(), indices.size(), vertices,
                                    Vertex_Cache_Size);
}

Mesh Weld_Mesh(const Import_Mesh& mesh, const Reduction& faces, const std::string& texture_name) {
    Mesh out = Weld_Corners(mesh, faces);
    // Without a new triangle order the welding's numbering (first use) is already the fetch order.
    if (Cache_Order_Helps(out.Indices, Vertex_Count(out))) {
        Order_For_Vertex_Cache(out.Indices, Vertex_Count(out));
        Order_For_Fetching(out);
    }
    out.Texture_Name = texture_name;
    return out;
}
