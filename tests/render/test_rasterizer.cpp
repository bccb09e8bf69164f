// The rasteriser's properties, each a table of cases: winding, the fill rule, perspective-correct
// texturing, colours, wrap addressing, clipping and the corners it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "render_test_support.h"

namespace {

constexpr int W = 64, H = 48;

struct Raster : ::testing::Test {
    std::unique_ptr<IDirect3DDevice8> device = Make_Test_Device(W, H);
    void Clear_Black() { Clear(*device, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0); }
};

// A texture whose texel (x, y) is 0xFF000000 | x << 16 | y << 8: what was sampled reads back.
std::unique_ptr<IDirect3DTexture8> Coordinate_Texture(int width, int height) {
    auto t = std::make_unique<IDirect3DTexture8>();
    t->Width = width, t->Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t->Texels.push_back(0xFF000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8);
    return t;
}

std::vector<Lit_Vertex> Quad(float x0, float y0, float x1, float y1, std::uint32_t color = 0xFFFFFF) {
    // clockwise on screen: top-left, top-right, bottom-right, bottom-left
    return {Corner_At(x0, y0, color, 0, 0), Corner_At(x1, y0, color, 1, 0), Corner_At(x1, y1, color, 1, 1),
            Corner_At(x0, y1, color, 0, 1)};
}

TEST_F(Raster, ClockwiseIsDrawnAndCounterClockwiseCulled) {
    struct Case {
        const char* name;
        std::vector<Lit_Vertex> fan;
        int painted;
    };
    const Lit_Vertex a = Corner_At(10, 10), b = Corner_At(30, 10), c = Corner_At(10, 30);
    const Case cases[] = {
        {"clockwise", {a, b, c}, 1},
        {"same corners counter-clockwise", {a, c, b}, 0},
        {"zero area (corners on a line)", {a, Corner_At(20, 20), Corner_At(30, 30)}, 0},
        {"all corners equal", {a, a, a}, 0},
    };
    for (const Case& k : cases) {
        Clear_Black();
        EXPECT_EQ(Draw_Fan(*device, k.fan), D3D_OK) << k.name;
        EXPECT_EQ(Painted_Count(*device) > 0, k.painted == 1) << k.name;
    }
}

// Pixel centres sit at integer coordinates; pixels on the top and left edges belong to the
// triangle, those on the bottom and right edges do not.
TEST_F(Raster, IntegerCornersPaintTopLeftPixels) {
    Draw_Fan(*device, Quad(2, 3, 6, 5));  // 4 x 2 pixels: x 2..5, y 3..4
    EXPECT_EQ(Painted_Count(*device), 8);
    EXPECT_NE(Pixel(*device, 2, 3), 0u);
    EXPECT_NE(Pixel(*device, 5, 4), 0u);
    EXPECT_EQ(Pixel(*device, 6, 3), 0u);
    EXPECT_EQ(Pixel(*device, 2, 5), 0u);
}

// Every pixel of a mesh of quads is painted exactly once: each triangle is drawn alone into a
// cleared buffer and its painted pixels are counted.
TEST_F(Raster, SharedEdgesPaintEachPixelExactlyOnce) {
    struct Case {
        const char* name;
        float jitter;  // pixels of random displacement of the inner grid corners
        float step;    // grid spacing, pixels
    };
    const Case cases[] = {{"integer grid", 0.0f, 8.0f},
                          {"half-pixel grid", 0.0f, 7.5f},
                          {"jittered grid", 2.9f, 8.0f},
                          {"fine jittered grid", 1.3f, 3.0f}};
    std::mt19937 random(5);
    for (const Case& k : cases) {
        const int n = 5;  // n x n quads starting at (4, 4)
        std::vector<std::vector<Lit_Vertex>> grid(n + 1, std::vector<Lit_Vertex>(n + 1));
        std::uniform_real_distribution<float> shift(-k.jitter, k.jitter);
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const bool inner = i > 0 && i < n && j > 0 && j < n;
                grid[i][j] = Corner_At(4 + j * k.step + (inner ? shift(random) : 0),
                                       4 + i * k.step + (inner ? shift(random) : 0));
            }
        std::vector<int> count(W * H, 0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const Lit_Vertex quad[4] = {grid[i][j], grid[i][j + 1], grid[i + 1][j + 1], grid[i + 1][j]};
                const std::vector<Lit_Vertex> halves[2] = {{quad[0], quad[1], quad[2]},
                                                           {quad[0], quad[2], quad[3]}};
                for (const auto& triangle : halves) {
                    Clear_Black();
                    Draw_Fan(*device, triangle);
                    for (int p = 0; p < W * H; ++p) count[p] += Pixel(*device, p % W, p / W) != 0;
                }
            }
        const int last = static_cast<int>(std::ceil(4 + n * k.step)) - 1;  // inside the right/bottom border
        int wrong = 0;
        for (int y = 4; y <= last; ++y)
            for (int x = 4; x <= last; ++x) wrong += count[y * W + x] != 1;
        EXPECT_EQ(wrong, 0) << k.name;
    }
}

// A quad lying in depth: its right side four times as far as its left. Perspective-correct
// mapping puts u = 0.2 at the screen midpoint, where an affine one would put 0.5.
TEST_F(Raster, TextureCoordinatesArePerspectiveCorrect) {
    const auto texture = Coordinate_Texture(10, 1);
    SetTexture(*device, 0, texture.get());
    Draw_Fan(*device,
             {Corner_At(0, 0, 0xFFFFFF, 0, 0, 1.0f), Corner_At(40, 0, 0xFFFFFF, 1, 0, 0.25f),
              Corner_At(40, 20, 0xFFFFFF, 1, 0.99f, 0.25f), Corner_At(0, 20, 0xFFFFFF, 0, 0.99f, 1.0f)});
    struct Case {
        int x;
        int texel;  // column sampled
    };
    // u(x) = (x / 40 * 0.25) / (1 - x / 40 * 0.75)
    for (const Case k : {Case{1, 0}, Case{10, 0}, Case{20, 2}, Case{30, 4}, Case{38, 8}}) {
        EXPECT_EQ(Pixel(*device, k.x, 10) >> 16, std::uint32_t(k.texel)) << "x = " << k.x;
    }
}

TEST_F(Raster, TextureModulatesTheDiffuseColour) {
    auto texture = std::make_unique<IDirect3DTexture8>();
    struct Case {
        std::uint32_t texel, diffuse;
        bool textured;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x336699, true, 0x336699},     // white texture keeps the colour
        {0x336699, 0xFFFFFF, true, 0x336699},     // white light keeps the texel
        {0x808080, 0x808080, true, 0x404040},     // 128 * 128 / 255 = 64.25
        {0xFF00FF, 0x00FF00, true, 0x000000},     // per channel, no crosstalk
        {0x01FE7F, 0xFF02FF, true, 0x01027F},     // round(254 * 2 / 255) = 2, round(127) = 127
        {0x123456, 0xA0B0C0, false, 0xA0B0C0},    // no texture: the diffuse colour alone
        {0x123456, 0xFFA0B0C0, false, 0xA0B0C0},  // alpha of the diffuse colour is ignored
    };
    for (const Case& k : cases) {
        texture->Width = 1, texture->Height = 1, texture->Texels = {0xFF000000u | k.texel};
        Clear_Black();
        SetTexture(*device, 0, k.textured ? texture.get() : nullptr);
        Draw_Fan(*device, Quad(0, 0, 8, 8, k.diffuse));
        EXPECT_EQ(Pixel(*device, 4, 4), k.expected) << std::hex << k.texel << " x " << k.diffuse;
    }
}

TEST_F(Raster, DiffuseColourIsInterpolated) {
    // red on the left edge, blue on the right; x = 0 and x = 32 are the edges' pixel centres
    Draw_Fan(*device, {Corner_At(0, 0, 0xFF0000), Corner_At(32, 0, 0x0000FF), Corner_At(32, 8, 0x0000FF),
                       Corner_At(0, 8, 0xFF0000)});
    EXPECT_EQ(Pixel(*device, 0, 4), 0xFF0000u);
    EXPECT_EQ(Pixel(*device, 16, 4), 0x800080u);  // 127.5 each way rounds up
    EXPECT_EQ(Pixel(*device, 8, 4), 0xBF0040u);   // 191.25 and 63.75
    EXPECT_EQ(Pixel(*device, 31, 4), 0x0800F7u);  // 7.97 and 247.03
}

// Every pixel of long Gouraud runs, textured or not, against the exact interpolated colour (times
// the texel / 255): within one step, also where the colour comes close to 0 or 255, and across
// runs wide enough that a colour stepped along without fresh starts would drift out.
TEST(Raster_Wide, GouraudColourStaysWithinOneStepOfExact) {
    constexpr int Wide = 2100, High = 40;
    const auto device = Make_Test_Device(Wide, High);
    auto texture = std::make_unique<IDirect3DTexture8>();
    texture->Width = 1, texture->Height = 1;
    struct Case {
        double x[3], y[3];  // clockwise
        std::uint32_t color[3];
        std::int64_t texel;  // -1: no texture
    };
    const Case cases[] = {
        {{2, 690, 20}, {2, 10, 36}, {0x000000, 0xFFFFFF, 0x00FF00}, -1},
        {{2, 690, 20}, {2, 10, 36}, {0xFFFFFF, 0x000000, 0x7F017F}, -1},
        {{2, 690, 20}, {2, 10, 36}, {0x000000, 0xFFFFFF, 0x00FF00}, 0xFFFFFF},
        {{2, 690, 20}, {2, 10, 36}, {0x0A8040, 0xFF0001, 0x33FFFE}, 0xFF80C0},
        // 255 down to 0 over 2082 pixels: -125.4 / 1024 per pixel, a step that does not round evenly
        {{0, 2082, 0}, {0, 0, 30}, {0xFFFFFF, 0x000000, 0xFFFFFF}, -1},
        {{0, 2082, 0}, {0, 0, 30}, {0xFFFFFF, 0x000000, 0xFFFFFF}, 0xFFFFFF},
        {{2082, 2082, 0}, {0, 30, 30}, {0x000000, 0x000000, 0xFFFFFF}, 0x7F01FE},
    };
    for (const Case& k : cases) {
        Clear(*device, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        texture->Texels = {0xFF000000u | std::uint32_t(k.texel)};
        SetTexture(*device, 0, k.texel >= 0 ? texture.get() : nullptr);
        std::vector<Lit_Vertex> fan;
        for (int i = 0; i < 3; ++i) fan.push_back(Corner_At(float(k.x[i]), float(k.y[i]), k.color[i]));
        Draw_Fan(*device, fan);
        // Barycentric weight of corner i at (x, y).
        const auto weight = [&k](int i, double x, double y) {
            const int j = (i + 1) % 3, l = (i + 2) % 3;
            const auto edge = [&k](int p, int q, double px, double py) {
                return (k.x[q] - k.x[p]) * (py - k.y[p]) - (k.y[q] - k.y[p]) * (px - k.x[p]);
            };
            return edge(j, l, x, y) / edge(j, l, k.x[i], k.y[i]);
        };
        int checked = 0;
        for (int y = 0; y < High; ++y) {
            for (int x = 0; x < Wide; ++x) {
                const double w[3] = {weight(0, x, y), weight(1, x, y), weight(2, x, y)};
                if (w[0] < 1e-6 || w[1] < 1e-6 || w[2] < 1e-6) continue;  // on or beyond an edge
                ++checked;
                for (const int shift : {0, 8, 16}) {
                    const auto channel = [shift](std::uint64_t v) { return double((v >> shift) & 0xFF); };
                    double exact = 0;
                    for (int i = 0; i < 3; ++i) exact += w[i] * channel(k.color[i]);
                    if (k.texel >= 0) exact *= channel(std::uint64_t(k.texel)) / 255.0;
                    ASSERT_LE(std::fabs(channel(Pixel(*device, x, y)) - exact), 1.0)
                        << "pixel " << x << ", " << y << " channel " << shift << " case " << &k - cases;
                }
            }
        }
        EXPECT_GT(checked, 10000);
    }
}

// Coordinates outside 0..1 repeat the texture, also far from the origin and below zero.
TEST_F(Raster, TextureCoordinatesWrap) {
    const auto texture = Coordinate_Texture(4, 4);
    SetTexture(*device, 0, texture.get());
    struct Case {
        float u0, v0;  // texture coordinates of the quad's top-left corner; it spans one repeat
    };
    for (const Case k : {Case{0, 0}, Case{1, 1}, Case{-1, -3}, Case{1000, -1000}, Case{3.0e6f, 1.0e7f}}) {
        Clear_Black();
        Draw_Fan(*device, {Corner_At(0, 0, 0xFFFFFF, k.u0, k.v0), Corner_At(16, 0, 0xFFFFFF, k.u0 + 1, k.v0),
                           Corner_At(16, 16, 0xFFFFFF, k.u0 + 1, k.v0 + 1),
                           Corner_At(0, 16, 0xFFFFFF, k.u0, k.v0 + 1)});
        for (int i = 0; i < 4; ++i)  // pixel 4i + 2 samples texel i on both axes
            EXPECT_EQ(Pixel(*device, 4 * i + 2, 4 * i + 2), std::uint32_t(i) << 16 | std::uint32_t(i) << 8)
                << "u0 = " << k.u0 << ", texel " << i;
    }
}

TEST_F(Raster, ClippedToEveryBorder) {
    struct Case {
        const char* name;
        std::vector<Lit_Vertex> fan;
        int painted;  // pixels expected
    };
    const float big = 1.0e30f, huge = std::numeric_limits<float>::max();
    const Case cases[] = {
        {"past the left border", Quad(-10, 0, 4, 2), 4 * 2},
        {"past the right border", Quad(60, 0, 70, 2), 4 * 2},
        {"past the top border", Quad(0, -10, 2, 3), 2 * 3},
        {"past the bottom border", Quad(0, 45, 2, 60), 2 * 3},
        {"covering the surface", Quad(-5, -5, 100, 100), W * H},
        {"huge corners", Quad(-big, -big, big, big), W * H},
        {"the largest floats", Quad(-huge, -huge, huge, huge), W * H},
        {"huge negative, off the surface", Quad(-big, -big, -1, -1), 0},
        {"one corner far away", {Corner_At(0, 0), Corner_At(big, 0), Corner_At(0, 1)}, W},
        {"beyond the guard band to the right", Quad(40000, 0, 50000, 10), 0},
        {"spanning the guard band", Quad(-40000, 10, 40000, 12), W * 2},
    };
    for (const Case& k : cases) {
        Clear_Black();
        EXPECT_EQ(Draw_Fan(*device, k.fan), D3D_OK) << k.name;
        EXPECT_EQ(Painted_Count(*device), k.painted) << k.name;
    }
}

// Such triangles are not drawn at all: no part of them is guessed.
TEST_F(Raster, RefusedCornersDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Lit_Vertex bad;
    };
    const Case cases[] = {
        {"NaN x", Corner_At(nan, 30)},
        {"infinite y", Corner_At(10, inf)},
        {"rhw zero (in the camera plane)", Corner_At(10, 30, 0xFFFFFF, 0, 0, 0.0f)},
        {"rhw negative (behind the camera)", Corner_At(10, 30, 0xFFFFFF, 0, 0, -0.5f)},
        {"rhw NaN", Corner_At(10, 30, 0xFFFFFF, 0, 0, nan)},
        {"rhw infinite", Corner_At(10, 30, 0xFFFFFF, 0, 0, inf)},
    };
    for (const Case& k : cases) {
        Clear_Black();
        Draw_Fan(*device, {Corner_At(10, 10), Corner_At(30, 10), k.bad});
        EXPECT_EQ(Painted_Count(*device), 0) << k.name;
    }
    // A non-finite texture coordinate only matters when a texture is set.
    const auto texture = Coordinate_Texture(2, 2);
    const std::vector<Lit_Vertex> fan = {Corner_At(10, 10), Corner_At(30, 10),
                                         Corner_At(10, 30, 0xFFFFFF, nan, 0)};
    Clear_Black();
    Draw_Fan(*device, fan);
    EXPECT_GT(Painted_Count(*device), 0);
    Clear_Black();
    SetTexture(*device, 0, texture.get());
    Draw_Fan(*device, fan);
    EXPECT_EQ(Painted_Count(*device), 0);
}

// Extreme but finite values inside one triangle must neither crash nor paint garbage outside it.
TEST_F(Raster, ExtremeAttributesStayInsideTheTriangle) {
    auto texture = Coordinate_Texture(3, 5);
    for (std::uint32_t& t : texture->Texels) t |= 0x808080;  // no black texel: what is drawn shows
    SetTexture(*device, 0, texture.get());
    Draw_Fan(*device, {Corner_At(0, 0, 0xFFFFFF, -3.0e38f, 1.0e-30f, 1.0e-37f),
                       Corner_At(20, 0, 0x000000, 3.0e38f, 7.0f, 3.0e38f),
                       Corner_At(0, 20, 0x00FF00, 0.5f, -2.0e9f, 1.0f)});
    EXPECT_GT(Painted_Count(*device), 0);
    EXPECT_EQ(Pixel(*device, 15, 15), 0u);  // beyond the hypotenuse
}

}  // namespace
