// The default import: the whole mesh, every triangle kept, as the mesh file the viewer reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "generated_meshes.h"
#include "import/import.h"
#include "import/mesh.h"
#include "import_test_support.h"
#include "mesh/mesh_file.h"
#include "support/test_names.h"

namespace {

struct Mesh_Case {
    const char* Label;
    std::function<std::string(const Scratch_Dir&)> Make_Input;
    std::size_t Triangles;  // in the file, after triangulation
    bool Two_Sided;
    bool Convex;  // every triangle then faces away from the centre
};

std::string Write_Obj(const Scratch_Dir& d, const char* name, const char* text) {
    return d.Write(name, text);
}

// A binary STL of the octahedron with corners on the axes, wound outward, z up: closed to the bit.
std::string Write_Octahedron_Stl(const Scratch_Dir& d) {
    const float corner[6][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::string bytes(80, '\0');
    const std::uint32_t count = 8;
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (int k = 0; k < 4; ++k)
        for (const bool top : {true, false}) {
            const int a = k, b = (k + 1) % 4, pole = top ? 4 : 5;
            const int tri[3] = {a, top ? b : pole, top ? pole : b};
            const float normal[3] = {0, 0, 0};  // left to the reader, as many writers do
            bytes.append(reinterpret_cast<const char*>(normal), 12);
            for (int v : tri) bytes.append(reinterpret_cast<const char*>(corner[v]), 12);
            bytes.append(2, '\0');
        }
    return d.Write("octahedron.stl", bytes);
}

const Mesh_Case Cases[] = {
    {"obj cube with mtl and texture", [](const Scratch_Dir&) { return Fixture("cube.obj"); }, 12, false, true},
    {"glb with embedded image", [](const Scratch_Dir&) { return Fixture("textured_cube.glb"); }, 12, false, true},
    {"binary stl octahedron", [](const Scratch_Dir& d) { return Write_Octahedron_Stl(d); }, 8, false, true},
    {"20k triangles, none simplified away",
     [](const Scratch_Dir& d) {
         Write_Sphere_Obj(d / "ball.obj", 100, 100);
         return d / "ball.obj";
     },
     std::size_t(Sphere_Triangles(100, 100)), false, true},
    {"box with an open bump", [](const Scratch_Dir&) { return Fixture("bump.obj"); }, 22, true, false},
    {"single triangle",
     [](const Scratch_Dir& d) { return Write_Obj(d, "tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"); }, 1,
     true, false},
    // A closed tetrahedron with one face wound against its neighbours: every edge has two
    // triangles, but culling would lose the odd one from one side or the other.
    {"closed but one face wound against its neighbours",
     [](const Scratch_Dir& d) {
         return Write_Obj(d, "odd.obj",
                          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 4 3\n");
     },
     4, true, false},
    {"closed tetrahedron",
     [](const Scratch_Dir& d) {
         return Write_Obj(d, "tetra.obj",
                          "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
     },
     4, false, false},
};

void PrintTo(const Mesh_Case& c, std::ostream* os) {
    *os << c.Label;
}

Mesh Load(const Scratch_Dir& out, const std::string& name) {
    Mesh mesh;
    std::string error;
    EXPECT_TRUE(Load_Mesh_File(out / ("Models/" + name + ".dmesh"), mesh, error)) << error;
    return mesh;
}

class Import_Mesh_Case : public testing::TestWithParam<Mesh_Case> {};

TEST_P(Import_Mesh_Case, EveryTriangleKeptWeldedPlacedAndOrdered) {
    const Mesh_Case& c = GetParam();
    Scratch_Dir in, out;
    Import_Options options;
    options.Name = "m";
    const Import_Report report = Convert_Model(c.Make_Input(in), options, out.Path.string());
    const Mesh mesh = Load(out, "m");
    EXPECT_EQ(report.Triangles_Out, c.Triangles);
    EXPECT_EQ(Triangle_Count(mesh), c.Triangles);
    EXPECT_EQ(report.Faces, 0);
    EXPECT_EQ(report.Vertices, Vertex_Count(mesh));
    EXPECT_EQ(mesh.Two_Sided, c.Two_Sided);
    EXPECT_EQ(report.Two_Sided, c.Two_Sided);
    EXPECT_EQ(mesh.Texture_Name, "m.png");
    EXPECT_TRUE(std::filesystem::exists(out / "Textures/m.png"));

    // Placed on the sphere of radius 100, as the design's models are.
    double radius = 0;
    for (std::size_t v = 0; v < Vertex_Count(mesh); ++v)
        radius = std::max<double>(radius, std::hypot(mesh.Positions[3 * v], mesh.Positions[3 * v + 1],
                                             mesh.Positions[3 * v + 2]));
    EXPECT_NEAR(radius, 100, 1e-3);

    // The fetch order numbers the vertices by first use; the welding leaves none unused.
    std::uint32_t next = 0;
    for (std::uint32_t i : mesh.Indices) {
        ASSERT_LE(i, next) << "vertex used before those numbered below it";
        if (i == next) ++next;
    }
    EXPECT_EQ(next, Vertex_Count(mesh));

    if (!c.Convex) return;
    const auto at = [&](std::uint32_t v) {
        return Vec3{mesh.Positions[3 * v], mesh.Positions[3 * v + 1], mesh.Positions[3 * v + 2]};
    };
    int inward = 0;
    for (std::size_t t = 0; t < Triangle_Count(mesh); ++t) {
        const Vec3 a = at(mesh.Indices[3 * t]), b = at(mesh.Indices[3 * t + 1]), c3 = at(mesh.Indices[3 * t + 2]);
        if (Dot(Cross(b - a, c3 - b), a + b + c3) <= 0) ++inward;
    }
    EXPECT_EQ(inward, 0);

    // A big enough model also gets simplified levels, wound as the full mesh is but for the odd
    // triangle folded where the seam's vertices meet at a pole.
    EXPECT_EQ(mesh.Levels.empty(), c.Triangles < Level_Shrink * Level_Floor_Triangles);
    for (std::size_t l = 1; l <= Level_Count(mesh); ++l) {
        const std::vector<std::uint32_t>& indices = Level_Indices(mesh, l);
        int level_inward = 0;
        for (std::size_t t = 0; t < indices.size() / 3; ++t) {
            const Vec3 a = at(indices[3 * t]), b = at(indices[3 * t + 1]), c3 = at(indices[3 * t + 2]);
            if (Dot(Cross(b - a, c3 - b), a + b + c3) <= 0) ++level_inward;
        }
        EXPECT_LE(level_inward, 0.01 * double(indices.size() / 3)) << "level " << l;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Import_Mesh_Case, testing::ValuesIn(Cases),
                         Label_Test_Name{});

// The file's own normals where it gives them, else smooth normals creased at 40 degrees: a cube
// without normals keeps its 24 corners, each with its side's normal.
TEST(Import_Mesh_Normals, FileNormalsKeptElseCreased) {
    Scratch_Dir in, out;
    Import_Options options;
    options.Name = "m";
    // A square in z = 0 whose file normals lean toward +x: kept as the file gives them.
    Convert_Model(in.Write("lean.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0.6 0 0.8\n"
                                       "f 1//1 2//1 3//1\nf 1//1 3//1 4//1\n"),
                  options, out.Path.string());
    Mesh mesh = Load(out, "m");
    ASSERT_EQ(Vertex_Count(mesh), 4u);
    for (std::size_t v = 0; v < 4; ++v) {
        EXPECT_NEAR(mesh.Normals[3 * v], -0.6f, 1e-6) << "x is mirrored into the viewer's space";
        EXPECT_NEAR(mesh.Normals[3 * v + 2], 0.8f, 1e-6);
    }

    Convert_Model(in.Write("box.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
                                      "f 5 6 7 8\nf 2 1 4 3\nf 6 2 3 7\nf 1 5 8 4\nf 8 7 3 4\nf 1 2 6 5\n"),
                  options, out.Path.string());
    mesh = Load(out, "m");
    EXPECT_EQ(Vertex_Count(mesh), 24u);
    for (std::size_t v = 0; v < Vertex_Count(mesh); ++v) {
        const float* n = &mesh.Normals[3 * v];
        EXPECT_NEAR(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 1.0f, 1e-6) << "vertex " << v;
    }
}

// A file the viewer would have to cut down still comes through whole, and the summary says so.
TEST(Import_Mesh_Program, SummaryNamesTheMesh) {
    Scratch_Dir out;
    const Run_Result r = Run_Program(DUOMIRA_IMPORT, {Fixture("bump.obj"), out.Path.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "triangles 22 -> 22 in a mesh of 44 vertices, open (both sides drawn), no texture\n");
}

}  // namespace
