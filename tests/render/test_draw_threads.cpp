// The fast device drawing on several threads against the same device on one: many frames of
// random triangles, each compared pixel for pixel. Also built alone under ThreadSanitizer
// (scripts/test.sh), which checks that the threads never touch the same memory unordered.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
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

// Two threads, an odd count, more than the machine may have, and more than a small surface has
// rows (which then draws on one).
TEST(Draw_Threads, EveryFrameMatchesTheOneThreadResult) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    struct Case {
        int threads, width, height, frames;
    };
    for (const Case c : {Case{2, 673, 281, 150}, Case{3, 673, 281, 50},
                         Case{Fast_Device_Threads() + 3, 673, 281, 30}, Case{7, 40, 5, 20}}) {
        auto many = Make_Test_Device(c.width, c.height, D3DDEVTYPE_HAL);
        auto one = Make_Test_Device(c.width, c.height, D3DDEVTYPE_HAL);
        ASSERT_NE(many, nullptr);
        ASSERT_NE(one, nullptr);
        Set_Draw_Threads(*many, c.threads);
        Set_Draw_Threads(*one, 1);
        auto stone = Noise_Texture(256, 256, 1), odd = Noise_Texture(37, 53, 2);
        const std::vector<IDirect3DTexture8*> textures = {stone.get(), odd.get(), nullptr};
        std::mt19937 rng(12);
        for (int frame = 0; frame < c.frames; ++frame) {
            // Now and then more triangles than the queue holds, so it flushes in the middle.
            const int count = frame % 25 == 24 ? 2600 : 300;
            const auto fans = Random_Fans(rng, count, float(c.width), float(c.height));
            const std::uint32_t seed = rng();
            Draw_Frame(*many, fans, textures, seed);
            Draw_Frame(*one, fans, textures, seed);
            ASSERT_EQ(First_Difference(*many, *one), "") << c.threads << " threads, frame " << frame;
        }
        EXPECT_GT(Painted_Count(*many), c.width * c.height / 4) << c.threads << " threads";
    }
}

// A fast device draws on as many threads as the processors this process may run on, never more.
TEST(Draw_Threads, FollowTheProcessorsThisProcessMayUse) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    cpu_set_t saved, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const int allowed = CPU_COUNT(&saved);
    EXPECT_EQ(Draw_Threads(*Make_Test_Device(8, 8, D3DDEVTYPE_HAL)->Queue),
              std::min(allowed, Max_Draw_Threads));
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int threads = Draw_Threads(*Make_Test_Device(8, 8, D3DDEVTYPE_HAL)->Queue);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(threads, 1);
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

namespace {

// Indexed lists go through the shared set-up and the tiles: the same pixels and depths on any
// number of threads, frame after frame, with colour and depth cleared between; work shared out
// on the threads covers every index once.
TEST(Draw_Threads, IndexedListsAndSharedWorkMatchOneThread) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 rng(5);
    std::vector<Lit_Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::uniform_real_distribution<float> z(0.0f, 1.0f);
    for (const auto& fan : Random_Fans(rng, 6000, 200, 90)) {
        const auto first = std::uint32_t(vertices.size());
        for (Lit_Vertex v : fan) v.sz = z(rng), vertices.push_back(v);
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    auto one = Make_Depth_Device(200, 90, D3DDEVTYPE_HAL);
    Set_Draw_Threads(*one, 1);
    for (const int threads : {2, 4, Fast_Device_Threads() + 1}) {
        auto many = Make_Depth_Device(200, 90, D3DDEVTYPE_HAL);
        Set_Draw_Threads(*many, threads);
        for (IDirect3DDevice8* d : {one.get(), many.get()}) {
            const Buffers b = Make_Buffers(*d, vertices, indices);
            for (int frame = 0; frame < 3; ++frame) Draw_List(*d, b, D3DCMP_GREATEREQUAL, 0.0f);
            Finish_Drawing(*d);
        }
        EXPECT_EQ(First_Difference(*many, *one), "") << threads << " threads";
        EXPECT_EQ(many->Target.Depth, one->Target.Depth) << threads << " threads";

        std::vector<int> seen(100'003, 0);
        auto mark = [&seen](std::uint64_t first, std::uint64_t end) {
            for (std::uint64_t i = first; i < end; ++i) ++seen[i];
        };
        Share_Work(*many, seen.size(), mark);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(seen.size())) << threads << " threads";
    }
}

}  // namespace
