// The simplified levels made for the mesh file: each a quarter or so of the one before, above the
// floor, within the mesh's own vertices and wound outward as the full mesh is, on a welded surface
// and on a triangle soup, where no vertex is shared.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "import/mesh.h"
#include "mesh/mesh_file.h"
#include "support/test_names.h"

namespace {

// A latitude-longitude sphere of radius 100 with a texture seam where longitude wraps, wound
// counter-clockwise from outside; 2 * stacks * slices - 2 * slices triangles.
Mesh Sphere(int stacks, int slices) {
    Mesh m;
    const double pi = std::acos(-1.0);
    for (int i = 0; i <= stacks; ++i)
        for (int j = 0; j <= slices; ++j) {
            const double lat = pi * i / stacks, lon = 2 * pi * j / slices;
            const float n[3] = {float(std::sin(lat) * std::cos(lon)), float(std::cos(lat)),
                                float(std::sin(lat) * std::sin(lon))};
            m.Positions.insert(m.Positions.end(), {100 * n[0], 100 * n[1], 100 * n[2]});
            m.Normals.insert(m.Normals.end(), n, n + 3);
            m.Tex_Coords.insert(m.Tex_Coords.end(), {float(j) / slices, float(i) / stacks});
            m.Colors.push_back(0x808080);
        }
    const auto at = [&](int i, int j) { return std::uint32_t(i * (slices + 1) + j); };
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (i != 0) m.Indices.insert(m.Indices.end(), {a, d, c});
            if (i != stacks - 1) m.Indices.insert(m.Indices.end(), {a, c, b});
        }
    return m;
}

// The same triangles with no vertex shared: every edge is a border, so the careful simplifier
// cannot collapse anything without tearing the surface.
Mesh Soup(const Mesh& joined) {
    Mesh m;
    m.Indices.resize(joined.Indices.size());
    for (std::size_t k = 0; k < joined.Indices.size(); ++k) {
        const std::uint32_t v = joined.Indices[k];
        m.Positions.insert(m.Positions.end(), &joined.Positions[3 * v], &joined.Positions[3 * v] + 3);
        m.Normals.insert(m.Normals.end(), &joined.Normals[3 * v], &joined.Normals[3 * v] + 3);
        m.Tex_Coords.insert(m.Tex_Coords.end(), &joined.Tex_Coords[2 * v], &joined.Tex_Coords[2 * v] + 2);
        m.Colors.push_back(joined.Colors[v]);
        m.Indices[k] = std::uint32_t(k);
    }
    return m;
}

int Inward_Triangles(const Mesh& m, const std::vector<std::uint32_t>& indices) {
    int inward = 0;
    for (std::size_t t = 0; t < indices.size() / 3; ++t) {
        const float* p[3];
        for (int k = 0; k < 3; ++k) p[k] = &m.Positions[3 * indices[3 * t + k]];
        const double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double w[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        double outward = 0;
        for (int k = 0; k < 3; ++k) outward += n[k] * (p[0][k] + p[1][k] + p[2][k]);
        if (outward <= 0) ++inward;
    }
    return inward;
}

struct Level_Case {
    const char* Label;
    std::function<Mesh()> Make;
    std::size_t Levels;      // how many the floor allows
    float Max_Error;         // of the coarsest level, a fraction of the model's size
    // Per level, the share of triangles that may face inward: the simplifiers fold a few where
    // many vertices of a seam meet at one point (the poles) or where the grid merges (the first
    // level, and every level of a soup); a winding turned the wrong way would fold them all.
    double Max_Inward_Share;
};

const Level_Case Cases[] = {
    // 79,600 triangles: about 19,900 and 4,975; a quarter of that is below the floor.
    {"smooth sphere", [] { return Sphere(200, 200); }, 2, 0.02f, 0.025},
    {"triangle soup, no vertex shared", [] { return Soup(Sphere(100, 100)); }, 1, 0.2f, 0.05},
    {"too small for any level", [] { return Sphere(80, 100); }, 0, 0.0f, 0},
};

class Levels_Case : public testing::TestWithParam<Level_Case> {};

TEST_P(Levels_Case, EachAQuarterOfTheOneBeforeAboveTheFloor) {
    const Level_Case& c = GetParam();
    Mesh mesh = c.Make();
    const Mesh before = mesh;
    Add_Levels(mesh);
    std::string error;
    ASSERT_TRUE(Check_Mesh(mesh, error)) << error;
    EXPECT_EQ(mesh.Indices, before.Indices) << "the full mesh is left as it was";
    EXPECT_EQ(mesh.Positions, before.Positions);
    ASSERT_EQ(Level_Count(mesh), c.Levels);
    float error_before = 0;
    for (std::size_t l = 1; l <= Level_Count(mesh); ++l) {
        SCOPED_TRACE("level " + std::to_string(l));
        const std::uint64_t t = Level_Triangle_Count(mesh, l), above = Level_Triangle_Count(mesh, l - 1);
        EXPECT_GE(t, Level_Floor_Triangles);
        EXPECT_LE(t, above / Level_Shrink + above / Level_Shrink / Level_Target_Slack);
        EXPECT_GE(Level_Error(mesh, l), error_before);
        error_before = Level_Error(mesh, l);
        EXPECT_LE(Inward_Triangles(mesh, Level_Indices(mesh, l)), c.Max_Inward_Share * double(t));
    }
    EXPECT_LE(error_before, c.Max_Error);
}

INSTANTIATE_TEST_SUITE_P(Meshes, Levels_Case, testing::ValuesIn(Cases),
                         Label_Test_Name{});

}  // namespace
