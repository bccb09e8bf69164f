// The corner pass: every vertex turned, lit and projected for one eye into the corner buffer, and
// the figures of the last frame (its parallax and image extents) projected again from the
// positions with the same arithmetic.

#include <algorithm>
#include <cmath>

#include "mesh_view/corner_light.h"
#include "mesh_view/corner_pass.h"

namespace {

// The unit normal of a triangle wound as a model file's faces, or the first corner's own normal
// for a triangle with no area. Worked from the model-space positions at each frame that shades
// flat, so that no face normal is held.
Vector3 Face_Normal(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& fallback) {
    const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    const double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0.0) || !std::isfinite(length)) return fallback;
    return {float(nx / length), float(ny / length), float(nz / length)};
}

// What every piece of one pass reads: the view values, the light and the buffer, once a pass.
struct Corner_Job {
    const Mesh_View& view;
    const Mesh_Projection& v;
    Corner_Light light;
    int eye;
    bool lit_per_vertex;               // lit, Gouraud: each vertex lit with its own normal
    std::uint32_t back;                // where the back side's corners start; 0: one side
    Lit_Vertex* out;
    const std::uint32_t* indices = nullptr;  // the front triangles, for the faces' colours
};

std::uint32_t Original(const Mesh_View& view, std::uint32_t i) {
    const auto own = std::uint32_t(view.Positions.size());
    return i < own ? i : view.Copy_Of[i - own];
}

std::uint32_t Own_Color(const Mesh_View& view, std::uint32_t i) {
    return view.Colors.empty() ? 0xFFFFFFu : view.Colors[i];
}

// Every field of the mesh's own vertices' corners. Unlit, or shaded flat (the faces' pass colours
// the first corners), a corner takes the vertex's own colour.
void Write_Own_Corners(const Corner_Job& job, std::uint32_t first, std::uint32_t end) {
    const Mesh_View& view = job.view;
    const Mesh_Projection& v = job.v;
    const int k = job.eye;
    const bool textured = !view.Tex_Coords.empty();
    for (std::uint32_t i = first; i < end; ++i) {
        const Vector3 p = Turned(v.Turn, view.Positions[i]);
        const float inv = Inverse_Distance(v, p);
        Lit_Vertex c;
        c.sx = Screen_X(v, k, p.x, inv);
        c.sy = Screen_Y(v, k, p.y, inv);
        c.sz = inv;
        c.rhw = inv * v.Focal;
        c.specular = 0;
        c.tu = textured ? view.Tex_Coords[2 * std::size_t(i)] : 0.0f;
        c.tv = textured ? view.Tex_Coords[2 * std::size_t(i) + 1] : 0.0f;
        const std::uint32_t own = Own_Color(view, i);
        c.color = own;
        std::uint32_t back_color = own;
        if (job.lit_per_vertex) {
            const float d = Light_Dot(job.light, Turned(v.Turn, view.Normals[i]));
            c.color = Lit_By(own, Light_Share(d));
            back_color = Lit_By(own, Light_Share(-d));  // the back seen is lit from its own side
        }
        job.out[i] = c;
        if (job.back == 0) continue;
        c.color = back_color;
        job.out[job.back + i] = c;
    }
}

// The screen positions alone, over corners that hold another eye's of the same frame.
void Place_Own_Corners(const Corner_Job& job, std::uint32_t first, std::uint32_t end) {
    const Mesh_View& view = job.view;
    const Mesh_Projection& v = job.v;
    const int k = job.eye;
    for (std::uint32_t i = first; i < end; ++i) {
        const Vector3 p = Turned(v.Turn, view.Positions[i]);
        const float inv = Inverse_Distance(v, p);
        Lit_Vertex& c = job.out[i];
        c.sx = Screen_X(v, k, p.x, inv);
        c.sy = Screen_Y(v, k, p.y, inv);
        if (job.back == 0) continue;
        job.out[job.back + i].sx = c.sx;
        job.out[job.back + i].sy = c.sy;
    }
}

// A copy's corners are its original's, written just before.
void Write_Copied_Corners(const Corner_Job& job, std::uint32_t first, std::uint32_t end, bool whole) {
    const Mesh_View& view = job.view;
    const auto own = std::uint32_t(view.Positions.size());
    for (std::uint32_t j = first; j < end; ++j) {
        const std::uint32_t i = own + j, from = view.Copy_Of[j];
        for (const std::uint32_t side : {0u, job.back}) {
            if (whole) {
                job.out[side + i] = job.out[side + from];
            } else {
                job.out[side + i].sx = job.out[side + from].sx;
                job.out[side + i].sy = job.out[side + from].sy;
            }
            if (job.back == 0) break;
        }
    }
}

// Lit and shaded flat: each triangle's first corner (its own vertex) takes the triangle's colour,
// from its face normal turned, front and back.
void Write_Face_Colors(const Corner_Job& job, std::uint64_t first, std::uint64_t end) {
    const Mesh_View& view = job.view;
    for (std::uint64_t t = first; t < end; ++t) {
        const std::uint32_t* c = job.indices + 3 * t;
        const std::uint32_t start = Original(view, c[0]);
        const Vector3 n = Face_Normal(view.Positions[start], Drawn_Position(view, c[1]),
                                      Drawn_Position(view, c[2]), view.Normals[start]);
        const float d = Light_Dot(job.light, Turned(job.v.Turn, n));
        const std::uint32_t own = Own_Color(view, start);
        job.out[c[0]].color = Lit_By(own, Light_Share(d));
        if (job.back != 0) job.out[job.back + c[0]].color = Lit_By(own, Light_Share(-d));
    }
}

}  // namespace

Mesh_Projection Projection_Of(const Scene& scene, const Matrix3& turn) {
    Mesh_Projection v;
    v.Eye_Z = scene.Eye[0].z;
    v.Focal = scene.Focal;
    v.Half_Height = scene.Half_Height;
    v.Focal_Int = scene.Focal_Int;
    v.Scale = scene.Scale;
    for (int k = 0; k < Eye_Count; ++k) {
        v.Center_X[k] = scene.Image_Center_X[k];
        v.Eye_X[k] = scene.Eye[k].x;
        v.Eye_Y[k] = scene.Eye[k].y;
    }
    v.Turn = turn;
    return v;
}

void Write_Eye_Corners(const Scene& scene, const Mesh_View& view, IDirect3DDevice8& device,
                       const Mesh_Projection& v, int eye, Lit_Vertex* out, bool whole) {
    const bool flat = scene.Lighting_On && !scene.Gouraud_Selected;
    Corner_Job job{view, v, Corner_Light_Of(scene), eye, scene.Lighting_On && !flat,
                   view.Two_Sided ? view.Vertices : 0, out};
    auto own = [&job, whole](std::uint64_t first, std::uint64_t end) {
        if (whole)
            Write_Own_Corners(job, std::uint32_t(first), std::uint32_t(end));
        else
            Place_Own_Corners(job, std::uint32_t(first), std::uint32_t(end));
    };
    Share_Work(device, view.Positions.size(), own);
    auto copies = [&job, whole](std::uint64_t first, std::uint64_t end) {
        Write_Copied_Corners(job, std::uint32_t(first), std::uint32_t(end), whole);
    };
    Share_Work(device, view.Copy_Of.size(), copies);
    if (!whole || !flat) return;
    void* indices = nullptr;
    if (Lock(*view.Indices, 0, 0, &indices, D3DLOCK_READONLY) != D3D_OK) return;
    job.indices = static_cast<const std::uint32_t*>(indices);
    auto faces = [&job](std::uint64_t first, std::uint64_t end) { Write_Face_Colors(job, first, end); };
    Share_Work(device, view.Triangles, faces);
    Unlock(*view.Indices);
}

namespace {

// Whether a triangle's corners run clockwise on the screen, as the device draws them.
bool Facing(const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c) {
    const double area =
        (double(b.sx) - a.sx) * (double(c.sy) - a.sy) - (double(c.sx) - a.sx) * (double(b.sy) - a.sy);
    return area > 0.0 && a.rhw > 0.0f && b.rhw > 0.0f && c.rhw > 0.0f;
}

// The eye's image extent grown to take in a corner; the first corner starts it.
void Extend(Image_Extent& e, const Lit_Vertex& v, bool started) {
    if (!started) {
        e = {v.sx, v.sx, v.sy, v.sy};
        return;
    }
    e = {std::min<double>(e.Left, v.sx), std::max<double>(e.Right, v.sx), std::min<double>(e.Top, v.sy),
         std::max<double>(e.Bottom, v.sy)};
}

// Both eyes' screen places of every vertex as drawn (one side), into `places`: the right eye's
// in sx and sy, the left eye's in tu and tv, and rhw.
void Place_Both_Eyes(const Mesh_View& view, Lit_Vertex* places) {
    const Mesh_Projection& v = view.Drawn_With;
    const auto own = std::uint32_t(view.Positions.size());
    for (std::uint32_t i = 0; i < own; ++i) {
        const Vector3 p = Turned(v.Turn, view.Positions[i]);
        const float inv = Inverse_Distance(v, p);
        Lit_Vertex& c = places[i];
        c.sx = Screen_X(v, Right_Eye, p.x, inv), c.sy = Screen_Y(v, Right_Eye, p.y, inv);
        c.tu = Screen_X(v, Left_Eye, p.x, inv), c.tv = Screen_Y(v, Left_Eye, p.y, inv);
        c.rhw = inv * v.Focal;
    }
    for (std::uint32_t j = 0; j < view.Copy_Of.size(); ++j) places[own + j] = places[view.Copy_Of[j]];
}

// The parallax of the corners of every triangle that either eye sees from the front (either side
// of an open mesh), and each eye's image extent over them, as the design measures its listed
// faces' corners.
void Measure_Parallax(const Mesh_View& view, const Lit_Vertex* places, const std::uint32_t* indices,
                      Frame_Corners& f) {
    const std::uint64_t count = view.Triangles * (view.Two_Sided ? 2 : 1) * 3;
    for (std::uint64_t t = 0; t < count; t += 3) {
        Lit_Vertex eye[Eye_Count][3];
        for (int j = 0; j < 3; ++j) {
            const std::uint32_t i = indices[t + j];
            const Lit_Vertex& c = places[i < view.Vertices ? i : i - view.Vertices];
            eye[Right_Eye][j] = c;
            eye[Left_Eye][j] = c;
            eye[Left_Eye][j].sx = c.tu, eye[Left_Eye][j].sy = c.tv;
        }
        if (!Facing(eye[0][0], eye[0][1], eye[0][2]) && !Facing(eye[1][0], eye[1][1], eye[1][2])) continue;
        for (int j = 0; j < 3; ++j) {
            const double p = double(eye[Right_Eye][j].sx) - eye[Left_Eye][j].sx;
            f.Parallax_Min_Px = f.Has_Corners ? std::min(f.Parallax_Min_Px, p) : p;
            f.Parallax_Max_Px = f.Has_Corners ? std::max(f.Parallax_Max_Px, p) : p;
            for (int k = 0; k < Eye_Count; ++k) Extend(f.Image[k], eye[k][j], f.Has_Corners);
            f.Has_Corners = true;
        }
    }
}

}  // namespace

// The corner buffer serves as the room for the places: every frame rewrites it whole before it
// draws, so nothing is allocated here and nothing drawn depends on what it held.
Frame_Corners Mesh_Corners(const Mesh_View& view) {
    Frame_Corners f{};
    if (!Mesh_View_Loaded(view)) return f;
    f.Eye_Count = {view.Eye_Drawn[0], view.Eye_Drawn[1]};
    if (!view.Projected) return f;
    void* places = nullptr;
    void* indices = nullptr;
    if (Lock(*view.Corners, 0, 0, &places, 0) != D3D_OK) return f;
    if (Lock(*view.Indices, 0, 0, &indices, D3DLOCK_READONLY) == D3D_OK) {
        Place_Both_Eyes(view, static_cast<Lit_Vertex*>(places));
        Measure_Parallax(view, static_cast<const Lit_Vertex*>(places), static_cast<const std::uint32_t*>(indices),
                         f);
        Unlock(*view.Indices);
    }
    Unlock(*view.Corners);
    return f;
}
