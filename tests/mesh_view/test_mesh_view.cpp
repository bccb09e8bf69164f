// The mesh path against the design's: a shipped model converted to a mesh covers the same
// pixels in each eye at several views, crossing surfaces are ordered by depth, open surfaces
// show their back, and both devices paint the same mesh frame.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>

#include "mesh_view/mesh_view.h"
#include "model/model_file.h"
#include "pipeline/pipeline.h"
#include "render/device.h"
#include "render/rasterizer_fast.h"
#include "stereo/stereo.h"
#include "support/fake_host.h"
#include "view/view.h"

namespace {

constexpr int W = 673, H = 281;

struct View_Case {
    const char* name;
    int img_sep, depth, fov, scale;
    bool cross;
    std::int16_t drag_x, drag_y;  // one drag step before drawing
};

struct Both_Paths {
    Fake_Host host{DUOMIRA_PROGRAM_DIR};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    View_Controls controls;
    Renderer design{}, mesh_device{};
    Mesh_View view;

    explicit Both_Paths(const char* model, std::int32_t type = D3DDEVTYPE_REF) {
        controls = Start_Up_View(*scene, Window_Surface);
        Init_Direct3D_Offscreen(design, W, H, type);
        Init_Direct3D_Offscreen(mesh_device, W, H, type);
        Load_Model(*scene, DUOMIRA_PROGRAM_DIR, std::string(model) + ".def", {});
        EXPECT_EQ(Load_Mesh_View(view, Mesh_Of_Scene(*scene), mesh_device), D3D_OK);
    }

    void Set(const View_Case& c) {
        Set_Img_Sep(*scene, controls, c.img_sep);
        Set_Depth(*scene, controls, c.depth);
        Set_FOV(*scene, controls, c.fov);
        Set_Scale(*scene, controls, c.scale);
        Set_Cross(*scene, controls, c.cross);
        Turn_By_Drag(*scene, c.drag_x, c.drag_y);
        Turn_Mesh_By_Drag(view, c.drag_x, c.drag_y);
    }

    QImage Design_Eye(int k) {
        Cull_Faces(*scene);
        Project_Faces(*scene);
        EXPECT_TRUE(Draw_Eye(*scene, design, k));
        return Back_Buffer_Image(*design.Device);
    }
    QImage Mesh_Eye(int k) {
        EXPECT_TRUE(Draw_Mesh_Eye(*scene, view, mesh_device, k));
        return Back_Buffer_Image(*mesh_device.Device);
    }
};

bool Painted(const QImage& image, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && (image.pixel(x, y) & 0xFFFFFF) != 0;
}

// Pixels painted in `a` with no painted pixel of `b` within one pixel of them.
int Beyond_A_Pixel(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!Painted(a, x, y)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = Painted(b, x + dx, y + dy);
            n += !near;
        }
    return n;
}

int Painted_Count(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += Painted(image, x, y);
    return n;
}

// The design's cube and doughnut as meshes: each eye's silhouette is the design's within a pixel,
// at the default view and with every slider moved, cross-eyed, and after a turn.
TEST(Mesh_View, ShippedModelsAsMeshesKeepTheirSilhouetteInBothEyes) {
    const View_Case cases[] = {
        {"default", 325, 55, 20, 100, false, 0, 0},
        {"sliders moved, cross-eyed", 200, 150, 40, 60, true, 0, 0},
        {"narrow view, large", 500, 10, 8, 180, false, 0, 0},
        {"turned", 325, 55, 20, 100, false, 37, -21},
    };
    for (const char* model : {"Cube", "Doughnut"})
        for (const View_Case& c : cases) {
            Both_Paths paths(model);
            paths.Set(c);
            for (int k = 0; k < Eye_Count; ++k) {
                const QImage design = paths.Design_Eye(k), mesh = paths.Mesh_Eye(k);
                ASSERT_GT(Painted_Count(design), 1000) << model << ", " << c.name;
                EXPECT_EQ(Beyond_A_Pixel(design, mesh), 0) << model << ", " << c.name << ", eye " << k;
                EXPECT_EQ(Beyond_A_Pixel(mesh, design), 0) << model << ", " << c.name << ", eye " << k;
            }
        }
}

// Lighting off (each face's own colour) and on, flat and Gouraud: the turned cube's pixels are the
// design's, to a step where the colour is one per face, and close where Gouraud blends it over
// two triangles instead of the design's four-cornered fan.
TEST(Mesh_View, ShadingFollowsTheDesignsLight) {
    for (const bool lighting : {false, true})
        for (const bool gouraud : {false, true}) {
            Both_Paths paths("Cube");
            Set_Lighting(*paths.scene, paths.controls, lighting);
            Set_Gouraud(*paths.scene, paths.controls, gouraud);
            paths.Set({"turned", 325, 55, 20, 100, false, 30, 40});
            const QImage design = paths.Design_Eye(0), mesh = paths.Mesh_Eye(0);
            int compared = 0, far_off = 0;
            for (int y = 1; y + 1 < H; ++y)
                for (int x = 1; x + 1 < W; ++x) {
                    bool interior = true;  // the same colour all around in the design's frame
                    for (int d = -1; d <= 1; ++d)
                        interior = interior && design.pixel(x + d, y) == design.pixel(x, y) &&
                                   design.pixel(x, y + d) == design.pixel(x, y);
                    // Flat colours are compared away from the edges, Gouraud blends everywhere.
                    if (!Painted(design, x, y) || !(interior || gouraud)) continue;
                    ++compared;
                    const QRgb a = design.pixel(x, y), b = mesh.pixel(x, y);
                    // Gouraud blends across two triangles instead of a four-cornered fan.
                    const int slack = gouraud && lighting ? 24 : 1;
                    far_off += std::abs(qRed(a) - qRed(b)) > slack ||
                               std::abs(qGreen(a) - qGreen(b)) > slack ||
                               std::abs(qBlue(a) - qBlue(b)) > slack;
                }
            EXPECT_GT(compared, 1000);
            EXPECT_LT(far_off, compared / 100) << "lighting " << lighting << ", gouraud " << gouraud;
        }
}

Mesh Plane(float z_left, float z_right, std::uint32_t color) {
    Mesh m;
    m.Positions = {-40, -40, z_left, 40, -40, z_right, 40, 40, z_right, -40, 40, z_left};
    m.Normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    m.Colors = {color, color, color, color};
    m.Indices = {0, 1, 2, 0, 2, 3};  // wound so the front faces the viewer
    m.Two_Sided = true;
    return m;
}

Mesh Joined(Mesh a, const Mesh& b) {
    const auto offset = std::uint32_t(Vertex_Count(a));
    a.Positions.insert(a.Positions.end(), b.Positions.begin(), b.Positions.end());
    a.Normals.insert(a.Normals.end(), b.Normals.begin(), b.Normals.end());
    a.Colors.insert(a.Colors.end(), b.Colors.begin(), b.Colors.end());
    for (const std::uint32_t i : b.Indices) a.Indices.push_back(i + offset);
    return a;
}

struct Mesh_Frame {
    Fake_Host host{DUOMIRA_PROGRAM_DIR};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Renderer renderer{};
    Mesh_View view;

    Mesh_Frame(const Mesh& mesh, std::int32_t type) {
        Start_Up_View(*scene, Window_Surface);
        Init_Direct3D_Offscreen(renderer, W, H, type);
        EXPECT_EQ(Load_Mesh_View(view, mesh, renderer), D3D_OK);
    }
    QImage Eye(int k) {
        EXPECT_TRUE(Draw_Mesh_Eye(*scene, view, renderer, k));
        return Back_Buffer_Image(*renderer.Device);
    }
};

// Where eye k's image of the model's origin lands, by the projection's formula.
int Origin_Column(const Scene& s, int k) {
    return int(std::lround(s.Image_Center_X[k] +
                           s.Focal_Int * double{s.Eye[k].x} * s.Scale / (double{s.Eye[0].z} + s.Focal)));
}

std::vector<std::int32_t> Device_Types() {
    std::vector<std::int32_t> types = {D3DDEVTYPE_REF};
    if (Fast_Rasteriser_Supported()) types.push_back(D3DDEVTYPE_HAL);
    return types;
}

// Two planes crossing at x = 0 (red nearer on the left, blue on the right), listed red first:
// each eye shows red left of the crossing and blue right of it, in both devices.
TEST(Mesh_View, IntersectingPlanesShowTheNearerOneEachSide) {
    const Mesh planes = Joined(Plane(30, -30, 0xFF0000), Plane(-30, 30, 0x0000FF));
    for (const std::int32_t type : Device_Types()) {
        Mesh_Frame frame(planes, type);
        for (int k = 0; k < Eye_Count; ++k) {
            const QImage eye = frame.Eye(k);
            // Model +x lands to the left on the screen: red (near at -x) is on the right.
            const int centre = Origin_Column(*frame.scene, k), y = H / 2;
            EXPECT_EQ(eye.pixel(centre - 25, y) & 0xFFFFFF, 0x0000FFu) << type << " eye " << k;
            EXPECT_EQ(eye.pixel(centre + 25, y) & 0xFFFFFF, 0xFF0000u) << type << " eye " << k;
        }
    }
}

// An open plane seen from behind is drawn, lit as seen from that side; a closed cube shows no
// back faces, so its frame is the same with or without them.
TEST(Mesh_View, OpenMeshesShowTheirBackLitAsSeen) {
    for (const std::int32_t type : Device_Types()) {
        Mesh_Frame frame(Plane(0, 0, 0xFFFFFF), type);
        Set_Lighting(*frame.scene, *std::make_unique<View_Controls>(), true);
        const int centre = Origin_Column(*frame.scene, 0);
        const QRgb front = frame.Eye(0).pixel(centre, H / 2) & 0xFFFFFF;
        Turn_Mesh(frame.view, 0.0f, 3.14159265f, 0.0f);  // half a turn: the back faces the viewer
        const QRgb back = frame.Eye(0).pixel(centre, H / 2) & 0xFFFFFF;
        // Both sides' corners and their copies' make up the whole buffer the pass snapped (shaded
        // flat, the face colours come after the pass, and the list snaps them itself).
        if (type == D3DDEVTYPE_HAL) {
            EXPECT_FALSE(Last_Draw_Used_Pass_Snaps(*frame.renderer.Device));
            Set_Gouraud(*frame.scene, *std::make_unique<View_Controls>(), true);
            EXPECT_NE(frame.Eye(0).pixel(centre, H / 2) & 0xFFFFFF, 0u);
            EXPECT_TRUE(Last_Draw_Used_Pass_Snaps(*frame.renderer.Device));
        }
        EXPECT_NE(front, 0u);
        EXPECT_NE(back, 0u) << "the back is drawn";
        const Scene& s = *frame.scene;
        // The light on the normal turned toward the viewer: the front's when facing it.
        const std::uint32_t lit = std::uint32_t(Scaled_Color(0xFFFFFF, Intensity(s, Vector3{0, 0, 1})));
        EXPECT_EQ(front, lit);
        EXPECT_EQ(back, lit) << "the back is lit from its own side";
    }
}

// The same mesh frame, textured, lit or not, in both devices, eye by eye and as a pair: the same
// pixels. The fast device's lists take the corners it snapped as the corner pass wrote them,
// except after a flat pass's face colours, which it snaps again itself.
TEST(Mesh_View, BothDevicesPaintTheSameMeshFrame) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    struct Case {
        const char* name;
        bool lit, gouraud;
        bool pass_snaps_eye, pass_snaps_pair;  // the fast device's last list of an eye's frame, a pair's
    };
    for (const Case c : {Case{"Gouraud", true, true, true, true}, Case{"flat", true, false, false, true},
                         Case{"unlit", false, true, true, true}}) {
        QImage eyes[2][Eye_Count + 1];  // each eye alone, then the pair
        int d = 0;
        for (const std::int32_t type : {D3DDEVTYPE_REF, D3DDEVTYPE_HAL}) {
            Both_Paths paths("Doughnut", type);
            Set_Lighting(*paths.scene, paths.controls, c.lit);
            Set_Gouraud(*paths.scene, paths.controls, c.gouraud);
            paths.Set({"turned", 325, 55, 20, 100, false, 20, 50});
            IDirect3DDevice8& device = *paths.mesh_device.Device;
            for (int k = 0; k < Eye_Count; ++k) {
                eyes[d][k] = paths.Mesh_Eye(k);
                if (type == D3DDEVTYPE_HAL) {
                    EXPECT_EQ(Last_Draw_Used_Pass_Snaps(device), c.pass_snaps_eye) << c.name;
                }
            }
            Draw_Mesh_Scene(*paths.scene, paths.view, paths.mesh_device);
            eyes[d][Eye_Count] = Back_Buffer_Image(device);
            if (type == D3DDEVTYPE_HAL) {
                EXPECT_EQ(Last_Draw_Used_Pass_Snaps(device), c.pass_snaps_pair) << c.name;
            }
            ++d;
        }
        for (int k = 0; k <= Eye_Count; ++k) EXPECT_TRUE(eyes[0][k] == eyes[1][k]) << c.name << ", picture " << k;
    }
}

// A grid of 40,000 triangles, more than a model file's int16 counts hold: the panel counts them
// all, and those drawn.
TEST(Mesh_View, CountsBeyondInt16) {
    Mesh grid;
    const int n = 161;  // 161 x 161 quads: 51,842 triangles (some fall between pixel centres), and 300 more below
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            grid.Positions.insert(grid.Positions.end(), {float(j) - n / 2.0f, n / 2.0f - float(i), 0.0f});
            grid.Normals.insert(grid.Normals.end(), {0.0f, 0.0f, 1.0f});
            grid.Colors.push_back(0x808080u);
        }
    const auto at = [](int i, int j) { return std::uint32_t(i * (n + 1) + j); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            grid.Indices.insert(grid.Indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1), at(i, j),
                                                     at(i + 1, j), at(i + 1, j + 1)});
    for (int k = 0; k < 300; ++k)
        grid.Indices.insert(grid.Indices.end(), {0, n + 2, 1});  // wound to the front
    Mesh_Frame frame(grid, D3DDEVTYPE_REF);
    frame.Eye(0);
    Draw_Mesh_Scene(*frame.scene, frame.view, frame.renderer);
    const Panel_Statistics counts = Mesh_Statistics(frame.view);
    EXPECT_EQ(counts.Triangles, 2 * n * n + 300);
    EXPECT_GT(counts.Visible_Triangles, 32767);
    EXPECT_EQ(std::uint64_t(counts.Visible_Triangles), frame.view.Eye_Drawn[0] + frame.view.Eye_Drawn[1]);
}

// A mesh loaded and dropped leaves the device as the design's frames need it: no depth surface.
TEST(Mesh_View, UnloadingGivesTheDeviceBackWithoutDepth) {
    Mesh_Frame frame(Plane(0, 0, 0xFFFFFF), D3DDEVTYPE_REF);
    EXPECT_FALSE(frame.renderer.Device->Target.Depth.empty());
    EXPECT_EQ(frame.view.Drawn, 0u);
    frame.Eye(0);
    EXPECT_EQ(frame.view.Drawn, 2u);  // the front's two triangles; the back's are culled
    Unload_Mesh_View(frame.view, frame.renderer);
    EXPECT_TRUE(frame.renderer.Device->Target.Depth.empty());
    EXPECT_FALSE(Mesh_View_Loaded(frame.view));
    EXPECT_FALSE(Draw_Mesh_Eye(*frame.scene, frame.view, frame.renderer, 0));
}

}  // namespace

namespace {

// The capture and the comfort figures take the mesh's drawing routine as they take the faces':
// the converted cube's eye pictures keep the design's silhouettes, and its parallax is the
// design's corners' (the same points), its per-eye counts twice the faces (two triangles each).
TEST(Mesh_View, CaptureAndComfortShareTheEyeDrawing) {
    Both_Paths paths("Cube");
    paths.Set({"turned", 325, 55, 20, 100, false, 25, 15});
    Cull_Faces(*paths.scene);
    Project_Faces(*paths.scene);
    Draw_Scene(*paths.scene, paths.design);
    const Eye_Drawing mesh = Mesh_Drawing(*paths.scene, paths.view, paths.mesh_device);
    mesh.Draw_Pair();
    Stereo_Frames design_frames, mesh_frames;
    ASSERT_TRUE(Capture_Frames(*paths.scene, paths.design, design_frames));
    ASSERT_TRUE(Capture_Frames(*paths.scene, paths.mesh_device, mesh, mesh_frames));
    for (int k = 0; k < Eye_Count; ++k) {
        ASSERT_GT(Painted_Count(design_frames.Eye[k]), 1000);
        EXPECT_EQ(Beyond_A_Pixel(design_frames.Eye[k], mesh_frames.Eye[k]), 0) << "eye " << k;
        EXPECT_EQ(Beyond_A_Pixel(mesh_frames.Eye[k], design_frames.Eye[k]), 0) << "eye " << k;
    }
    EXPECT_EQ(Beyond_A_Pixel(design_frames.Pair, mesh_frames.Pair), 0);
    const Screen_Geometry screen{};
    const Comfort_Figures d = Measure_Comfort(*paths.scene, false, screen);
    const Comfort_Figures m = Measure_Comfort(*paths.scene, mesh, false, screen);
    ASSERT_TRUE(m.Has_Corners);
    EXPECT_NEAR(m.Parallax_Min_Px, d.Parallax_Min_Px, 1e-3);
    EXPECT_NEAR(m.Parallax_Max_Px, d.Parallax_Max_Px, 1e-3);
    EXPECT_EQ(m.Diverges, d.Diverges);
    for (int k = 0; k < Eye_Count; ++k) {  // each eye's image where the design's lies
        EXPECT_NEAR(m.Image[k].Left, d.Image[k].Left, 1e-3) << "eye " << k;
        EXPECT_NEAR(m.Image[k].Right, d.Image[k].Right, 1e-3) << "eye " << k;
        EXPECT_NEAR(m.Image[k].Top, d.Image[k].Top, 1e-3) << "eye " << k;
        EXPECT_NEAR(m.Image[k].Bottom, d.Image[k].Bottom, 1e-3) << "eye " << k;
    }
    EXPECT_EQ(m.Overlap_Px, d.Overlap_Px);
    EXPECT_EQ(m.Off_Picture, d.Off_Picture);
    const Screen_Parallax ds = Measure_Screen_Parallax(*paths.scene, screen);
    const Screen_Parallax ms = Measure_Screen_Parallax(*paths.scene, mesh.Corners(), screen);
    EXPECT_NEAR(ms.Min_Px, ds.Min_Px, 1e-3);
    EXPECT_NEAR(ms.Max_Px, ds.Max_Px, 1e-3);
    for (int k = 0; k < Eye_Count; ++k) EXPECT_EQ(m.Eye_Faces[k], 2 * d.Eye_Faces[k]) << "eye " << k;
    const Panel_Statistics counts = Mesh_Statistics(paths.view);
    EXPECT_EQ(counts.Triangles, 12);
    EXPECT_EQ(counts.Visible_Triangles, std::int64_t(m.Eye_Faces[0] + m.Eye_Faces[1]));
}

}  // namespace
