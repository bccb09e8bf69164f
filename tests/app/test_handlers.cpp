// The controls' handlers as wired in the window: each sets its Scene fields and its echo.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/control_handlers.h"
#include "app_test_support.h"
#include "model/rotation.h"

namespace {

using Handler_Test = Form_Test;

TEST_F(Handler_Test, EachSliderDrivesItsFieldsAndEcho) {
    DuomiraForm& f = Started_Form();
    f.HScroll_Img_Sep->setValue(100);
    EXPECT_EQ(f.scene->Image_Separation, 100);
    EXPECT_EQ(f.Text_Img_Sep->text(), "100");
    f.HScroll_Depth->setValue(7);
    EXPECT_EQ(f.scene->Eye[0].x, -7.0f);
    EXPECT_EQ(f.Text_Depth->text(), "7");
    f.HScroll_FOV->setValue(75);
    EXPECT_EQ(f.scene->Focal_Int, 90);
    EXPECT_EQ(f.Text_FOV->text(), "75");
    f.HScroll_Scale->setValue(50);
    EXPECT_EQ(f.scene->Scale, 0.5f);
    EXPECT_EQ(f.Text_scale->text(), "50");
    EXPECT_EQ(f.scene->Image_Center_X[0], 361);  // 336 + 50 x 0.5: the centres follow the scale
    EXPECT_EQ(f.scene->Image_Center_X[1], 311);
}

TEST_F(Handler_Test, SliderMovedByTheKeyboardRecomputesToo) {
    DuomiraForm& f = Started_Form();
    f.HScroll_Depth->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(f.scene->Eye[1].x, 60.0f);
    EXPECT_EQ(f.Text_Depth->text(), "60");
}

// The sliders are tab stops, and their keys move them the way they point: Right adds a step and
// Left takes one away, Page Up and Page Down move by the large step as on any slider, Home and
// End go to the ends.
TEST_F(Handler_Test, SliderKeysMoveTheWayTheyPoint) {
    DuomiraForm& f = Started_Form();
    EXPECT_EQ(f.HScroll_Depth->focusPolicy(), Qt::StrongFocus);
    const struct {
        Qt::Key Key;
        int Depth;
    } cases[] = {{Qt::Key_Right, 56},    {Qt::Key_Left, 55}, {Qt::Key_PageUp, 60},
                 {Qt::Key_PageDown, 55}, {Qt::Key_End, 200}, {Qt::Key_Home, 0}};
    for (const auto& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier);
        QCoreApplication::sendEvent(f.HScroll_Depth, &press);
        EXPECT_EQ(f.HScroll_Depth->value(), c.Depth) << c.Key;
        EXPECT_EQ(f.scene->Eye[1].x, static_cast<float>(c.Depth)) << c.Key;
    }
}

TEST_F(Handler_Test, CrossEyedViewingMovesTheCentresAndDefaultKeepsIt) {
    DuomiraForm& f = Started_Form();
    f.Check_Cross->click();
    EXPECT_EQ(f.scene->Image_Center_X[0], 280);
    EXPECT_EQ(f.scene->Image_Center_X[1], 392);
    f.HScroll_Depth->setValue(10);
    f.HScroll_Img_Sep->setValue(32);
    f.Command_View_Default->click();
    EXPECT_TRUE(f.Check_Cross->isChecked());
    EXPECT_EQ(f.HScroll_Depth->value(), 55);
    EXPECT_EQ(f.HScroll_Img_Sep->value(), 325);
    EXPECT_EQ(f.scene->Image_Center_X[0], 280);  // recomputed for cross-eyed viewing
    EXPECT_EQ(f.scene->Image_Center_X[1], 392);
}

TEST_F(Handler_Test, LightingEnablesTheShadingOptionsWhichKeepTheirChoice) {
    DuomiraForm& f = Started_Form();
    f.Check_Lighting->click();
    EXPECT_TRUE(f.scene->Lighting_On);
    EXPECT_TRUE(f.Option_Flat_Shading->isEnabled());
    EXPECT_TRUE(f.Option_Gouraud_Shading->isEnabled());
    f.Option_Gouraud_Shading->click();
    EXPECT_TRUE(f.scene->Gouraud_Selected);
    EXPECT_FALSE(f.Option_Flat_Shading->isChecked());
    f.Check_Lighting->click();
    EXPECT_FALSE(f.scene->Lighting_On);
    EXPECT_FALSE(f.Option_Gouraud_Shading->isEnabled());
    EXPECT_TRUE(f.Option_Gouraud_Shading->isChecked());
    EXPECT_TRUE(f.scene->Gouraud_Selected);
}

TEST_F(Handler_Test, ShowTextureSetsTheSwitch) {
    DuomiraForm& f = Started_Form();
    f.Check_Texture->click();
    EXPECT_TRUE(f.scene->Texture_On);
    f.Check_Texture->click();
    EXPECT_FALSE(f.scene->Texture_On);
}

TEST_F(Handler_Test, ChoosingAModelLoadsItAndChoosingItAgainUndoesTheTurn) {
    DuomiraForm& f = Started_Form();
    f.Combo_Object->setCurrentIndex(0);
    emit f.Combo_Object->activated(0);  // as the list does when the user picks "Cube"
    EXPECT_EQ(f.scene->Face_Count, 6);
    EXPECT_NE(f.renderer.Texture, nullptr);
    const Vector3 first = f.scene->Faces[1].Vertex[0];
    Rotate_Model(*f.scene, 0.5f, 0.25f, 0.0f);
    ASSERT_NE(f.scene->Faces[1].Vertex[0].x, first.x);
    emit f.Combo_Object->activated(0);
    EXPECT_EQ(f.scene->Faces[1].Vertex[0].x, first.x);
    EXPECT_EQ(f.scene->Faces[1].Vertex[0].y, first.y);
    EXPECT_EQ(f.scene->Faces[1].Vertex[0].z, first.z);
    EXPECT_TRUE(host.Shown_Messages.empty());
}

}  // namespace
