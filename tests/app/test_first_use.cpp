// What a newcomer meets in the window: the empty Object box says what to do, the value boxes
// take a typed value, the keys are shown, what Limit Frame Rate was is kept for the next run,
// the per-eye counts follow the picture, and the window grows with a wider screen.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>

#include "app/control_handlers.h"
#include "app/controls_layout.h"
#include "app/first_use.h"
#include "app_test_support.h"
#include "model/numeric.h"
#include "view/view.h"

namespace {

using First_Use_Test = Form_Test;

TEST_F(First_Use_Test, TheEmptyObjectBoxSaysWhatToDo) {
    Started_Form();
    EXPECT_EQ(form->Combo_Object->currentIndex(), -1);  // still nothing chosen, nothing loaded
    EXPECT_EQ(form->Combo_Object->placeholderText(), QString::fromUtf8("Choose a model\u2026"));
    EXPECT_EQ(form->Combo_Object->currentText(), "");
    EXPECT_EQ(form->scene->Face_Count, 0);
}

// A typed value moves its slider, within the range, and the slider's handler runs as for a drag.
TEST_F(First_Use_Test, TypedValuesMoveTheirSliders) {
    Started_Form();
    const struct {
        QLineEdit* Box;
        QScrollBar* Bar;
        const char* Typed;
        int Value;
    } cases[] = {
        {form->Text_Depth, form->HScroll_Depth, "120", 120},
        {form->Text_Depth, form->HScroll_Depth, "999", 200},  // held at the top of the range
        {form->Text_FOV, form->HScroll_FOV, "0", 5},          // and at the bottom
        {form->Text_Img_Sep, form->HScroll_Img_Sep, "", 325},  // nothing typed: the slider stays
        {form->Text_scale, form->HScroll_Scale, "150", 150},
    };
    for (const auto& c : cases) {
        c.Box->setText(c.Typed);
        emit c.Box->editingFinished();
        EXPECT_EQ(c.Bar->value(), c.Value) << c.Box->objectName().toStdString() << " " << c.Typed;
        EXPECT_EQ(c.Box->text(), QString::number(c.Value)) << c.Typed;
    }
    EXPECT_EQ(form->scene->Eye[1].x, 200.0f);  // Depth's handler ran
    EXPECT_EQ(form->scene->Scale, 1.5f);       // Scale's too
    // The typed FOV gives what the slider at 5 gives.
    auto moved = std::make_unique<DuomiraForm>();
    Start_Up(*moved);
    moved->HScroll_FOV->setValue(5);
    EXPECT_EQ(form->scene->Focal_Int, moved->scene->Focal_Int);
}

TEST_F(First_Use_Test, MenusShowF1AndCtrlQ) {
    EXPECT_TRUE(form->Menu_Help_Help->text().endsWith("\tF1"));
    EXPECT_EQ(form->Menu_Application_Exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Limit Frame Rate comes back as the user left it; a window whose user never touched it runs
// free as always.
TEST_F(First_Use_Test, LimitFrameRateIsKeptForTheNextRun) {
    EXPECT_FALSE(form->Menu_Application_Limit_Frame_Rate->isChecked());
    form->Menu_Application_Limit_Frame_Rate->setChecked(true);
    {
        DuomiraForm next;
        EXPECT_TRUE(next.Menu_Application_Limit_Frame_Rate->isChecked());
        EXPECT_TRUE(next.Frame->Limit_Frame_Rate);
        next.Menu_Application_Limit_Frame_Rate->setChecked(false);
    }
    DuomiraForm after;
    EXPECT_FALSE(after.Menu_Application_Limit_Frame_Rate->isChecked());
}

// The per-eye line counts what each eye's image shows from the front, as the comfort figures do;
// the panel's visible counts are both images' face drawings.
TEST_F(First_Use_Test, PerEyeCountsFollowThePicture) {
    Fake_Platform platform;
    platform.Readings = {0.5f, 2.0f};
    platform.Install(Started_Form());
    form->Combo_Object->setCurrentIndex(1);
    emit form->Combo_Object->activated(1);  // the Sphere
    Frame_Counters counters;
    Frame_Pass(*form, counters);
    const Comfort_Figures c = Measure_Comfort(*form->scene, false, form->Screen);
    EXPECT_EQ(form->Label_Eye_Counts->text(), Eye_Counts_Text(c));
    EXPECT_EQ(form->Label_Eye_Counts->text(),
              QString("Per eye: %1 / %2").arg(c.Eye_Faces[Left_Eye]).arg(c.Eye_Faces[Right_Eye]));
    EXPECT_EQ(form->Label_Visible_Faces->text().toInt(), 2 * form->scene->Visible_Count);
    EXPECT_LE(c.Eye_Faces[Left_Eye], form->scene->Visible_Count);
    EXPECT_FALSE(form->Label10->toolTip().isEmpty());
}

// On the 1920-pixel screen the window is 1920 / 1152 times its layout, so its picture is the
// surface the headless start-up gives for that screen; on the 1152-pixel one it is the layout's.
TEST_F(First_Use_Test, TheWindowGrowsWithAWiderScreen) {
    const struct {
        int X, Screen_Width;
    } cases[] = {{100, 1152}, {1300, 1920}};
    for (const auto& c : cases) {
        form = std::make_unique<DuomiraForm>();
        form->move(c.X, 100);
        Started_Form();
        ASSERT_EQ(form->screen()->geometry().width(), c.Screen_Width);
        const View_Surface expected = Window_Surface_On(c.Screen_Width);
        EXPECT_EQ(Picture_Inner_Size(*form), QSize(expected.Picture_Width, expected.Picture_Height))
            << c.Screen_Width;
        EXPECT_EQ(form->scene->Half_Width, Round_I16(expected.Picture_Width / 2.0)) << c.Screen_Width;
        EXPECT_LE(form->frameGeometry().right(), form->screen()->geometry().right());
        EXPECT_LE(form->frameGeometry().bottom(), form->screen()->geometry().bottom());
    }
}

}  // namespace
