// From any number of triangles to at most N four-cornered faces: simplify, then pair triangles
// that share an edge and nearly share a plane.

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "mesh.h"
#include "weld.h"

namespace {

// Two triangles make one face only when their normals are at most 20 degrees apart: the face
// is culled and flat-shaded by the normal of its first triangle.
const double Pair_Cos = std::cos(20.0 * 3.14159265358979323846 / 180.0);
constexpr int Max_Passes = 16;
constexpr std::size_t Coarse_Factor = 10;  // the first cut of a large mesh keeps 10 times the budget
// The careful simplifier may use up to the whole size of the mesh as error: the budget, not a
// tolerance, decides where it stops.
constexpr float Unlimited_Error = 1.0f;

using Indices = std::vector<std::uint32_t>;

Vec3 Position(const Import_Mesh& mesh, std::uint32_t v) {
    return mesh.Vertices[v].Position;
}

Vec3 Unit_Normal(const Import_Mesh& mesh, const std::array<std::uint32_t, 3>& t) {
    const Vec3 a = Position(mesh, t[0]), b = Position(mesh, t[1]), c = Position(mesh, t[2]);
    return Unit(Cross(b - a, c - b));
}

bool Accepts(const Import_Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return Loader_Accepts(Position(mesh, a), Position(mesh, b), Position(mesh, c));
}

// Triangles as the simplifier left them, each turned so that its corners 0-2 pass the loader;
// any that no order makes pass (slivers from a collapse) are left out.
std::vector<std::array<std::uint32_t, 3>> Usable_Triangles(const Import_Mesh& mesh, const Indices& indices,
                                                           const std::vector<std::uint32_t>& spot) {
    std::vector<std::array<std::uint32_t, 3>> out;
    out.reserve(indices.size() / 3);
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::array<std::uint32_t, 3> t{indices[i], indices[i + 1], indices[i + 2]};
        if (spot[t[0]] == spot[t[1]] || spot[t[1]] == spot[t[2]] || spot[t[0]] == spot[t[2]]) continue;
        for (int turn = 0; turn < 3; ++turn) {
            if (Accepts(mesh, t[0], t[1], t[2])) {
                out.push_back(t);
                break;
            }
            std::rotate(t.begin(), t.begin() + 1, t.end());
        }
    }
    return out;
}

struct Edge_Use {
    std::uint64_t Key;    // the two ends' attribute spots, smaller first
    std::uint32_t Tri;    // triangle number
    std::uint8_t Corner;  // the edge runs from this corner to the next
    bool Forward;         // from the smaller spot to the larger
};

struct Candidate {
    double Score;  // cosine of the angle between the two normals
    std::uint32_t T1, T2;
    std::uint8_t K1, K2;
};

std::vector<Candidate> Pair_Candidates(const Import_Mesh& mesh,
                                       const std::vector<std::array<std::uint32_t, 3>>& tris,
                                       const std::vector<std::uint32_t>& attr) {
    std::vector<Edge_Use> edges;
    edges.reserve(tris.size() * 3);
    for (std::uint32_t t = 0; t < tris.size(); ++t)
        for (std::uint8_t k = 0; k < 3; ++k) {
            const std::uint32_t a = attr[tris[t][k]], b = attr[tris[t][(k + 1) % 3]];
            const std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
            edges.push_back({lo << 32 | hi, t, k, a < b});
        }
    std::sort(edges.begin(), edges.end(), [](const Edge_Use& x, const Edge_Use& y) { return x.Key < y.Key; });
    std::vector<Candidate> out;
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i;
        while (j < edges.size() && edges[j].Key == edges[i].Key) ++j;
        // Exactly two triangles on the edge, running along it in opposite directions: a
        // consistently wound manifold edge. Anything else stays unpaired.
        if (j - i == 2 && edges[i].Forward != edges[i + 1].Forward) {
            const Edge_Use &e1 = edges[i], &e2 = edges[i + 1];
            const double score = Dot(Unit_Normal(mesh, tris[e1.Tri]), Unit_Normal(mesh, tris[e2.Tri]));
            if (score >= Pair_Cos) out.push_back({score, e1.Tri, e2.Tri, e1.Corner, e2.Corner});
        }
        i = j;
    }
    std::sort(out.begin(), out.end(),
              [](const Candidate& x, const Candidate& y) { return x.Score > y.Score; });
    return out;
}

// T1 = (q, r, p) and T2 = (r, q, s) around their shared edge q-r give the face (r, p, q, s),
// whose fan (r, p, q), (r, q, s) is the two triangles again; or, when the loader refuses
// (r, p, q) as corners 0-2, the face (q, s, r, p).
bool Make_Quad(const Import_Mesh& mesh, const std::array<std::uint32_t, 3>& t1, int k1,
               const std::array<std::uint32_t, 3>& t2, int k2, std::array<std::uint32_t, 4>& quad) {
    const std::uint32_t q = t1[k1], r = t1[(k1 + 1) % 3], p = t1[(k1 + 2) % 3], s = t2[(k2 + 2) % 3];
    if (Accepts(mesh, r, p, q)) {
        quad = {r, p, q, s};
        return true;
    }
    if (Accepts(mesh, q, s, r)) {
        quad = {q, s, r, p};
        return true;
    }
    return false;
}

struct Pairing {
    std::vector<Face> Faces;
    std::size_t Triangles = 0;
};

Pairing Pair_Triangles(const Import_Mesh& mesh, const Indices& indices, const std::vector<std::uint32_t>& spot,
                       const std::vector<std::uint32_t>& attr) {
    const auto tris = Usable_Triangles(mesh, indices, spot);
    std::vector<bool> taken(tris.size(), false);
    Pairing out;
    out.Triangles = tris.size();
    for (const Candidate& c : Pair_Candidates(mesh, tris, attr)) {
        if (taken[c.T1] || taken[c.T2]) continue;
        Face face{};
        if (!Make_Quad(mesh, tris[c.T1], c.K1, tris[c.T2], c.K2, face.V)) continue;
        taken[c.T1] = taken[c.T2] = true;
        face.Material = mesh.Vertices[face.V[0]].Material;
        out.Faces.push_back(face);
    }
    for (std::size_t t = 0; t < tris.size(); ++t) {
        if (taken[t]) continue;
        Face face{};
        face.V = {tris[t][0], tris[t][1], tris[t][2], tris[t][2]};
        face.Material = mesh.Vertices[face.V[0]].Material;
        out.Faces.push_back(face);
    }
    return out;
}

enum class Method { Careful, Careful_Welded, Sloppy };

struct Pass {
    Indices Result;
    float Error = 0;  // relative to the mesh's extent
};

// The simplifier sees only the vertices the triangles use: any other vertex at the same place
// would count as the far side of a seam and pin the surface there.
struct Compact {
    Indices Local;                      // the triangles in local vertex numbers
    std::vector<std::uint32_t> Global;  // local number -> mesh vertex
    std::vector<float> Positions;       // x, y, z per local vertex
};

Compact Compact_Vertices(const Indices& indices, const std::vector<float>& positions) {
    Compact c;
    std::vector<std::uint32_t> local(positions.size() / 3, UINT32_MAX);
    c.Local.reserve(indices.size());
    for (std::uint32_t v : indices) {
        if (local[v] == UINT32_MAX) {
            local[v] = static_cast<std::uint32_t>(c.Global.size());
            c.Global.push_back(v);
            c.Positions.insert(c.Positions.end(), positions.begin() + 3 * v, positions.begin() + 3 * v + 3);
        }
        c.Local.push_back(local[v]);
    }
    return c;
}

Pass Simplify(Method method, const Indices& indices, const std::vector<float>& positions,
              const std::vector<std::uint32_t>& attr, std::size_t target_triangles) {
    Indices source = indices;
    if (method != Method::Careful)  // vertices split only by their normals become one
        for (std::uint32_t& v : source) v = attr[v];
    const Compact c = Compact_Vertices(source, positions);
    const std::size_t vertex_count = c.Global.size(), target = target_triangles * 3;
    Pass pass;
    pass.Result.resize(c.Local.size());
    std::size_t n = 0;
    if (method == Method::Sloppy)
        n = meshopt_simplifySloppy(pass.Result.data(), c.Local.data(), c.Local.size(), c.Positions.data(),
                                   vertex_count, 3 * sizeof(float), target, Unlimited_Error, &pass.Error);
    else
        n = meshopt_simplify(pass.Result.data(), c.Local.data(), c.Local.size(), c.Positions.data(),
                             vertex_count, 3 * sizeof(float), target, Unlimited_Error, 0, &pass.Error);
    pass.Result.resize(n);
    for (std::uint32_t& v : pass.Result) v = c.Global[v];
    return pass;
}

Indices All_Indices(const Import_Mesh& mesh) {
    Indices out;
    out.reserve(mesh.Triangles.size() * 3);
    for (const Triangle& t : mesh.Triangles) out.insert(out.end(), t.V.begin(), t.V.end());
    return out;
}

// Simplifies to the target with the most careful method that reaches it. The careful
// simplifier stops where collapsing further would tear the surface (seams, borders, locked
// corners); then it tries again with the vertices that differ only by their normals welded, and
// last the sloppy one. The method reached stays for the later passes.
Pass Simplify_To(Method& method, const Indices& from, const std::vector<float>& positions,
                 const std::vector<std::uint32_t>& attr, std::size_t target) {
    for (;;) {
        Pass pass = Simplify(method, from, positions, attr, target);
        if (pass.Result.size() / 3 <= target || method == Method::Sloppy) return pass;
        method = method == Method::Careful ? Method::Careful_Welded : Method::Sloppy;
    }
}

std::vector<float> Float_Positions(const Import_Mesh& mesh) {
    std::vector<float> positions;
    positions.reserve(mesh.Vertices.size() * 3);
    for (const Vertex& v : mesh.Vertices)
        positions.insert(positions.end(), {static_cast<float>(v.Position.x), static_cast<float>(v.Position.y),
                                           static_cast<float>(v.Position.z)});
    return positions;
}

}  // namespace

Reduction Reduce_To_Faces(Import_Mesh& mesh, int max_faces) {
    const std::size_t budget = static_cast<std::size_t>(std::max(1, max_faces));
    std::vector<std::uint32_t> own_spot;
    const std::vector<std::uint32_t>& spot = Welded_Positions(mesh, own_spot);
    const std::vector<std::uint32_t> attr = Weld_Attributes(mesh);
    Indices base = All_Indices(mesh);
    Reduction out;
    // Pairing at best halves the count, so only a mesh within twice the budget can do without
    // simplification.
    Pairing pairing;
    if (base.size() / 3 <= 2 * budget) pairing = Pair_Triangles(mesh, base, spot, attr);
    if (!pairing.Faces.empty() && pairing.Faces.size() <= budget) {
        out.Faces = std::move(pairing.Faces);
        out.Triangles = pairing.Triangles;
        return out;
    }
    const std::vector<float> positions = Float_Positions(mesh);
    // Relative errors times this are model units; with the radius 100 a unit is 1% of it.
    const double scale = meshopt_simplifyScale(positions.data(), mesh.Vertices.size(), 3 * sizeof(float));
    // Without an image the texture coordinates mean nothing, and neither do seams between
    // vertices that differ only in their normals, which are worked out again afterwards: the
    // careful simplifier then sees one closed surface and keeps its shape far better.
    const bool textured = std::any_of(mesh.Materials.begin(), mesh.Materials.end(),
                                      [](const Material& m) { return !m.Texture.empty(); });
    Method method = textured ? Method::Careful : Method::Careful_Welded;
    // A large mesh first comes down to a few thousand triangles, at little error; the passes that
    // look for the face budget then start from there rather than from the whole mesh.
    double base_error = 0;
    if (base.size() / 3 > Coarse_Factor * 2 * budget) {
        Pass coarse = Simplify_To(method, base, positions, attr, Coarse_Factor * 2 * budget);
        base_error = double{coarse.Error} * scale;
        base = std::move(coarse.Result);
    }
    std::size_t target = std::min(base.size() / 3 - 1, 2 * budget);
    for (int pass = 0; pass < Max_Passes && target > 0; ++pass) {
        Pass result = Simplify_To(method, base, positions, attr, target);
        pairing = Pair_Triangles(mesh, result.Result, spot, attr);
        if (pairing.Faces.empty()) break;
        if (pairing.Faces.size() <= budget) {
            out.Faces = std::move(pairing.Faces);
            out.Triangles = pairing.Triangles;
            out.Error_Percent = (base_error + double{result.Error} * scale) / Model_Radius * 100;
            out.Normals_Trusted = method == Method::Careful;
            return out;
        }
        // Aim lower by the share of faces that were over, and a little more.
        const double share = double(budget) / double(pairing.Faces.size());
        target = std::min(target - 1, static_cast<std::size_t>(double(pairing.Triangles) * share * 0.97));
    }
    throw Import_Error("cannot be simplified to " + std::to_string(budget) + " faces");
}
