// The comfort figures of hand-made scenes, checked against the projection's own formulas:
// a corner at camera distance z lands Focal_Int * Scale * (eye x - corner x) / z pixels from
// its eye's image centre, so a corner's parallax is the centres' distance minus
// 2 * Depth * Focal_Int * Scale / z, whatever its x.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/model_file.h"
#include "pipeline/pipeline.h"
#include "stereo/stereo.h"

namespace {

constexpr double Mm_Per_Px = 25.4 / 96;  // the default screen geometry's 96 pixels per inch

struct Comfort : ::testing::Test {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    View_Controls controls{};

    // The window's start-up on its 673 x 281 surface of a 1152-pixel screen: the defaults.
    void SetUp() override { controls = Start_Up_View(*scene, Window_Surface); }
    // Face f: a square of side 20 facing the viewer at model depth z, or, turned, one in the plane
    // x = 0 facing +x, which only eye 1 (at x = +Depth) sees from the front.
    void Put_Square(int f, float z, float half_side = 10) {
        const float h = half_side;
        const Vector3 corners[4] = {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}};
        for (int j = 0; j < 4; ++j) scene->Faces[f].Vertex[j] = corners[j];
    }
    void Put_Side_Face(int f) {
        const Vector3 corners[4] = {{0, 10, -10}, {0, 10, 10}, {0, -10, 10}, {0, -10, -10}};
        for (int j = 0; j < 4; ++j) scene->Faces[f].Vertex[j] = corners[j];
    }
    Comfort_Figures Measure(int faces, bool cross = false, Screen_Geometry screen = {}) {
        scene->Face_Count = static_cast<std::int16_t>(faces);
        Compute_Normals(*scene);
        Cull_Faces(*scene);
        Project_Faces(*scene);
        return Measure_Comfort(*scene, cross, screen);
    }
    // The parallax the projection predicts for model depth z, pixels.
    double Predicted_Px(float z) const {
        const double camera_z = scene->Eye[0].z - static_cast<double>(z) + scene->Focal;
        const double centres = scene->Image_Center_X[0] - scene->Image_Center_X[1];
        return centres - 2.0 * scene->Eye[1].x * scene->Focal_Int * scene->Scale / camera_z;
    }
};

TEST_F(Comfort, ParallaxOfASquareAtKnownDepths) {
    struct Case {
        const char* name;
        int depth;
        float z;
    };
    const Case cases[] = {
        {"at the origin", 55, 0},
        {"nearer", 55, 500},
        {"in the eyes' plane", 55, 100},
        {"far away", 55, -50000},
        {"no depth: the separation", 0, 250},
    };
    for (const Case& c : cases) {
        Set_Depth(*scene, controls, c.depth);
        Put_Square(1, c.z);
        const Comfort_Figures f = Measure(1);
        ASSERT_TRUE(f.Has_Corners) << c.name;
        EXPECT_NEAR(f.Parallax_Min_Px, Predicted_Px(c.z), 1e-3) << c.name;
        EXPECT_NEAR(f.Parallax_Max_Px, Predicted_Px(c.z), 1e-3) << c.name;
        EXPECT_NEAR(f.Parallax_Max_Mm, Predicted_Px(c.z) * Mm_Per_Px, 1e-3) << c.name;
        EXPECT_EQ(f.Center_Distance_Px, 324) << c.name;  // 498 - 174
        EXPECT_NEAR(f.Center_Distance_Mm, 324 * Mm_Per_Px, 1e-9) << c.name;
    }
    // By hand: at the origin the camera is 100 + 924.5 away, so 324 - 2 * 55 * 923 / 1024.5 = 224.9;
    // the separation is reached only far away, and Depth 0 gives it at any depth.
    Put_Square(1, 0);
    Set_Depth(*scene, controls, 55);
    EXPECT_NEAR(Measure(1).Parallax_Max_Px, 224.9, 0.05);
    Put_Square(1, -50000);
    EXPECT_NEAR(Measure(1).Parallax_Max_Px, 324, 2.1);
}

// Nearer corners have the smaller (more crossed) parallax; both squares' figures come out.
TEST_F(Comfort, MinimumIsTheNearestCornerAndMaximumTheFarthest) {
    Put_Square(1, 300);
    Put_Square(2, -300);
    const Comfort_Figures f = Measure(2);
    EXPECT_NEAR(f.Parallax_Min_Px, Predicted_Px(300), 1e-3);
    EXPECT_NEAR(f.Parallax_Max_Px, Predicted_Px(-300), 1e-3);
    EXPECT_EQ(f.Eye_Faces, (std::array<std::uint64_t, 2>{2, 2}));
}

TEST_F(Comfort, PerEyeCountsFollowEachEyesSide) {
    Put_Square(1, 0);
    Put_Side_Face(2);
    const Comfort_Figures f = Measure(2);
    EXPECT_EQ(scene->Visible_Count, 2);
    EXPECT_EQ(f.Eye_Faces[0], 1u);  // eye 0 at x = -55 sees the side face from behind
    EXPECT_EQ(f.Eye_Faces[1], 2u);
    EXPECT_FALSE(Measure(0).Has_Corners);
    EXPECT_EQ(Measure(0).Eye_Faces, (std::array<std::uint64_t, 2>{0, 0}));
}

// Parallel viewing: far corners at 96 dpi lie 81 mm apart, more than 63 mm eyes can follow; the
// separation offered ends the divergence, and a few units more would not.
TEST_F(Comfort, ParallelDivergenceAndItsFix) {
    Put_Square(1, -5000);
    const Comfort_Figures f = Measure(1);
    EXPECT_NEAR(f.Parallax_Max_Mm, Predicted_Px(-5000) * Mm_Per_Px, 1e-3);
    ASSERT_TRUE(f.Diverges);
    ASSERT_GT(f.Fix_Separation, 0);
    EXPECT_NE(Comfort_Verdict(f, {}).find("Image Separation to " + std::to_string(f.Fix_Separation)),
              std::string::npos);
    Set_Img_Sep(*scene, controls, f.Fix_Separation);
    EXPECT_FALSE(Measure(1).Diverges);
    EXPECT_LE(Measure(1).Parallax_Max_Mm, 63.0);
    Set_Img_Sep(*scene, controls, f.Fix_Separation + 4);
    EXPECT_TRUE(Measure(1).Diverges);
    // Wider eyes need no fix; with big pixels (10 per inch) and eyes 20 mm apart not even the
    // smallest separation is enough.
    EXPECT_FALSE(Measure(1, false, {96, 90, 600}).Diverges);
    const Comfort_Figures coarse = Measure(1, false, {10, 20, 600});
    EXPECT_TRUE(coarse.Diverges);
    EXPECT_EQ(coarse.Fix_Separation, 0);
    EXPECT_NE(Comfort_Verdict(coarse, {10, 20, 600}).find("no Image Separation"), std::string::npos);
}

// Cross-eyed: centres 280 and 392, so the nearer corners are crossed by 112 pixels plus the eyes'
// offset; the eyes converge by 2 atan((eye + crossed) / 2 / viewing distance).
TEST_F(Comfort, CrossEyedConvergenceAgainstTheNearPoint) {
    Set_Cross(*scene, controls, true);
    Put_Square(1, 0);
    const Comfort_Figures f = Measure(1, true);
    const double crossed_mm = -Predicted_Px(0) * Mm_Per_Px;
    EXPECT_NEAR(crossed_mm, (112 + 99.1) * Mm_Per_Px, 0.05);
    EXPECT_NEAR(f.Convergence_Deg, 2 * std::atan((63 + crossed_mm) / 1200) * 180 / M_PI, 1e-6);
    EXPECT_NEAR(f.Convergence_Limit_Deg, 2 * std::atan(31.5 / 250) * 180 / M_PI, 1e-9);  // 14.4
    EXPECT_FALSE(f.Too_Converged);
    EXPECT_FALSE(f.Diverges);  // no divergence verdict in this mode
    const Comfort_Figures close = Measure(1, true, {96, 63, 300});
    EXPECT_TRUE(close.Too_Converged);
    EXPECT_NE(Comfort_Verdict(close, {96, 63, 300}).find("too much convergence"), std::string::npos);
}

// What free viewing cannot fuse, whatever the eyes' limits: an image running into the other's
// half, a cut at the edge, and in parallel viewing a point whose lines of sight cross before the
// screen. Each problem's fix, applied, ends it; the defaults have none of them.
TEST_F(Comfort, ProblemsFreeViewingCannotFuseAndTheirFixes) {
    struct Case {
        const char* name;
        float half_side, z;
        int depth, scale;
        bool cross;
        bool overlap, off_picture, crossed_in_front;
        const char* verdict_part;
    };
    const Case cases[] = {
        {"defaults", 10, 0, 55, 100, false, false, false, false, "comfortable"},
        {"defaults, cross-eyed", 10, 0, 55, 100, true, false, false, false, "comfortable"},
        // Depth 200 pulls eye 0's image 180 px toward the middle: the images overlap and the
        // square's parallax, 324 - 2 * 200 * 923 / 1024.5, is crossed.
        {"deep: a jumble in front", 50, 0, 200, 100, false, true, false, true, "into each other's half"},
        {"too big for the picture", 400, 0, 55, 100, false, true, true, false, "beyond the picture's edge"},
        {"near, large, cross-eyed", 150, 0, 55, 100, true, true, false, false, "into each other's half"},
        {"scaled up past the edges", 80, 0, 55, 200, false, false, true, false, "set Scale to"},
    };
    for (const Case& c : cases) {
        Set_Cross(*scene, controls, c.cross);
        Set_Depth(*scene, controls, c.depth);
        Set_Scale(*scene, controls, c.scale);
        Set_Img_Sep(*scene, controls, Img_Sep_Range.Default);
        Put_Square(1, c.z, c.half_side);
        const Comfort_Figures f = Measure(1, c.cross);
        EXPECT_EQ(f.Overlap_Px > 0, c.overlap) << c.name << ": " << f.Overlap_Px;
        EXPECT_EQ(f.Off_Picture, c.off_picture) << c.name;
        EXPECT_EQ(f.Crossed_In_Front, c.crossed_in_front) << c.name;
        EXPECT_NE(Comfort_Verdict(f, {}).find(c.verdict_part), std::string::npos)
            << c.name << ": " << Comfort_Verdict(f, {});
        if (f.Fix_Overlap_Separation > 0) {
            Set_Img_Sep(*scene, controls, f.Fix_Overlap_Separation);
            EXPECT_EQ(Measure(1, c.cross).Overlap_Px, 0) << c.name;
            Set_Img_Sep(*scene, controls, Img_Sep_Range.Default);
        }
        if (f.Fix_Crossed_Separation > 0) {
            Set_Img_Sep(*scene, controls, f.Fix_Crossed_Separation);
            const Comfort_Figures fixed = Measure(1, c.cross);
            EXPECT_FALSE(fixed.Crossed_In_Front) << c.name;
            EXPECT_FALSE(fixed.Diverges) << c.name;
            Set_Img_Sep(*scene, controls, Img_Sep_Range.Default);
        }
        if (f.Fix_Scale > 0) {
            Set_Scale(*scene, controls, f.Fix_Scale);
            EXPECT_FALSE(Measure(1, c.cross).Off_Picture) << c.name;
            Set_Scale(*scene, controls, f.Fix_Scale + 2);  // the fix is within a pixel or two of the edge
            EXPECT_TRUE(Measure(1, c.cross).Off_Picture) << c.name;
        }
    }
}

// Each eye's image is where its corners are: the square at the origin is centred on its eye's
// image centre, offset by the eye's own position.
TEST_F(Comfort, ImageExtentsFollowTheCorners) {
    Put_Square(1, 0, 10);
    const Comfort_Figures f = Measure(1);
    for (int k = 0; k < 2; ++k) {
        double left = 1e9, right = -1e9;
        for (int j = 0; j < 4; ++j) {
            left = std::min<double>(left, scene->Lit_Vertices[k][1][j].sx);
            right = std::max<double>(right, scene->Lit_Vertices[k][1][j].sx);
        }
        EXPECT_EQ(f.Image[k].Left, left) << k;
        EXPECT_EQ(f.Image[k].Right, right) << k;
        EXPECT_NEAR((f.Image[k].Top + f.Image[k].Bottom) / 2, scene->Half_Height, 1e-3) << k;
    }
    EXPECT_LT(f.Image[Left_Eye].Right, scene->Half_Width);  // parallel: the left eye's image on the left
    EXPECT_GT(f.Image[Right_Eye].Left, scene->Half_Width);
}

}  // namespace
