// The mesh's one check: everything the drawing loops and the mesh file rely on, in one pass per
// array, so nothing after it tests an element again.

#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "mesh_file.h"

namespace {

bool Fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

bool Plain_Texture_Name(const std::string& name) {
    if (name.size() > Max_Mesh_Texture_Name_Bytes || (!name.empty() && name[0] == '.')) return false;
    for (const unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

bool Sizes_Agree(const Mesh& mesh, std::string& error) {
    const std::uint64_t v = Vertex_Count(mesh), t = Triangle_Count(mesh);
    if (mesh.Positions.size() % 3 != 0 || mesh.Indices.size() % 3 != 0)
        return Fail(error, "the positions or indices do not come in threes");
    if (mesh.Normals.size() != 3 * v || mesh.Tex_Coords.size() != 2 * v || mesh.Colors.size() != v)
        return Fail(error, "the vertex arrays differ in length");
    if (t == 0) return Fail(error, "no triangles");
    if (t > Max_Mesh_Triangles)
        return Fail(error, "the model has " + std::to_string(t) + " triangles, more than the limit of " +
                               std::to_string(Max_Mesh_Triangles));
    if (v > Max_Mesh_Vertices)
        return Fail(error, "the model has " + std::to_string(v) + " vertices, more than the limit of " +
                               std::to_string(Max_Mesh_Vertices));
    if (!Plain_Texture_Name(mesh.Texture_Name))
        return Fail(error, "the texture name is not a plain file name of at most " +
                               std::to_string(Max_Mesh_Texture_Name_Bytes) + " bytes");
    return true;
}

bool Indices_In_Range(const std::vector<std::uint32_t>& indices, std::uint64_t v, const std::string& where,
                      std::string& error) {
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= v)
            return Fail(error, where + "triangle " + std::to_string(i / 3) + " names vertex " +
                                   std::to_string(indices[i]) + ", beyond the " + std::to_string(v) + " vertices");
    return true;
}

std::string Level_Name(std::size_t level) {
    return "level " + std::to_string(level) + ": ";
}

bool Level_Sizes_Agree(const Mesh& mesh, std::string& error) {
    if (mesh.Levels.size() > Max_Mesh_Levels)
        return Fail(error, "the model has " + std::to_string(mesh.Levels.size()) +
                               " simplified levels, more than the limit of " + std::to_string(Max_Mesh_Levels));
    std::uint64_t before = Triangle_Count(mesh);
    for (std::size_t l = 1; l <= mesh.Levels.size(); ++l) {
        const Mesh_Level& level = mesh.Levels[l - 1];
        const std::uint64_t t = level.Indices.size() / 3;
        if (level.Indices.size() % 3 != 0) return Fail(error, Level_Name(l) + "the indices do not come in threes");
        if (t == 0 || t >= before)
            return Fail(error, Level_Name(l) + "a triangle count of " + std::to_string(t) +
                                   ", where a level has at least 1 and fewer than the detail before it (" +
                                   std::to_string(before) + ")");
        if (!(level.Error >= 0.0f && level.Error <= 1.0f))  // also catches NaN
            return Fail(error, Level_Name(l) + "its error is not a number between 0 and 1");
        before = t;
    }
    return true;
}

bool All_Indices_In_Range(const Mesh& mesh, std::string& error) {
    const std::uint64_t v = Vertex_Count(mesh);
    if (!Indices_In_Range(mesh.Indices, v, "", error)) return false;
    for (std::size_t l = 1; l <= mesh.Levels.size(); ++l)
        if (!Indices_In_Range(mesh.Levels[l - 1].Indices, v, Level_Name(l), error)) return false;
    return true;
}

// The reason vertex i fails, or "" when it passes: !(a <= b) also catches NaN. The words are made
// only for a vertex that fails, so a passing mesh's check is a plain loop over its arrays.
std::string Vertex_Fault(const Mesh& mesh, std::uint64_t i) {
    const float* p = &mesh.Positions[3 * i];
    const float* n = &mesh.Normals[3 * i];
    const float* uv = &mesh.Tex_Coords[2 * i];
    const float length2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    const bool position = std::fabs(p[0]) <= Max_Mesh_Coordinate && std::fabs(p[1]) <= Max_Mesh_Coordinate &&
                          std::fabs(p[2]) <= Max_Mesh_Coordinate;
    const bool normal = std::fabs(length2 - 1.0f) <= 2e-3f;
    const bool tex = std::fabs(uv[0]) <= Max_Mesh_Tex_Coord && std::fabs(uv[1]) <= Max_Mesh_Tex_Coord;
    const bool color = mesh.Colors[i] <= 0xFFFFFFu;
    if (position && normal && tex && color) [[likely]]
        return {};
    const std::string which = "vertex " + std::to_string(i);
    if (!position)
        return which + " has a position that is not a finite number within " +
               std::to_string(static_cast<long>(Max_Mesh_Coordinate)) + " units";
    if (!normal) return which + " has a normal that is not a unit vector";
    if (!tex)
        return which + " has a texture coordinate that is not a finite number within " +
               std::to_string(static_cast<long>(Max_Mesh_Tex_Coord));
    return which + " has a colour beyond 0xFFFFFF";
}

bool Vertices_In_Range(const Mesh& mesh, std::string& error) {
    const std::uint64_t v = Vertex_Count(mesh);
    for (std::uint64_t i = 0; i < v; ++i)
        if (std::string fault = Vertex_Fault(mesh, i); !fault.empty()) return Fail(error, std::move(fault));
    return true;
}

}  // namespace

bool Check_Mesh(const Mesh& mesh, std::string& error) {
    return Sizes_Agree(mesh, error) && Level_Sizes_Agree(mesh, error) && All_Indices_In_Range(mesh, error) &&
           Vertices_In_Range(mesh, error);
}

const std::vector<std::uint32_t>& Level_Indices(const Mesh& mesh, std::size_t level) {
    if (level == 0 || mesh.Levels.empty()) return mesh.Indices;
    return mesh.Levels[std::min(level, mesh.Levels.size()) - 1].Indices;
}

std::uint64_t Level_Triangle_Count(const Mesh& mesh, std::size_t level) {
    return Level_Indices(mesh, level).size() / 3;
}

float Level_Error(const Mesh& mesh, std::size_t level) {
    if (level == 0 || mesh.Levels.empty()) return 0.0f;
    return mesh.Levels[std::min(level, mesh.Levels.size()) - 1].Error;
}

std::size_t Level_For_Budget(const Mesh& mesh, std::uint64_t max_triangles) {
    // The levels shrink one after another, so the first that fits is the most detailed that does.
    for (std::size_t l = 0; l <= mesh.Levels.size(); ++l)
        if (Level_Triangle_Count(mesh, l) <= max_triangles) return l;
    return mesh.Levels.size();
}
