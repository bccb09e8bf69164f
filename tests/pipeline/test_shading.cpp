// Lighting: the light direction, intensities, the scaled colour with its components held at
// 255, flat against Gouraud, and the faults.
#include <cfloat>
#include <cmath>

#include "pipeline_fixture.h"

namespace pipeline_test {
namespace {

TEST(Shading, TheLightIsTheUnitVectorToward50_100_400) {
    auto scene = Viewed_Scene();
    const Vector3 l = scene->Light_Dir;
    EXPECT_NEAR(l.x, 0.120386, 1e-6);
    EXPECT_NEAR(l.y, 0.240772, 1e-6);
    EXPECT_NEAR(l.z, 0.963087, 1e-6);
    EXPECT_NEAR(l.x * l.x + l.y * l.y + l.z * l.z, 1.0, 1e-6);
}

// Flat shading of a face coloured red 192, green 128, blue 64 (0xC08040).
TEST(Shading, FlatShadingScalesTheFaceColourByItsIntensity) {
    struct Case {
        Vector3 Normal;
        double I;
        std::uint32_t Color;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0.973633, 0xBA7C3E},         // 186, 124, 62
        {{0, 0, -1}, 0, 0x000000},               // turned away: black
        {{1, 0, 0}, 0.371704, 0x472F17},         // 71, 47, 23
        {{0, 1, 0}, 0.457694, 0x573A1D},         // 87, 58, 29
        {{0, 0, 2}, 1.661553, 0xFFD46A},         // red 319 held at 255 instead of spilling into alpha
        {{0, 0, 1e30f}, 6.879191e29, 0xFFFFFF},  // every component held
    };
    for (const Case& c : cases) {
        auto scene = Viewed_Scene();
        Set_Square(*scene, 1, 0, 0, 0);
        scene->Faces[1].Normal = c.Normal;
        Set_List(*scene, {1});
        EXPECT_NEAR(Intensity(*scene, c.Normal), c.I, c.I * 1e-5) << c.Normal.x << c.Normal.y << c.Normal.z;
        Shade_Flat(*scene);
        for (int k = 0; k < Eye_Count; ++k)
            for (int j = 0; j < Corner_Count; ++j)
                EXPECT_EQ(scene->Lit_Vertices[k][1][j].color, c.Color) << c.Normal.z << " " << k << j;
    }
}

// Each component is multiplied, floored and held at 255 before it is packed, so no component
// carries into the byte above and no finite intensity overflows int32.
TEST(Shading, ScaledComponentsAreHeldAt255) {
    struct Case {
        std::int32_t Color;
        float I;
        std::int32_t Expected;
    };
    const Case cases[] = {
        {0xC08040, 0.97363341f, 0xBA7C3E},
        {0xFFFFFF, 1.0f, 0xFFFFFF},
        {0xFFFFFF, std::nextafter(1.0f, 2.0f), 0xFFFFFF},  // a unit normal's rounding above 1
        {0x123456, 0.0f, 0},
        {0xC08040, 2.0f, 0xFFFF80},  // unheld: red 384 into alpha, green 256 into red
        {0x0000FF, 2.0f, 0x0000FF},  // unheld: blue 510 into green
        {0x00FF00, 1.5f, 0x00FF00},  // unheld: green 382 into red
        {0xFFFFFF, FLT_MAX, 0xFFFFFF},
        {0x01000000, 1.0f, 0xFF0000},       // bits above red are held with it
        {-1, 1.0f, -1},                     // a negative colour is scaled as before under unit light
        {-1, FLT_MAX, INT32_MIN + 0xFFFF},  // and its red is held at -32768, within int32
        {0xC08040, -0.3f, -58 * 65536 - 39 * 256 - 20},  // Intensity gives none: floors go down
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scaled_Color(c.Color, c.I), c.Expected) << std::hex << c.Color << " " << c.I;
}

TEST(Shading, GouraudWithTheFaceNormalAtEveryCornerMatchesFlat) {
    auto scene = Viewed_Scene();
    const Vector3 normals[] = {
        {0, 0, 1}, {0.6f, 0, 0.8f}, {0, -0.8f, 0.6f}, {-0.48f, 0.6f, 0.64f}, {0, 0, -1}};
    const std::int32_t colors[] = {0xC08040, 0xFFFFFF, 0x102030, 0x00FF00, 0xABCDEF};
    for (int f = 1; f <= 5; ++f) {
        Set_Square(*scene, f, 0, 0, 0, colors[f - 1]);
        scene->Faces[f].Normal = normals[f - 1];
        for (int j = 0; j < Corner_Count; ++j) scene->Faces[f].Vertex_Normal[j] = normals[f - 1];
    }
    Set_List(*scene, {1, 2, 3, 4, 5});
    Shade_Flat(*scene);
    const auto flat = std::make_unique<Scene>(*scene);
    for (int f = 1; f <= 5; ++f)
        for (int k = 0; k < Eye_Count; ++k)
            for (int j = 0; j < Corner_Count; ++j) scene->Lit_Vertices[k][f][j].color = 0xDEAD;
    Shade_Gouraud(*scene);
    for (int f = 1; f <= 5; ++f)
        for (int k = 0; k < Eye_Count; ++k)
            for (int j = 0; j < Corner_Count; ++j)
                EXPECT_EQ(scene->Lit_Vertices[k][f][j].color, flat->Lit_Vertices[k][f][j].color)
                    << f << k << j;
}

// Each corner takes its own normal, both eyes the same colour; unlisted faces are not shaded.
TEST(Shading, GouraudLightsEachCornerFromItsOwnNormalOnListedFacesOnly) {
    auto scene = Viewed_Scene();
    Set_Square(*scene, 1, 0, 0, 0);
    Set_Square(*scene, 2, 0, 0, 0);
    const Vector3 corner_normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
    const std::uint32_t expected[] = {0xBA7C3E, 0x000000, 0x472F17, 0x573A1D};
    for (int j = 0; j < Corner_Count; ++j) scene->Faces[2].Vertex_Normal[j] = corner_normals[j];
    for (int k = 0; k < Eye_Count; ++k)
        for (int j = 0; j < Corner_Count; ++j) scene->Lit_Vertices[k][1][j].color = 0xDEAD;
    Set_List(*scene, {2});
    scene->Draw_List[2] = 1;  // stale, above the count
    Shade_Gouraud(*scene);
    for (int k = 0; k < Eye_Count; ++k)
        for (int j = 0; j < Corner_Count; ++j) {
            EXPECT_EQ(scene->Lit_Vertices[k][2][j].color, expected[j]) << k << j;
            EXPECT_EQ(scene->Lit_Vertices[k][1][j].color, 0xDEADu) << k << j;
        }
}

TEST(Shading, AnIntensityBeyondFloat32Raises) {
    auto scene = Viewed_Scene();
    Set_Square(*scene, 1, 0, 0, 0);
    Set_List(*scene, {1});
    scene->Faces[1].Normal = {FLT_MAX, FLT_MAX, FLT_MAX};
    EXPECT_EQ(Fault_Kind_Of([&] { Shade_Flat(*scene); }), Fault_Kind::Overflow);
    scene->Faces[1].Vertex_Normal[3] = {0, 0, FLT_MAX};  // d fits, (d + 0.4) / 1.4 does too
    EXPECT_NO_THROW(Shade_Gouraud(*scene));
    scene->Faces[1].Vertex_Normal[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    EXPECT_EQ(Fault_Kind_Of([&] { Shade_Gouraud(*scene); }), Fault_Kind::Overflow);
}

}  // namespace
}  // namespace pipeline_test
