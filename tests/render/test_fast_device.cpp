// The fast device against the reference device: the same draws must leave the same pixels, bit
// for bit, whatever the triangles: random ones of every size, and hostile ones (slivers, shared
// edges, every fill-rule case, huge, non-finite and out-of-range corners, odd texture sizes).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "random_triangles.h"
#include "render/rasterizer_fast.h"
#include "render_test_support.h"
#include "support/fake_host.h"

namespace {

constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// Both devices with the same surface, texture and draws; each draw is a fan (3 or more corners).
struct Pair {
    std::unique_ptr<IDirect3DDevice8> fast, reference;

    Pair(int width, int height)
        : fast(Make_Test_Device(width, height, D3DDEVTYPE_HAL)),
          reference(Make_Test_Device(width, height, D3DDEVTYPE_REF)) {}

    void Draw(const std::vector<std::vector<Lit_Vertex>>& fans, IDirect3DTexture8* texture) {
        for (IDirect3DDevice8* d : {fast.get(), reference.get()}) {
            Clear(*d, 0, nullptr, D3DCLEAR_TARGET, 0x203040u, 1.0f, 0);
            SetTexture(*d, 0, texture);
            BeginScene(*d);
            for (const auto& fan : fans)
                DrawPrimitiveUP(*d, D3DPT_TRIANGLEFAN, std::uint32_t(fan.size() - 2), fan.data(),
                                sizeof(Lit_Vertex));
            EndScene(*d);
        }
    }

    // "" when both surfaces agree, else where the first difference is (fast, then reference).
    std::string Difference() const { return First_Difference(*fast, *reference); }

    int Painted() const { return Painted_Count(*reference); }
};

TEST(Fast_Device, IsOfferedWhereTheProcessorHasWhatItNeeds) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    auto device = Make_Test_Device(8, 8, D3DDEVTYPE_HAL);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Type, D3DDEVTYPE_HAL);
}

// Without the fast device (forced here, as on a processor without AVX2) the offscreen start-up
// takes the reference device without asking; asked for the reference device, it gets it.
TEST(Fast_Device, OffscreenStartUpFallsBackToTheReference) {
    Fault_Guard faults;
    Fake_Host host;
    for (const bool fast_fails : {false, true}) {
        The_Device_Faults().Create_Hal_Device = fast_fails ? D3DERR_NOTAVAILABLE : 0;
        Renderer hal{}, ref{};
        Init_Direct3D_Offscreen(hal, 16, 16);
        Init_Direct3D_Offscreen(ref, 16, 16, D3DDEVTYPE_REF);
        const bool fast = !fast_fails && Fast_Rasteriser_Supported();
        EXPECT_EQ(hal.Device->Type, fast ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF) << fast_fails;
        EXPECT_EQ(ref.Device->Type, D3DDEVTYPE_REF);
    }
    EXPECT_TRUE(host.Messages().empty());
}

struct Fast_Versus_Reference : ::testing::Test {
    void SetUp() override {
        if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    }
};

// Random quads on surfaces of odd and usual sizes, with textures of odd and power-of-two sizes,
// plain and textured, Gouraud and flat.
TEST_F(Fast_Versus_Reference, RandomQuadsPaintTheSamePixels) {
    struct Surface {
        int width, height;
    };
    const Surface surfaces[] = {{1, 1}, {7, 3}, {64, 64}, {673, 281}, {1346, 562}};
    struct Texture_Size {
        int width, height;
    };
    const Texture_Size textures[] = {{0, 0}, {1, 1}, {3, 5}, {7, 1}, {255, 257}, {256, 256}, {16, 64}};
    std::mt19937 rng(20261222);
    for (const Surface& s : surfaces) {
        for (const Texture_Size& ts : textures) {
            Pair pair(s.width, s.height);
            auto texture = ts.width == 0 ? nullptr : Noise_Texture(ts.width, ts.height, rng());
            pair.Draw(Random_Fans(rng, 300, float(s.width), float(s.height)), texture.get());
            EXPECT_EQ(pair.Difference(), "")
                << s.width << " x " << s.height << ", texture " << ts.width << " x " << ts.height;
        }
    }
}

// Corners exactly on pixel centres and half-way between, edges horizontal, vertical and at every
// slant, and a mesh of quads sharing every edge: the top-left rule decides every pixel on them.
TEST_F(Fast_Versus_Reference, FillRuleCasesPaintTheSamePixels) {
    std::vector<std::vector<Lit_Vertex>> fans;
    const float steps[] = {0.0f, 0.5f, 0.25f, 1.0f / 256, 0.5f - 1.0f / 512};
    for (float a : steps)
        for (float b : steps) {
            // Right triangles in all four turns, and thin slivers along each axis.
            const float x = 4 + 12 * a * 8, y = 4 + 12 * b * 8;
            fans.push_back(
                {Corner_At(x, y, 0xFF0000), Corner_At(x + 9, y, 0x00FF00), Corner_At(x, y + 9, 0x0000FF)});
            fans.push_back({Corner_At(x + 9, y + 9, 0xFFFF00), Corner_At(x, y + 9, 0x00FFFF),
                            Corner_At(x + 9, y, 0xFF00FF)});
            fans.push_back({Corner_At(x, y + a), Corner_At(x + 30, y + b), Corner_At(x, y + a + 0.01f)});
            fans.push_back({Corner_At(x + a, y), Corner_At(x + b + 0.01f, y + 30), Corner_At(x + a, y + 30)});
        }
    // A mesh: every interior edge shared by two quads, corners off the pixel grid.
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            const auto at = [&](int u, int v) {
                const float x = 80 + 7.3f * u + 0.9f * std::sin(float(u * v)),
                            y = 60 + 6.1f * v + 0.7f * std::cos(float(u + v));
                return Corner_At(x, y, 0x102030u * std::uint32_t(1 + (u * 7 + v * 3) % 7), u / 12.0f,
                                 v / 12.0f);
            };
            fans.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    for (const bool textured : {false, true}) {
        Pair pair(200, 160);
        auto texture = textured ? Noise_Texture(37, 19, 5) : nullptr;
        pair.Draw(fans, texture.get());
        EXPECT_EQ(pair.Difference(), "") << "textured " << textured;
        EXPECT_GT(pair.Painted(), 5000);
    }
}

// Corners the reference refuses or clips: non-finite, behind the camera, far beyond the guard
// band, attributes far out of range, and triangles longer than the colour's anchor span.
TEST_F(Fast_Versus_Reference, HostileCornersPaintTheSamePixels) {
    const std::vector<float> coordinates = {Nan,  Inf,   -Inf, 1e30f,  -1e30f, 16384.5f, -20000.0f,
                                            3e5f, -0.5f, 0.0f, 1e-30f, 99.5f,  200.0f,   280.999f};
    const std::vector<float> rhws = {Nan, Inf, 0.0f, -1.0f, 1e-30f, 1e-6f, 1.0f, 1e6f, 1e30f};
    const std::vector<float> coords = {Nan, Inf, 1e20f, -1e20f, 1073741824.0f, 5e9f, -3.5f, 0.999999f, 0.0f};
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::vector<Lit_Vertex>> fans = Random_Fans(rng, 40, 300, 200);
        for (auto& fan : fans) {
            for (Lit_Vertex& v : fan) {
                switch (rng() % 8) {
                    case 0: v.sx = Pick(rng, coordinates); break;
                    case 1: v.sy = Pick(rng, coordinates); break;
                    case 2: v.rhw = Pick(rng, rhws); break;
                    case 3: v.tu = Pick(rng, coords); break;
                    case 4: v.tv = Pick(rng, coords); break;
                    default: break;
                }
            }
        }
        // One long Gouraud quad across the whole surface: runs of hundreds of pixels.
        fans.push_back({Corner_At(-5, 2, 0xFF0000, 0, 0, 0.2f), Corner_At(305, 10, 0x00FF00, 40, 0, 1.7f),
                        Corner_At(290, 190, 0x0000FF, 40, 30, 0.9f),
                        Corner_At(3, 180, 0xFFFFFF, 0, 30, 0.4f)});
        Pair pair(300, 200);
        auto texture = round % 2 == 0 ? Noise_Texture(64, 32, round) : Noise_Texture(13, 11, round);
        pair.Draw(fans, round % 4 == 3 ? nullptr : texture.get());
        ASSERT_EQ(pair.Difference(), "") << "round " << round;
    }
}

}  // namespace
