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

// The positions seen so far, each with its number in the order of first sight, the key kept in
// its slot: a probe reads one slot, where a table of vertex numbers also read the key array at
// the number, and no array of keys is made. Most models repeat each position at several
// vertices (a facet-normal one at six), so the table starts small and doubles at four fifths
// full, moving only its own slots.
class Position_Table {
public:
    explicit Position_Table(std::size_t vertices) {
        while ((std::size_t{1} << bits_) < vertices / 8) ++bits_;
        slots_.assign(std::size_t{1} << bits_, Slot{});
    }
    // The position's number: a new one, the count so far, for a position not seen before.
    std::uint32_t Number(const Position_Only& key) {
        Slot& slot = Find(key);
        if (slot.Number != Empty) return slot.Number;
        slot = {key, count_};
        if (++count_ > slots_.size() / 5 * 4) Grow();
        return count_ - 1;
    }
    std::uint32_t Count() const { return count_; }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;
    struct Slot {
        Position_Only Key{};
        std::uint32_t Number = Empty;
    };

    std::size_t Start(const Position_Only& key) const {
        return static_cast<std::size_t>((Hash(key) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    Slot& Find(const Position_Only& key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = Start(key);
        while (slots_[at].Number != Empty && !Same(slots_[at].Key, key)) at = (at + 1) & mask;
        return slots_[at];
    }
    void Grow() {
        std::vector<Slot> old(std::size_t{1} << ++bits_);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.Number != Empty) Find(s.Key) = s;
    }

    int bits_ = 4;
    std::vector<Slot> slots_;
    std::uint32_t count_ = 0;
};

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
    Position_Table table(mesh.Vertices.size());
    std::vector<std::uint32_t> spot(mesh.Vertices.size());
    for (std::size_t i = 0; i < spot.size(); ++i) {
        const Vertex_Key k = Position_Key(mesh.Vertices[i]);
        spot[i] = table.Number(Position_Only{{k.Values[0], k.Values[1], k.Values[2]}});
    }
    if (count != nullptr) *count = table.Count();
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
