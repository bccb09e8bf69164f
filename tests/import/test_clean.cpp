// Cleaning drops a triangle that repeats an earlier one (the same welded corners the same way
// round) and keeps the first; the same corners wound the other way is another triangle. A fan
// about one corner puts every triangle in one group of the duplicate test: it must find the
// repeats there too.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "import/mesh.h"
#include "import/weld.h"
#include "model/model_file.h"

namespace {

// A disc of `n` triangles about vertex 0, with a copy of vertex 0 (vertex n + 1) so that welding
// is needed to see a repeat made with it.
Import_Mesh Fan(int n) {
    Import_Mesh m;
    m.Materials.emplace_back();
    m.Vertices.push_back(Vertex{});
    for (int i = 0; i < n; ++i) {
        Vertex v;
        const double a = 2 * 3.141592653589793 * i / n;
        v.Position = {double(float(50 * std::cos(a))), double(float(50 * std::sin(a))), 0};
        m.Vertices.push_back(v);
    }
    m.Vertices.push_back(Vertex{});  // vertex 0 again
    for (int i = 0; i < n; ++i)
        m.Triangles.push_back({{0, std::uint32_t(1 + i), std::uint32_t(1 + (i + 1) % n)}, 0});
    return m;
}

// Equal positions get one number, the positions numbered in the order they are first seen; 0 and
// -0 are one coordinate. Pools from a few positions to all distinct ones, so that the table
// grows from its first size several times over and keeps every number through it.
TEST(Weld_Positions, NumbersPositionsInTheOrderFirstSeen) {
    std::mt19937 random(5);
    for (const std::size_t pool : {std::size_t{3}, std::size_t{500}, std::size_t{20'000}}) {
        SCOPED_TRACE(pool);
        Import_Mesh m;
        std::uniform_int_distribution<std::size_t> pick(0, pool - 1);
        for (std::size_t i = 0; i < 20'000; ++i) {
            const std::size_t p = pool == 20'000 ? i : pick(random);
            Vertex v;
            v.Position = {double(p % 7) - 3, double(p / 7), i % 2 ? 0.0 : -0.0};
            m.Vertices.push_back(v);
        }
        std::map<std::array<std::uint32_t, 3>, std::uint32_t> first_seen;
        std::vector<std::uint32_t> expected;
        for (const Vertex& v : m.Vertices) {
            std::array<std::uint32_t, 3> bits{};
            const float xyz[3] = {float(v.Position.x) + 0.0f, float(v.Position.y) + 0.0f,
                                  float(v.Position.z) + 0.0f};
            std::memcpy(bits.data(), xyz, sizeof xyz);
            expected.push_back(first_seen.emplace(bits, std::uint32_t(first_seen.size())).first->second);
        }
        std::size_t count = 0;
        EXPECT_EQ(Weld_Positions(m, &count), expected);
        EXPECT_EQ(count, first_seen.size());
        EXPECT_EQ(first_seen.size(), std::min(pool, std::size_t{20'000}));
    }
}

// The cleaning's test of a face gives the loader's own verdict on every kind of triangle: plain,
// collinear, so small that its cross product underflows, with repeated corners, with corners
// beyond the range where the quick test vouches for it, and with a corner that is no number.
TEST(Loader_Accepts, GivesTheLoadersVerdict) {
    const auto loader = [](const Vec3& a, const Vec3& b, const Vec3& c) {
        Face_Record face{};
        const Vec3* corners[] = {&a, &b, &c};
        for (int k = 0; k < 3; ++k)
            face.Vertex[k] = {float(corners[k]->x), float(corners[k]->y), float(corners[k]->z)};
        try {
            Compute_Face_Normal(face);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-100, 100), step(-1, 1);
    std::uniform_int_distribution<int> kind(0, 5);
    std::size_t accepted = 0, refused = 0;
    for (int i = 0; i < 20'000; ++i) {
        const Vec3 a{coordinate(random), coordinate(random), coordinate(random)};
        const Vec3 d{step(random), step(random), step(random)};
        Vec3 b{coordinate(random), coordinate(random), coordinate(random)},
            c{coordinate(random), coordinate(random), coordinate(random)};
        const Vec3 across{d.y, d.z, d.x};
        // Plain, collinear, a cross product that underflows, a repeated corner, beyond the quick
        // test's range, small but whole.
        switch (kind(random)) {
            case 0: break;
            case 1: b = a + d * 0.5, c = a + d * 2.0; break;
            case 2: b = a + d * 1e-30, c = a + across * 1e-30; break;
            case 3: c = b; break;
            case 4: b = b * 1e5, c = c * 2e5; break;
            case 5: b = a + d * 1e-3, c = a + across * 1e-3; break;
        }
        if (i == 0) c.x = std::nan("");
        const bool expected = loader(a, b, c);
        EXPECT_EQ(Loader_Accepts(a, b, c), expected) << i;
        ++(expected ? accepted : refused);
    }
    EXPECT_GT(accepted, 5'000u);
    EXPECT_GT(refused, 5'000u);
}

TEST(Clean_Triangles, RepeatsDroppedFirstKeptInSmallAndLargeGroups) {
    for (const int n : {3, 40}) {  // 3 triangles share the centre: a small group; 40: a large one
        Import_Mesh m = Fan(n);
        const std::uint32_t centre_copy = std::uint32_t(n + 1);
        m.Triangles.push_back({{2, 3, 0}, 0});            // triangle 1 turned: a repeat
        m.Triangles.push_back({{centre_copy, 1, 2}, 0});  // triangle 0 through the welded copy: a repeat
        m.Triangles.push_back({{0, 2, 1}, 0});            // triangle 0 wound the other way: kept
        m.Triangles.push_back({{0, 1, 1}, 0});            // degenerate
        const std::size_t dropped = Clean_Triangles(m);
        EXPECT_EQ(dropped, 3u) << n << " triangles about the centre";
        ASSERT_EQ(m.Triangles.size(), std::size_t(n) + 1);
        for (int i = 0; i < n; ++i) EXPECT_EQ(m.Triangles[i].V[1], std::uint32_t(1 + i)) << "order kept";
    }
}

// Found by fuzzing: with every triangle degenerate the duplicate test has no groups at all.
TEST(Clean_Triangles, OnlyDegenerateTrianglesAllDropped) {
    Import_Mesh m = Fan(3);
    m.Triangles = {{{0, 1, 1}, 0}, {{2, 2, 2}, 0}};
    EXPECT_EQ(Clean_Triangles(m), 2u);
    EXPECT_TRUE(m.Triangles.empty());
}

}  // namespace
