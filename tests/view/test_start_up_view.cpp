// Start-up without a window: what it measures, the order it sets the sliders in, and the
// Information panel's counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pipeline/pipeline.h"
#include "support/fault_kind.h"
#include "view/view.h"

namespace {

TEST(Start_Up_View, MeasuresTheSurfaceAndTheScreen) {
    struct Case {
        View_Surface Surface;
        std::int16_t Half_Width, Half_Height;
        float Screen_Factor;
    };
    const Case cases[] = {
        {{673, 281, 1152}, 336, 140, 1.0f},  // 336.5 and 140.5: halves to even
        {{675, 283, 2304}, 338, 142, 2.0f},  // 337.5 and 141.5
        {{672, 280, 1920}, 336, 140, 1.66666663f},
        {{1, 1, 800}, 0, 0, static_cast<float>(800 / 1152.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Surface.Picture_Width);
        auto scene = std::make_unique<Scene>();
        const View_Controls controls = Start_Up_View(*scene, c.Surface);
        EXPECT_EQ(scene->Half_Width, c.Half_Width);
        EXPECT_EQ(scene->Half_Height, c.Half_Height);
        EXPECT_EQ(scene->Screen_Factor, c.Screen_Factor);
        EXPECT_EQ(Screen_Factor_For(c.Surface.Screen_Width), c.Screen_Factor);
        EXPECT_EQ(controls.Picture_Width, c.Surface.Picture_Width);
        EXPECT_EQ(scene->Pi, 3.14159274f);
    }
}

// The window grows with the screen factor beyond what the device pixel ratio already gives;
// on the 1152-pixel screen, and at ratio 2 on a 2304-pixel one, it is the window as designed.
TEST(Start_Up_View, TheWindowGrowsWithTheScreenFactor) {
    struct Case {
        int Screen_Width;
        double Ratio, Growth;
        int Width, Height;  // Window_Surface_On(Screen_Width)
    };
    const Case cases[] = {
        {1152, 1, 1, 673, 281},     {2304, 2, 1, 1346, 562},           {1024, 1, 1, 673, 281},
        {1920, 1, 1.6666666269302368, 1122, 468}, {2560, 1, 2.2222223281860352, 1496, 624},
        {3840, 1, 3.3333332538604736, 2243, 937}, {3840, 2, 1.6666666269302368, 2243, 937},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Screen_Width) + " at ratio " + std::to_string(c.Ratio));
        EXPECT_DOUBLE_EQ(Layout_Growth(c.Screen_Width, c.Ratio), c.Growth);
        const View_Surface surface = Window_Surface_On(c.Screen_Width);
        EXPECT_EQ(surface.Picture_Width, c.Width);
        EXPECT_EQ(surface.Picture_Height, c.Height);
        EXPECT_EQ(surface.Screen_Width, c.Screen_Width);
    }
}

// Everything that is not a view value stays as it was: nothing loaded, the switches off, flat
// shading; the light is the start-up's own.
TEST(Start_Up_View, LeavesTheSwitchesOffAndSetsTheLight) {
    auto scene = std::make_unique<Scene>();
    const View_Controls controls = Start_Up_View(*scene, Window_Surface);
    EXPECT_FALSE(controls.Cross || controls.Lighting || controls.Texture || controls.Gouraud);
    EXPECT_FALSE(scene->Lighting_On || scene->Texture_On || scene->Gouraud_Selected || scene->Dragging);
    EXPECT_EQ(scene->Face_Count, 0);
    EXPECT_EQ(scene->Visible_Count, 0);
    auto lit = std::make_unique<Scene>();
    Init_Light(*lit);
    EXPECT_EQ(scene->Light_Dir.x, lit->Light_Dir.x);
    EXPECT_EQ(scene->Light_Dir.y, lit->Light_Dir.y);
    EXPECT_EQ(scene->Light_Dir.z, lit->Light_Dir.z);
}

// The window's scroll bars follow these two orders. Setting the ranges fires each handler from
// its slider's minimum, so the eyes' z must already be 100 when FOV's range is set.
TEST(Start_Up_View, SlidersAreSetInStartUpOrder) {
    auto scene = std::make_unique<Scene>();
    std::vector<std::string> steps;
    const char* names[] = {"Img_Sep", "Depth", "FOV", "Scale"};
    Set_Slider_Ranges(*scene, [&](Slider slider, const Slider_Range& range) {
        EXPECT_EQ(&range, &Range_Of(slider));
        steps.push_back(std::string(names[static_cast<int>(slider)]) + (scene->Eye[0].z == 100 ? "+z" : ""));
    });
    EXPECT_EQ(scene->Eye[1].z, 100.0f);
    Move_To_Default_View([&](Slider slider, int value) {
        steps.push_back(std::string(names[static_cast<int>(slider)]) + "=" + std::to_string(value));
    });
    const std::vector<std::string> expected = {"Img_Sep",   "Depth",       "FOV+z",    "Scale+z",
                                               "Scale=100", "Img_Sep=325", "Depth=55", "FOV=20"};
    EXPECT_EQ(steps, expected);
}

TEST(Panel_Statistics, CountsBothImagesAndShowsTheFaceCountAsRead) {
    struct Case {
        std::int16_t Face_Count, Visible_Count;
        Panel_Statistics Shown;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 0, 0}},    // nothing loaded
        {6, 3, {6, 12, 6, 12}},  // three faces seen: each drawn for both eyes
        {330, 330, {330, 660, 660, 1320}},
        {-5, 0, {-5, -10, 0, 0}},  // a negative count from a model file
    };
    for (const Case& c : cases) {
        auto scene = std::make_unique<Scene>();
        scene->Face_Count = c.Face_Count;
        scene->Visible_Count = c.Visible_Count;
        const Panel_Statistics s = Count_Statistics(*scene);
        EXPECT_EQ(s.Faces, c.Shown.Faces) << c.Face_Count;
        EXPECT_EQ(s.Triangles, c.Shown.Triangles) << c.Face_Count;
        EXPECT_EQ(s.Visible_Faces, c.Shown.Visible_Faces) << c.Face_Count;
        EXPECT_EQ(s.Visible_Triangles, c.Shown.Visible_Triangles) << c.Face_Count;
    }
}

// The double of the most negative count a file can give is beyond int16: a fault, not a wrap.
TEST(Panel_Statistics, AnOverflowRaises) {
    auto scene = std::make_unique<Scene>();
    scene->Face_Count = -32768;
    EXPECT_EQ(Fault_Kind_Of([&] { Count_Statistics(*scene); }), Fault_Kind::Overflow);
}

}  // namespace
