// Start-up steps 1 to 11: the values the window leaves for the first frame.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/controls_layout.h"
#include "app_test_support.h"
#include "view/view.h"

namespace {

using Start_Up_Test = Form_Test;

TEST_F(Start_Up_Test, ShowsTheWindowAndMeasuresTheDrawingSurface) {
    DuomiraForm& f = Started_Form();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.windowTitle(), "Duomira");
    EXPECT_EQ(f.scene->Half_Width, 336);   // 673 / 2 = 336.5, half to even
    EXPECT_EQ(f.scene->Half_Height, 140);  // 281 / 2 = 140.5, half to even
    EXPECT_EQ(f.scene->Pi, 3.14159274f);
    EXPECT_EQ(f.scene->Pi, static_cast<float>(std::atan(1.0) * 4.0));
    EXPECT_EQ(f.Help_File, QString(DUOMIRA_PROGRAM_DIR "/DuomiraHelp.html"));
}

TEST_F(Start_Up_Test, SetsEverySliderRangeAndTheDefaultView) {
    DuomiraForm& f = Started_Form();
    struct Case {
        QScrollBar* Slider;
        QLineEdit* Echo;
        Slider_Range Range;
        int Min, Max, Small, Large, Value;
    };
    const Case cases[] = {
        {f.HScroll_Img_Sep, f.Text_Img_Sep, Img_Sep_Range, 32, 512, 1, 5, 325},
        {f.HScroll_Depth, f.Text_Depth, Depth_Range, 0, 200, 1, 5, 55},
        {f.HScroll_FOV, f.Text_FOV, FOV_Range, 5, 75, 1, 5, 20},
        {f.HScroll_Scale, f.Text_scale, Scale_Range, 1, 200, 1, 10, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Slider->objectName().toStdString());
        EXPECT_EQ(c.Slider->minimum(), c.Min);
        EXPECT_EQ(c.Slider->maximum(), c.Max);
        EXPECT_EQ(c.Slider->singleStep(), c.Small);
        EXPECT_EQ(c.Slider->pageStep(), c.Large);
        EXPECT_EQ(c.Slider->value(), c.Value);
        EXPECT_EQ(c.Echo->text(), QString::number(c.Value));
    }
    const Scene& s = *f.scene;
    EXPECT_EQ(s.Image_Separation, 325);
    EXPECT_EQ(s.Eye[0].x, -55.0f);
    EXPECT_EQ(s.Eye[1].x, 55.0f);
    EXPECT_EQ(s.Eye[0].z, 100.0f);
    EXPECT_EQ(s.Eye[1].z, 100.0f);
    EXPECT_EQ(s.Focal_Int, 923);  // FOV 20 over a half width of 336
}

// The window opens on the 1152-pixel screen of the test platform: Screen_Factor is exactly 1,
// which gives the image centres 498 and 174.
TEST_F(Start_Up_Test, ScreenFactorIsOneOnA1152PixelScreen) {
    DuomiraForm& f = Started_Form();
    ASSERT_EQ(f.screen()->geometry().width(), 1152);
    EXPECT_EQ(f.scene->Screen_Factor, 1.0f);
    EXPECT_EQ(f.scene->Scale, 1.0f);
    EXPECT_EQ(f.scene->Image_Center_X[0], 498);
    EXPECT_EQ(f.scene->Image_Center_X[1], 174);
}

TEST_F(Start_Up_Test, ScreenFactorComesFromTheScreenTheWindowIsOn) {
    form->move(1300, 100);  // onto the 1920-pixel screen
    DuomiraForm& f = Started_Form();
    ASSERT_EQ(f.screen()->geometry().width(), 1920);
    EXPECT_EQ(f.scene->Screen_Factor, static_cast<float>(1920 / 1152.0));
    EXPECT_GT(f.scene->Scale, 1.0f);  // the images grow with the screen
}

// The window's start-up and the headless one leave the same Scene, and the scroll bars hold
// what the controls' mirror holds, on either screen of the test platform.
TEST_F(Start_Up_Test, LeavesTheSameSceneAsTheHeadlessStartUp) {
    for (const int x : {100, 1300}) {  // on the 1152-pixel screen, then on the 1920-pixel one
        SCOPED_TRACE(x);
        form = std::make_unique<DuomiraForm>();
        form->move(x, 100);
        const Scene& window = *Started_Form().scene;
        const QRect inner = form->Picture1->contentsRect();
        auto headless = std::make_unique<Scene>();
        const View_Controls controls =
            Start_Up_View(*headless, {inner.width(), inner.height(), form->screen()->geometry().width()});
        const Scene& h = *headless;
        EXPECT_EQ(window.Pi, h.Pi);
        EXPECT_EQ(window.Half_Width, h.Half_Width);
        EXPECT_EQ(window.Half_Height, h.Half_Height);
        EXPECT_EQ(window.Screen_Factor, h.Screen_Factor);
        EXPECT_EQ(window.Scale, h.Scale);
        EXPECT_EQ(window.Image_Separation, h.Image_Separation);
        EXPECT_EQ(window.View_Angle, h.View_Angle);
        EXPECT_EQ(window.Focal, h.Focal);
        EXPECT_EQ(window.Focal_Int, h.Focal_Int);
        for (int k = 0; k < Eye_Count; ++k) {
            EXPECT_EQ(window.Image_Center_X[k], h.Image_Center_X[k]) << k;
            EXPECT_EQ(window.Eye[k].x, h.Eye[k].x) << k;
            EXPECT_EQ(window.Eye[k].y, h.Eye[k].y) << k;
            EXPECT_EQ(window.Eye[k].z, h.Eye[k].z) << k;
        }
        EXPECT_EQ(window.Light_Dir.x, h.Light_Dir.x);
        EXPECT_EQ(window.Light_Dir.y, h.Light_Dir.y);
        EXPECT_EQ(window.Light_Dir.z, h.Light_Dir.z);
        EXPECT_EQ(window.Lighting_On, h.Lighting_On);
        EXPECT_EQ(window.Texture_On, h.Texture_On);
        EXPECT_EQ(window.Gouraud_Selected, h.Gouraud_Selected);
        EXPECT_EQ(window.Face_Count, h.Face_Count);
        EXPECT_EQ(window.Visible_Count, h.Visible_Count);
        // The whole record too: any field one path writes and the other does not shows here.
        EXPECT_EQ(std::memcmp(&window, &h, sizeof(Scene)), 0);
        EXPECT_EQ(form->HScroll_Img_Sep->value(), controls.Img_Sep);
        EXPECT_EQ(form->HScroll_Depth->value(), controls.Depth);
        EXPECT_EQ(form->HScroll_FOV->value(), controls.FOV);
        EXPECT_EQ(form->HScroll_Scale->value(), controls.Scale);
        EXPECT_EQ(Picture_Inner_Width(*form), controls.Picture_Width);
    }
}

TEST_F(Start_Up_Test, FillsTheModelListWithNothingChosen) {
    DuomiraForm& f = Started_Form();
    ASSERT_EQ(f.Combo_Object->count(), 4);
    EXPECT_EQ(f.Combo_Object->itemText(0), "Cube");
    EXPECT_EQ(f.Combo_Object->itemText(1), "Sphere");
    EXPECT_EQ(f.Combo_Object->itemText(2), "BoxFrame");
    EXPECT_EQ(f.Combo_Object->itemText(3), "Doughnut");
    EXPECT_EQ(f.Combo_Object->currentIndex(), -1);
    EXPECT_EQ(f.Combo_Object->currentText(), "");
    EXPECT_EQ(f.scene->Face_Count, 0);  // nothing loaded
}

TEST_F(Start_Up_Test, LeavesTheCountsAtZeroAndFlatShadingChosen) {
    DuomiraForm& f = Started_Form();
    for (QLabel* count :
         {f.Label_Total_Faces, f.Label_Total_Triangles, f.Label_Visible_Faces, f.Label_Visible_Triangles})
        EXPECT_EQ(count->text(), "0") << count->objectName().toStdString();
    EXPECT_EQ(f.FPS_Display->text(), "");
    EXPECT_TRUE(f.Option_Flat_Shading->isChecked());
    EXPECT_FALSE(f.Option_Flat_Shading->isEnabled());
    EXPECT_FALSE(f.Option_Gouraud_Shading->isEnabled());
    EXPECT_FALSE(f.scene->Lighting_On);
    EXPECT_FALSE(f.scene->Gouraud_Selected);
    EXPECT_NE(f.renderer.Device, nullptr);     // step 10
    const Vector3 light = f.scene->Light_Dir;  // step 11: a unit vector
    EXPECT_NEAR(light.x * light.x + light.y * light.y + light.z * light.z, 1.0f, 1e-6f);
}

}  // namespace
