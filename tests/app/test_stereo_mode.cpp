// The window's stereo modes offscreen: the menu and the command line set the mode, the frame
// pass shows the mode's picture (the pair exactly as before in the default mode), a save of
// "what the stereo mode shows" writes that picture, the comfort window names the mode, and
// full screen comes and goes with F11 and Esc.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QScrollBar>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>

#include "app/command_line.h"
#include "app/comfort_window.h"
#include "app/control_handlers.h"
#include "app/picture_output.h"
#include "app/stereo_mode.h"
#include "app_test_support.h"

namespace {

class Stereo_Mode_Test : public Form_Test {
protected:
    Stereo_Mode_Test() {
        Started_Form();
        platform.Install(*form);
        Combo_Object_Click(*form, form->Combo_Object->findText("Doughnut"));
    }
    void Pass() { Frame_Pass(*form, counters); }
    QImage On_Screen() const { return Back_Buffer_Image(*form->renderer.Device); }
    QAction* Action(const QString& name) const { return form->findChild<QAction*>(name); }
    // The frames of the view on screen, as a save takes them.
    Stereo_Frames Frames() {
        Draw_Scene(*form->scene, form->renderer);
        Stereo_Frames frames;
        EXPECT_TRUE(Capture_Frames(*form->scene, form->renderer, frames));
        return frames;
    }

    Fake_Platform platform;
    Frame_Counters counters;
};

TEST_F(Stereo_Mode_Test, MenuEntriesShowTheirModes) {
    const QList<QAction*> menus = form->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[1]->text(), "&View");  // between Application and Help
    EXPECT_TRUE(Action("Menu_View_Mode_pair")->isChecked());
    Pass();
    const QImage pair = On_Screen();
    const Stereo_Frames frames = Frames();
    EXPECT_EQ(frames.Pair, pair);
    struct Case {
        const char* action;
        Picture_Format format;
        Anaglyph_Mode anaglyph;
    };
    const Case cases[] = {
        {"Menu_View_Mode_anaglyph-gray", Picture_Format::Anaglyph, Anaglyph_Mode::Gray},
        {"Menu_View_Mode_checkerboard", Picture_Format::Checkerboard, Anaglyph_Mode::Dubois},
        {"Menu_View_Mode_top-bottom", Picture_Format::Top_Bottom, Anaglyph_Mode::Dubois},
        {"Menu_View_Mode_left", Picture_Format::Left, Anaglyph_Mode::Dubois},
    };
    for (const Case& c : cases) {
        Action(c.action)->trigger();
        EXPECT_EQ(form->Mode.Format, c.format) << c.action;
        Pass();
        EXPECT_EQ(On_Screen(), Compose_Picture(frames, c.format, c.anaglyph, Window_Placement(*form))) << c.action;
    }
    Action("Menu_View_Mode_pair")->trigger();
    Pass();
    EXPECT_EQ(On_Screen(), pair);  // the design's frame again, exactly
}

TEST_F(Stereo_Mode_Test, SwapTradesTheLines) {
    Set_Stereo_Mode(*form, {Picture_Format::Row_Interlaced, {}});
    Pass();
    const QImage plain = On_Screen();
    Action("Menu_View_Swap_Lines")->trigger();
    EXPECT_TRUE(form->Swap_Lines);
    Pass();
    const QImage swapped = On_Screen();
    ASSERT_NE(swapped, plain);
    const Stereo_Frames frames = Frames();
    const Picture_Placement at = Window_Placement(*form);
    EXPECT_TRUE(at.Swap);
    EXPECT_EQ(swapped, Compose_Picture(frames, Picture_Format::Row_Interlaced, {}, at));
}

TEST(Stereo_Mode_Command_Line, NamesAModeOrRefusesIt) {
    Test_App();
    struct Case {
        QStringList Arguments;
        std::optional<int> Exit_Status;
        Picture_Format Format;
        bool Swap;
    };
    const Case cases[] = {
        {{"duomira"}, std::nullopt, Picture_Format::Pair, false},
        {{"duomira", "--stereo-mode", "half-sbs"}, std::nullopt, Picture_Format::Half_Sbs, false},
        {{"duomira", "--stereo-mode", "anaglyph-green-magenta", "--swap"}, std::nullopt, Picture_Format::Anaglyph,
         true},
        {{"duomira", "--stereo-mode", "hologram"}, 2, Picture_Format::Pair, false},
    };
    for (const Case& c : cases) {
        const Command_Line line = Read_Command_Line(c.Arguments);
        EXPECT_EQ(line.Exit_Status, c.Exit_Status) << c.Arguments.join(' ').toStdString();
        if (line.Exit_Status) continue;
        EXPECT_EQ(line.Mode.Format, c.Format) << c.Arguments.join(' ').toStdString();
        EXPECT_EQ(line.Swap_Lines, c.Swap) << c.Arguments.join(' ').toStdString();
    }
    EXPECT_EQ(Read_Command_Line({"duomira", "--stereo-mode", "anaglyph-green-magenta"}).Mode.Anaglyph,
              Anaglyph_Mode::Green_Magenta);
}

// "What the stereo mode shows" saves the picture on screen, and its settings remake it: the
// interlaced format with the window's place on the screen.
TEST_F(Stereo_Mode_Test, SavingWhatTheModeShows) {
    Set_Stereo_Mode(*form, {Picture_Format::Column_Interlaced, {}});
    Pass();
    const QImage shown = On_Screen();
    QTemporaryDir dir;
    const QString path = dir.filePath("woven.png");
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "Save_Picture_Form") return;
        answer.stop();
        auto* format = dialog->findChild<QComboBox*>("Combo_Picture_Format");
        format->setCurrentIndex(format->findText("What the stereo mode shows (PNG)"));
        dialog->findChild<QLineEdit*>("Text_Picture_File")->setText(path);
        dialog->accept();
    });
    answer.start(5);
    form->Menu_Application_Save_Picture->trigger();
    Pass();
    EXPECT_EQ(On_Screen(), shown);  // the mode's picture is back on screen after the capture
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), shown);
    QFile file(Settings_Path(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Picture_Settings read;
    std::string error;
    ASSERT_TRUE(Parse_Settings(file.readAll().toStdString(), read, error)) << error;
    EXPECT_EQ(read.Format, Picture_Format::Column_Interlaced);
    const Picture_Placement at = Window_Placement(*form);
    EXPECT_EQ(read.Screen_X, at.Screen_X);
    EXPECT_EQ(read.Screen_Y, at.Screen_Y);
}

TEST_F(Stereo_Mode_Test, ComfortWindowSpeaksOfTheMode) {
    Stereo_Comfort_Click(*form);
    Pass();
    auto* verdict = form->Comfort_Window->findChild<QLabel*>("Label_Verdict");
    auto* mode = form->Comfort_Window->findChild<QLabel*>("Label_Stereo_Mode");
    EXPECT_EQ(mode->text(), "Parallel Pair");
    EXPECT_TRUE(verdict->text().startsWith("Parallel viewing")) << verdict->text().toStdString();
    Set_Stereo_Mode(*form, {Picture_Format::Anaglyph, Anaglyph_Mode::Half_Colour});
    Refresh_Comfort_Window(*form);
    EXPECT_EQ(mode->text(), "Anaglyph: Half-Colour");
    EXPECT_TRUE(verdict->text().startsWith("Anaglyph on one screen: ")) << verdict->text().toStdString();
    EXPECT_TRUE(form->Comfort_Window->findChild<QLabel*>("Label_Parallax")->text().endsWith("on one screen"));
    Set_Stereo_Mode(*form, {Picture_Format::Right, {}});
    Refresh_Comfort_Window(*form);
    EXPECT_EQ(verdict->text(), "Right eye alone: no stereo, no parallax to judge.");
}

// F11 opens the view on the whole screen with the program's shortcuts and view keys; Esc in it
// closes it.
TEST_F(Stereo_Mode_Test, FullScreenComesAndGoes) {
    Set_Stereo_Mode(*form, {Picture_Format::Half_Sbs, {}});
    Action("Menu_View_Full_Screen")->trigger();
    ASSERT_TRUE(form->Full_Screen_View);
    QWidget& view = *form->Full_Screen_View;
    EXPECT_TRUE(view.isFullScreen());
    EXPECT_TRUE(view.actions().contains(form->Menu_Application_Save_Picture));
    EXPECT_TRUE(view.actions().contains(form->Menu_View_Full_Screen));
    Pass();
    // The two eyes fill the screen's halves, as a 3D TV takes them.
    const QImage whole = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(whole, Compose_For_Screen(Frames(), form->Mode, view.size(), {}));
    // A button held down over it turns the model as one over Picture1 does.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &press);
    EXPECT_TRUE(form->scene->Dragging);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 50), QPointF(50, 50), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &release);
    EXPECT_FALSE(form->scene->Dragging);
    // So do the view keys (Depth up a step and back, so the frames below are the same).
    const int depth = form->HScroll_Depth->value();
    QKeyEvent page_up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &page_up);
    EXPECT_EQ(form->HScroll_Depth->value(), depth + 5);
    QKeyEvent page_down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &page_down);
    EXPECT_EQ(form->HScroll_Depth->value(), depth);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &escape);
    EXPECT_FALSE(form->Full_Screen_View);
    EXPECT_FALSE(Action("Menu_View_Full_Screen")->isChecked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Stereo_Frames frames = Frames();
    Pass();  // the window draws its own picture again
    EXPECT_EQ(On_Screen(), Compose_Picture(frames, Picture_Format::Half_Sbs, {}, Window_Placement(*form)));
}

}  // namespace
