#pragma once
// A user's model at full detail: one flat array per attribute and 32-bit indices, checked once
// when the mesh is made or loaded and trusted by every loop that reads it afterwards.
//   Mesh mesh;                          filled by the importer, or read from a mesh file
//   Vertex_Count(mesh), Triangle_Count(mesh)   64-bit counts: a mesh is not bounded by int16
//   Check_Mesh(mesh, error)             the one check: the arrays agree in size, every index is
//                                       in range and every position and normal is finite
// The mesh file, its limits and its reader and writer are in mesh_file.h. Window-free and Qt-free.
// Errors: false with a reason in words in `error` (no exceptions, no process end).

#include <cstdint>
#include <string>
#include <vector>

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
};

inline std::uint64_t Vertex_Count(const Mesh& mesh) { return mesh.Positions.size() / 3; }
inline std::uint64_t Triangle_Count(const Mesh& mesh) { return mesh.Indices.size() / 3; }

bool Check_Mesh(const Mesh& mesh, std::string& error);
