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

bool Is_Quad(const Face& f) {
    return f.V[3] != f.V[2];
}

// Each face's one or two fan triangles, (0,1,2) and (0,2,3), numbered in face order: body(t, a, b, c).
// The whole mesh's faces are its triangles.
template <class Body>
void For_Each_Fan_Triangle(const Import_Mesh& mesh, const Reduction& faces, Body body) {
    std::uint32_t t = 0;
    if (faces.Whole_Mesh) {
        for (const Triangle& tri : mesh.Triangles) body(t++, tri.V[0], tri.V[1], tri.V[2]);
        return;
    }
    for (const Face& f : faces.Faces) {
        body(t++, f.V[0], f.V[1], f.V[2]);
        if (Is_Quad(f)) body(t++, f.V[0], f.V[2], f.V[3]);
    }
}

// Every fan triangle's cross product, twice its area along its normal: the weight of its normal
// in the mean. The corners are not kept beside it: the faces hold them, and a mesh has millions.
std::vector<Vec3> Fan_Crosses(const Import_Mesh& mesh, const Reduction& faces) {
    std::vector<Vec3> cross;
    cross.reserve(faces.Whole_Mesh ? mesh.Triangles.size() : faces.Faces.size() * 2);
    For_Each_Fan_Triangle(mesh, faces, [&](std::uint32_t, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vec3 pa = mesh.Vertices[a].Position, pb = mesh.Vertices[b].Position,
                   pc = mesh.Vertices[c].Position;
        cross.push_back(Cross(pb - pa, pc - pb));
    });
    return cross;
}

// For every welded position, the triangles that touch it (compressed rows).
struct Incidence {
    std::vector<std::uint32_t> Start, Tri;
};

Incidence Incident_Triangles(const Import_Mesh& mesh, const Reduction& faces,
                             const std::vector<std::uint32_t>& spot) {
    Incidence inc;
    inc.Start.assign(Spot_Count(spot) + 1, 0);
    For_Each_Fan_Triangle(mesh, faces, [&](std::uint32_t, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        for (std::uint32_t v : {a, b, c}) ++inc.Start[spot[v] + 1];
    });
    for (std::size_t i = 1; i < inc.Start.size(); ++i) inc.Start[i] += inc.Start[i - 1];
    inc.Tri.resize(inc.Start.back());
    std::vector<std::uint32_t> fill(inc.Start.begin(), inc.Start.end() - 1);
    For_Each_Fan_Triangle(mesh, faces,
                          [&](std::uint32_t t, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
                              for (std::uint32_t v : {a, b, c}) inc.Tri[fill[spot[v]]++] = t;
                          });
    return inc;
}

Vec3 Smoothed(const std::vector<Vec3>& cross, const Incidence& inc, std::uint32_t spot, Vec3 reference) {
    Vec3 sum;
    for (std::uint32_t i = inc.Start[spot]; i < inc.Start[spot + 1]; ++i) {
        const Vec3 n = cross[inc.Tri[i]];
        if (Dot(Unit(n), reference) >= Crease_Cos) sum = sum + n;
    }
    const Vec3 u = Unit(sum);
    return Length(u) > 0 ? u : reference;
}

// A corner's normal: the file's own when it is trusted and on the corner's side (`reference`),
// else the mean about its position. The incidence is made when the first corner needs it: a
// file's own normals usually serve every corner.
struct Corner_Normal_Source {
    const Import_Mesh& Mesh;
    const Reduction& Faces;
    const std::vector<std::uint32_t>& Spot;
    const std::vector<Vec3>& Cross;
    std::optional<Incidence> Inc;

    Vec3f operator()(std::uint32_t vertex, const Vec3& reference) {
        const Vertex& v = Mesh.Vertices[vertex];
        const Vec3 own = Unit(v.Normal);
        if (Faces.Normals_Trusted && (v.Flags & Has_Normal) && Dot(own, reference) > 0) return To_F32(own);
        if (!Inc) Inc = Incident_Triangles(Mesh, Faces, Spot);
        return To_F32(Smoothed(Cross, *Inc, Spot[vertex], reference));
    }
};

}  // namespace

void Corner_Normals(const Import_Mesh& mesh, Reduction& reduction) {
    std::vector<std::uint32_t> own_spot;
    const std::vector<std::uint32_t>& spot = Welded_Positions(mesh, own_spot);
    const std::vector<Vec3> cross = Fan_Crosses(mesh, reduction);
    Corner_Normal_Source normal{mesh, reduction, spot, cross, std::nullopt};
    if (reduction.Whole_Mesh) {
        // A lone triangle's corners 0 and 2 take the side of both its fan triangles, as a face's
        // do: the mean of its normal with itself.
        for (std::size_t t = 0; t < mesh.Triangles.size(); ++t) {
            const Vec3 n = Unit(cross[t]), both = Unit(n + n);
            const auto& v = mesh.Triangles[t].V;
            Vec3f* out = &reduction.Corner_Normal[3 * t];
            out[0] = normal(v[0], both), out[1] = normal(v[1], n), out[2] = normal(v[2], both);
        }
        return;
    }
    std::size_t first_tri = 0;  // of the face
    for (Face& f : reduction.Faces) {
        const Vec3 n1 = Unit(cross[first_tri]);
        const bool quad = Is_Quad(f);
        const Vec3 n2 = quad ? Unit(cross[first_tri + 1]) : n1;
        first_tri += quad ? 2 : 1;
        // The corner's own side: corner 1 lies on the first triangle only, corner 3 on the second.
        const Vec3 reference[4] = {Unit(n1 + n2), n1, Unit(n1 + n2), n2};
        for (int j = 0; j < 4; ++j) f.Normal[j] = normal(f.V[j], reference[j]);
        if (!quad) f.Normal[3] = f.Normal[2];
    }
}
