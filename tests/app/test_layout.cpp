// The window laid out: size and place, every control, the menu bar.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWindow>

#include "app_test_support.h"

namespace {

struct Expected_Control {
    const char* Name;
    const char* Kind;  // Qt class
    const char* Caption;
    const char* Parent;
    QRect Geometry;  // pixels, in the parent
    bool Right_Aligned;
    bool Enabled;
};

// Twips / 15, worked out by hand.
const Expected_Control Controls[] = {
    {"Frame1", "QGroupBox", "View Adjustments", "Client_Area", {8, 288, 305, 161}, false, true},
    {"Label1", "QLabel", "Image Separation", "Frame1", {16, 24, 89, 17}, false, true},
    {"Text_Img_Sep", "QLineEdit", "", "Frame1", {104, 24, 33, 19}, true, true},
    {"HScroll_Img_Sep", "QScrollBar", "", "Frame1", {144, 24, 153, 17}, false, true},
    {"Label2", "QLabel", "Depth", "Frame1", {16, 48, 33, 17}, false, true},
    {"Text_Depth", "QLineEdit", "", "Frame1", {104, 48, 33, 19}, true, true},
    {"HScroll_Depth", "QScrollBar", "", "Frame1", {144, 48, 153, 17}, false, true},
    {"Label3", "QLabel", "FOV", "Frame1", {16, 72, 25, 17}, false, true},
    {"Text_FOV", "QLineEdit", "", "Frame1", {104, 72, 33, 19}, true, true},
    {"HScroll_FOV", "QScrollBar", "", "Frame1", {144, 72, 153, 17}, false, true},
    {"Label5", "QLabel", "Scale", "Frame1", {16, 96, 41, 17}, false, true},
    {"Text_scale", "QLineEdit", "", "Frame1", {104, 96, 33, 19}, true, true},
    {"HScroll_Scale", "QScrollBar", "", "Frame1", {144, 96, 153, 17}, false, true},
    {"Check_Cross", "QCheckBox", "Cross Eyed Viewing", "Frame1", {16, 128, 121, 17}, false, true},
    {"Command_View_Default", "QPushButton", "Default", "Frame1", {184, 128, 81, 25}, false, true},
    {"Frame2", "QGroupBox", "Object", "Client_Area", {320, 288, 193, 161}, false, true},
    {"Label4", "QLabel", "Object:", "Frame2", {16, 24, 49, 17}, false, true},
    {"Combo_Object", "QComboBox", "", "Frame2", {56, 24, 129, 21}, false, true},
    {"Check_Texture", "QCheckBox", "Show Texture", "Frame2", {24, 56, 89, 17}, false, true},
    {"Frame4", "QGroupBox", "", "Frame2", {16, 80, 169, 73}, false, true},
    {"Check_Lighting", "QCheckBox", "Dynamic Lighting", "Frame4", {8, 0, 105, 17}, false, true},
    {"Option_Flat_Shading", "QRadioButton", "Flat Shading", "Frame4", {16, 24, 89, 17}, false, false},
    {"Option_Gouraud_Shading", "QRadioButton", "Gouraud Shading", "Frame4", {16, 48, 113, 17}, false, false},
    {"Frame5", "QGroupBox", "Information", "Client_Area", {520, 288, 145, 161}, false, true},
    {"Label7", "QLabel", "FPS -", "Frame5", {16, 24, 33, 17}, false, true},
    {"FPS_Display", "QLabel", "", "Frame5", {48, 24, 25, 17}, true, true},
    {"Label_Detail", "QLabel", "", "Frame5", {76, 24, 65, 17}, false, true},
    {"Label8", "QLabel", "Faces/Triangles", "Frame5", {16, 48, 81, 17}, false, true},
    {"Label6", "QLabel", "Total in object", "Frame5", {24, 72, 81, 17}, false, true},
    {"Label_Total_Faces", "QLabel", "0", "Frame5", {48, 88, 25, 17}, true, true},
    {"Label12", "QLabel", "/", "Frame5", {88, 88, 9, 17}, false, true},
    {"Label_Total_Triangles", "QLabel", "0", "Frame5", {96, 88, 25, 17}, true, true},
    {"Label10", "QLabel", "Visible on Screen", "Frame5", {24, 112, 97, 17}, false, true},
    {"Label_Visible_Faces", "QLabel", "0", "Frame5", {48, 128, 25, 17}, true, true},
    {"Label13", "QLabel", "/", "Frame5", {88, 128, 9, 17}, false, true},
    {"Label_Visible_Triangles", "QLabel", "0", "Frame5", {96, 128, 25, 17}, true, true},
    {"Label_Eye_Counts", "QLabel", "", "Frame5", {24, 144, 113, 15}, false, true},
};

QString Caption_Of(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
    if (auto* text = qobject_cast<const QLineEdit*>(w)) return text->text();
    return {};
}

bool Right_Aligned(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->alignment() & Qt::AlignRight;
    if (auto* text = qobject_cast<const QLineEdit*>(w)) return text->alignment() & Qt::AlignRight;
    return false;
}

using Layout_Test = Form_Test;

TEST_F(Layout_Test, EveryControlHasItsKindCaptionPlaceAlignmentAndState) {
    for (const Expected_Control& c : Controls) {
        SCOPED_TRACE(c.Name);
        auto* w = form->findChild<QWidget*>(c.Name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), c.Kind);
        EXPECT_EQ(Caption_Of(w), QString(c.Caption));
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString(c.Parent));
        EXPECT_EQ(w->geometry(), c.Geometry);
        EXPECT_EQ(Right_Aligned(w), c.Right_Aligned);
        EXPECT_EQ(w->isEnabled(), c.Enabled);
    }
}

TEST_F(Layout_Test, ControlsBehaveAsTheirKindSays) {
    // The value boxes take a typed value (echo_entry.h): digits only.
    for (QLineEdit* text : {form->Text_Img_Sep, form->Text_Depth, form->Text_FOV, form->Text_scale}) {
        EXPECT_FALSE(text->isReadOnly()) << text->objectName().toStdString();
        ASSERT_NE(text->validator(), nullptr) << text->objectName().toStdString();
    }
    for (QScrollBar* s :
         {form->HScroll_Img_Sep, form->HScroll_Depth, form->HScroll_FOV, form->HScroll_Scale}) {
        EXPECT_EQ(s->orientation(), Qt::Horizontal);
        EXPECT_TRUE(s->hasTracking());  // the view follows the thumb while it is dragged
        EXPECT_EQ(s->value(), 0);       // until start-up sets the ranges
    }
    EXPECT_FALSE(form->Combo_Object->isEditable());
    EXPECT_TRUE(form->Option_Flat_Shading->isChecked());
    EXPECT_FALSE(form->Option_Gouraud_Shading->isChecked());
}

// A caption cut short is easy to miss by eye: every one fits the box the layout gives it.
TEST_F(Layout_Test, EveryCaptionFitsItsControl) {
    for (const Expected_Control& c : Controls) {
        auto* w = form->findChild<QWidget*>(c.Name);
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            EXPECT_LE(w->sizeHint().width(), w->width()) << c.Name;
        }
    }
}

TEST_F(Layout_Test, PictureIsANativeWindowOfItsOwnWithACrossHair) {
    ASSERT_NE(form->Picture1, nullptr);
    ASSERT_NE(form->Picture_Window, nullptr);
    EXPECT_EQ(form->Picture1->objectName(), "Picture1");
    EXPECT_EQ(form->Picture1->parentWidget(), form->centralWidget());
    EXPECT_EQ(form->Picture1->geometry(), QRect(0, 0, 673, 281));
    EXPECT_EQ(form->Picture1->contentsRect().size(), QSize(673, 281));  // no border inside
    EXPECT_EQ(form->Picture_Window->surfaceType(), QSurface::RasterSurface);
    EXPECT_EQ(form->Picture_Window->cursor().shape(), Qt::CrossCursor);
    form->show();
    EXPECT_NE(form->Picture_Window->winId(), form->winId());
    EXPECT_EQ(form->Picture_Window->size(), QSize(673, 281));
}

TEST_F(Layout_Test, WindowHasAFixedClientAreaBelowTheMenuAtItsPlace) {
    EXPECT_EQ(form->centralWidget()->size(), QSize(674, 457));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // not resizable
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    form->show();
    EXPECT_EQ(form->centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(26, 150));
    EXPECT_EQ(form->centralWidget()->y(), form->menuBar()->height());
}

TEST_F(Layout_Test, MenuBarHasItsCommandsAccessKeysAndSeparator) {
    QList<QAction*> bar = form->menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);  // the View menu of the stereo modes between the design's two
    EXPECT_EQ(bar[0]->text(), "&Application");
    EXPECT_EQ(bar[1]->text(), "&View");
    EXPECT_EQ(bar[2]->text(), "&Help");
    EXPECT_EQ(bar[0]->menu()->objectName(), "Menu_Application");
    EXPECT_EQ(bar[1]->menu()->objectName(), "Menu_View");
    EXPECT_EQ(bar[2]->menu()->objectName(), "Menu_Help");

    // Opening a model, its up axis, the recent files and the frame rate, then the picture
    // commands, then Exit, which stays last.
    QList<QAction*> application = bar[0]->menu()->actions();
    ASSERT_EQ(application.size(), 10);
    EXPECT_EQ(application[1]->menu(), form->Menu_Application_Up_Axis);
    EXPECT_EQ(application[1]->text(), "&Up Axis");
    EXPECT_FALSE(form->Menu_Application_Up_Axis->isEnabled());  // nothing imported on screen
    application.removeAt(1);
    const struct {
        QAction* action;
        const char* name;
        const char* text;
        QKeySequence keys;
    } items[] = {
        {form->Menu_Application_Open, "Menu_Application_Open", "&Open Model...", QKeySequence("Ctrl+O")},
        {form->Menu_Application_Recent->menuAction(), "Menu_Application_Recent", "Open &Recent", {}},
        {form->Menu_Application_Limit_Frame_Rate,
         "Menu_Application_Limit_Frame_Rate",
         "&Limit Frame Rate",
         {}},
        {nullptr, "Menu_Application_separator", "", {}},
        {form->Menu_Application_Save_Picture, "Menu_Application_Save_Picture", "Save &Picture...",
         QKeySequence(Qt::CTRL | Qt::Key_S)},
        {form->Menu_Application_Copy_Pair, "Menu_Application_Copy_Pair", "&Copy Pair",
         QKeySequence(Qt::CTRL | Qt::Key_C)},
        {form->Menu_Application_Stereo_Comfort, "Menu_Application_Stereo_Comfort", "Stereo C&omfort...", {}},
        {nullptr, "Menu_Application_separator2", "", {}},
        {form->Menu_Application_Exit, "Menu_Application_Exit", "&Exit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(application[i]->objectName(), items[i].name);
        EXPECT_EQ(application[i]->isSeparator(), items[i].action == nullptr);
        if (!items[i].action) continue;
        EXPECT_EQ(application[i], items[i].action);
        EXPECT_EQ(application[i]->text(), items[i].text);
        EXPECT_EQ(application[i]->shortcut(), items[i].keys);
    }
    EXPECT_TRUE(form->Menu_Application_Limit_Frame_Rate->isCheckable());
    EXPECT_FALSE(form->Menu_Application_Limit_Frame_Rate->isChecked());  // the free-running loop by default

    QList<QAction*> help = bar[2]->menu()->actions();
    ASSERT_EQ(help.size(), 3);
    EXPECT_EQ(help[0]->objectName(), "Menu_Help_Help");
    EXPECT_EQ(help[0]->text(), "&Help\tF1");  // F1 itself is the application's key, shown here
    EXPECT_EQ(help[0]->shortcut(), QKeySequence());
    EXPECT_EQ(help[1]->objectName(), "Menu_Help_seporator");
    EXPECT_TRUE(help[1]->isSeparator());
    EXPECT_EQ(help[2]->objectName(), "Menu_Help_About");
    EXPECT_EQ(help[2]->text(), "&About");
}

}  // namespace
