#include "weld.h"

#include <meshoptimizer.h>

namespace {

// Position, texture coordinates and material, compared bit for bit (with -0 made 0 first).
struct Vertex_Key {
    float Values[5];
    std::uint32_t Material;
};
static_assert(sizeof(Vertex_Key) == 24, "no padding: the welding compares the bytes");

// meshoptimizer's remap (one hash table probe a vertex, no allocation per entry) numbers the
// distinct keys in order of first appearance; the callers want the first vertex with the key.
template <class Make_Key>
std::vector<std::uint32_t> Weld(const Import_Mesh& mesh, Make_Key make_key) {
    const std::size_t n = mesh.Vertices.size();
    std::vector<Vertex_Key> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = make_key(mesh.Vertices[i]);
    std::vector<std::uint32_t> spot(n);
    if (n == 0) return spot;
    const std::size_t distinct =
        meshopt_generateVertexRemap(spot.data(), nullptr, n, keys.data(), n, sizeof(Vertex_Key));
    std::vector<Vertex_Key>().swap(keys);
    std::vector<std::uint32_t> first(distinct);
    for (std::size_t i = n; i-- > 0;) first[spot[i]] = static_cast<std::uint32_t>(i);
    for (std::uint32_t& s : spot) s = first[s];
    return spot;
}

Vertex_Key Position_Key(const Vertex& v) {
    Vertex_Key k{};
    k.Values[0] = static_cast<float>(v.Position.x) + 0.0f;  // + 0 turns -0 into 0
    k.Values[1] = static_cast<float>(v.Position.y) + 0.0f;
    k.Values[2] = static_cast<float>(v.Position.z) + 0.0f;
    return k;
}

}  // namespace

bool Is_Textured(const Import_Mesh& mesh, std::uint32_t material) {
    const Material& m = mesh.Materials[material];
    return !m.Texture.empty();
}

std::vector<std::uint32_t> Weld_Positions(const Import_Mesh& mesh) {
    return Weld(mesh, Position_Key);
}

std::vector<std::uint32_t> Weld_Attributes(const Import_Mesh& mesh) {
    return Weld(mesh, [&](const Vertex& v) {
        Vertex_Key k = Position_Key(v);
        if ((v.Flags & Has_Uv) && Is_Textured(mesh, v.Material)) {
            k.Values[3] = v.Uv.u + 0.0f;
            k.Values[4] = v.Uv.v + 0.0f;
        }
        k.Material = v.Material;
        return k;
    });
}
