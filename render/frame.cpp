// One frame: recovery from a lost device, clear, every listed face for both eyes, present.
// Draw_Eye is the same frame with one eye's draws only, left in the back buffer.

#include <algorithm>

#include "render/device.h"

namespace {

// Recovery, clear, texture and the draws of eyes first_eye..last_eye in list order, each face
// for those eyes before the next, nearer face. False when nothing could be drawn: no device yet,
// or a lost one.
bool Draw_Eyes(const Scene& scene, Renderer& renderer, int first_eye, int last_eye) {
    if (!renderer.Device) return false;  // start-up has not made one yet: nothing to draw into
    IDirect3DDevice8& device = *renderer.Device;
    // Every result below is ignored on purpose: a failing call must not stop the frame loop.
    const std::int32_t level = TestCooperativeLevel(device);
    if (level == D3DERR_DEVICELOST) return false;  // nothing can be shown: skip the frame
    if (level == D3DERR_DEVICENOTRESET) Init_Device(renderer, false);

    Clear(device, 0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    BeginScene(device);
    SetTexture(device, 0, scene.Texture_On ? renderer.Texture.get() : nullptr);
    // Far to near as sorted; each face for eye 0, then eye 1, before the next nearer face.
    const int count = std::min<int>(scene.Visible_Count, Max_Faces);
    for (int i = 1; i <= count; ++i) {
        try {
            const std::int16_t f = scene.Draw_List[i];
            for (int k = first_eye; k <= last_eye; ++k)
                DrawPrimitiveUP(device, D3DPT_TRIANGLEFAN, 2, &scene.Lit_Vertices[k][f][0],
                                sizeof(Lit_Vertex));
        } catch (const Fault&) {
            // a face number outside the table: nothing to draw for it
        }
    }
    EndScene(device);
    return true;
}

}  // namespace

void Draw_Scene(const Scene& scene, Renderer& renderer) {
    if (Draw_Eyes(scene, renderer, 0, Eye_Count - 1))
        Present(*renderer.Device, nullptr, nullptr, nullptr, nullptr);
}

bool Draw_Eye(const Scene& scene, Renderer& renderer, int eye) {
    if (eye < 0 || eye >= Eye_Count) Raise(Fault_Kind::Subscript_Out_Of_Range);
    return Draw_Eyes(scene, renderer, eye, eye);
}
