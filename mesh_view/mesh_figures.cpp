// The figures of the last mesh frame (the parallax and each eye's image extent over the triangles
// either eye sees from the front): its corners projected again from the positions with the
// frame's own view values and the corner pass's arithmetic, so that no eye's corners are kept.

#include <algorithm>

#include "mesh_view/corner_pass.h"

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
        Measure_Parallax(view, static_cast<const Lit_Vertex*>(places),
                         static_cast<const std::uint32_t*>(indices), f);
        Unlock(*view.Indices);
    }
    Unlock(*view.Corners);
    return f;
}
