// Directional lighting fixed to the viewer, with an ambient share of 0.4/1.4: the face colour
// is scaled once per face (flat) or once per corner from the model file's corner normals
// (Gouraud; the device blends the corner colours across the face).
#include "pipeline.h"

#include <algorithm>

namespace {

// A scaled component is held at 255 so that it cannot spill into the byte above, and red
// (which keeps any bits above it, and the sign, of the face colour) is held at -32768 so that
// red * 65536 stays within int32. Neither bound touches a colour 0x00RRGGBB under a light of
// intensity 1 or less. Clamping before the floor keeps huge intensities out of the integers.
std::int32_t Scaled_Component(std::int32_t component, float I) {
    const double scaled = static_cast<double>(component) * I;
    return Floor_I32(std::clamp(scaled, -32768.0, 255.0));
}

void Set_Corner_Color(Scene& scene, std::int16_t f, int j, std::int32_t color) {
    scene.Lit_Vertices[0][f][j].color = static_cast<std::uint32_t>(color);
    scene.Lit_Vertices[1][f][j].color = static_cast<std::uint32_t>(color);
}

}  // namespace

void Init_Light(Scene& scene) {
    scene.Light_Dir = {50, 100, 400};
    const float s = F32(Sqrt(172500));  // the length of (50, 100, 400), a little over 415
    scene.Light_Dir.x = F32(Div(scene.Light_Dir.x, s));
    scene.Light_Dir.y = F32(Div(scene.Light_Dir.y, s));
    scene.Light_Dir.z = F32(Div(scene.Light_Dir.z, s));
}

float Intensity(const Scene& scene, const Vector3& n) {
    const Vector3& l = scene.Light_Dir;
    const float d =
        F32(static_cast<double>(n.y) * l.y + static_cast<double>(n.x) * l.x + static_cast<double>(n.z) * l.z);
    const float I = F32((d + 0.4) * 0.7142857142857143);  // d = 1 gives 1, d = -0.4 gives 0
    return I < 0 ? 0.0f : I;
}

std::int32_t Scaled_Color(std::int32_t c, float I) {
    const std::int32_t R = Floor_I32(c / 65536.0);  // with any bits above red, and the sign
    const std::int32_t rest = Sub(c, Mul(R, 65536));
    const std::int32_t G = Floor_I32(rest / 256.0);
    const std::int32_t B = Sub(rest, Mul(G, 256));
    const std::int32_t green = Mul(Scaled_Component(G, I), 256);
    const std::int32_t red = Mul(Scaled_Component(R, I), 65536);
    return Add(Add(green, red), Scaled_Component(B, I));
}

void Shade_Flat(Scene& scene) {
    for (int i = 1; i <= scene.Visible_Count; ++i) {
        const std::int16_t f = scene.Draw_List[i];
        const Face_Record& face = scene.Faces[f];
        const std::int32_t color = Scaled_Color(face.Color, Intensity(scene, face.Normal));
        for (int j = 0; j < Corner_Count; ++j) Set_Corner_Color(scene, f, j, color);
    }
}

void Shade_Gouraud(Scene& scene) {
    for (int i = 1; i <= scene.Visible_Count; ++i) {
        const std::int16_t f = scene.Draw_List[i];
        const Face_Record& face = scene.Faces[f];
        for (int j = 0; j < Corner_Count; ++j)
            Set_Corner_Color(scene, f, j, Scaled_Color(face.Color, Intensity(scene, face.Vertex_Normal[j])));
    }
}
