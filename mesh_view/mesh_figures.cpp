// The figures of the last mesh frame (the parallax and each eye's image extent over the triangles
// either eye sees from the front): its corners projected again from the positions with the
// frame's own view values and the corner pass's arithmetic, so that no eye's corners are kept.

#include <algorithm>
#include <limits>

#include "mesh_view/corner_pass.h"

namespace {

// Twice the signed area of a triangle's screen corners: above 0 when they run clockwise, as the
// device draws them.
double Clockwise_Area(double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
}

// The running figures over the corners taken so far: the parallax and each eye's extent, from
// empty (a corner of any finite place sets each of them the first time).
struct Corner_Bounds {
    double Parallax_Min = std::numeric_limits<double>::infinity(), Parallax_Max = -Parallax_Min;
    double Left[Eye_Count], Right[Eye_Count], Top[Eye_Count], Bottom[Eye_Count];
    bool Any = false;
    Corner_Bounds() {
        for (int k = 0; k < Eye_Count; ++k) Left[k] = Top[k] = Parallax_Min, Right[k] = Bottom[k] = Parallax_Max;
    }
    void Take(double x, double y, int k) {
        Left[k] = std::min(Left[k], x), Right[k] = std::max(Right[k], x);
        Top[k] = std::min(Top[k], y), Bottom[k] = std::max(Bottom[k], y);
    }
    // The right eye's place in sx, sy, the left eye's in tu, tv (Place_Both_Eyes).
    void Take(const Lit_Vertex& c) {
        const double p = double(c.sx) - c.tu;
        Parallax_Min = std::min(Parallax_Min, p), Parallax_Max = std::max(Parallax_Max, p);
        Take(c.sx, c.sy, Right_Eye);
        Take(c.tu, c.tv, Left_Eye);
        Any = true;
    }
};

// The parallax of the corners of every triangle that either eye sees from the front (either side
// of an open mesh), and each eye's image extent over them, as the design measures its listed
// faces' corners. A corner behind a camera (rhw not above 0) hides its triangle from both eyes;
// the places of the corners taken are finite, so the order they are taken in does not matter.
void Measure_Triangles(const Lit_Vertex* places, const std::uint32_t* indices, std::uint64_t count,
                       std::uint32_t offset, Corner_Bounds& bounds) {
    for (std::uint64_t t = 0; t < count; t += 3) {
        const Lit_Vertex &a = places[indices[t] - offset], &b = places[indices[t + 1] - offset],
                         &c = places[indices[t + 2] - offset];
        if (!(a.rhw > 0.0f && b.rhw > 0.0f && c.rhw > 0.0f)) continue;
        if (!(Clockwise_Area(a.sx, a.sy, b.sx, b.sy, c.sx, c.sy) > 0.0) &&
            !(Clockwise_Area(a.tu, a.tv, b.tu, b.tv, c.tu, c.tv) > 0.0))
            continue;
        bounds.Take(a), bounds.Take(b), bounds.Take(c);
    }
}

// The back side's corners are the front's places again, numbered after them.
void Measure_Parallax(const Mesh_View& view, const Lit_Vertex* places, const std::uint32_t* indices,
                      Frame_Corners& f) {
    const std::uint64_t count = view.Triangles * 3;
    Corner_Bounds bounds;
    Measure_Triangles(places, indices, count, 0, bounds);
    if (view.Two_Sided) Measure_Triangles(places, indices + count, count, view.Vertices, bounds);
    if (!bounds.Any) return;
    f.Has_Corners = true;
    f.Parallax_Min_Px = bounds.Parallax_Min, f.Parallax_Max_Px = bounds.Parallax_Max;
    for (int k = 0; k < Eye_Count; ++k) f.Image[k] = {bounds.Left[k], bounds.Right[k], bounds.Top[k], bounds.Bottom[k]};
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
        Place_Both_Eyes(view, view.Drawn_With, static_cast<Lit_Vertex*>(places));
        Measure_Parallax(view, static_cast<const Lit_Vertex*>(places),
                         static_cast<const std::uint32_t*>(indices), f);
        Unlock(*view.Indices);
    }
    Unlock(*view.Corners);
    return f;
}

// Each eye's count is the view's at the call: a level's frame changes it without placing the
// full view's corners again. Figures without corners (a buffer that could not be locked, or no
// triangle facing either eye) are worked out again at the next call.
Frame_Corners Last_Frame_Corners(Mesh_View& view) {
    if (!view.Figures_Held) {
        view.Figures = Mesh_Corners(view);
        view.Figures_Held = view.Figures.Has_Corners;
        return view.Figures;
    }
    Frame_Corners f = view.Figures;
    f.Eye_Count = {view.Eye_Drawn[0], view.Eye_Drawn[1]};
    return f;
}
