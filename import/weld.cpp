#include "weld.h"

#include <algorithm>
#include <cstring>

namespace {

// Position, texture coordinates and material, compared bit for bit (with -0 made 0 first).
struct Vertex_Key {
    float Values[5];
    std::uint32_t Material;
};
static_assert(sizeof(Vertex_Key) == 24, "no padding: the welding compares the bytes");

// A position alone, the key of most welds: half the bytes to hash and compare.
struct Position_Only {
    float Values[3];
};

template <class Key>
bool Same(const Key& a, const Key& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class Key>
std::uint64_t Hash(const Key& k) {
    std::uint32_t w[sizeof k / 4];
    std::memcpy(w, &k, sizeof w);
    std::uint64_t h = 0;
    for (std::uint32_t x : w) h = (h ^ x) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// An open-addressed table of the first vertex with each key: one probe a vertex, no allocation
// per entry (a node-based map spent most of the cleaning's time here).
template <class Make_Key>
std::vector<std::uint32_t> Weld(const Import_Mesh& mesh, Make_Key make_key) {
    const std::size_t n = mesh.Vertices.size();
    std::vector<decltype(make_key(Vertex{}))> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = make_key(mesh.Vertices[i]);
    // At most four fifths full even when every key differs; a model whose corners share
    // positions (a facet-normal one: six vertices at each) fills far less of it, and a smaller
    // table keeps its probes in the caches.
    int bits = 4;
    while ((std::size_t{1} << bits) < n + n / 4) ++bits;
    constexpr std::uint32_t Empty = 0xFFFFFFFF;
    const std::size_t size = std::size_t{1} << bits;
    std::vector<std::uint32_t> table(size, Empty);
    std::vector<std::uint32_t> spot(n);
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = static_cast<std::size_t>((Hash(keys[i]) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        while (table[at] != Empty && !Same(keys[table[at]], keys[i])) at = (at + 1) & mask;
        if (table[at] == Empty) table[at] = static_cast<std::uint32_t>(i);
        spot[i] = table[at];
    }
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

std::vector<std::uint32_t> Weld_Positions(const Import_Mesh& mesh, std::size_t* count) {
    std::vector<std::uint32_t> spot = Weld(mesh, [](const Vertex& v) {
        const Vertex_Key k = Position_Key(v);
        return Position_Only{{k.Values[0], k.Values[1], k.Values[2]}};
    });
    // Each first vertex's number becomes its rank among the first vertices, which keeps their
    // order: the tables the later stages keep per position are then as long as the positions,
    // not the vertices (a sixth for a facet-normal model). A vertex's first comes before it.
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; i < spot.size(); ++i) spot[i] = spot[i] == i ? next++ : spot[spot[i]];
    if (count != nullptr) *count = next;
    return spot;
}

std::size_t Spot_Count(const std::vector<std::uint32_t>& spot) {
    return spot.empty() ? 0 : std::size_t{*std::max_element(spot.begin(), spot.end())} + 1;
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
