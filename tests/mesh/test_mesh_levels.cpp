// Choosing the level to draw: the most detailed one within a triangle budget, the coarsest when
// none fits, the full mesh when there are no levels.

#include <gtest/gtest.h>

#include "mesh/mesh.h"

namespace {

// Only the index lists matter to the choice: 100 triangles, then levels of 25 and 6.
Mesh Three_Details() {
    Mesh m;
    m.Indices.assign(3 * 100, 0);
    m.Levels = {{std::vector<std::uint32_t>(3 * 25, 1), 0.01f}, {std::vector<std::uint32_t>(3 * 6, 2), 0.1f}};
    return m;
}

TEST(Mesh_Levels, MostDetailedWithinTheBudget) {
    const Mesh mesh = Three_Details();
    const struct {
        std::uint64_t Budget;
        std::size_t Level;
    } cases[] = {{1'000'000, 0}, {100, 0}, {99, 1}, {25, 1}, {24, 2}, {6, 2}, {5, 2}, {0, 2}};
    for (const auto& c : cases) EXPECT_EQ(Level_For_Budget(mesh, c.Budget), c.Level) << "budget " << c.Budget;

    Mesh plain = mesh;
    plain.Levels.clear();
    EXPECT_EQ(Level_For_Budget(plain, 0), 0u);
    EXPECT_EQ(&Level_Indices(plain, 2), &plain.Indices);
}

TEST(Mesh_Levels, WhatToDrawForEachLevel) {
    const Mesh mesh = Three_Details();
    const struct {
        std::size_t Level;
        std::uint64_t Triangles;
        std::uint32_t First_Index;
        float Error;
    } cases[] = {{0, 100, 0, 0.0f}, {1, 25, 1, 0.01f}, {2, 6, 2, 0.1f}, {7, 6, 2, 0.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.Level));
        EXPECT_EQ(Level_Triangle_Count(mesh, c.Level), c.Triangles);
        EXPECT_EQ(Level_Indices(mesh, c.Level)[0], c.First_Index);
        EXPECT_EQ(Level_Error(mesh, c.Level), c.Error);
    }
}

}  // namespace
