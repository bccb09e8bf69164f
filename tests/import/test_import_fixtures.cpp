// Imports of small files of several formats: each result must load with the viewer's loader,
// fit the face budget, face outward, have radius 100, and show something when drawn.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <fstream>
#include <functional>

#include "generated_meshes.h"
#include "import/import.h"
#include "import_test_support.h"
#include "support/test_names.h"

namespace {

struct Fixture_Case {
    const char* Label;
    std::function<std::string(const Scratch_Dir&)> Make_Input;  // returns the input's path
    int Faces;                                                  // the --faces budget
    bool Convex;  // every face must then point away from the centroid
    int Texture_Materials;
    bool Simplified;       // far fewer triangles out than in
    double Max_Error = 0;  // percent of the radius, when simplified
};

std::string Committed(const char* name) {
    return Fixture(name);
}

const Fixture_Case Cases[] = {
    {"obj cube with mtl and texture", [](const Scratch_Dir&) { return Committed("cube.obj"); }, 330, true, 1,
     false},
    // An image named by a path on the author's machine, found by its last name beside the model:
    // inside the model's folder, so it is read although the path it was given is not.
    {"obj whose image path is from another machine",
     [](const Scratch_Dir& d) {
         d.Copy_In(Committed("cube.obj"), "cube.obj");
         d.Copy_In(Committed("Textures/Cube_Tex.png"), "Cube_Tex.png");
         d.Write("cube.mtl", "newmtl stone\nKd 0.8 0.6 0.4\nmap_Kd /home/author/textures/Cube_Tex.png\n");
         return d / "cube.obj";
     },
     330, true, 1, false},
    {"binary stl",
     [](const Scratch_Dir& d) {
         Write_Ellipsoid_Stl(d / "egg.stl", 12, 16, {1, 2, 1});
         return d / "egg.stl";
     },
     330, true, 0, false},
    {"glb with embedded image", [](const Scratch_Dir&) { return Committed("textured_cube.glb"); }, 330, true,
     1, false},
    {"node transform that mirrors", [](const Scratch_Dir&) { return Committed("mirrored_bump.gltf"); }, 330,
     false, 0, false},
    {"dae declaring z up", [](const Scratch_Dir&) { return Committed("zup.dae"); }, 330, true, 0, false},
    {"fbx declaring z up", [](const Scratch_Dir&) { return Committed("zup.fbx"); }, 330, true, 0, false},
    // A grey material whose colour the file also gives in a form that says nothing: a vertex colour
    // layer left black, a black diffuse factor beside the grey base colour. Either painted the
    // whole model black, unseen on the black background.
    {"grey material under black vertex colours",
     [](const Scratch_Dir& d) {
         d.Write("vc.mtl", "newmtl grey\nKd 0.6 0.6 0.6\n");
         std::string obj = "mtllib vc.mtl\n";
         for (int i = 0; i < 8; ++i)
             obj += "v " + std::to_string(i & 1 ? 1 : -1) + " " + std::to_string(i & 2 ? 1 : -1) + " " +
                    std::to_string(i & 4 ? 1 : -1) + " 0 0 0\n";
         obj += "usemtl grey\nf 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
         return d.Write("vc.obj", obj);
     },
     330, true, 0, false},
    {"black diffuse beside a grey base colour",
     [](const Scratch_Dir&) { return Committed("black_diffuse_grey_base.gltf"); }, 330, true, 0, false},
    {"degenerate and repeated triangles", [](const Scratch_Dir&) { return Committed("degenerate.obj"); }, 330,
     true, 0, false},
    {"20k triangles",
     [](const Scratch_Dir& d) {
         Write_Sphere_Obj(d / "ball.obj", 100, 100);
         return d / "ball.obj";
     },
     330, true, 0, true, 3},
    {"20k triangles into 40 faces",
     [](const Scratch_Dir& d) {
         Write_Sphere_Obj(d / "ball.obj", 100, 100);
         return d / "ball.obj";
     },
     40, true, 0, true, 20},
};

void PrintTo(const Fixture_Case& c, std::ostream* os) {
    *os << c.Label;
}

class Import_Fixture : public testing::TestWithParam<Fixture_Case> {};

TEST_P(Import_Fixture, LoadsFitsFacesOutwardAndShows) {
    const Fixture_Case& c = GetParam();
    Scratch_Dir in, out;
    Import_Options options;
    options.Format = Output_Format::Definition;  // the simplified model definition file
    options.Faces = c.Faces;
    options.Name = "result";
    const Import_Report report = Convert_Model(c.Make_Input(in), options, out.Path.string());

    const Loaded_Model m = Load_Output(out.Path, "result");
    ASSERT_EQ(m.Failure, "");
    const Scene& s = *m.Model;
    EXPECT_EQ(s.Face_Count, report.Faces);
    EXPECT_GE(s.Face_Count, 1);
    EXPECT_LE(s.Face_Count, c.Faces);
    EXPECT_LE(report.Triangles_Out, 2u * s.Face_Count);
    EXPECT_NEAR(Radius(s), 100.0, 1e-3);
    if (c.Convex) {
        EXPECT_EQ(Faces_Facing_In(s), 0);
    }
    for (int f = 1; f <= s.Face_Count; ++f)
        for (int k = 0; k < 4; ++k) {
            const Vector3 n = s.Faces[f].Vertex_Normal[k];
            ASSERT_NEAR(std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z), 1.0, 1e-5)
                << "face " << f << " corner " << k;
        }
    EXPECT_EQ(report.Texture_Materials, c.Texture_Materials);
    EXPECT_FALSE(m.Texture.isNull());
    if (c.Simplified) {
        EXPECT_LT(report.Triangles_Out * 10, report.Triangles_In);
        EXPECT_LT(report.Error_Percent, c.Max_Error);
    }
    EXPECT_GT(Lit_Pixels(Render_Default_View(out.Path, "result")), 2000);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Import_Fixture, testing::ValuesIn(Cases), Label_Test_Name{});

// Which side of each image the bump lands on: the rows at the bump's height reach further out
// on that side than the rows below it.
enum class Side { Left, Right };

Side Bump_Side(const QImage& frame, int x0, int x1) {
    int top = frame.height(), bottom = -1;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = x0; x < x1; ++x)
            if ((frame.pixel(x, y) & 0xFFFFFF) != 0) top = std::min(top, y), bottom = std::max(bottom, y);
    const auto row_extent = [&](int y, int& lo, int& hi) {
        lo = x1, hi = x0;
        for (int x = x0; x < x1; ++x)
            if ((frame.pixel(x, y) & 0xFFFFFF) != 0) lo = std::min(lo, x), hi = std::max(hi, x);
    };
    int lo_top, hi_top, lo_low, hi_low;
    row_extent(top + (bottom - top) / 6, lo_top, hi_top);
    row_extent(bottom - (bottom - top) / 6, lo_low, hi_low);
    EXPECT_TRUE((hi_top > hi_low + 5) != (lo_top < lo_low - 5)) << "no bump found";
    return hi_top > hi_low + 5 ? Side::Right : Side::Left;
}

// The file's right stays the viewer's right, in a right-handed format and in a left-handed one:
// model x runs to the left, so the importer mirrors x, and it must wind the faces the other way
// to keep them facing out. A node that mirrors the
// mesh itself moves the bump to the other side, and the surface still faces out.
TEST(Import_Axes, FileRightStaysOnTheRightAndMirroringNodesMirror) {
    const struct {
        const char* File;
        Side Expected;
    } cases[] = {{"bump.obj", Side::Right}, {"bump.x", Side::Right}, {"mirrored_bump.gltf", Side::Left}};
    for (const auto& c : cases) {
        Scratch_Dir out;
        Import_Options options;
        options.Format = Output_Format::Definition;  // the simplified model definition file
        options.Name = "bump";
        Convert_Model(Fixture(c.File), options, out.Path.string());
        const QImage frame = Render_Default_View(out.Path, "bump");
        const int half = frame.width() / 2;
        EXPECT_EQ(Bump_Side(frame, 0, half), c.Expected) << c.File;
        EXPECT_EQ(Bump_Side(frame, half, frame.width()), c.Expected) << c.File;
    }
}

struct Extent {
    double X, Y, Z;
};

Extent Extent_Of(const Scene& s) {
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (int f = 1; f <= s.Face_Count; ++f)
        for (int k = 0; k < 4; ++k) {
            const float v[3] = {s.Faces[f].Vertex[k].x, s.Faces[f].Vertex[k].y, s.Faces[f].Vertex[k].z};
            for (int i = 0; i < 3; ++i)
                lo[i] = std::min(lo[i], double(v[i])), hi[i] = std::max(hi[i], double(v[i]));
        }
    return {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
}

// A shape tall along the file's up axis stands upright: STL is z up by custom, OBJ y up, DAE
// and FBX say which; --up overrides any of them.
TEST(Import_Axes, UpAxisPerFormatAndOverride) {
    const struct {
        const char* File;
        Up_Axis Up;
        char Tall;
    } cases[] = {
        {"egg.stl", Up_Axis::From_File, 'y'},
        {"egg.stl", Up_Axis::Y, 'z'},  // the file's z, now taken as depth, points at the viewer
        {"egg.obj", Up_Axis::From_File, 'y'},
        {"egg.obj", Up_Axis::Z, 'z'},
        {"zup.dae", Up_Axis::From_File, 'y'},  // declared z up
        {"zup.dae", Up_Axis::Y, 'z'},
        {"zup.fbx", Up_Axis::From_File, 'y'},  // declared z up
        {"zup.fbx", Up_Axis::Y, 'z'},
        {"zup.zae", Up_Axis::From_File, 'y'},  // the same file zipped, found through its manifest
        {"zup.zae", Up_Axis::Y, 'z'},
    };
    Scratch_Dir in;
    Write_Stored_Zip(in / "zup.zae",
                     {{"manifest.xml", "<?xml version=\"1.0\"?><dae_root>./models/zup.dae</dae_root>"},
                      {"models/zup.dae", File_Bytes(Fixture("zup.dae"))}});
    Write_Ellipsoid_Stl(in / "egg.stl", 12, 16, {1, 2, 1});  // tall along z
    Write_Sphere_Obj(in / "egg.obj", 12, 16, {1, 2, 1});     // tall along y
    for (const auto& c : cases) {
        Scratch_Dir out;
        Import_Options options;
        options.Format = Output_Format::Definition;  // the simplified model definition file
        options.Name = "egg";
        options.Up = c.Up;
        const std::string file =
            c.File[0] == 'z' && !std::string(c.File).ends_with(".zae") ? Fixture(c.File) : in / c.File;
        Convert_Model(file, options, out.Path.string());
        const Loaded_Model m = Load_Output(out.Path, "egg");
        ASSERT_EQ(m.Failure, "");
        const Extent e = Extent_Of(*m.Model);
        const char tall = e.Y > 1.5 * e.X && e.Y > 1.5 * e.Z   ? 'y'
                          : e.Z > 1.5 * e.X && e.Z > 1.5 * e.Y ? 'z'
                                                               : '?';
        EXPECT_EQ(tall, c.Tall) << c.File << " up " << int(c.Up);
    }
}

// A square pyramid pointing along each of the file's six axes stands on its base, point up,
// when --up names that axis: its corners lie mostly low (the base) and it is tallest in y.
TEST(Import_Axes, EachSignedAxisTurnsThePointUp) {
    const struct {
        Up_Axis Up;
        int Axis, Sign;  // the file's axis the pyramid points along: 0 x, 1 y, 2 z
    } cases[] = {{Up_Axis::Y, 1, 1},       {Up_Axis::Z, 2, 1}, {Up_Axis::Minus_Y, 1, -1},
                 {Up_Axis::Minus_Z, 2, -1}, {Up_Axis::X, 0, 1}, {Up_Axis::Minus_X, 0, -1}};
    for (const auto& c : cases) {
        // Base corners at -1 along the axis, the point at +4; the other two axes span the base.
        auto corner = [&](double along, double a, double b) {
            double v[3];
            v[c.Axis] = along * c.Sign;
            v[(c.Axis + 1) % 3] = a;
            v[(c.Axis + 2) % 3] = b;
            return "v " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
        };
        Scratch_Dir in, out;
        in.Write("pyramid.obj", corner(-1, -1, -1) + corner(-1, 1, -1) + corner(-1, 1, 1) + corner(-1, -1, 1) +
                                    corner(4, 0, 0) + "f 4 3 2 1\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n");
        Import_Options options;
        options.Format = Output_Format::Definition;  // the simplified model definition file
        options.Name = "pyramid";
        options.Up = c.Up;
        Convert_Model(in / "pyramid.obj", options, out.Path.string());
        const Loaded_Model m = Load_Output(out.Path, "pyramid");
        ASSERT_EQ(m.Failure, "") << Up_Axis_Name(c.Up);
        const Extent e = Extent_Of(*m.Model);
        EXPECT_GT(e.Y, 1.5 * e.X) << Up_Axis_Name(c.Up);
        EXPECT_GT(e.Y, 1.5 * e.Z) << Up_Axis_Name(c.Up);
        double sum_y = 0;
        int corners = 0;
        for (int f = 1; f <= m.Model->Face_Count; ++f)
            for (int k = 0; k < 4; ++k, ++corners) sum_y += m.Model->Faces[f].Vertex[k].y;
        EXPECT_LT(sum_y / corners, 0) << Up_Axis_Name(c.Up) << ": the point is down";
    }
    for (const char* word : {"+y", "+z", "-y", "-z", "+x", "-x"}) {
        Up_Axis up{};
        ASSERT_TRUE(Parse_Up_Axis(word, up)) << word;
        EXPECT_STREQ(Up_Axis_Name(up), word);
    }
    Up_Axis up{};
    EXPECT_TRUE(Parse_Up_Axis("z", up) && up == Up_Axis::Z);
    EXPECT_FALSE(Parse_Up_Axis("w", up) || Parse_Up_Axis("", up) || Parse_Up_Axis("++y", up));
}

void Write_Solid_Png(const std::string& path, QRgb color) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// A cube whose sides use three materials: two with images of their own and one plain colour.
// `uv_max` 1 keeps the coordinates inside the images, 3 repeats them.
std::string Write_Three_Material_Cube(const Scratch_Dir& d, int uv_max) {
    Write_Solid_Png(d / "red.png", qRgb(255, 0, 0));
    Write_Solid_Png(d / "blue.png", qRgb(0, 0, 255));
    d.Write("cube.mtl",
            "newmtl red\nKd 1 1 1\nmap_Kd red.png\nnewmtl blue\nKd 1 1 1\nmap_Kd blue.png\n"
            "newmtl plain\nKd 0 1 0\n");
    const std::string m = std::to_string(uv_max);
    return d.Write("cube.obj",
                   "mtllib cube.mtl\n"
                   "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                   "vt 0 0\nvt " +
                       m + " 0\nvt " + m + " " + m + "\nvt 0 " + m +
                       "\n"
                       "usemtl red\nf 5/1 6/2 7/3 8/4\nf 2/1 1/2 4/3 3/4\n"
                       "usemtl blue\nf 6/1 2/2 3/3 7/4\nf 1/1 5/2 8/3 4/4\n"
                       "usemtl plain\nf 8/1 7/2 3/3 4/4\nf 1/1 2/2 6/3 5/4\n");
}

// What a face shows at the middle of its texture coordinates, and the face's own colour.
struct Face_Look {
    QRgb Texel;
    std::int32_t Color;
};

std::vector<Face_Look> Face_Looks(const Loaded_Model& m) {
    std::vector<Face_Look> looks;
    const Scene& s = *m.Model;
    for (int f = 1; f <= s.Face_Count; ++f) {
        double u = 0, v = 0;
        for (int k = 0; k < 4; ++k) u += s.Lit_Vertices[0][f][k].tu / 4, v += s.Lit_Vertices[0][f][k].tv / 4;
        const int x = std::clamp(int(u * m.Texture.width()), 0, m.Texture.width() - 1);
        const int y = std::clamp(int(v * m.Texture.height()), 0, m.Texture.height() - 1);
        looks.push_back({m.Texture.pixel(x, y) & 0xFFFFFF, s.Faces[f].Color});
    }
    return looks;
}

Import_Report Import_Three_Material_Cube(int uv_max, const Scratch_Dir& out) {
    Scratch_Dir in;
    Import_Options options;
    options.Format = Output_Format::Definition;  // the simplified model definition file
    options.Name = "cube";
    return Convert_Model(Write_Three_Material_Cube(in, uv_max), options, out.Path.string());
}

// Images whose coordinates stay within them share one atlas; the plain material's faces land on
// white, so that their colour shows unchanged under the texture.
TEST(Import_Texture, ImagesOfSeveralMaterialsShareAnAtlas) {
    Scratch_Dir out;
    const Import_Report report = Import_Three_Material_Cube(1, out);
    EXPECT_EQ(report.Texture_Materials, 2);
    const Loaded_Model m = Load_Output(out.Path, "cube");
    ASSERT_EQ(m.Failure, "");
    int red = 0, blue = 0, white = 0;
    for (const Face_Look& look : Face_Looks(m)) {
        red += look.Texel == 0xFF0000;
        blue += look.Texel == 0x0000FF;
        if (look.Texel == 0xFFFFFF) {
            ++white;
            EXPECT_EQ(look.Color, 0x00FF00);
        }
    }
    EXPECT_EQ(red, 2);
    EXPECT_EQ(blue, 2);
    EXPECT_EQ(white, 2);
}

// Repeating coordinates need a whole image of their own: one image is kept, the report says so.
TEST(Import_Texture, RepeatingCoordinatesKeepOneImageAndSaySo) {
    Scratch_Dir out;
    const Import_Report report = Import_Three_Material_Cube(3, out);
    EXPECT_EQ(report.Texture_Materials, 1);
    EXPECT_EQ(report.Texture_Width, 16);
    ASSERT_EQ(report.Warnings.size(), 1u);
    EXPECT_NE(report.Warnings[0].find("dropped 1"), std::string::npos) << report.Warnings[0];
    EXPECT_EQ(Load_Output(out.Path, "cube").Failure, "");
}

// Images are scaled down to 1024 on their longer side, keeping their shape.
TEST(Import_Texture, LargeImagesAreScaledDown) {
    Scratch_Dir in, out;
    QImage big(3000, 1500, QImage::Format_RGB32);
    big.fill(qRgb(200, 100, 50));
    ASSERT_TRUE(big.save(QString::fromStdString(in / "big.png"), "PNG"));
    in.Write("q.mtl", "newmtl m\nmap_Kd big.png\n");
    in.Write("q.obj",
             "mtllib q.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
             "usemtl m\nf 1/1 2/2 3/3 4/4\n");
    Import_Options options;
    options.Format = Output_Format::Definition;  // the simplified model definition file
    options.Name = "q";
    const Import_Report report = Convert_Model(in / "q.obj", options, out.Path.string());
    EXPECT_EQ(report.Texture_Width, 1024);
    EXPECT_EQ(report.Texture_Height, 512);
    EXPECT_EQ(Load_Output(out.Path, "q").Failure, "");
}

// Textures in the formats Qt's extra image plugins read come through like PNG, without a warning.
TEST(Import_Texture, TgaTiffAndWebpTexturesAreRead) {
    for (const char* format : {"tga", "tiff", "webp"}) {
        Scratch_Dir in, out;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 255));
        const std::string name = std::string("blue.") + format;
        if (std::string(format) == "tga") {
            // Qt reads TGA but does not write it: an uncompressed 8 x 8 true-colour file, BGR,
            // with the version 2 footer Qt's reader asks for.
            std::string tga{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 24, 0x20};
            for (int i = 0; i < 64; ++i) tga += std::string{char(0xFF), 0, 0};
            tga += std::string(8, '\0') + "TRUEVISION-XFILE." + std::string(1, '\0');
            in.Write(name, tga);
        } else {
            ASSERT_TRUE(image.save(QString::fromStdString(in / name), format)) << format << ": no plugin writes it";
        }
        in.Write("q.mtl", "newmtl m\nmap_Kd " + name + "\n");
        in.Write("q.obj",
                 "mtllib q.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                 "usemtl m\nf 1/1 2/2 3/3 4/4\n");
        Import_Options options;
        options.Format = Output_Format::Definition;  // the simplified model definition file
        options.Name = "q";
        const Import_Report report = Convert_Model(in / "q.obj", options, out.Path.string());
        EXPECT_TRUE(report.Warnings.empty()) << format << ": " << report.Warnings.front();
        EXPECT_EQ(report.Texture_Materials, 1) << format;
        const Loaded_Model m = Load_Output(out.Path, "q");
        ASSERT_EQ(m.Failure, "") << format;
        const QRgb texel = Face_Looks(m).at(0).Texel;  // WebP is lossy: blue, give or take
        EXPECT_TRUE(qBlue(texel) > 200 && qRed(texel) < 50 && qGreen(texel) < 50) << format << std::hex << texel;
    }
}

// Face colours: the material's diffuse colour, the mean of the corners' colours where the file
// gives them, and light grey where it gives neither.
TEST(Import_Color, MaterialVertexOrGrey) {
    Scratch_Dir in;
    in.Write("m.mtl", "newmtl m\nKd 1 0.5 0\n");
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    in.Write("material.obj", "mtllib m.mtl\n" + quad + "usemtl m\nf 1 2 3 4\n");
    in.Write("plain.obj", quad + "f 1 2 3 4\n");
    in.Write("vertex.ply",
             "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
             "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\n"
             "property list uchar int vertex_indices\nend_header\n"
             "0 0 0 255 0 0\n1 0 0 255 0 0\n1 1 0 0 0 255\n0 1 0 0 0 255\n4 0 1 2 3\n");
    const struct {
        const char* File;
        std::int32_t Color;
    } cases[] = {{"material.obj", 0xFF8000}, {"plain.obj", 0xC0C0C0}, {"vertex.ply", 0x800080}};
    for (const auto& c : cases) {
        Scratch_Dir out;
        Import_Options options;
        options.Format = Output_Format::Definition;  // the simplified model definition file
        options.Name = "q";
        Convert_Model(in / c.File, options, out.Path.string());
        const Loaded_Model m = Load_Output(out.Path, "q");
        ASSERT_EQ(m.Failure, "") << c.File;
        ASSERT_EQ(m.Model->Face_Count, 1) << c.File;
        EXPECT_EQ(m.Model->Faces[1].Color, c.Color) << c.File;
    }
}

// A cube stays faceted: every corner normal is its face's normal. Without normals in the file
// they are worked out, with a crease between faces at right angles.
TEST(Import_Normals, CubeWithoutNormalsStaysFaceted) {
    Scratch_Dir in, out;
    in.Write("cube.obj",
             "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
             "f 5 6 7 8\nf 2 1 4 3\nf 6 2 3 7\nf 1 5 8 4\nf 8 7 3 4\nf 1 2 6 5\n");
    Import_Options options;
    options.Format = Output_Format::Definition;  // the simplified model definition file
    options.Name = "cube";
    Convert_Model(in / "cube.obj", options, out.Path.string());
    const Loaded_Model m = Load_Output(out.Path, "cube");
    ASSERT_EQ(m.Failure, "");
    ASSERT_EQ(m.Model->Face_Count, 6);
    for (int f = 1; f <= 6; ++f)
        for (int k = 0; k < 4; ++k) {
            const Vector3 n = m.Model->Faces[f].Vertex_Normal[k], face = m.Model->Faces[f].Normal;
            EXPECT_NEAR(n.x * face.x + n.y * face.y + n.z * face.z, 1.0, 1e-6)
                << "face " << f << " corner " << k;
        }
}

}  // namespace
