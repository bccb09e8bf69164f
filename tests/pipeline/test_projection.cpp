// The stereo projection: where corners land for each eye, what is written and what is left
// alone, the hand-over to shading and sorting, and the faults.
#include <cfloat>
#include <cstring>

#include "pipeline_fixture.h"

namespace pipeline_test {
namespace {

// 923 pixels per model unit at distance 1, at camera distance Camera_Z.
constexpr double Pixels_Per_Unit = 923.0 / Camera_Z;  // about 0.902

TEST(Project, CornerAtTheOriginLandsBesideEachImageCentre) {
    auto scene = Viewed_Scene();
    ASSERT_EQ(scene->Focal, Default_Focal);
    ASSERT_EQ(scene->Focal_Int, 923);
    Set_Face(*scene, 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 0, 1});
    Set_List(*scene, {1});
    Project_Faces(*scene);
    for (int j = 0; j < Corner_Count; ++j) {
        const Lit_Vertex& eye0 = scene->Lit_Vertices[0][1][j];
        const Lit_Vertex& eye1 = scene->Lit_Vertices[1][1][j];
        EXPECT_NEAR(eye0.sx, 498 - 55 * Pixels_Per_Unit, 1e-3);  // about 49.6 px left
        EXPECT_NEAR(eye1.sx, 174 + 55 * Pixels_Per_Unit, 1e-3);  // about 49.6 px right
        EXPECT_EQ(eye0.sy, 140.0f);
        EXPECT_EQ(eye1.sy, 140.0f);
        EXPECT_NEAR(eye0.rhw, Default_Focal / Camera_Z, 1e-6);  // a little above 0.9
        EXPECT_EQ(eye0.rhw, eye1.rhw);                          // one camera distance serves both eyes
    }
    EXPECT_EQ(scene->Faces[1].Distance, Camera_Z);
}

// +x lands to the left and +y higher; the offsets scale with Focal_Int * Scale / distance.
TEST(Project, ModelAxesMapToTheScreenAtTheImageScale) {
    const float scales[] = {1, 2};
    for (float scale : scales) {
        auto scene = Viewed_Scene();
        scene->Scale = scale;
        Set_Square(*scene, 1, 0, 0, 0);  // corners (0,0) (1,0) (1,1) (0,1)
        Set_List(*scene, {1});
        Project_Faces(*scene);
        for (int k = 0; k < Eye_Count; ++k) {
            const Face_Corners& c = scene->Lit_Vertices[k][1];
            EXPECT_NEAR(c[0].sx - c[1].sx, scale * Pixels_Per_Unit, 1e-4) << k;
            EXPECT_NEAR(c[0].sy - c[3].sy, scale * Pixels_Per_Unit, 1e-4) << k;
            EXPECT_EQ(c[1].sy, c[0].sy) << k;
            EXPECT_EQ(c[1].sx, c[2].sx) << k;
        }
        EXPECT_EQ(scene->Lit_Vertices[0][1][2].sy, scene->Lit_Vertices[1][1][2].sy);
    }
}

TEST(Project, NearerCornersGetTheLargerRhw) {
    auto scene = Viewed_Scene();
    Set_Face(*scene, 1, {{0, 0, 10}, {0, 0, 0}, {0, 0, -10}, {0, 0, -20}}, {1, 0, 0});
    Set_List(*scene, {1});
    Project_Faces(*scene);
    const Face_Corners& c = scene->Lit_Vertices[0][1];
    EXPECT_GT(c[0].rhw, c[1].rhw);
    EXPECT_GT(c[1].rhw, c[2].rhw);
    EXPECT_GT(c[2].rhw, c[3].rhw);
    EXPECT_NEAR(scene->Faces[1].Distance, Camera_Z + 5, 1e-3);  // the mean camera distance
}

// Only sx, sy, rhw and (lighting off) color of the listed faces change; the face colour is
// copied bit for bit, and list entries above Visible_Count are not read.
TEST(Project, WritesOnlyTheListedFacesScreenFields) {
    auto scene = Viewed_Scene();
    for (int f = 1; f <= 3; ++f) Set_Square(*scene, f, 0, 0, static_cast<float>(f), -0x12345678);
    for (int k = 0; k < Eye_Count; ++k)
        for (int f = 1; f <= 3; ++f)
            for (int j = 0; j < Corner_Count; ++j)
                scene->Lit_Vertices[k][f][j] = {-1, -2, 7, -3, 5, 9, 0.25f, 0.75f};
    for (int f = 1; f <= 3; ++f) scene->Faces[f].Distance = -1;
    Set_List(*scene, {2});
    scene->Draw_List[2] = 3;  // stale, above the count
    const auto before = std::make_unique<Scene>(*scene);
    Project_Faces(*scene);

    for (int k = 0; k < Eye_Count; ++k)
        for (int j = 0; j < Corner_Count; ++j) {
            const Lit_Vertex& v = scene->Lit_Vertices[k][2][j];
            EXPECT_NE(v.sx, -1.0f);
            EXPECT_NE(v.sy, -2.0f);
            EXPECT_NE(v.rhw, -3.0f);
            EXPECT_EQ(v.color, static_cast<std::uint32_t>(-0x12345678));
            EXPECT_EQ(v.sz, 7.0f);
            EXPECT_EQ(v.specular, 9u);
            EXPECT_EQ(v.tu, 0.25f);
            EXPECT_EQ(v.tv, 0.75f);
        }
    EXPECT_NE(scene->Faces[2].Distance, -1.0f);
    for (int f : {1, 3}) {
        EXPECT_EQ(scene->Faces[f].Distance, -1.0f) << f;
        for (int k = 0; k < Eye_Count; ++k)
            EXPECT_EQ(
                std::memcmp(&scene->Lit_Vertices[k][f], &before->Lit_Vertices[k][f], sizeof(Face_Corners)), 0)
                << k << " " << f;
    }
    EXPECT_EQ(scene->Draw_List[2], 3);
}

TEST(Project, SortsTheListFarthestFirst) {
    auto scene = Viewed_Scene();
    Set_Square(*scene, 1, 0, 0, 0);
    Set_Square(*scene, 2, 0, 0, -10);  // farthest
    Set_Square(*scene, 3, 0, 0, 5);    // nearest
    Set_List(*scene, {1, 2, 3});
    Project_Faces(*scene);
    EXPECT_EQ(scene->Draw_List[1], 2);
    EXPECT_EQ(scene->Draw_List[2], 1);
    EXPECT_EQ(scene->Draw_List[3], 3);
}

// The shading option is read on every pass, and lighting off writes the face colour again.
TEST(Project, LightingFollowsTheSwitchesOnEveryPass) {
    auto scene = Viewed_Scene();
    Set_Square(*scene, 1, 0, 0, 0, 0xC08040);
    scene->Faces[1].Vertex_Normal[0] = {1, 0, 0};
    Set_List(*scene, {1});
    struct Pass {
        bool Lighting, Gouraud;
        std::uint32_t Corner0, Corner1;
    };
    const Pass passes[] = {
        {true, false, 0xBA7C3E, 0xBA7C3E},  // flat: the face normal (0, 0, 1)
        {true, true, 0x472F17, 0xBA7C3E},   // Gouraud: corner 0 faces (1, 0, 0)
        {false, true, 0xC08040, 0xC08040},  // off: the face colour unchanged
        {true, false, 0xBA7C3E, 0xBA7C3E},
    };
    for (const Pass& p : passes) {
        scene->Lighting_On = p.Lighting;
        scene->Gouraud_Selected = p.Gouraud;
        Project_Faces(*scene);
        for (int k = 0; k < Eye_Count; ++k) {
            EXPECT_EQ(scene->Lit_Vertices[k][1][0].color, p.Corner0) << p.Lighting << p.Gouraud;
            EXPECT_EQ(scene->Lit_Vertices[k][1][1].color, p.Corner1) << p.Lighting << p.Gouraud;
        }
    }
}

TEST(Project, FaultsRaise) {
    struct Case {
        const char* Name;
        void (*Spoil)(Scene&);
        Fault_Kind Kind;
    };
    const Case cases[] = {
        {"a corner in the camera plane", [](Scene& s) { s.Faces[1].Vertex[2].z = Camera_Z; },
         Fault_Kind::Division_By_Zero},
        {"screen offset beyond float32", [](Scene& s) { s.Scale = 3e38f; }, Fault_Kind::Overflow},
        {"eye-to-corner offset beyond float32",
         [](Scene& s) {
             s.Eye[1].x = 3e38f;
             s.Faces[1].Vertex[0].x = -3e38f;
         },
         Fault_Kind::Overflow},
        {"a face number beyond the table", [](Scene& s) { s.Draw_List[1] = Max_Faces + 1; },
         Fault_Kind::Subscript_Out_Of_Range},
    };
    for (const Case& c : cases) {
        auto scene = Viewed_Scene();
        Set_Square(*scene, 1, 0, 0, 0);
        Set_List(*scene, {1});
        c.Spoil(*scene);
        EXPECT_EQ(Fault_Kind_Of([&] { Project_Faces(*scene); }), c.Kind) << c.Name;
    }
}

}  // namespace
}  // namespace pipeline_test
