// The fast device drawing on two threads against the same device on one: many frames of random
// triangles, each compared pixel for pixel. Also built alone under ThreadSanitizer
// (scripts/test.sh), which checks that the two threads never touch the same memory unordered.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "random_triangles.h"
#include "render/rasterizer_fast.h"
#include "render_test_support.h"

namespace {

// A frame as the program draws one, with the texture changed now and then inside the scene, so
// that recorded draws of the old texture must be done before it may go.
void Draw_Frame(IDirect3DDevice8& d, const std::vector<std::vector<Lit_Vertex>>& fans,
                const std::vector<IDirect3DTexture8*>& textures, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Clear(d, 0, nullptr, D3DCLEAR_TARGET, rng() & 0xFFFFFFu, 1.0f, 0);
    BeginScene(d);
    for (std::size_t i = 0; i < fans.size(); ++i) {
        if (i % 97 == 0) SetTexture(d, 0, textures[rng() % textures.size()]);
        DrawPrimitiveUP(d, D3DPT_TRIANGLEFAN, std::uint32_t(fans[i].size() - 2), fans[i].data(),
                        sizeof(Lit_Vertex));
    }
    EndScene(d);
    Present(d, nullptr, nullptr, nullptr, nullptr);
}

TEST(Draw_Threads, EveryFrameMatchesTheOneThreadResult) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    auto two = Make_Test_Device(673, 281, D3DDEVTYPE_HAL), one = Make_Test_Device(673, 281, D3DDEVTYPE_HAL);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(one, nullptr);
    Set_Draw_Threads(*two, 2);
    Set_Draw_Threads(*one, 1);
    auto stone = Noise_Texture(256, 256, 1), odd = Noise_Texture(37, 53, 2);
    const std::vector<IDirect3DTexture8*> textures = {stone.get(), odd.get(), nullptr};
    std::mt19937 rng(12);
    for (int frame = 0; frame < 150; ++frame) {
        // Now and then more triangles than the queue holds, so it flushes in the middle.
        const int count = frame % 25 == 24 ? 2600 : 300;
        const auto fans = Random_Fans(rng, count, 673, 281);
        const std::uint32_t seed = rng();
        Draw_Frame(*two, fans, textures, seed);
        Draw_Frame(*one, fans, textures, seed);
        ASSERT_EQ(First_Difference(*two, *one), "") << "frame " << frame;
    }
    EXPECT_GT(Painted_Count(*two), 1000);
}

// A device that is made and dropped at once, or between frames, ends its thread cleanly.
TEST(Draw_Threads, DevicesComeAndGo) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i) {
        auto d = Make_Test_Device(64, 48, D3DDEVTYPE_HAL);
        ASSERT_NE(d, nullptr);
        if (i % 2 == 0) Draw_Frame(*d, Random_Fans(rng, 50, 64, 48), {nullptr}, rng());
    }
}

}  // namespace
