// The importer's own readers for binary STL, PLY and OBJ against the general-purpose reader:
// every file they take gives the same triangles, corner for corner (position, normal, texture
// coordinates, colour), the same axes and materials; every file they do not understand is left
// to the general reader whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

#include "generated_meshes.h"
#include "import/fast_read.h"
#include "import/mesh.h"
#include "import_test_support.h"
#include "support/test_names.h"

namespace {

// A corner as a tuple that sorts: the flags, then every value the read gives it. Positions and
// normals are rounded to `grain` (0 keeps them exact): text files written with six decimals may
// come out an ulp apart between two readers that both round well.
using Corner_Key = std::array<double, 12>;
using Triangle_Key = std::array<Corner_Key, 3>;

double Snap(double x, double grain) {
    return grain == 0 ? x : std::round(x / grain) * grain;
}

Corner_Key Key_Of(const Import_Mesh& m, std::uint32_t v, double grain) {
    const Vertex& x = m.Vertices[v];
    const Material& mat = m.Materials[x.Material];
    const bool n = x.Flags & Has_Normal, uv = x.Flags & Has_Uv, c = x.Flags & Has_Color;
    return {double(x.Flags), Snap(x.Position.x, grain), Snap(x.Position.y, grain), Snap(x.Position.z, grain),
            n ? Snap(x.Normal.x, grain) : 0, n ? Snap(x.Normal.y, grain) : 0, n ? Snap(x.Normal.z, grain) : 0,
            uv ? Snap(x.Uv.u, grain) : 0, uv ? Snap(x.Uv.v, grain) : 0, c ? double(x.Color) : -1,
            mat.Has_Color ? double(mat.Color) : -1, mat.Texture.empty() ? 0.0 : 1.0};
}

// The triangles in the order they sort: the readers may list meshes (an OBJ's groups) apart.
std::vector<Triangle_Key> Triangles_Of(const Read_Result& r, double grain) {
    std::vector<Triangle_Key> out;
    for (const Triangle& t : r.Geometry.Triangles)
        out.push_back({Key_Of(r.Geometry, t.V[0], grain), Key_Of(r.Geometry, t.V[1], grain),
                       Key_Of(r.Geometry, t.V[2], grain)});
    std::sort(out.begin(), out.end());
    return out;
}

std::string Binary_Stl(const Scratch_Dir& d, const char* name, const std::string& header,
                       const std::vector<std::array<float, 12>>& facets) {
    std::string bytes = header;
    bytes.resize(80, '\0');
    const auto count = static_cast<std::uint32_t>(facets.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : facets) {
        bytes.append(reinterpret_cast<const char*>(f.data()), 48);
        bytes.append(2, '\0');
    }
    return d.Write(name, bytes);
}

// A tetrahedron wound outward, its facets' normals given or left zero.
std::vector<std::array<float, 12>> Tetra_Facets(bool normals) {
    const float k = normals ? 0.57735026f : 0;
    return {{0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 0, 0},
            {0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
            {-1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0},
            {k, k, k, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

std::string Tetra_Ply(const char* format, const std::string& vertex_properties, const std::string& vertex_rows) {
    return std::string("ply\nformat ") + format + " 1.0\ncomment a tetrahedron\nelement vertex 4\n" +
           vertex_properties + "element face 4\nproperty list uchar int vertex_indices\nend_header\n" + vertex_rows +
           "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";
}

constexpr const char* Xyz = "property float x\nproperty float y\nproperty float z\n";

// The same tetrahedron as binary PLY, both byte orders, with 8-bit colours.
std::string Binary_Tetra_Ply(bool big) {
    std::string out = std::string("ply\nformat ") + (big ? "binary_big_endian" : "binary_little_endian") +
                      " 1.0\nelement vertex 4\n" + Xyz +
                      "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                      "element face 4\nproperty list uchar int vertex_indices\nend_header\n";
    const auto put = [&](const void* p, std::size_t n) {
        std::string b(static_cast<const char*>(p), n);
        if (big) std::reverse(b.begin(), b.end());
        out += b;
    };
    const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int v = 0; v < 4; ++v) {
        for (float x : corners[v]) put(&x, 4);
        const unsigned char rgb[3] = {static_cast<unsigned char>(60 * v), 128, 255};
        out.append(reinterpret_cast<const char*>(rgb), 3);
    }
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (const auto& f : faces) {
        out += '\3';
        for (int i : f) put(&i, 4);
    }
    return out;
}

struct Same_Case {
    const char* Label;
    std::function<std::string(const Scratch_Dir&)> Make;
    double Grain;  // see Snap
};

const Same_Case Same_Cases[] = {
    {"binary stl with facet normals",
     [](const Scratch_Dir& d) { return Binary_Stl(d, "t.stl", "tetra", Tetra_Facets(true)); }, 0},
    {"binary stl with zero normals",
     [](const Scratch_Dir& d) { return Binary_Stl(d, "z.stl", "zero normals", Tetra_Facets(false)); }, 0},
    {"binary stl whose header starts like text",
     [](const Scratch_Dir& d) { return Binary_Stl(d, "s.stl", "solid but binary", Tetra_Facets(true)); }, 0},
    {"generated binary stl",
     [](const Scratch_Dir& d) {
         Write_Ellipsoid_Stl(d / "egg.stl", 12, 16, {1, 2, 1});
         return d / "egg.stl";
     },
     0},
    {"ascii ply, positions only",
     [](const Scratch_Dir& d) {
         return d.Write("a.ply", Tetra_Ply("ascii", Xyz, "0 0 0\n1 0 0\n0 1 0\n0 0 1\n"));
     },
     0},
    {"ascii ply with normals, texture coordinates and an ignored alpha",
     [](const Scratch_Dir& d) {
         return d.Write("n.ply", Tetra_Ply("ascii",
                                           std::string(Xyz) + "property float nx\nproperty float ny\nproperty "
                                                              "float nz\nproperty float s\nproperty float t\n",
                                           "0 0 0 -1 0 0 0 0\n1 0 0 1 0 0 1 0.25\n0 1 0 0 1 0 0.5 1\n"
                                           "0 0 1 0 0 1 0.75 0.5\n"));
     },
     0},
    {"binary little-endian ply with colours",
     [](const Scratch_Dir& d) { return d.Write("le.ply", Binary_Tetra_Ply(false)); }, 0},
    {"binary big-endian ply with colours",
     [](const Scratch_Dir& d) { return d.Write("be.ply", Binary_Tetra_Ply(true)); }, 0},
    {"generated ascii ply", [](const Scratch_Dir& d) {
         Write_Sphere_Ply(d / "ball.ply", 20, 24, false);
         return d / "ball.ply";
     }, 1e-5},
    {"generated binary ply", [](const Scratch_Dir& d) {
         Write_Sphere_Ply(d / "ball.ply", 20, 24, true);
         return d / "ball.ply";
     }, 0},
    {"obj of positions, groups, smoothing, a line and a point",
     [](const Scratch_Dir& d) {
         return d.Write("t.obj", "# tetra\no one\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\ng a\ns 1\nf 1 3 2\nf 1 2 4\n"
                                 "g b\nf 1 4 3\nf 2 3 4\nl 1 2\np 3\n");
     },
     0},
    {"obj of v//vn corners with negative numbers",
     [](const Scratch_Dir& d) {
         return d.Write("n.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvn 0 0 -1\nvn 0.5 0.5 0.5\n"
                                 "f -4//1 -2//1 -3//1\nf 2//2 3//2 4//2\n");
     },
     0},
    {"obj of v/vt and v/vt/vn corners, CR LF lines",
     [](const Scratch_Dir& d) {
         return d.Write("u.obj", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nvt 0 0\r\nvt 1 0 0\r\nvt 0.5 1\r\n"
                                 "vn 0 0 1\r\nf 1/1/1 2/2/1 3/3/1\r\nf 1/1/1 3/2/1 2/3/1\r\n");
     },
     0},
    {"committed obj with degenerate and repeated triangles",
     [](const Scratch_Dir&) { return Fixture("degenerate.obj"); }, 0},
    {"generated obj", [](const Scratch_Dir& d) {
         Write_Sphere_Obj(d / "ball.obj", 20, 24);
         return d / "ball.obj";
     }, 1e-5},
};

class Own_Reader : public ::testing::TestWithParam<Same_Case> {};

TEST_P(Own_Reader, GivesTheGeneralReadersTriangles) {
    Scratch_Dir d;
    const std::string path = GetParam().Make(d);
    const std::optional<Read_Result> own = Read_Own_Format(path);
    ASSERT_TRUE(own.has_value()) << "the own reader left the file to the general reader";
    const Read_Result general = Read_With_General_Reader(path, Up_Axis::From_File);
    EXPECT_EQ(own->Frame, general.Frame);
    EXPECT_EQ(own->Geometry.Materials.size(), general.Geometry.Materials.size());
    EXPECT_EQ(own->Geometry.Up_Declared, general.Geometry.Up_Declared);
    const auto mine = Triangles_Of(*own, GetParam().Grain), theirs = Triangles_Of(general, GetParam().Grain);
    ASSERT_EQ(mine.size(), theirs.size());
    for (std::size_t i = 0; i < mine.size(); ++i) ASSERT_EQ(mine[i], theirs[i]) << "triangle " << i << " of the sorted lists";
}

INSTANTIATE_TEST_SUITE_P(Files, Own_Reader, ::testing::ValuesIn(Same_Cases),
                         Label_Test_Name{});

// Files the own readers do not take whole, each left to the general reader.
struct Left_Case {
    const char* Label;
    const char* Extension;
    std::string Bytes;
};

std::string Stl_Bytes(const std::string& header, std::size_t extra = 0) {
    Scratch_Dir d;
    return File_Bytes(Binary_Stl(d, "x.stl", header, Tetra_Facets(true))) + std::string(extra, '\0');
}

const std::string Tetra_Rows = "0 0 0\n1 0 0\n0 1 0\n0 0 1\n";

TEST(Own_Reader_Leaves, FilesItDoesNotUnderstandWhole) {
    const Left_Case cases[] = {
        {"ascii stl", "stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                             "endloop\nendfacet\nendsolid t\n"},
        {"stl with a colour header", "stl", Stl_Bytes("COLOR=\x80\x80\x80\xff")},
        {"stl longer than its count", "stl", Stl_Bytes("x", 7)},
        {"stl with no triangles", "stl", std::string(84, '\0')},
        {"ply with a quad", "ply",
         "ply\nformat ascii 1.0\nelement vertex 4\n" + std::string(Xyz) +
             "element face 1\nproperty list uchar int vertex_indices\nend_header\n" + Tetra_Rows + "4 0 1 2 3\n"},
        {"ply with an element of its own", "ply",
         "ply\nformat ascii 1.0\nelement vertex 4\n" + std::string(Xyz) +
             "element face 1\nproperty list uchar int vertex_indices\nelement edge 1\nproperty int a\n"
             "end_header\n" + Tetra_Rows + "3 0 1 2\n7\n"},
        {"ply with an unknown vertex property", "ply",
         Tetra_Ply("ascii", std::string(Xyz) + "property float quality\n",
                   "0 0 0 1\n1 0 0 1\n0 1 0 1\n0 0 1 1\n")},
        {"ply with float colours", "ply",
         Tetra_Ply("ascii", std::string(Xyz) + "property float red\nproperty float green\nproperty float blue\n",
                   "0 0 0 1 1 1\n1 0 0 1 1 1\n0 1 0 1 1 1\n0 0 1 1 1 1\n")},
        {"ply naming a texture", "ply",
         Tetra_Ply("ascii", Xyz, Tetra_Rows).replace(4, 0, "comment TextureFile t.png\n")},
        {"ply with an index out of range", "ply", Tetra_Ply("ascii", Xyz, Tetra_Rows).replace(
                                                      Tetra_Ply("ascii", Xyz, Tetra_Rows).find("3 1 2 3"), 7, "3 1 2 4")},
        {"ply with fewer values than its counts", "ply", Tetra_Ply("ascii", Xyz, "0 0 0\n1 0 0\n0 1 0\n")},
        {"ply with counts beyond its size", "ply",
         "ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\n" + std::string(Xyz) +
             "element face 1\nproperty list uchar int vertex_indices\nend_header\n"},
        {"ply with a corner at no number", "ply", Tetra_Ply("ascii", Xyz, "nan 0 0\n1 0 0\n0 1 0\n0 0 1\n")},
        {"obj with materials", "obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n"},
        {"obj with a quad", "obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n"},
        {"obj with vertex colours", "obj", "v 0 0 0 1 0 0\nv 1 0 0 1 0 0\nv 0 1 0 1 0 0\nf 1 2 3\n"},
        {"obj with an index out of range", "obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n"},
        {"obj with index 0", "obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n"},
        {"obj mixing corners with and without normals", "obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\nf 1 3 2\n"},
        {"obj with a word that is not a number", "obj", "v 0 0 zero\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"obj with no triangles", "obj", "v 0 0 0\nv 1 0 0\n"},
        {"committed obj of quads", "obj", File_Bytes(Fixture("bump.obj"))},
        {"committed ply that makes the general reader loop", "ply", File_Bytes(Fixture("reader-loops.ply"))},
    };
    for (const Left_Case& c : cases)
        EXPECT_FALSE(Read_Own_Format_Bytes(c.Bytes, c.Extension).has_value()) << c.Label;
}

// A header that counts more triangles than the mesh file holds is refused before room is taken.
TEST(Own_Reader, TriangleLimitFromTheHeader) {
    const std::string file = "ply\nformat binary_little_endian 1.0\nelement vertex 3\n" + std::string(Xyz) +
                             "element face 20000001\nproperty list uchar int vertex_indices\nend_header\n" +
                             std::string(20'000'001, '\0');
    try {
        Read_Own_Format_Bytes(file, "ply");
        ADD_FAILURE() << "no refusal";
    } catch (const Import_Error& e) {
        EXPECT_STREQ(e.what(), "the model is too large: it has more than 20000000 triangles, the limit");
    }
}

// What a taken file becomes through the whole import is what the general reader's read becomes.
TEST(Own_Reader, WholeImportMatchesTheGeneralReadersMesh) {
    Scratch_Dir d;
    Write_Sphere_Ply(d / "ball.ply", 30, 40, true);
    Import_Options options;
    options.Name = "ball";
    const auto convert = [&](Read_Result read) {
        Import_Report report;
        Reduction faces = Full_Stage(read, options, report);
        const Texture_Result texture = Build_Texture(read.Geometry, d / "ball.ply", faces);
        return Weld_Mesh(read.Geometry, faces, "ball.png");
    };
    const Mesh own = convert(*Read_Own_Format(d / "ball.ply"));
    const Mesh general = convert(Read_With_General_Reader(d / "ball.ply", Up_Axis::From_File));
    EXPECT_EQ(own.Positions, general.Positions);
    EXPECT_EQ(own.Normals, general.Normals);
    EXPECT_EQ(own.Indices, general.Indices);
}

}  // namespace
