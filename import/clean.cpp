// Triangles the loader would refuse, repeated triangles, and the side each one faces.

#include <algorithm>
#include <exception>

#include "mesh.h"
#include "model/model_file.h"
#include "weld.h"

bool Loader_Accepts(const Vec3& a, const Vec3& b, const Vec3& c) {
    Face_Record face{};
    const Vec3* corners[] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k)
        face.Vertex[k] = Vector3{static_cast<float>(corners[k]->x), static_cast<float>(corners[k]->y),
                                 static_cast<float>(corners[k]->z)};
    try {
        Compute_Face_Normal(face);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Turns t so that its corners 0-2 in that order pass the loader; false when no order does.
bool Turn_To_Accepted(const Import_Mesh& mesh, Triangle& t) {
    for (int turn = 0; turn < 3; ++turn) {
        if (Loader_Accepts(mesh.Vertices[t.V[0]].Position, mesh.Vertices[t.V[1]].Position,
                           mesh.Vertices[t.V[2]].Position))
            return true;
        std::rotate(t.V.begin(), t.V.begin() + 1, t.V.end());
    }
    return false;
}

namespace {

// The welded triangles kept so far, in an open-addressed table of triangle numbers: one probe a
// triangle and no allocation per entry, where a node-based set spent most of the cleaning's time.
class Seen_Triangles {
public:
    explicit Seen_Triangles(std::size_t count) {
        std::size_t size = 16;
        while (size < 2 * count) size *= 2, ++Bits_;
        Slots_.assign(size, Empty);
        Keys_.reserve(count);
    }
    // False when the same welded corners, the same way round, were inserted before.
    bool Insert(const Welded_Triangle& key) {
        const std::size_t mask = Slots_.size() - 1;
        // The hash's top bits after one more multiplication: every bit of the corners reaches them.
        const std::uint64_t h = std::uint64_t{Welded_Triangle_Hash{}(key)} * 0x9E3779B97F4A7C15ull;
        for (std::size_t i = static_cast<std::size_t>(h >> (64 - Bits_));; i = (i + 1) & mask) {
            if (Slots_[i] == Empty) {
                Slots_[i] = static_cast<std::uint32_t>(Keys_.size());
                Keys_.push_back(key);
                return true;
            }
            if (Keys_[Slots_[i]] == key) return false;
        }
    }

private:
    static constexpr std::uint32_t Empty = 0xFFFFFFFF;
    int Bits_ = 4;  // the table holds 2^Bits_ slots
    std::vector<std::uint32_t> Slots_;
    std::vector<Welded_Triangle> Keys_;
};

}  // namespace

std::size_t Clean_Triangles(Import_Mesh& mesh) {
    mesh.Spot = Weld_Positions(mesh);
    const std::vector<std::uint32_t>& spot = mesh.Spot;
    Seen_Triangles seen(mesh.Triangles.size());
    std::vector<Triangle> kept;
    kept.reserve(mesh.Triangles.size());
    for (Triangle t : mesh.Triangles) {
        const Welded_Triangle key = Welded_Key(spot, t);
        if (key.Degenerate()) continue;
        if (!seen.Insert(key)) continue;  // the same corners, the same way round
        if (!Turn_To_Accepted(mesh, t)) continue;
        kept.push_back(t);
    }
    const std::size_t dropped = mesh.Triangles.size() - kept.size();
    mesh.Triangles = std::move(kept);
    return dropped;
}

namespace {

Vec3 Triangle_Cross(const Import_Mesh& mesh, const Triangle& t) {
    const Vec3 a = mesh.Vertices[t.V[0]].Position, b = mesh.Vertices[t.V[1]].Position,
               c = mesh.Vertices[t.V[2]].Position;
    return Cross(b - a, c - b);
}

void Reverse(Triangle& t) {
    std::swap(t.V[1], t.V[2]);
}

}  // namespace

void Orient_Outward(Import_Mesh& mesh) {
    // Where the file gives normals, a triangle wound against all of them is wound wrongly.
    for (Triangle& t : mesh.Triangles) {
        Vec3 sum;
        bool all = true;
        for (std::uint32_t v : t.V) {
            all = all && (mesh.Vertices[v].Flags & Has_Normal);
            sum = sum + mesh.Vertices[v].Normal;
        }
        if (all && Dot(sum, Triangle_Cross(mesh, t)) < 0) Reverse(t);
    }
    // A closed surface wound inward encloses a negative volume (six times the sum of the signed
    // tetrahedra from the origin). An open one comes out near zero either way and is left alone.
    double volume6 = 0;
    for (const Triangle& t : mesh.Triangles) {
        const Vec3 a = mesh.Vertices[t.V[0]].Position, b = mesh.Vertices[t.V[1]].Position,
                   c = mesh.Vertices[t.V[2]].Position;
        volume6 += Dot(a, Cross(b, c));
    }
    const double noticeable = 1e-3 * 6 * Model_Radius * Model_Radius * Model_Radius;
    if (volume6 < -noticeable)
        for (Triangle& t : mesh.Triangles) Reverse(t);
}
