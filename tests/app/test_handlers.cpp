// The controls' handlers as wired in the window: each sets its Scene fields and its echo; and the
// keys that do what the pointer does.

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWindow>

#include "app/control_handlers.h"
#include "app/view_keys.h"
#include "app_test_support.h"
#include "model/rotation.h"
#include "view/view.h"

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

// The arrow keys turn the model as a drag of View_Key_Step pixels that way would, and go into the
// drag log a saved settings file replays; from the window and from Picture1 alike.
TEST_F(Handler_Test, ArrowKeysTurnAsADragWould) {
    DuomiraForm& f = Started_Form();
    f.Combo_Object->setCurrentIndex(0);
    emit f.Combo_Object->activated(0);
    constexpr std::int16_t n = View_Key_Step;
    const struct {
        Qt::Key Key;
        std::int16_t Dx, Dy;  // the drag's motion: anchor minus pointer
    } cases[] = {{Qt::Key_Left, n, 0}, {Qt::Key_Right, -n, 0}, {Qt::Key_Up, 0, n}, {Qt::Key_Down, 0, -n}};
    for (QObject* target : {static_cast<QObject*>(&f), static_cast<QObject*>(f.Picture_Window)})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Key);
            auto expected = std::make_unique<Scene>(*f.scene);
            Turn_By_Drag(*expected, c.Dx, c.Dy);
            QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(f.scene->Faces[1].Vertex[k].x, expected->Faces[1].Vertex[k].x);
                EXPECT_EQ(f.scene->Faces[1].Vertex[k].y, expected->Faces[1].Vertex[k].y);
                EXPECT_EQ(f.scene->Faces[1].Vertex[k].z, expected->Faces[1].Vertex[k].z);
            }
            ASSERT_FALSE(f.History.Drag_Log.empty());
            EXPECT_EQ(f.History.Drag_Log.back().Dx, c.Dx);
            EXPECT_EQ(f.History.Drag_Log.back().Dy, c.Dy);
        }
    EXPECT_EQ(f.History.Drag_Log.size(), 8u);
}

// + and - step Scale, Page Up and Page Down step Depth, each by its large step as a click beside
// the thumb does; Home is the Default button. Keys no control takes reach the window.
TEST_F(Handler_Test, ViewKeysStepTheSlidersAndHomeIsDefault) {
    DuomiraForm& f = Started_Form();
    f.HScroll_FOV->setValue(40);
    const struct {
        Qt::Key Key;
        int Scale, Depth, FOV;
    } cases[] = {{Qt::Key_Plus, 110, 55, 40},   {Qt::Key_Equal, 120, 55, 40}, {Qt::Key_Minus, 110, 55, 40},
                 {Qt::Key_PageUp, 110, 60, 40}, {Qt::Key_PageDown, 110, 55, 40}, {Qt::Key_PageDown, 110, 50, 40},
                 {Qt::Key_Home, 100, 55, 20}};
    for (const auto& c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.Key, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &press);
        EXPECT_EQ(f.HScroll_Scale->value(), c.Scale) << c.Key;
        EXPECT_EQ(f.HScroll_Depth->value(), c.Depth) << c.Key;
        EXPECT_EQ(f.HScroll_FOV->value(), c.FOV) << c.Key;
    }
    EXPECT_EQ(f.scene->Scale, 1.0f);  // the handlers ran
    EXPECT_EQ(f.scene->Eye[1].x, 55.0f);
}

}  // namespace
