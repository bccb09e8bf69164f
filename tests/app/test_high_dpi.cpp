// The window at a device pixel ratio of 2 (Qt's offscreen platform, one screen of 2304 x 1728
// pixels, QT_SCALE_FACTOR=2): the window is twice as large, start-up measures the picture in
// physical pixels, and the frame is drawn at that resolution, not scaled up. The Scene it leaves is
// the window-free start-up's for a 1346 x 562 surface on a 2304-pixel screen, so Screen_Factor is 2.
// tests/app/high_dpi_xvfb.sh checks what the screen then shows.

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <memory>

#include "app/controls_layout.h"
#include "app/picture_output.h"
#include "app_test_support.h"
#include "model/model_file.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"
#include "snapshot.h"
#include "view/view.h"

namespace {

// Before the application object exists (the first fixture makes it), whoever runs the program.
const bool Double_Scale = [] {
    qputenv("QT_QPA_PLATFORM",
            "offscreen:configfile=" DUOMIRA_SOURCE_DIR "/tests/app/offscreen_high_dpi.json");
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

constexpr View_Surface Double_Surface{1346, 562, 2304};

class High_Dpi_Test : public Form_Test {
protected:
    DuomiraForm& Started_On_Double_Screen() {
        DuomiraForm& f = Started_Form();
        EXPECT_TRUE(Double_Scale);
        EXPECT_EQ(f.devicePixelRatio(), 2.0) << "the test platform's screen is not of ratio 2";
        platform.Install(f);
        return f;
    }
    Fake_Platform platform;
};

// The frame the window-free start-up draws for the Sphere on the doubled surface.
QImage Headless_Sphere(const View_Surface& surface) {
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Start_Up_View(*scene, surface);
    Init_Direct3D_Offscreen(renderer, surface.Picture_Width, surface.Picture_Height);
    Init_Light(*scene);
    Load_Model(*scene, DUOMIRA_PROGRAM_DIR, "Sphere.def",
               [&](const std::string& name) { Load_Texture(renderer, DUOMIRA_PROGRAM_DIR, name); });
    Cull_Faces(*scene);
    Project_Faces(*scene);
    Draw_Scene(*scene, renderer);
    return Back_Buffer_Image(*renderer.Device);
}

TEST_F(High_Dpi_Test, StartUpMeasuresThePictureAndTheScreenInPhysicalPixels) {
    DuomiraForm& f = Started_On_Double_Screen();
    EXPECT_EQ(f.size() * f.devicePixelRatio(), QSize(1348, 2 * f.height()));
    EXPECT_EQ(f.Picture1->contentsRect().size(), QSize(673, 281));  // the layout's units
    EXPECT_EQ(Picture_Inner_Size(f), QSize(1346, 562));

    Scene expected{};
    Start_Up_View(expected, Double_Surface);
    const Scene& s = *f.scene;
    EXPECT_EQ(s.Half_Width, 673);
    EXPECT_EQ(s.Half_Height, 281);
    EXPECT_EQ(s.Screen_Factor, 2.0f);  // 2304 physical pixels across / 1152
    EXPECT_EQ(s.Scale, 2.0f);
    EXPECT_EQ(s.Image_Center_X[0], 998);  // 673 + 162.5 * 2: the 1x centres 498 and 174, doubled
    EXPECT_EQ(s.Image_Center_X[1], 348);  // about the doubled middle
    for (const auto& [name, got, want] :
         {std::tuple{"Focal", s.Focal, expected.Focal},
          std::tuple{"Screen_Factor", s.Screen_Factor, expected.Screen_Factor},
          std::tuple{"Scale", s.Scale, expected.Scale},
          std::tuple{"View_Angle", s.View_Angle, expected.View_Angle}})
        EXPECT_EQ(got, want) << name;
    EXPECT_EQ(s.Focal_Int, expected.Focal_Int);
    EXPECT_EQ(s.Image_Center_X[0], expected.Image_Center_X[0]);
    EXPECT_EQ(s.Image_Center_X[1], expected.Image_Center_X[1]);
}

TEST_F(High_Dpi_Test, TheFrameIsDrawnAtThePhysicalResolution) {
    DuomiraForm& f = Started_On_Double_Screen();
    emit f.Combo_Object->activated(1);  // "Sphere"
    Frame_Counters counters;
    Frame_Pass(f, counters);

    const QImage frame = Back_Buffer_Image(*f.renderer.Device);
    ASSERT_EQ(frame.size(), QSize(1346, 562));
    const QImage expected = Headless_Sphere(Double_Surface);
    EXPECT_TRUE(frame == expected) << "the window's frame differs from the doubled headless one";
}

// The settings a save writes name the surface and the screen in the pixels the window draws, so
// duomira-snapshot remakes the doubled frame exactly, perspective included.
TEST_F(High_Dpi_Test, SavedSettingsRemakeTheDoubledFrame) {
    DuomiraForm& f = Started_On_Double_Screen();
    emit f.Combo_Object->activated(1);  // "Sphere"
    Frame_Counters counters;
    Frame_Pass(f, counters);
    Snapshot_Options options;
    options.Picture = Window_Settings(f);
    EXPECT_EQ(options.Picture.Surface_Width, 1346);
    EXPECT_EQ(options.Picture.Screen_Width, 2304);
    Snapshot_Stats stats{};
    EXPECT_TRUE(Render_Snapshot(options, stats) == Back_Buffer_Image(*f.renderer.Device));
}

}  // namespace
