// Triangles the loader would refuse, repeated triangles, and the side each one faces.

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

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

std::size_t Clean_Triangles(Import_Mesh& mesh) {
    mesh.Spot = Weld_Positions(mesh);
    const std::vector<std::uint32_t>& spot = mesh.Spot;
    std::unordered_set<Welded_Triangle, Welded_Triangle_Hash> seen;
    seen.reserve(mesh.Triangles.size());
    std::vector<Triangle> kept;
    kept.reserve(mesh.Triangles.size());
    for (Triangle t : mesh.Triangles) {
        const Welded_Triangle key = Welded_Key(spot, t);
        if (key.Degenerate()) continue;
        if (!seen.insert(key).second) continue;  // the same corners, the same way round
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
