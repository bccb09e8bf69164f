#pragma once
// A user's model at full detail: one flat array per attribute and 32-bit indices, checked once
// when the mesh is made or loaded and trusted by every loop that reads it afterwards.
//   Mesh mesh;                          filled by the importer, or read from a mesh file
//   Vertex_Count(mesh), Triangle_Count(mesh)   64-bit counts: a mesh is not bounded by int16
//   Check_Mesh(mesh, error)             the one check: the arrays agree in size, every index is
//                                       in range and every position and normal is finite
// Simplified levels, for frames that must be quick (while the user drags): each is an index list
// into the same vertex arrays, fewer triangles than the one before, so a level costs its indices.
//   Level_Count(mesh)                   0 = full detail only; level 1..Level_Count are coarser
//   std::size_t l = Level_For_Budget(mesh, 250'000);   the most detailed level (0 = the full
//                                       mesh) with at most that many triangles, else the coarsest
//   Level_Indices(mesh, l), Level_Triangle_Count(mesh, l)   what to draw for it: mesh.Indices for 0
//   Level_Error(mesh, l)                how far it strays, a fraction of the model's size (0 for 0)
// The mesh file, its limits and its reader and writer are in mesh_file.h. Window-free and Qt-free.
// Errors: false with a reason in words in `error` (no exceptions, no process end).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A simplified copy of the triangles, drawn with the full mesh's vertices.
struct Mesh_Level {
    std::vector<std::uint32_t> Indices;  // three per triangle, wound as the full mesh's
    // How far the simplified surface may stray from the full one, divided by the model's size
    // (its bounding box's largest side), 0 to 1: the importer stores the sum of the distances the
    // simplifier reported for each step from the full mesh to this level, capped at 1.
    float Error = 0;
};

struct Mesh {
    std::vector<float> Positions;        // x, y, z per vertex, model units
    std::vector<float> Normals;          // x, y, z per vertex, unit length
    std::vector<float> Tex_Coords;       // u, v per vertex, 0..1 across the texture (repeating beyond)
    std::vector<std::uint32_t> Colors;   // one per vertex, 0x00RRGGBB as a model file's faces
    std::vector<std::uint32_t> Indices;  // three per triangle, front faces wound as a model file's
    std::string Texture_Name;            // in the Textures folder, as a model file names it; "" none
    // Some edge is not shared by exactly two triangles (a leaf, a plane, a scan with holes): the
    // back faces are drawn too, lit as seen.
    bool Two_Sided = false;
    // Coarser and coarser: each level has fewer triangles than the one before it (the first,
    // fewer than the full mesh). Empty for a small model and for a version-1 mesh file.
    std::vector<Mesh_Level> Levels;
};

inline std::uint64_t Vertex_Count(const Mesh& mesh) { return mesh.Positions.size() / 3; }
inline std::uint64_t Triangle_Count(const Mesh& mesh) { return mesh.Indices.size() / 3; }

inline std::size_t Level_Count(const Mesh& mesh) { return mesh.Levels.size(); }
// Level 0 is the full mesh; past the last level these give the coarsest level's.
const std::vector<std::uint32_t>& Level_Indices(const Mesh& mesh, std::size_t level);
std::uint64_t Level_Triangle_Count(const Mesh& mesh, std::size_t level);
float Level_Error(const Mesh& mesh, std::size_t level);
std::size_t Level_For_Budget(const Mesh& mesh, std::uint64_t max_triangles);

bool Check_Mesh(const Mesh& mesh, std::string& error);
