// Triangles the loader would refuse, repeated triangles, and the side each one faces.

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "mesh.h"
#include "model/model_file.h"
#include "weld.h"

namespace {

// Within this bound no step of the loader's face test can overflow float32 (differences up to
// 2e6, their products 4e12, the root of the sum of their squares 1.4e13; the unit normal's dot
// product with a corner 3e6), so the test can fail only where the cross product it forms comes
// out (0, 0, 0): with any component not zero the length is at least the smallest float32 above 0.
constexpr double Plain_Coordinate = 1e6;

// True only where the loader's own test is certain to pass: no corner beyond Plain_Coordinate and
// the cross product, formed in the test's own steps with the same roundings, not zero. It saves
// the test's root, divisions and checks on a million triangles; any other triangle goes to the
// loader's test itself.
bool Surely_Accepted(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3* corners[] = {&a, &b, &c};
    float v[3][3];
    for (int k = 0; k < 3; ++k) {
        const double xyz[3] = {corners[k]->x, corners[k]->y, corners[k]->z};
        for (int i = 0; i < 3; ++i) {
            if (!(std::fabs(xyz[i]) <= Plain_Coordinate)) return false;  // also a NaN
            v[k][i] = static_cast<float>(xyz[i]);
        }
    }
    float e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = static_cast<float>(double{v[1][i]} - v[0][i]);
        e2[i] = static_cast<float>(double{v[2][i]} - v[1][i]);
    }
    const float nx = static_cast<float>(double{e1[1]} * e2[2] - double{e1[2]} * e2[1]);
    const float ny = static_cast<float>(double{e1[2]} * e2[0] - double{e1[0]} * e2[2]);
    const float nz = static_cast<float>(double{e1[0]} * e2[1] - double{e1[1]} * e2[0]);
    return nx != 0 || ny != 0 || nz != 0;
}

}  // namespace

bool Loader_Accepts(const Vec3& a, const Vec3& b, const Vec3& c) {
    if (Surely_Accepted(a, b, c)) return true;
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

// Which triangles repeat an earlier one with the same welded corners the same way round (the
// degenerate ones left out): the triangles are grouped by their key's smallest corner with a
// counting sort, which keeps their order, and only those in a group are compared, a handful. A
// hash set of keys spent most of the cleaning's time on its scattered probes.
std::vector<bool> Repeated_Triangles(const std::vector<Welded_Triangle>& keys, std::size_t spots) {
    std::vector<std::uint32_t> start(spots + 1, 0);
    for (const Welded_Triangle& k : keys)
        if (!k.Degenerate()) ++start[k.Spot[0] + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<std::uint32_t> order(start.back());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t t = 0; t < keys.size(); ++t)
        if (!keys[t].Degenerate()) order[fill[keys[t].Spot[0]]++] = t;
    std::vector<bool> repeated(keys.size(), false);
    for (std::size_t s = 0; s + 1 < start.size(); ++s) {
        if (start[s + 1] - start[s] < 2) continue;  // nothing to compare (and no step past the end)
        const auto first = order.begin() + start[s], last = order.begin() + start[s + 1];
        if (last - first > 8) {
            // A fan about one corner (a cone's tip, a disc's centre) is one large group: sorted,
            // so that it costs n log n rather than n squared. Stable: the first of equals stays first.
            std::stable_sort(first, last, [&](std::uint32_t x, std::uint32_t y) {
                return std::pair(keys[x].Spot[1], keys[x].Spot[2]) < std::pair(keys[y].Spot[1], keys[y].Spot[2]);
            });
            for (auto i = first + 1; i != last; ++i)
                if (keys[*i] == keys[*(i - 1)]) repeated[*i] = true;
            continue;
        }
        for (auto i = first + 1; i < last; ++i)
            for (auto j = first; j < i; ++j)
                if (keys[*j] == keys[*i]) {
                    repeated[*i] = true;
                    break;
                }
    }
    return repeated;
}

}  // namespace

std::size_t Clean_Triangles(Import_Mesh& mesh) {
    mesh.Spot = Weld_Positions(mesh, &mesh.Spots);
    const std::vector<std::uint32_t>& spot = mesh.Spot;
    std::vector<Welded_Triangle> keys;
    keys.reserve(mesh.Triangles.size());
    for (const Triangle& t : mesh.Triangles) keys.push_back(Welded_Key(spot, t));
    const std::vector<bool> repeated = Repeated_Triangles(keys, mesh.Spots);
    // The kept triangles move down in place: a second list would be as many fresh pages again.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mesh.Triangles.size(); ++i) {
        Triangle t = mesh.Triangles[i];
        if (keys[i].Degenerate() || repeated[i]) continue;  // repeated: the same corners, the same way round
        if (!Turn_To_Accepted(mesh, t)) continue;
        mesh.Triangles[kept++] = t;
    }
    const std::size_t dropped = mesh.Triangles.size() - kept;
    mesh.Triangles.resize(kept);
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
    // Where the file gives normals, a triangle wound against all of them is wound wrongly. A
    // closed surface wound inward encloses a negative volume (six times the sum of the signed
    // tetrahedra from the origin), summed in the same pass once the triangle is turned. An open
    // one comes out near zero either way and is left alone.
    double volume6 = 0;
    for (Triangle& t : mesh.Triangles) {
        Vec3 sum;
        bool all = true;
        for (std::uint32_t v : t.V) {
            all = all && (mesh.Vertices[v].Flags & Has_Normal);
            sum = sum + mesh.Vertices[v].Normal;
        }
        if (all && Dot(sum, Triangle_Cross(mesh, t)) < 0) Reverse(t);
        const Vec3 a = mesh.Vertices[t.V[0]].Position, b = mesh.Vertices[t.V[1]].Position,
                   c = mesh.Vertices[t.V[2]].Position;
        volume6 += Dot(a, Cross(b, c));
    }
    const double noticeable = 1e-3 * 6 * Model_Radius * Model_Radius * Model_Radius;
    if (volume6 < -noticeable)
        for (Triangle& t : mesh.Triangles) Reverse(t);
}
