#include "random_triangles.h"

namespace {

// A corner somewhere around a surface of the given size: mostly on it, sometimes far off it.
Lit_Vertex Random_Corner(std::mt19937& rng, float width, float height, bool gouraud, std::uint32_t flat) {
    std::uniform_real_distribution<float> x(-0.2f * width, 1.2f * width), y(-0.2f * height, 1.2f * height);
    std::uniform_real_distribution<float> t(-3.0f, 3.0f), rhw(0.05f, 2.0f);
    const std::uint32_t color = gouraud ? rng() & 0xFFFFFFu : flat;
    return Lit_Vertex{x(rng), y(rng), 0.5f, rhw(rng), color, 0, t(rng), t(rng)};
}

Lit_Vertex Near(std::mt19937& rng, const Lit_Vertex& v, float reach) {
    std::uniform_real_distribution<float> d(-reach, reach);
    Lit_Vertex n = v;
    n.sx += d(rng), n.sy += d(rng);
    n.tu += d(rng) / 16, n.tv += d(rng) / 16;
    return n;
}

}  // namespace

std::unique_ptr<IDirect3DTexture8> Noise_Texture(int width, int height, std::uint32_t seed) {
    auto t = std::make_unique<IDirect3DTexture8>();
    t->Width = width, t->Height = height;
    std::mt19937 rng(seed);
    t->Texels.resize(std::size_t(width) * height);
    for (std::uint32_t& texel : t->Texels) texel = 0xFF000000u | (rng() & 0xFFFFFFu);
    return t;
}

float Pick(std::mt19937& rng, const std::vector<float>& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng)];
}

// Quads of every size as the frame draws them (fans of four), small ones clustered like a mesh.
std::vector<std::vector<Lit_Vertex>> Random_Fans(std::mt19937& rng, int count, float width, float height) {
    std::vector<std::vector<Lit_Vertex>> fans;
    const std::vector<float> reaches = {0.3f, 1.0f, 4.0f, 12.0f, 40.0f, 200.0f};
    for (int i = 0; i < count; ++i) {
        const bool gouraud = rng() % 3 != 0;
        const Lit_Vertex a = Random_Corner(rng, width, height, gouraud, rng() & 0xFFFFFFu);
        const float reach = Pick(rng, reaches);
        std::vector<Lit_Vertex> fan = {a, Near(rng, a, reach), Near(rng, a, reach), Near(rng, a, reach)};
        if (!gouraud)
            for (Lit_Vertex& v : fan) v.color = a.color;
        fans.push_back(fan);
    }
    return fans;
}
