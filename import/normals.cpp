// Corner normals: the file's own where it gives them, otherwise the mean of the surrounding
// faces' normals, leaving out faces across a crease so that edges meant to be sharp stay sharp.

#include <cmath>
#include <optional>

#include "mesh.h"
#include "weld.h"

namespace {

// Neighbouring triangles more than 40 degrees apart meet at a crease: a cube stays faceted,
// a sphere of a few hundred faces (about 15 degrees between neighbours) comes out smooth.
const double Crease_Cos = std::cos(40.0 * 3.14159265358979323846 / 180.0);

struct Fan_Triangle {
    std::array<std::uint32_t, 3> V;
    Vec3 Cross;  // twice the area along the normal: the weight of its normal in the mean
};

// Appends the face's one or two fan triangles to `out` (no list of its own: a mesh has millions).
void Add_Fan_Triangles(const Import_Mesh& mesh, const Face& f, std::vector<Fan_Triangle>& out) {
    const auto add = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vec3 pa = mesh.Vertices[a].Position, pb = mesh.Vertices[b].Position,
                   pc = mesh.Vertices[c].Position;
        out.push_back({{a, b, c}, Cross(pb - pa, pc - pb)});
    };
    add(f.V[0], f.V[1], f.V[2]);
    if (f.V[3] != f.V[2]) add(f.V[0], f.V[2], f.V[3]);
}

// For every welded position, the triangles that touch it (compressed rows).
struct Incidence {
    std::vector<std::uint32_t> Start, Tri;
};

Incidence Incident_Triangles(const std::vector<Fan_Triangle>& tris, const std::vector<std::uint32_t>& spot) {
    Incidence inc;
    inc.Start.assign(spot.size() + 1, 0);
    for (const Fan_Triangle& t : tris)
        for (std::uint32_t v : t.V) ++inc.Start[spot[v] + 1];
    for (std::size_t i = 1; i < inc.Start.size(); ++i) inc.Start[i] += inc.Start[i - 1];
    inc.Tri.resize(inc.Start.back());
    std::vector<std::uint32_t> fill(inc.Start.begin(), inc.Start.end() - 1);
    for (std::uint32_t t = 0; t < tris.size(); ++t)
        for (std::uint32_t v : tris[t].V) inc.Tri[fill[spot[v]]++] = t;
    return inc;
}

Vec3 Smoothed(const std::vector<Fan_Triangle>& tris, const Incidence& inc, std::uint32_t spot,
              Vec3 reference) {
    Vec3 sum;
    for (std::uint32_t i = inc.Start[spot]; i < inc.Start[spot + 1]; ++i) {
        const Vec3 n = tris[inc.Tri[i]].Cross;
        if (Dot(Unit(n), reference) >= Crease_Cos) sum = sum + n;
    }
    const Vec3 u = Unit(sum);
    return Length(u) > 0 ? u : reference;
}

}  // namespace

void Corner_Normals(const Import_Mesh& mesh, Reduction& reduction) {
    std::vector<std::uint32_t> own_spot;
    const std::vector<std::uint32_t>& spot = Welded_Positions(mesh, own_spot);
    std::vector<Fan_Triangle> tris;
    std::vector<std::size_t> first_tri;  // of each face
    tris.reserve(reduction.Faces.size() * 2);
    first_tri.reserve(reduction.Faces.size());
    for (const Face& f : reduction.Faces) {
        first_tri.push_back(tris.size());
        Add_Fan_Triangles(mesh, f, tris);
    }
    // Made when the first corner needs it: a file's own normals usually serve every corner.
    std::optional<Incidence> inc;
    for (std::size_t i = 0; i < reduction.Faces.size(); ++i) {
        Face& f = reduction.Faces[i];
        const Vec3 n1 = Unit(tris[first_tri[i]].Cross);
        const bool quad = f.V[3] != f.V[2];
        const Vec3 n2 = quad ? Unit(tris[first_tri[i] + 1].Cross) : n1;
        // The corner's own side: corner 1 lies on the first triangle only, corner 3 on the second.
        const Vec3 reference[4] = {Unit(n1 + n2), n1, Unit(n1 + n2), n2};
        for (int j = 0; j < 4; ++j) {
            const Vertex& v = mesh.Vertices[f.V[j]];
            const Vec3 own = Unit(v.Normal);
            if (reduction.Normals_Trusted && (v.Flags & Has_Normal) && Dot(own, reference[j]) > 0)
                f.Normal[j] = To_F32(own);
            else {
                if (!inc) inc = Incident_Triangles(tris, spot);
                f.Normal[j] = To_F32(Smoothed(tris, *inc, spot[f.V[j]], reference[j]));
            }
        }
        if (!quad) f.Normal[3] = f.Normal[2];
    }
}
