// A mesh frame: every vertex turned, lit and projected for both eyes into the eyes' corner
// buffers, then one depth-tested triangle list per eye.

#include <algorithm>

#include "mesh_view/mesh_view.h"
#include "pipeline/pipeline.h"

namespace {

// The view values the design's projection reads (pipeline/projection.cpp), in the same units.
struct Eye_View {
    float eye_z, focal, half_height;
    double focal_int, scale;
    float center_x[Eye_Count], eye_x[Eye_Count], eye_y[Eye_Count];
};

Eye_View Eye_View_Of(const Scene& scene) {
    Eye_View v{};
    v.eye_z = scene.Eye[0].z;
    v.focal = scene.Focal;
    v.half_height = scene.Half_Height;
    v.focal_int = scene.Focal_Int;
    v.scale = scene.Scale;
    for (int k = 0; k < Eye_Count; ++k) {
        v.center_x[k] = scene.Image_Center_X[k];
        v.eye_x[k] = scene.Eye[k].x;
        v.eye_y[k] = scene.Eye[k].y;
    }
    return v;
}

Vector3 Turned(const Matrix3& M, const Vector3& v) {
    return {M.m[0][0] * v.x + M.m[0][1] * v.y + M.m[0][2] * v.z,
            M.m[1][0] * v.x + M.m[1][1] * v.y + M.m[1][2] * v.z,
            M.m[2][0] * v.x + M.m[2][1] * v.y + M.m[2][2] * v.z};
}

Vector3 Negated(const Vector3& v) {
    return {-v.x, -v.y, -v.z};
}

// Lit as the design lights a face: the vertex's own colour with lighting off, else scaled by the
// light on the normal (the triangle's for flat shading, the vertex's for Gouraud).
std::uint32_t Lit_Color(const Scene& scene, std::uint32_t color, const Vector3& normal) {
    if (!scene.Lighting_On) return color;
    return std::uint32_t(Scaled_Color(std::int32_t(color), Intensity(scene, normal)));
}

// The design's projection of a corner, step for step (Project_Corner), for eye k. The depth is
// the reciprocal camera distance: nearer is larger, and it is linear on the screen.
void Project(const Eye_View& v, int k, const Vector3& p, float inv, Lit_Vertex& out) {
    const float dx = v.eye_x[k] - p.x, dy = v.eye_y[k] - p.y;
    out.sx = float(v.center_x[k] + float(v.focal_int * dx * inv * v.scale));
    out.sy = float(v.half_height + float(v.focal_int * dy * inv * v.scale));
    out.sz = inv;
    out.rhw = inv * v.focal;
    out.specular = 0;
}

// Both eyes' corners of both sides of vertices first..end - 1 into the locked buffers.
void Write_Corners(const Scene& scene, const Eye_View& v, const Mesh_View& view, Lit_Vertex* eye0,
                   Lit_Vertex* eye1, std::uint32_t first, std::uint32_t end) {
    const bool flat = !scene.Gouraud_Selected;
    const std::uint32_t back = view.Two_Sided ? view.Vertices : 0;
    for (std::uint32_t i = first; i < end; ++i) {
        const Vector3 p = Turned(view.Turn, view.Positions[i]);
        const float inv = float(1.0 / (double{v.eye_z} - p.z + v.focal));
        Lit_Vertex c;
        c.tu = view.Tex_Coords[2 * std::size_t(i)], c.tv = view.Tex_Coords[2 * std::size_t(i) + 1];
        const Vector3 n = scene.Lighting_On ? Turned(view.Turn, flat ? view.Face_Normals[i] : view.Normals[i])
                                            : Vector3{0, 0, 1};
        c.color = Lit_Color(scene, view.Colors[i], n);
        Project(v, 0, p, inv, c), eye0[i] = c;
        Project(v, 1, p, inv, c), eye1[i] = c;
        if (back == 0) continue;
        // The back side seen: lit from its own side.
        const std::uint32_t color = Lit_Color(scene, view.Colors[i], Negated(n));
        eye0[back + i] = eye0[i], eye0[back + i].color = color;
        eye1[back + i] = eye1[i], eye1[back + i].color = color;
    }
}

// Every vertex's corners, the vertices shared out among the device's threads: each corner is
// written by one piece, from the same inputs, so the corners do not depend on the pieces.
void Fill_Corner_Buffers(const Scene& scene, Mesh_View& view, IDirect3DDevice8& device) {
    void* eye0 = nullptr;
    void* eye1 = nullptr;
    if (Lock(*view.Eye_Corners[0], 0, 0, &eye0, D3DLOCK_DISCARD) != D3D_OK) return;
    if (Lock(*view.Eye_Corners[1], 0, 0, &eye1, D3DLOCK_DISCARD) != D3D_OK) {
        Unlock(*view.Eye_Corners[0]);
        return;
    }
    const Eye_View v = Eye_View_Of(scene);
    auto piece = [&](std::uint64_t first, std::uint64_t end) {
        Write_Corners(scene, v, view, static_cast<Lit_Vertex*>(eye0), static_cast<Lit_Vertex*>(eye1),
                      std::uint32_t(first), std::uint32_t(end));
    };
    Share_Work(device, view.Vertices, piece);
    Unlock(*view.Eye_Corners[0]);
    Unlock(*view.Eye_Corners[1]);
}

// Whether a triangle's corners run clockwise on the screen, as the device draws them.
bool Facing(const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c) {
    const double area =
        (double(b.sx) - a.sx) * (double(c.sy) - a.sy) - (double(c.sx) - a.sx) * (double(b.sy) - a.sy);
    return area > 0.0 && a.rhw > 0.0f && b.rhw > 0.0f && c.rhw > 0.0f;
}

// The parallax of the corners of every triangle that either eye sees from the front (either side
// of an open mesh), and each eye's image extent over them, as the design measures its listed
// faces' corners.
// The eye's image extent grown to take in a corner; the first corner starts it.
void Extend(Image_Extent& e, const Lit_Vertex& v, bool started) {
    if (!started) {
        e = {v.sx, v.sx, v.sy, v.sy};
        return;
    }
    e = {std::min<double>(e.Left, v.sx), std::max<double>(e.Right, v.sx), std::min<double>(e.Top, v.sy),
         std::max<double>(e.Bottom, v.sy)};
}

void Measure_Parallax(const Mesh_View& view, const Lit_Vertex* right, const Lit_Vertex* left,
                      const std::uint32_t* indices, Frame_Corners& f) {
    const std::uint64_t count = view.Triangles * (view.Two_Sided ? 2 : 1) * 3;
    for (std::uint64_t t = 0; t < count; t += 3) {
        const std::uint32_t* c = indices + t;
        if (!Facing(right[c[0]], right[c[1]], right[c[2]]) && !Facing(left[c[0]], left[c[1]], left[c[2]]))
            continue;
        for (int j = 0; j < 3; ++j) {
            const double p = double(right[c[j]].sx) - left[c[j]].sx;
            f.Parallax_Min_Px = f.Has_Corners ? std::min(f.Parallax_Min_Px, p) : p;
            f.Parallax_Max_Px = f.Has_Corners ? std::max(f.Parallax_Max_Px, p) : p;
            for (int k = 0; k < Eye_Count; ++k)
                Extend(f.Image[k], (k == Right_Eye ? right : left)[c[j]], f.Has_Corners);
            f.Has_Corners = true;
        }
    }
}

// The device states a mesh frame draws with, and those it leaves behind, so that nothing else is
// ever depth-tested.
void Mesh_States(IDirect3DDevice8& device, const Scene& scene, bool on) {
    SetRenderState(device, D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE);
    SetRenderState(device, D3DRS_ZWRITEENABLE, 1);
    SetRenderState(device, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
    SetRenderState(device, D3DRS_SHADEMODE,
                   on && scene.Lighting_On && !scene.Gouraud_Selected ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
}

// Recovery, the corners, clear, and eyes first_eye..last_eye; as the design's frame, every result
// is ignored so that a failing call cannot stop the loop.
bool Draw_Mesh_Eyes(const Scene& scene, Mesh_View& view, Renderer& renderer, int first_eye, int last_eye) {
    if (!renderer.Device || !Mesh_View_Loaded(view)) return false;
    IDirect3DDevice8& device = *renderer.Device;
    const std::int32_t level = TestCooperativeLevel(device);
    if (level == D3DERR_DEVICELOST) return false;
    if (level == D3DERR_DEVICENOTRESET) Init_Device(renderer, false);
    if (!Mesh_Depth_Ready(renderer)) return false;
    Fill_Corner_Buffers(scene, view, device);
    Clear(device, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 0.0f, 0);
    BeginScene(device);
    Mesh_States(device, scene, true);
    SetTexture(device, 0, scene.Texture_On ? renderer.Texture.get() : nullptr);
    SetIndices(device, view.Indices.get(), 0);
    const std::uint32_t sides = view.Two_Sided ? 2 : 1;
    for (int k = 0; k < Eye_Count; ++k) view.Eye_Drawn[k] = 0;
    for (int k = first_eye; k <= last_eye; ++k) {
        const std::uint64_t before = Triangles_Drawn(device);
        SetStreamSource(device, 0, view.Eye_Corners[k].get(), sizeof(Lit_Vertex));
        DrawIndexedPrimitive(device, D3DPT_TRIANGLELIST, 0, view.Vertices * sides, 0,
                             std::uint32_t(view.Triangles * sides));
        view.Eye_Drawn[k] = Triangles_Drawn(device) - before;
    }
    view.Drawn = Triangles_Drawn(device);
    Mesh_States(device, scene, false);
    EndScene(device);
    return true;
}

}  // namespace

// At a level, the level's own view draws, turned as the full one; the counts are the level's.
void Draw_Mesh_Scene(const Scene& scene, Mesh_View& view, Renderer& renderer) {
    const std::size_t level = std::min(view.Pair_Level, Mesh_Level_Count(view));
    Mesh_View& drawn = level == 0 ? view : view.Levels[level - 1];
    drawn.Turn = view.Turn;
    const bool done = Draw_Mesh_Eyes(scene, drawn, renderer, 0, Eye_Count - 1);
    view.Drawn_Level = level;
    if (level != 0) {
        view.Drawn = drawn.Drawn;
        for (int k = 0; k < Eye_Count; ++k) view.Eye_Drawn[k] = drawn.Eye_Drawn[k];
    }
    if (done) Present(*renderer.Device, nullptr, nullptr, nullptr, nullptr);
}

bool Draw_Mesh_Eye(const Scene& scene, Mesh_View& view, Renderer& renderer, int eye) {
    if (eye < 0 || eye >= Eye_Count) Raise(Fault_Kind::Subscript_Out_Of_Range);
    view.Drawn_Level = 0;  // pictures and figures are always of the full mesh
    return Draw_Mesh_Eyes(scene, view, renderer, eye, eye);
}

Eye_Drawing Mesh_Drawing(const Scene& scene, Mesh_View& view, Renderer& renderer) {
    return {[&scene, &view, &renderer](int eye) { return Draw_Mesh_Eye(scene, view, renderer, eye); },
            [&scene, &view, &renderer] { Draw_Mesh_Scene(scene, view, renderer); },
            [&view] { return Mesh_Corners(view); }};
}

Frame_Corners Mesh_Corners(const Mesh_View& view) {
    Frame_Corners f{};
    if (!Mesh_View_Loaded(view)) return f;
    f.Eye_Count = {view.Eye_Drawn[0], view.Eye_Drawn[1]};
    void* right = nullptr;
    void* left = nullptr;
    void* indices = nullptr;
    if (Lock(*view.Eye_Corners[Right_Eye], 0, 0, &right, D3DLOCK_READONLY) == D3D_OK) {
        if (Lock(*view.Eye_Corners[Left_Eye], 0, 0, &left, D3DLOCK_READONLY) == D3D_OK) {
            if (Lock(*view.Indices, 0, 0, &indices, D3DLOCK_READONLY) == D3D_OK) {
                Measure_Parallax(view, static_cast<const Lit_Vertex*>(right),
                                 static_cast<const Lit_Vertex*>(left),
                                 static_cast<const std::uint32_t*>(indices), f);
                Unlock(*view.Indices);
            }
            Unlock(*view.Eye_Corners[Left_Eye]);
        }
        Unlock(*view.Eye_Corners[Right_Eye]);
    }
    return f;
}

Panel_Statistics Mesh_Statistics(const Mesh_View& view) {
    const auto triangles = std::int64_t(view.Triangles), drawn = std::int64_t(view.Drawn);
    return {triangles, triangles, drawn, drawn};
}
