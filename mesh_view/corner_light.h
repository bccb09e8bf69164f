#pragma once
// The design's light (Intensity and Scaled_Color, pipeline/shading.cpp) as the mesh frame's corner
// pass works it a million times a frame: the light's direction widened to double once, and a
// normal's front and back lit from one product. Every step is the same float or double step as
// theirs, so the colours are the same bit for bit (tests/mesh_view holds them together).
//   const Corner_Light light = Corner_Light_Of(scene);
//   const float d = Light_Dot(light, n);          the back of n has -d, exactly
//   std::uint32_t c = Lit_By(color, Light_Share(d));
// Numbers: d and the share are stored with F32 as Intensity stores them, so a NaN still raises.

#include <cstdint>

#include "model/numeric.h"
#include "model/scene.h"
#include "pipeline/pipeline.h"

struct Corner_Light {
    double x, y, z;
};

inline Corner_Light Corner_Light_Of(const Scene& scene) {
    return {scene.Light_Dir.x, scene.Light_Dir.y, scene.Light_Dir.z};
}

// The terms in Intensity's order, y first. Negating n negates each product and so the sum.
inline float Light_Dot(const Corner_Light& l, const Vector3& n) {
    return F32(n.y * l.y + n.x * l.x + n.z * l.z);
}

inline float Light_Share(float d) {
    const float I = F32((d + 0.4) * 0.7142857142857143);
    return I < 0 ? 0.0f : I;
}

// Scaled_Color's usual case inline (a colour 0x00RRGGBB under a share of 0 to 1, where each
// component's product lies in 0..255 and truncates to its floor); anything else goes to it.
inline std::uint32_t Lit_By(std::uint32_t color, float I) {
    if (!(I >= 0 && I <= 1 && (color & 0xFF000000u) == 0))
        return std::uint32_t(Scaled_Color(std::int32_t(color), I));
    const double share = I;
    const auto red = std::uint32_t(((color >> 16) & 0xFF) * share);
    const auto green = std::uint32_t(((color >> 8) & 0xFF) * share);
    const auto blue = std::uint32_t((color & 0xFF) * share);
    return red << 16 | green << 8 | blue;
}
