#pragma once
// Vertices that share a position, whatever else differs (normal, texture coordinates): the
// triangles' connectivity for duplicate tests, pairing and smoothing.
//   Weld_Positions(mesh)     one number per vertex, equal for equal positions: the positions
//                            numbered 0, 1, ... in the order of their first vertices
//   Spot_Count(spot)         one more than the largest number, the length of a table per position
//   Spot_Count(mesh, spot)   the same, without a pass when spot is the mesh's stored table
//   Welded_Positions(mesh, own)  the mesh's stored table when it is current, else made in own
//   Weld_Attributes(mesh)    equal for equal position, material and, where the material has
//                            an image, texture coordinates: the vertices a face may share,
//                            whatever their normals
//   Welded_Key(spot, t)      a triangle by its positions, starting at the smallest, winding kept

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "mesh.h"

// `count`, when given, receives Spot_Count of the result, which the numbering knows.
std::vector<std::uint32_t> Weld_Positions(const Import_Mesh& mesh, std::size_t* count = nullptr);
std::size_t Spot_Count(const std::vector<std::uint32_t>& spot);
// The stages after welding read the table the mesh keeps (Import_Mesh::Spot) without a copy of it.
inline const std::vector<std::uint32_t>& Welded_Positions(const Import_Mesh& mesh, std::vector<std::uint32_t>& own) {
    if (mesh.Spot.size() == mesh.Vertices.size()) return mesh.Spot;
    own = Weld_Positions(mesh);
    return own;
}
// Each stage after welding asks for the count: a pass over every vertex each time otherwise.
inline std::size_t Spot_Count(const Import_Mesh& mesh, const std::vector<std::uint32_t>& spot) {
    return &spot == &mesh.Spot ? mesh.Spots : Spot_Count(spot);
}
std::vector<std::uint32_t> Weld_Attributes(const Import_Mesh& mesh);
bool Is_Textured(const Import_Mesh& mesh, std::uint32_t material);  // names a diffuse image

struct Welded_Triangle {
    std::array<std::uint32_t, 3> Spot;
    bool Degenerate() const { return Spot[0] == Spot[1] || Spot[1] == Spot[2] || Spot[0] == Spot[2]; }
    bool operator==(const Welded_Triangle&) const = default;
};

struct Welded_Triangle_Hash {
    std::size_t operator()(const Welded_Triangle& t) const {
        std::uint64_t h = t.Spot[0];
        h = h * 0x9E3779B97F4A7C15ull + t.Spot[1];
        h = h * 0x9E3779B97F4A7C15ull + t.Spot[2];
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

inline Welded_Triangle Welded_Key(const std::vector<std::uint32_t>& spot, const Triangle& t) {
    Welded_Triangle key{{spot[t.V[0]], spot[t.V[1]], spot[t.V[2]]}};
    const auto smallest = std::min_element(key.Spot.begin(), key.Spot.end());
    std::rotate(key.Spot.begin(), smallest, key.Spot.end());
    return key;
}
