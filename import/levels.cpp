// The simplified levels stored with a full mesh: each about a quarter of the triangles of the one
// before, made from it with meshoptimizer, drawn with the full mesh's own vertices so a level
// costs its indices alone, and put in vertex cache order for drawing.

#include <meshoptimizer.h>

#include <algorithm>

#include "mesh.h"
#include "mesh/mesh_file.h"

namespace {

// The simplifiers measure their error against the model's size: 1 lets them go as far as the
// triangle target asks, and the error they reach is stored beside the level.
constexpr float Unlimited_Error = 1.0f;

struct Simplified {
    std::vector<std::uint32_t> Indices;
    float Error = 0;
};

// The careful simplifier stops where collapsing further would tear the surface (borders, texture
// and normal seams); the sloppy one merges vertices on a grid, whatever the topology, five to ten
// times faster on a million triangles, where the careful one's first level alone was most of an
// import on one core. So the first level, the largest, comes from the sloppy one; the coarser
// ones, a quarter of its size and less, from the careful one, which strays a tenth as far and
// folds fewer triangles, until it stalls. On a mesh whose corners are mostly on seams (facet
// normals, a soup: more vertices than triangles, where a welded surface has half as many) it
// would stall at once, so it is not tried there.
// The vertices an index list uses, numbered afresh in the order it first uses them, with their
// positions: the simplifiers and the cache order spend time on every vertex they are handed, and
// a coarse level uses a small share of the full mesh's (a sixteenth of them for the second).
struct Used_Vertices {
    std::vector<std::uint32_t> Indices;   // into Positions
    std::vector<float> Positions;         // x, y, z per used vertex
    std::vector<std::uint32_t> Original;  // each used vertex's index in the mesh
};

Used_Vertices Compact(const Mesh& mesh, const std::vector<std::uint32_t>& from) {
    constexpr std::uint32_t None = 0xFFFFFFFF;
    std::vector<std::uint32_t> number(Vertex_Count(mesh), None);
    Used_Vertices out;
    out.Indices.reserve(from.size());
    for (const std::uint32_t v : from) {
        if (number[v] == None) {
            number[v] = static_cast<std::uint32_t>(out.Original.size());
            out.Original.push_back(v);
            out.Positions.insert(out.Positions.end(), &mesh.Positions[3 * std::size_t{v}],
                                 &mesh.Positions[3 * std::size_t{v}] + 3);
        }
        out.Indices.push_back(number[v]);
    }
    return out;
}

Simplified Simplify(const Used_Vertices& used, std::uint64_t target_triangles, bool& sloppy) {
    const std::vector<std::uint32_t>& from = used.Indices;
    Simplified out;
    out.Indices.resize(from.size());  // the simplifiers may write up to the whole input
    const std::size_t vertices = used.Original.size(), target = 3 * target_triangles;
    std::size_t n = from.size();
    if (!sloppy) {
        n = meshopt_simplify(out.Indices.data(), from.data(), from.size(), used.Positions.data(), vertices,
                             3 * sizeof(float), target, Unlimited_Error, 0, &out.Error);
        sloppy = n > target + target / Level_Target_Slack;
    }
    if (sloppy)
        n = meshopt_simplifySloppy(out.Indices.data(), from.data(), from.size(), used.Positions.data(), vertices,
                                   3 * sizeof(float), target, Unlimited_Error, &out.Error);
    out.Indices.resize(n);
    Order_For_Vertex_Cache(out.Indices, vertices);
    for (std::uint32_t& v : out.Indices) v = used.Original[v];  // back to the mesh's own vertices
    out.Indices.shrink_to_fit();
    return out;
}

bool Mostly_Seams(const Mesh& mesh) {
    return Vertex_Count(mesh) > Triangle_Count(mesh);
}

}  // namespace

bool Gets_Levels(const Mesh& mesh) {
    return Triangle_Count(mesh) / Level_Shrink >= Level_Floor_Triangles;
}

std::vector<Mesh_Level> Make_Levels(const Mesh& mesh) {
    std::vector<Mesh_Level> levels;
    const std::vector<std::uint32_t>* from = &mesh.Indices;
    float error = 0;
    bool stalled = Mostly_Seams(mesh);  // the careful simplifier would remove nothing more
    while (levels.size() < Max_Mesh_Levels) {
        const std::uint64_t before = from->size() / 3, target = before / Level_Shrink;
        if (target < Level_Floor_Triangles) break;
        bool sloppy = levels.empty() || stalled;
        Simplified level = Simplify(Compact(mesh, *from), target, sloppy);
        if (!levels.empty()) stalled = sloppy;
        const std::uint64_t made = level.Indices.size() / 3;
        if (made == 0 || made > before - before / Level_Shrink) break;  // it no longer shrinks: no use
        // Made from the level before, so its distance from the full mesh is at most the sum.
        error = std::min(1.0f, error + std::max(0.0f, level.Error));
        levels.push_back({std::move(level.Indices), error});
        from = &levels.back().Indices;
    }
    return levels;
}

void Add_Levels(Mesh& mesh) {
    mesh.Levels.clear();
    mesh.Levels = Make_Levels(mesh);
}
