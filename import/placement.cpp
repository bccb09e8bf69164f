// From the file's axes to model space: y up, x to the viewer's left, z toward the viewer, and a
// bounding sphere of radius 100 about the origin.

#include <algorithm>
#include <cmath>
#include <utility>

#include "mesh.h"
#include "model/numeric.h"

namespace {

// z up to y up, keeping the front: (x, y, z) -> (x, z, -y); and back again.
void Turn_Z_Up_To_Y_Up(Vec3& v) {
    v = {v.x, v.z, -v.y};
}
void Turn_Y_Up_To_Z_Up(Vec3& v) {
    v = {v.x, -v.z, v.y};
}

// The turn (never a mirror) that brings the named axis of the file's own frame to +y: a quarter
// turn about x for z, a half turn for -y, a quarter turn about z for x.
void Turn_Axis_Up(Up_Axis up, Vec3& v) {
    switch (up) {
        case Up_Axis::From_File:
        case Up_Axis::Y: return;
        case Up_Axis::Z: Turn_Z_Up_To_Y_Up(v); return;
        case Up_Axis::Minus_Y: v = {v.x, -v.y, -v.z}; return;
        case Up_Axis::Minus_Z: v = {v.x, -v.z, v.y}; return;
        case Up_Axis::X: v = {-v.y, v.x, v.z}; return;
        case Up_Axis::Minus_X: v = {v.y, -v.x, v.z}; return;
    }
}

// From the file's frame, as read, to y up: by the file's custom, or by the axis the user names,
// which is an axis of the file itself, so a reader's own turn to y up is undone first.
void Turn_Up(File_Frame frame, Up_Axis up, Vec3& v) {
    if (up == Up_Axis::From_File) {
        if (frame == File_Frame::Z_Up) Turn_Z_Up_To_Y_Up(v);
        return;
    }
    if (frame == File_Frame::Z_Up_Converted) Turn_Y_Up_To_Z_Up(v);
    Turn_Axis_Up(up, v);
}

std::vector<bool> Used_Vertices(const Import_Mesh& mesh) {
    std::vector<bool> used(mesh.Vertices.size(), false);
    for (const Triangle& t : mesh.Triangles)
        for (std::uint32_t v : t.V) used[v] = true;
    return used;
}

struct Sphere {
    Vec3 Centre;
    double Radius;
};

// The used vertex farthest from `from`, by the first of equals.
std::size_t Farthest(const Import_Mesh& mesh, const std::vector<bool>& used, std::size_t first,
                     const Vec3& from) {
    std::size_t best = first;
    double best_d = -1;
    for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
        if (!used[i]) continue;
        const double d = Length(mesh.Vertices[i].Position - from);
        if (d > best_d) best_d = d, best = i;
    }
    return best;
}

// Ritter's bounding sphere: start from two far-apart points, grow to take in every point. It is
// within a few percent of the smallest sphere, and every point ends up inside it. `a` is the
// used vertex farthest from the first used one.
Sphere Bounding_Sphere(const Import_Mesh& mesh, const std::vector<bool>& used, std::size_t first,
                       std::size_t a) {
    const Vec3 pa = mesh.Vertices[a].Position, pb = mesh.Vertices[Farthest(mesh, used, first, pa)].Position;
    Sphere s{(pa + pb) * 0.5, Length(pb - pa) * 0.5};
    for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
        if (!used[i]) continue;
        const Vec3 p = mesh.Vertices[i].Position;
        const double d = Length(p - s.Centre);
        if (d <= s.Radius) continue;
        const double grown = (s.Radius + d) * 0.5;
        s.Centre = s.Centre + (p - s.Centre) * ((grown - s.Radius) / d);
        s.Radius = grown;
    }
    // The exact radius about the chosen centre, so that the farthest corner lands on 100.
    double r = 0;
    for (std::size_t i = 0; i < mesh.Vertices.size(); ++i)
        if (used[i]) r = std::max(r, Length(mesh.Vertices[i].Position - s.Centre));
    s.Radius = r;
    return s;
}

void Turn_Into_Model_Axes(File_Frame frame, Up_Axis up, Vertex& v) {
    for (Vec3* p : {&v.Position, &v.Normal}) {
        Turn_Up(frame, up, *p);
        p->x = -p->x;  // the file's right is the viewer's right: model x runs to the left
    }
}

bool Finite(const Vec3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Turns every vertex into the model's axes and returns the used vertex farthest from the first
// used one, the bounding sphere's start, in the same pass: each pass over a large model's
// vertices costs as much as the work done in it. Raises Import_Error for a used vertex that is
// not at a finite position.
std::size_t Turn_And_Find_Far_Corner(Read_Result& read, Up_Axis up, const std::vector<bool>& used,
                                     std::size_t first) {
    Import_Mesh& mesh = read.Geometry;
    Vertex start = mesh.Vertices[first];
    Turn_Into_Model_Axes(read.Frame, up, start);
    std::size_t best = first;
    double best_d = -1;
    bool finite = true;
    for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
        Vertex& v = mesh.Vertices[i];
        Turn_Into_Model_Axes(read.Frame, up, v);
        if (!used[i]) continue;
        finite = finite && Finite(v.Position);
        const double d = Length(v.Position - start.Position);
        if (d > best_d) best_d = d, best = i;
    }
    if (!finite) throw Import_Error("a corner that is not at a finite position");
    return best;
}

}  // namespace

void Map_To_Model_Space(Read_Result& read, Up_Axis up) {
    Import_Mesh& mesh = read.Geometry;
    // The mirror turns every surface inside out; reversing the corners turns it back.
    for (Triangle& t : mesh.Triangles) std::swap(t.V[1], t.V[2]);
    const std::vector<bool> used = Used_Vertices(mesh);
    const std::size_t first = std::find(used.begin(), used.end(), true) - used.begin();
    if (first == used.size()) throw Import_Error("the model has no extent");
    const std::size_t far = Turn_And_Find_Far_Corner(read, up, used, first);
    const Sphere sphere = Bounding_Sphere(mesh, used, first, far);
    if (!(sphere.Radius > 0) || !std::isfinite(sphere.Radius)) throw Import_Error("the model has no extent");
    const double scale = Model_Radius / sphere.Radius;
    for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
        Vertex& v = mesh.Vertices[i];
        // A vertex no triangle uses may hold anything, even a NaN, and must not stop the import;
        // it is never written, so it goes to the centre.
        if (!used[i]) {
            v.Position = {};
            continue;
        }
        const Vec3 p = (v.Position - sphere.Centre) * scale;
        v.Position = {F32(p.x), F32(p.y), F32(p.z)};
    }
}
