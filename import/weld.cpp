#include "weld.h"

#include <cstring>
#include <unordered_map>

namespace {

// Position, texture coordinates and material, compared bit for bit (with -0 made 0 first).
struct Vertex_Key {
    float Values[5];
    std::uint32_t Material;
    bool operator==(const Vertex_Key& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

struct Vertex_Key_Hash {
    std::size_t operator()(const Vertex_Key& k) const {
        std::uint32_t w[6];
        std::memcpy(w, &k, sizeof w);
        std::uint64_t h = 0;
        for (std::uint32_t x : w) h = h * 0x9E3779B97F4A7C15ull + x;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};

template <class Make_Key>
std::vector<std::uint32_t> Weld(const Import_Mesh& mesh, Make_Key make_key) {
    std::unordered_map<Vertex_Key, std::uint32_t, Vertex_Key_Hash> first;
    first.reserve(mesh.Vertices.size());
    std::vector<std::uint32_t> spot(mesh.Vertices.size());
    for (std::size_t i = 0; i < mesh.Vertices.size(); ++i)
        spot[i] = first.try_emplace(make_key(mesh.Vertices[i]), static_cast<std::uint32_t>(i)).first->second;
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
