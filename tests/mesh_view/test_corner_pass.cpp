// The corner pass: its inline light is the design's Intensity and Scaled_Color, its eight-at-a-time
// path writes the corners the one-at-a-time path does, the second eye's rewrite of the screen
// positions gives the pair its eyes drawn alone, the frame's figures are the last frame's, and a
// mesh given up to the view loads as one kept.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh_view/corner_light.h"
#include "mesh_view/corner_pass.h"
#include "mesh_view/mesh_view.h"
#include "pipeline/pipeline.h"
#include "render/rasterizer_fast.h"
#include "support/fake_host.h"
#include "view/view.h"

namespace {

constexpr int W = 673, H = 281;

// Normals and lights where the share sits at its edges: facing the light (a share a hair above
// 1 from rounding), at the ambient floor (d = -0.4), behind it (clamped to 0), zero, long.
TEST(Corner_Light, AgreesWithTheDesignsLightFrontAndBack) {
    auto scene = std::make_unique<Scene>();
    Init_Light(*scene);
    const Vector3 design_light = scene->Light_Dir;
    const Vector3 lights[] = {
        design_light, {0, 0, 1}, {0.6f, 0.8f, 0}, {-0.26726124f, 0.5345225f, 0.8017837f}};
    const std::uint32_t colors[] = {0x000000,   0xFFFFFF,   0x00E0C0A0, 0x00010203,
                                    0x00FF00FF, 0xFF123456, 0x80FFFFFF};
    for (const Vector3& light : lights) {
        scene->Light_Dir = light;
        std::vector<Vector3> normals = {
            light,      {-light.x, -light.y, -light.z}, {0, 0, 0}, {3, -4, 12}, {1, 0, 0}, {0, 1, 0},
            {0, 0, -1}, {0.5f, 0.5f, 0.70710677f}};
        // d exactly -0.4 and a little either side, along the light.
        for (const float d :
             {-0.4f, std::nextafter(-0.4f, 0.0f), std::nextafter(-0.4f, -1.0f), 1.0f, 0.99999994f})
            normals.push_back({light.x * d, light.y * d, light.z * d});
        for (int k = 0; k < 64; ++k) {  // round the sphere
            const float a = 0.37f * float(k), b = 0.11f * float(k);
            normals.push_back({std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)});
        }
        const Corner_Light l = Corner_Light_Of(*scene);
        for (const Vector3& n : normals) {
            const float d = Light_Dot(l, n);
            const Vector3 back{-n.x, -n.y, -n.z};
            EXPECT_EQ(Light_Share(d), Intensity(*scene, n)) << n.x << " " << n.y << " " << n.z;
            EXPECT_EQ(Light_Share(-d), Intensity(*scene, back)) << n.x << " " << n.y << " " << n.z;
            for (const std::uint32_t c : colors) {
                EXPECT_EQ(Lit_By(c, Light_Share(d)),
                          std::uint32_t(Scaled_Color(std::int32_t(c), Intensity(*scene, n))))
                    << std::hex << c;
                EXPECT_EQ(Lit_By(c, Light_Share(-d)),
                          std::uint32_t(Scaled_Color(std::int32_t(c), Intensity(*scene, back))))
                    << std::hex << c;
            }
        }
    }
    for (const float I : {0.0f, 1.0f, 1.0000001f, 1.5f, 0.5f})  // shares past 1 take the general case
        for (const std::uint32_t c : colors)
            EXPECT_EQ(Lit_By(c, I), std::uint32_t(Scaled_Color(std::int32_t(c), I)))
                << std::hex << c << " " << I;
}

// A bumpy open grid with 8k + 5 vertices, so blocks of eight end in a tail: colours with and
// without a top byte, normals of every length and some facing the light exactly (a share past
// 1, done again by the scalar code), texture coordinates.
Mesh Bumpy_Grid() {
    Mesh m;
    const int n = 41;  // 42 x 42 = 1764 vertices = 8 * 220 + 4
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const float x = float(j) - n / 2.0f, y = n / 2.0f - float(i);
            m.Positions.insert(m.Positions.end(),
                               {2 * x, 2 * y, 5 * std::sin(0.4f * x) * std::cos(0.3f * y)});
            const float nx = std::sin(0.7f * float(i * j)), ny = std::cos(0.3f * float(i + j)), nz = 1.0f;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            m.Normals.insert(m.Normals.end(), {nx / length, ny / length, nz / length});
            m.Colors.push_back((i + j) % 9 == 0 ? 0xFF405060u : 0x00010101u * std::uint32_t(37 * i + 11 * j));
            m.Tex_Coords.insert(m.Tex_Coords.end(), {float(j) / n, float(i) / n});
        }
    const auto at = [](int i, int j) { return std::uint32_t(i * (n + 1) + j); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m.Indices.insert(m.Indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1), at(i, j),
                                               at(i + 1, j), at(i + 1, j + 1)});
    m.Two_Sided = true;
    return m;
}

struct Grid_Frame {
    Fake_Host host{DUOMIRA_PROGRAM_DIR};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    View_Controls controls;
    Renderer renderer{};
    Mesh_View view;

    explicit Grid_Frame(const Mesh& mesh, std::int32_t type = D3DDEVTYPE_REF) {
        controls = Start_Up_View(*scene, Window_Surface);
        Init_Direct3D_Offscreen(renderer, W, H, type);
        EXPECT_EQ(Load_Mesh_View(view, mesh, renderer), D3D_OK);
        Turn_Mesh(view, 0.4f, -0.7f, 0.2f);
    }
    void Shading(bool lighting, bool gouraud) {
        Set_Lighting(*scene, controls, lighting);
        Set_Gouraud(*scene, controls, gouraud);
    }
};

std::vector<Lit_Vertex> Corners_Written(Grid_Frame& f, int eye, bool whole, bool vectors,
                                        const std::vector<Lit_Vertex>& before) {
    std::vector<Lit_Vertex> out = before;
    const Mesh_Projection v = Projection_Of(*f.scene, f.view.Turn);
    Write_Eye_Corners(*f.scene, f.view, *f.renderer.Device, v, eye, out.data(), whole, vectors);
    return out;
}

bool Same_Bytes(const std::vector<Lit_Vertex>& a, const std::vector<Lit_Vertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Lit_Vertex)) == 0;
}

// Every shading, both eyes, whole and positions only: the same bytes either way.
TEST(Corner_Pass, EightAtATimeWritesTheSameCorners) {
    Grid_Frame f(Bumpy_Grid());
    ASSERT_FALSE(f.view.Copy_Of.empty());
    // One normal facing the light exactly in every block, so that the scalar redo is used.
    Init_Light(*f.scene);
    for (std::size_t i = 3; i < f.view.Normals.size(); i += 8) f.view.Normals[i] = f.scene->Light_Dir;
    Matrix_Identity(f.view.Turn);
    const std::vector<Lit_Vertex> blank(std::size_t(f.view.Vertices) * 2, Lit_Vertex{1, 2, 3, 4, 5, 6, 7, 8});
    for (const bool lighting : {false, true})
        for (const bool gouraud : {false, true}) {
            f.Shading(lighting, gouraud);
            for (int eye = 0; eye < Eye_Count; ++eye) {
                const std::vector<Lit_Vertex> first = Corners_Written(f, 1 - eye, true, false, blank);
                EXPECT_TRUE(Same_Bytes(Corners_Written(f, eye, true, true, blank),
                                       Corners_Written(f, eye, true, false, blank)))
                    << "whole, eye " << eye << ", lighting " << lighting << ", gouraud " << gouraud;
                const std::vector<Lit_Vertex> placed = Corners_Written(f, eye, false, true, first);
                EXPECT_TRUE(Same_Bytes(placed, Corners_Written(f, eye, false, false, first))) << "positions";
                // The other eye's corners with this eye's positions are this eye's corners.
                EXPECT_TRUE(Same_Bytes(placed, Corners_Written(f, eye, true, false, blank)))
                    << "positions over the other eye, eye " << eye;
            }
        }
    // The figures' places of both eyes at once, turned.
    Turn_Mesh(f.view, 0.4f, -0.7f, 0.2f);
    const Mesh_Projection v = Projection_Of(*f.scene, f.view.Turn);
    std::vector<Lit_Vertex> places[2] = {blank, blank};
    for (int k = 0; k < 2; ++k) Place_Both_Eyes(f.view, v, places[k].data(), k == 0);
    EXPECT_TRUE(Same_Bytes(places[0], places[1])) << "both eyes' places for the figures";
    const std::vector<Lit_Vertex> right = Corners_Written(f, Right_Eye, true, false, blank);
    EXPECT_EQ(places[0][7].sx, right[7].sx);
    EXPECT_EQ(places[0][7].rhw, right[7].rhw);
}

int Painted(const QImage& image, int x, int y) {
    return (image.pixel(x, y) & 0xFFFFFF) != 0;
}

// The pair frame writes the second eye's positions over the first's corners; each eye of it is
// that eye drawn alone, on both devices, for each shading of the open, textured grid.
TEST(Corner_Pass, PairFrameIsItsEyesDrawnAlone) {
    std::vector<std::int32_t> types = {D3DDEVTYPE_REF};
    if (Fast_Rasteriser_Supported()) types.push_back(D3DDEVTYPE_HAL);
    for (const std::int32_t type : types)
        for (const bool lighting : {false, true})
            for (const bool gouraud : {false, true}) {
                Grid_Frame f(Bumpy_Grid(), type);
                f.Shading(lighting, gouraud);
                QImage eye[Eye_Count];
                for (int k = 0; k < Eye_Count; ++k) {
                    ASSERT_TRUE(Draw_Mesh_Eye(*f.scene, f.view, f.renderer, k));
                    eye[k] = Back_Buffer_Image(*f.renderer.Device);
                }
                Draw_Mesh_Scene(*f.scene, f.view, f.renderer);
                const QImage pair = Back_Buffer_Image(*f.renderer.Device);
                int painted = 0, overlap = 0, wrong = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const int in0 = Painted(eye[0], x, y), in1 = Painted(eye[1], x, y);
                        painted += in0 + in1, overlap += in0 && in1;
                        wrong += pair.pixel(x, y) != (in0 ? eye[0] : eye[1]).pixel(x, y);
                    }
                ASSERT_GT(painted, 5000);
                ASSERT_EQ(overlap, 0) << "the eyes' pictures must lie apart for this comparison";
                EXPECT_EQ(wrong, 0) << "device " << type << ", lighting " << lighting << ", gouraud "
                                    << gouraud;
            }
}

bool Same_Figures(const Frame_Corners& a, const Frame_Corners& b) {
    return a.Eye_Count == b.Eye_Count && a.Has_Corners == b.Has_Corners &&
           a.Parallax_Min_Px == b.Parallax_Min_Px && a.Parallax_Max_Px == b.Parallax_Max_Px &&
           a.Image[0].Left == b.Image[0].Left && a.Image[0].Right == b.Image[0].Right &&
           a.Image[1].Top == b.Image[1].Top && a.Image[1].Bottom == b.Image[1].Bottom;
}

// The figures are those of the frame last drawn: a turn since then changes nothing until the
// next frame, which then differs. The drawing's figures, kept once worked out, follow each frame.
TEST(Corner_Pass, FiguresAreTheLastFramesNotTheTurnSince) {
    Grid_Frame f(Bumpy_Grid());
    EXPECT_FALSE(Mesh_Corners(f.view).Has_Corners) << "no frame drawn yet";
    EXPECT_FALSE(Last_Frame_Corners(f.view).Has_Corners);
    Draw_Mesh_Scene(*f.scene, f.view, f.renderer);
    const Frame_Corners drawn = Mesh_Corners(f.view);
    ASSERT_TRUE(drawn.Has_Corners);
    EXPECT_TRUE(Same_Figures(Last_Frame_Corners(f.view), drawn));
    Turn_Mesh(f.view, 0.0f, 0.5f, 0.0f);
    const Frame_Corners again = Mesh_Corners(f.view);
    EXPECT_EQ(again.Parallax_Min_Px, drawn.Parallax_Min_Px);
    EXPECT_EQ(again.Image[0].Left, drawn.Image[0].Left);
    EXPECT_EQ(again.Image[1].Right, drawn.Image[1].Right);
    EXPECT_TRUE(Same_Figures(Last_Frame_Corners(f.view), drawn));
    Draw_Mesh_Scene(*f.scene, f.view, f.renderer);
    const Frame_Corners turned = Mesh_Corners(f.view);
    EXPECT_NE(turned.Image[0].Left, drawn.Image[0].Left);
    const Eye_Drawing drawing = Mesh_Drawing(*f.scene, f.view, f.renderer);
    EXPECT_TRUE(Same_Figures(drawing.Corners(), turned));
    EXPECT_TRUE(Same_Figures(drawing.Corners(), turned)) << "asked again, the same";
    ASSERT_TRUE(drawing.Draw_Eye(1));  // one eye alone: the other eye's count goes to 0
    EXPECT_TRUE(Same_Figures(drawing.Corners(), Mesh_Corners(f.view)));
    EXPECT_EQ(drawing.Corners().Eye_Count[0], 0u);
}

}  // namespace

namespace {

// A mesh given up to the view (its arrays taken where they can be) loads exactly as one kept: the
// same vertices, copies and levels, and the same pixels at full detail and at the level, lit flat
// and Gouraud; the mesh given up is left empty.
TEST(Mesh_View_Load, AGivenUpMeshLoadsAsAKeptOne) {
    Mesh mesh = Bumpy_Grid();
    mesh.Levels.push_back({{mesh.Indices.begin() + 600, mesh.Indices.begin() + 1500}, 0.1f});
    Grid_Frame kept(mesh), given(mesh);
    Mesh copy = mesh;
    ASSERT_EQ(Load_Mesh_View(given.view, std::move(copy), given.renderer), D3D_OK);
    Turn_Mesh(given.view, 0.4f, -0.7f, 0.2f);
    EXPECT_TRUE(copy.Positions.empty() && copy.Colors.empty() && copy.Indices.empty() && copy.Levels.empty());
    ASSERT_EQ(Mesh_Level_Count(given.view), 1u);
    // A level's view is made when it is first drawn (or asked for), its triangles kept till then.
    EXPECT_FALSE(Mesh_View_Loaded(given.view.Levels[0]));
    EXPECT_EQ(given.view.Levels[0].Level_Source.size(), 900u);
    EXPECT_EQ(Mesh_Level_Triangles(given.view, 1), 300u);
    Draw_Mesh_Scene(*given.scene, given.view, given.renderer);
    const Frame_Corners figures = Mesh_Corners(given.view);
    ASSERT_TRUE(Make_Mesh_Level(kept.view, 1, kept.renderer));
    ASSERT_TRUE(Make_Mesh_Level(given.view, 1, given.renderer));
    EXPECT_TRUE(Same_Figures(Mesh_Corners(given.view), figures)) << "making a level keeps the frame's figures";
    EXPECT_TRUE(given.view.Levels[0].Level_Source.empty());
    EXPECT_FALSE(Make_Mesh_Level(given.view, 2, given.renderer)) << "no such level";
    ASSERT_EQ(Mesh_Level_Count(given.view), 1u) << "a level asked for that is not there drops none";
    const Mesh_View* views[2][2] = {{&kept.view, &kept.view.Levels[0]}, {&given.view, &given.view.Levels[0]}};
    for (int l = 0; l < 2; ++l) {
        const Mesh_View &a = *views[0][l], &b = *views[1][l];
        EXPECT_EQ(a.Vertices, b.Vertices) << "level " << l;
        EXPECT_TRUE(a.Colors == b.Colors && a.Tex_Coords == b.Tex_Coords && a.Copy_Of == b.Copy_Of &&
                    a.First_Copy == b.First_Copy)
            << "level " << l;
        EXPECT_EQ(std::memcmp(a.Positions.data(), b.Positions.data(), a.Positions.size() * sizeof(Vector3)),
                  0);
    }
    EXPECT_FALSE(given.view.Colors.empty());
    EXPECT_FALSE(given.view.Tex_Coords.empty());
    for (const std::size_t level : {std::size_t{0}, std::size_t{1}})
        for (const bool gouraud : {false, true}) {
            QImage pair[2];
            Grid_Frame* frames[2] = {&kept, &given};
            for (int k = 0; k < 2; ++k) {
                frames[k]->Shading(true, gouraud);
                frames[k]->view.Pair_Level = level;
                Draw_Mesh_Scene(*frames[k]->scene, frames[k]->view, frames[k]->renderer);
                pair[k] = Back_Buffer_Image(*frames[k]->renderer.Device);
            }
            EXPECT_GT(given.view.Drawn, 0u);
            EXPECT_TRUE(pair[0] == pair[1]) << "level " << level << ", gouraud " << gouraud;
        }
}

// Shaded flat, each triangle takes the light of its face normal, made from its positions in
// double as a model file's faces are (a triangle with no area takes its first corner's normal),
// at its first corner, front and back, whichever piece of the pass and block of eight it falls in.
TEST(Corner_Pass, FlatShadingLightsEachTriangleWithItsFaceNormal) {
    Mesh mesh = Bumpy_Grid();
    mesh.Indices.insert(mesh.Indices.begin() + 9, {5, 6, 6});  // no area, inside a block of eight
    Grid_Frame f(mesh, Fast_Rasteriser_Supported() ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF);
    f.Shading(true, false);
    const std::vector<Lit_Vertex> blank(std::size_t(f.view.Vertices) * 2, Lit_Vertex{});
    const std::vector<Lit_Vertex> out = Corners_Written(f, 0, true, true, blank);
    void* data = nullptr;
    ASSERT_EQ(Lock(*f.view.Indices, 0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* order = static_cast<const std::uint32_t*>(data);
    const Corner_Light light = Corner_Light_Of(*f.scene);
    int wrong = 0;
    for (std::uint64_t t = 0; t < f.view.Triangles; ++t) {
        const std::uint32_t* c = order + 3 * t;
        const Vector3 &p0 = Drawn_Position(f.view, c[0]), &p1 = Drawn_Position(f.view, c[1]),
                      &p2 = Drawn_Position(f.view, c[2]);
        const double a[3] = {double(p1.x) - p0.x, double(p1.y) - p0.y, double(p1.z) - p0.z};
        const double b[3] = {double(p2.x) - p0.x, double(p2.y) - p0.y, double(p2.z) - p0.z};
        const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const std::uint32_t original = c[0] < f.view.Positions.size()
                                           ? c[0]
                                           : f.view.Copy_Of[c[0] - f.view.Positions.size()];
        const Vector3 face = length > 0 ? Vector3{float(n[0] / length), float(n[1] / length), float(n[2] / length)}
                                        : f.view.Normals[original];
        const float d = Light_Dot(light, Turned(f.view.Turn, face));
        const std::uint32_t own = f.view.Colors[original];
        wrong += out[c[0]].color != Lit_By(own, Light_Share(d));
        wrong += out[f.view.Vertices + c[0]].color != Lit_By(own, Light_Share(-d));
    }
    Unlock(*f.view.Indices);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
