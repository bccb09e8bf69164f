// A mesh frame: for each eye in turn, every vertex turned, lit and projected into the corner
// buffer (the corner pass, mesh_corners.cpp), then one depth-tested triangle list.

#include <algorithm>
#include <functional>

#include "mesh_view/corner_pass.h"
#include "mesh_view/mesh_view.h"
#include "pipeline/pipeline.h"

namespace {

// The device states a mesh frame draws with, and those it leaves behind, so that nothing else is
// ever depth-tested.
void Mesh_States(IDirect3DDevice8& device, const Scene& scene, bool on) {
    SetRenderState(device, D3DRS_ZENABLE, on ? D3DZB_TRUE : D3DZB_FALSE);
    SetRenderState(device, D3DRS_ZWRITEENABLE, 1);
    SetRenderState(device, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
    SetRenderState(device, D3DRS_SHADEMODE,
                   on && scene.Lighting_On && !scene.Gouraud_Selected ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
}

// Eye k's corners into the buffer: whole for the frame's first eye, else the screen positions
// over the first's. The buffer is unlocked again before the list that reads it is drawn;
// for_draw: that list is drawn next, with the device's states as they are now.
bool Write_Corners(const Scene& scene, Mesh_View& view, IDirect3DDevice8& device, const Mesh_Projection& v,
                   int eye, bool whole, bool for_draw) {
    void* out = nullptr;
    if (Lock(*view.Corners, 0, 0, &out, whole ? D3DLOCK_DISCARD : 0) != D3D_OK) return false;
    Write_Eye_Corners(scene, view, device, v, eye, static_cast<Lit_Vertex*>(out), whole, true,
                      for_draw ? view.Corners.get() : nullptr);
    Unlock(*view.Corners);
    view.Drawn_With = v;
    view.Projected = true;
    view.Figures_Held = false;
    return true;
}

// Recovery, clear, and for eyes first_eye..last_eye their corners and list; as the design's
// frame, every result is ignored so that a failing call cannot stop the loop. A `stop` is asked
// before each eye's list and before every eye's corners but the first; once it says yes, nothing
// more is drawn and the result is false.
bool Draw_Mesh_Eyes(const Scene& scene, Mesh_View& view, Renderer& renderer, int first_eye, int last_eye,
                    const std::function<bool()>* stop = nullptr) {
    if (!renderer.Device || !Mesh_View_Loaded(view)) return false;
    IDirect3DDevice8& device = *renderer.Device;
    const std::int32_t level = TestCooperativeLevel(device);
    if (level == D3DERR_DEVICELOST) return false;
    if (level == D3DERR_DEVICENOTRESET) Init_Device(renderer, false);
    if (!Mesh_Depth_Ready(renderer)) return false;
    const Mesh_Projection v = Projection_Of(scene, view.Turn);
    Clear(device, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 0.0f, 0);
    BeginScene(device);
    Mesh_States(device, scene, true);
    SetTexture(device, 0, scene.Texture_On ? renderer.Texture.get() : nullptr);
    SetIndices(device, view.Indices.get(), 0);
    SetStreamSource(device, 0, view.Corners.get(), sizeof(Lit_Vertex));
    const std::uint32_t sides = view.Two_Sided ? 2 : 1;
    for (int k = 0; k < Eye_Count; ++k) view.Eye_Drawn[k] = 0;
    bool written = false;  // this frame's corners are in the buffer: the next eye rewrites positions
    bool stopped = false;
    const auto stop_now = [stop, &stopped] { return stopped = stopped || (stop && (*stop)()); };
    for (int k = first_eye; k <= last_eye && !(k != first_eye && stop_now()); ++k) {
        const std::uint64_t before = Triangles_Drawn(device);
        written = Write_Corners(scene, view, device, v, k, !written, true);
        if (written && !stop_now())
            DrawIndexedPrimitive(device, D3DPT_TRIANGLELIST, 0, view.Vertices * sides, 0,
                                 std::uint32_t(view.Triangles * sides));
        view.Eye_Drawn[k] = Triangles_Drawn(device) - before;
    }
    view.Drawn = Triangles_Drawn(device);
    Mesh_States(device, scene, false);
    EndScene(device);
    return !stopped;
}

// What a frame cut short must leave as the last frame presented left it: the counts the panel
// and the shown-frame key read, and the projection the figures are worked out from.
struct Presented_Frame {
    std::uint64_t Drawn = 0;
    std::uint64_t Eye_Drawn[Eye_Count] = {};
    bool Projected = false;
    Mesh_Projection Drawn_With;
    bool Figures_Held = false;
    Frame_Corners Figures{};
};

Presented_Frame Presented_Of(const Mesh_View& view) {
    Presented_Frame p{view.Drawn, {}, view.Projected, view.Drawn_With, view.Figures_Held, view.Figures};
    for (int k = 0; k < Eye_Count; ++k) p.Eye_Drawn[k] = view.Eye_Drawn[k];
    return p;
}

void Restore_Presented(Mesh_View& view, const Presented_Frame& p) {
    view.Drawn = p.Drawn;
    for (int k = 0; k < Eye_Count; ++k) view.Eye_Drawn[k] = p.Eye_Drawn[k];
    view.Projected = p.Projected;
    view.Drawn_With = p.Drawn_With;
    view.Figures_Held = p.Figures_Held;
    view.Figures = p.Figures;
}

}  // namespace

// At a level, the level's own view draws, turned as the full one; the counts are the level's.
void Draw_Mesh_Scene(const Scene& scene, Mesh_View& view, Renderer& renderer) {
    Draw_Mesh_Scene_Unless(scene, view, renderer, {});
}

bool Draw_Mesh_Scene_Unless(const Scene& scene, Mesh_View& view, Renderer& renderer,
                            const std::function<bool()>& stop) {
    std::size_t level = std::min(view.Pair_Level, Mesh_Level_Count(view));
    if (level != 0 && !Make_Mesh_Level(view, level, renderer)) level = 0;
    Mesh_View& drawn = level == 0 ? view : view.Levels[level - 1];
    drawn.Turn = view.Turn;
    const Presented_Frame presented = Presented_Of(view);
    const Presented_Frame drawn_presented = Presented_Of(drawn);
    bool stopped = false;
    const std::function<bool()> asked = [&stop, &stopped] { return stopped = stop(); };
    const bool done = Draw_Mesh_Eyes(scene, drawn, renderer, 0, Eye_Count - 1, stop ? &asked : nullptr);
    if (stopped) {
        // Cut short: nothing is presented, and nothing says a frame was.
        Restore_Presented(drawn, drawn_presented);
        Restore_Presented(view, presented);
        return false;
    }
    view.Drawn_Level = level;
    if (level != 0) {
        view.Drawn = drawn.Drawn;
        for (int k = 0; k < Eye_Count; ++k) view.Eye_Drawn[k] = drawn.Eye_Drawn[k];
    }
    if (done) Present(*renderer.Device, nullptr, nullptr, nullptr, nullptr);
    return true;
}

bool Draw_Mesh_Eye(const Scene& scene, Mesh_View& view, Renderer& renderer, int eye) {
    if (eye < 0 || eye >= Eye_Count) Raise(Fault_Kind::Subscript_Out_Of_Range);
    view.Drawn_Level = 0;  // pictures and figures are always of the full mesh
    return Draw_Mesh_Eyes(scene, view, renderer, eye, eye);
}

Eye_Drawing Mesh_Drawing(const Scene& scene, Mesh_View& view, Renderer& renderer) {
    return {[&scene, &view, &renderer](int eye) { return Draw_Mesh_Eye(scene, view, renderer, eye); },
            [&scene, &view, &renderer] { Draw_Mesh_Scene(scene, view, renderer); },
            [&view] { return Last_Frame_Corners(view); }};
}

bool Write_Mesh_Corners(const Scene& scene, Mesh_View& view, Renderer& renderer) {
    if (!renderer.Device || !Mesh_View_Loaded(view)) return false;
    const Mesh_Projection v = Projection_Of(scene, view.Turn);
    bool done = true;
    for (int k = 0; k < Eye_Count; ++k) done = Write_Corners(scene, view, *renderer.Device, v, k, k == 0, false) && done;
    return done;
}

Panel_Statistics Mesh_Statistics(const Mesh_View& view) {
    const auto triangles = std::int64_t(view.Triangles), drawn = std::int64_t(view.Drawn);
    return {triangles, triangles, drawn, drawn};
}
