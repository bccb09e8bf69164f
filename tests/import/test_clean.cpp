// Cleaning drops a triangle that repeats an earlier one (the same welded corners the same way
// round) and keeps the first; the same corners wound the other way is another triangle. A fan
// about one corner puts every triangle in one group of the duplicate test: it must find the
// repeats there too.

#include <gtest/gtest.h>

#include <cmath>

#include "import/mesh.h"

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
