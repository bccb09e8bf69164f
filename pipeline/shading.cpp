// Directional lighting fixed to the viewer, with an ambient share of 0.4/1.4: the face colour
// is scaled once per face (flat) or once per corner from the model file's corner normals
// (Gouraud; the device blends the corner colours across the face).
#include "pipeline.h"

#include <algorithm>
#include <array>

namespace {

// A scaled component is held at 255 so that it cannot spill into the byte above, and red
// (which keeps any bits above it, and the sign, of the face colour) is held at -32768 so that
// red * 65536 stays within int32. Neither bound touches a colour 0x00RRGGBB under a light of
// intensity 1 or less. Clamping before the floor keeps huge intensities out of the integers.
std::int32_t Scaled_Component(std::int32_t component, double I) {
    const double scaled = component * I;
    return Floor_I32(std::min(std::max(scaled, -32768.0), 255.0));
}

// The usual case, a colour 0x00RRGGBB under an intensity from 0 to 1: every scaled component
// lies in 0..255, so its floor is its truncation and no bound applies. Same results, a third of
// the work, and this runs once per lit corner.
bool Within_Bytes(std::int32_t c, float I) {
    return I >= 0 && I <= 1 && (c & 0xFF000000) == 0;
}

std::int32_t Scale_Bytes(std::int32_t c, double I) {
    const auto red = static_cast<std::int32_t>(((c >> 16) & 0xFF) * I);
    const auto green = static_cast<std::int32_t>(((c >> 8) & 0xFF) * I);
    const auto blue = static_cast<std::int32_t>((c & 0xFF) * I);
    return Add(Add(Mul(green, 256), Mul(red, 65536)), blue);
}

// Light_Dir widened to double once per pass.
struct Light {
    double x, y, z;
};

Light Light_Of(const Scene& scene) {
    return {scene.Light_Dir.x, scene.Light_Dir.y, scene.Light_Dir.z};
}

float Intensity_Of(const Light& l, const Vector3& n) {
    const float d = F32(n.y * l.y + n.x * l.x + n.z * l.z);  // the terms in this order, y first
    const float I = F32((d + 0.4) * 0.7142857142857143);     // d = 1 gives 1, d = -0.4 gives 0
    return I < 0 ? 0.0f : I;
}

using Corner_Colors = std::array<std::int32_t, Corner_Count>;

// The one loop over the listed faces: face_colors(face) gives the four corner colours, and each
// goes to both eyes' records.
template <class Face_Colors>
void Color_Listed_Faces(Scene& scene, Face_Colors face_colors) {
    for (int i = 1; i <= scene.Visible_Count; ++i) {
        const std::int16_t f = scene.Draw_List[i];
        const Corner_Colors colors = face_colors(scene.Faces[f]);
        Face_Corners& eye0 = scene.Lit_Vertices[0][f];
        Face_Corners& eye1 = scene.Lit_Vertices[1][f];
        for (int j = 0; j < Corner_Count; ++j) {
            eye0[j].color = static_cast<std::uint32_t>(colors[j]);
            eye1[j].color = static_cast<std::uint32_t>(colors[j]);
        }
    }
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
    return Intensity_Of(Light_Of(scene), n);
}

std::int32_t Scaled_Color(std::int32_t c, float I) {
    if (Within_Bytes(c, I)) return Scale_Bytes(c, I);
    // floor(c / 65536) with its remainder, then floor(rest / 256) with its remainder, exactly:
    // an arithmetic shift is a floor division by a power of two, and the mask keeps the rest.
    const std::int32_t R = c >> 16;  // with any bits above red, and the sign
    const std::int32_t rest = c & 0xFFFF;
    const std::int32_t G = rest >> 8;
    const std::int32_t B = rest & 0xFF;
    const std::int32_t green = Mul(Scaled_Component(G, I), 256);
    const std::int32_t red = Mul(Scaled_Component(R, I), 65536);
    return Add(Add(green, red), Scaled_Component(B, I));
}

// One colour per face, from its face normal.
void Shade_Flat(Scene& scene) {
    const Light light = Light_Of(scene);
    Color_Listed_Faces(scene, [&light](const Face_Record& face) {
        const std::int32_t color = Scaled_Color(face.Color, Intensity_Of(light, face.Normal));
        return Corner_Colors{color, color, color, color};
    });
}

// One colour per corner, from the model file's corner normals.
void Shade_Gouraud(Scene& scene) {
    const Light light = Light_Of(scene);
    Color_Listed_Faces(scene, [&light](const Face_Record& face) {
        Corner_Colors colors;
        for (int j = 0; j < Corner_Count; ++j)
            colors[j] = Scaled_Color(face.Color, Intensity_Of(light, face.Vertex_Normal[j]));
        return colors;
    });
}
