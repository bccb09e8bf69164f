// The view adjustments on the window's 673-pixel-wide surface (Half_Width 336) of a 1152-pixel
// screen, driven through the controls' mirror from start-up on, as the window drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "view/view.h"

namespace {

struct View : ::testing::Test {
    std::unique_ptr<Scene> Scene_ = std::make_unique<Scene>();
    Scene& S = *Scene_;
    View_Controls Controls{};

    // What start-up has measured before it sets the ranges.
    void SetUp() override {
        Init_Pi(S);
        Measure_Surface(S, 673, 281);
        S.Screen_Factor = 1;
        Controls.Picture_Width = 673;
    }
    void Start_Up(int screen_width = 1152) { Controls = Start_Up_View(S, {673, 281, screen_width}); }
};

TEST_F(View, StartUpAppliesTheDefaults) {
    Start_Up();
    EXPECT_EQ(Controls.Img_Sep, 325);
    EXPECT_EQ(Controls.Depth, 55);
    EXPECT_EQ(Controls.FOV, 20);
    EXPECT_EQ(Controls.Scale, 100);
    EXPECT_EQ(S.Scale, 1.0f);
    EXPECT_EQ(S.Image_Separation, 325);
    EXPECT_EQ(S.Image_Center_X[0], 498);  // 498.5 and 174.5, rounded to even
    EXPECT_EQ(S.Image_Center_X[1], 174);
    EXPECT_EQ(S.Eye[0].x, -55.0f);
    EXPECT_EQ(S.Eye[1].x, 55.0f);
    for (int k = 0; k < Eye_Count; ++k) {
        EXPECT_EQ(S.Eye[k].y, 0.0f);
        EXPECT_EQ(S.Eye[k].z, 100.0f);
    }
    EXPECT_EQ(S.Focal_Int, 923);
    EXPECT_NEAR(S.View_Angle, 20 * std::numbers::pi / 180, 1e-7);
    EXPECT_NEAR(S.Focal, 336.5 / std::tan(20 * std::numbers::pi / 180), 1e-3);  // from the odd width, 924.5
}

// Raising each minimum above 0 fires the handler once; the Depth slider's minimum is its value.
TEST_F(View, RangesMoveEachSliderToItsMinimum) {
    S.Eye[0].x = 7;
    Start_Up_Ranges(S, Controls);
    EXPECT_EQ(Controls.Img_Sep, 32);
    EXPECT_EQ(Controls.Depth, 0);
    EXPECT_EQ(Controls.FOV, 5);
    EXPECT_EQ(Controls.Scale, 1);
    EXPECT_EQ(S.Image_Separation, 32);
    EXPECT_EQ(S.Eye[0].x, 7.0f);  // no change fired for Depth
    EXPECT_EQ(S.Eye[0].z, 100.0f);
    EXPECT_EQ(S.Focal_Int, 3840);  // 336 / tan(5 degrees) = 3840.497
    EXPECT_EQ(S.Scale, 0.01f);
    EXPECT_EQ(S.Image_Center_X[0], 336);  // 336 +- 16 * 0.01
    EXPECT_EQ(S.Image_Center_X[1], 336);
}

TEST_F(View, SlidersAndCrossEyedViewingTable) {
    struct Case {
        const char* Name;
        bool Cross;
        int Img_Sep, FOV, Scale;
        int Center0, Center1, Focal_Int;
    };
    const Case cases[] = {
        {"defaults", false, 325, 20, 100, 498, 174, 923},
        {"cross-eyed: h = 56", true, 325, 20, 100, 280, 392, 923},
        {"cross-eyed at 32: h = -90.5, halves to even", true, 32, 20, 100, 426, 246, 923},
        {"widest field of view", false, 325, 75, 100, 498, 174, 90},
        {"parallel at 32", false, 32, 20, 100, 352, 320, 923},
        {"parallel at 512, scale 200", false, 512, 5, 200, 848, -176, 3840},
        {"cross-eyed at 512, scale 50", true, 512, 20, 50, 261, 411, 923},  // 336 -+ 74.75
    };
    for (const Case& c : cases) {
        Start_Up();
        Set_Cross(S, Controls, c.Cross);
        Set_Img_Sep(S, Controls, c.Img_Sep);
        Set_FOV(S, Controls, c.FOV);
        Set_Scale(S, Controls, c.Scale);
        EXPECT_EQ(S.Image_Center_X[0], c.Center0) << c.Name;
        EXPECT_EQ(S.Image_Center_X[1], c.Center1) << c.Name;
        EXPECT_EQ(S.Focal_Int, c.Focal_Int) << c.Name;
        EXPECT_EQ(S.Image_Separation, c.Img_Sep) << c.Name;
    }
}

// A wider screen makes the images larger: 1440 pixels give Screen_Factor 1.25.
TEST_F(View, ScaleFollowsTheScreenFactor) {
    Start_Up(1440);
    EXPECT_EQ(S.Screen_Factor, 1.25f);
    EXPECT_EQ(S.Scale, 1.25f);
    EXPECT_EQ(S.Image_Center_X[0], 539);  // 336 + 162.5 * 1.25 = 539.125
    EXPECT_EQ(S.Image_Center_X[1], 133);
}

TEST_F(View, SettingASliderToItsValueRecomputesNothing) {
    Start_Up();
    S.Image_Center_X[0] = S.Image_Center_X[1] = 0;
    S.Eye[0].x = S.Eye[1].x = 0;
    S.Focal_Int = 0;
    S.Scale = 0;
    Set_Img_Sep(S, Controls, 325);
    Set_Depth(S, Controls, 55);
    Set_FOV(S, Controls, 20);
    Set_Scale(S, Controls, 100);
    Set_Cross(S, Controls, false);
    Set_Img_Sep(S, Controls, 600);  // clamped to 512
    EXPECT_EQ(Controls.Img_Sep, 512);
    Set_Img_Sep(S, Controls, 512);
    EXPECT_EQ(S.Scale, 0.0f);
    EXPECT_EQ(S.Eye[0].x, 0.0f);
    EXPECT_EQ(S.Focal_Int, 0);
    EXPECT_EQ(S.Image_Center_X[0], 336);  // only the clamped move recomputed, at Scale 0
    Set_Depth(S, Controls, -4);           // clamped to 0: a change
    EXPECT_EQ(S.Eye[0].x, 0.0f);
    EXPECT_EQ(S.Eye[1].x, 0.0f);
    Set_Depth(S, Controls, 300);  // clamped to 200
    EXPECT_EQ(S.Eye[0].x, -200.0f);
    EXPECT_EQ(S.Eye[1].x, 200.0f);
}

TEST_F(View, DefaultKeepsCrossEyedViewingAndTheSwitches) {
    Start_Up();
    Set_Cross(S, Controls, true);
    Set_Lighting(S, Controls, true);
    Set_Gouraud(S, Controls, true);
    Set_Texture(S, Controls, true);
    Set_Img_Sep(S, Controls, 100);
    Set_Scale(S, Controls, 150);
    Set_Depth(S, Controls, 10);
    Set_FOV(S, Controls, 40);
    Set_Default_View(S, Controls);
    EXPECT_TRUE(Controls.Cross);
    EXPECT_EQ(S.Image_Center_X[0], 280);
    EXPECT_EQ(S.Image_Center_X[1], 392);
    EXPECT_EQ(S.Eye[1].x, 55.0f);
    EXPECT_EQ(S.Focal_Int, 923);
    EXPECT_TRUE(S.Lighting_On);
    EXPECT_TRUE(S.Gouraud_Selected);
    EXPECT_TRUE(S.Texture_On);
}

TEST_F(View, CheckBoxesSetTheirSwitches) {
    Start_Up();
    Set_Lighting(S, Controls, true);
    EXPECT_TRUE(S.Lighting_On);
    EXPECT_FALSE(S.Gouraud_Selected);  // flat shading starts selected
    Set_Gouraud(S, Controls, true);
    Set_Lighting(S, Controls, false);
    EXPECT_FALSE(S.Lighting_On);
    EXPECT_TRUE(S.Gouraud_Selected);  // the selection stays while the options are disabled
    Set_Texture(S, Controls, true);
    EXPECT_TRUE(S.Texture_On);
    Texture_Clicked(S, false);
    EXPECT_FALSE(S.Texture_On);
    Set_Cross(S, Controls, true);
    EXPECT_EQ(S.Image_Center_X[0], 280);
    Set_Cross(S, Controls, false);
    EXPECT_EQ(S.Image_Center_X[0], 498);
}

// The handlers the window calls from its controls, one by one.
TEST_F(View, HandlersComputeTheirFields) {
    S.Scale = 1;
    Image_Separation_Changed(S, 325, true);
    EXPECT_EQ(S.Image_Center_X[0], 280);
    Scale_Changed(S, 200, 32, false);  // Scale first, then the centres from the given separation
    EXPECT_EQ(S.Scale, 2.0f);
    EXPECT_EQ(S.Image_Separation, 32);
    EXPECT_EQ(S.Image_Center_X[0], 368);
    EXPECT_EQ(S.Image_Center_X[1], 304);
    Depth_Changed(S, 77);
    EXPECT_EQ(S.Eye[0].x, -77.0f);
    EXPECT_EQ(S.Eye[1].x, 77.0f);
    FOV_Changed(S, 75, 672);
    EXPECT_EQ(S.Focal_Int, 90);
    EXPECT_NEAR(S.Focal, 90.03, 0.01);
    Lighting_Clicked(S, true);
    EXPECT_TRUE(S.Lighting_On);
    EXPECT_THROW(FOV_Changed(S, 0, 672), Fault);  // tan 0: the slider never goes there
}

}  // namespace
