// Keeping what the window shows: the files a save writes hold the frame on screen, the drag log
// remakes the turned model, and the comfort window follows the view and sets the screen.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include "app/comfort_window.h"
#include "app/control_handlers.h"
#include "app/picture_output.h"
#include "app_test_support.h"
#include "model/model_file.h"

namespace {

class Picture_Output_Test : public Form_Test {
protected:
    Picture_Output_Test() {
        Started_Form();
        platform.Install(*form);
    }
    void Choose(const QString& entry) { Combo_Object_Click(*form, form->Combo_Object->findText(entry)); }
    void Pass() { Frame_Pass(*form, counters); }
    void Drag(int right, int down) {
        platform.Pointer = {300, 200};
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->Picture_Window, &press);
        platform.Pointer = {300 + right, 200 + down};
        Pass();
        form->scene->Dragging = false;
    }
    QImage On_Screen() const { return Back_Buffer_Image(*form->renderer.Device); }

    Fake_Platform platform;
    Frame_Counters counters;
    QTemporaryDir dir;
};

// Every format from one capture: the pair is the frame on screen, the eyes are their own
// images, and the settings say what the window shows.
TEST_F(Picture_Output_Test, ASaveWritesTheFrameOnScreen) {
    Choose("Sphere");
    Pass();
    const QImage shown = On_Screen();
    Stereo_Frames frames;
    ASSERT_TRUE(Capture_Frames(*form->scene, form->renderer, frames));
    EXPECT_EQ(On_Screen(), shown);  // the back buffer is left as it was
    EXPECT_EQ(frames.Pair, shown);
    EXPECT_NE(frames.Eye[Left_Eye], frames.Eye[Right_Eye]);

    Picture_Settings settings = Window_Settings(*form);
    const QString path = Picture_Path(dir.filePath("view"), settings.Format);
    EXPECT_EQ(path, dir.filePath("view.png"));
    QString error;
    ASSERT_TRUE(Save_Picture_Files(frames, settings, false, path, Settings_Path(path), error))
        << error.toStdString();
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), shown);
    ASSERT_TRUE(Save_Picture_Files(frames, settings, true, path, "", error)) << error.toStdString();
    EXPECT_EQ(QImage(dir.filePath("view-left.png")).convertToFormat(QImage::Format_RGB32),
              frames.Eye[Left_Eye]);
    EXPECT_EQ(QImage(dir.filePath("view-right.png")).convertToFormat(QImage::Format_RGB32),
              frames.Eye[Right_Eye]);
    settings.Format = Picture_Format::Jps;
    ASSERT_TRUE(Save_Picture_Files(frames, settings, false,
                                   Picture_Path(dir.filePath("view"), settings.Format), "", error));
    EXPECT_EQ(QImage(dir.filePath("view.jps")).size(), QSize(2 * 673, 281));

    QFile file(Settings_Path(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Picture_Settings read;
    std::string parse_error;
    ASSERT_TRUE(Parse_Settings(file.readAll().toStdString(), read, parse_error)) << parse_error;
    EXPECT_EQ(read.Model, "Sphere");
    EXPECT_EQ(read.Separation, 325);
    EXPECT_EQ(read.Screen_Width, 1152);
    EXPECT_TRUE(read.Drag.empty());
}

// Save Picture only asks; the pass that follows draws, then captures what it drew, with the
// settings of that frame. A slider moved before the save (in the same batch of events) is in
// the picture and in its settings alike.
TEST_F(Picture_Output_Test, ASaveTakesTheFrameThePassDrawsNext) {
    Choose("Sphere");
    Pass();
    const QImage before = On_Screen();
    const QString path = dir.filePath("asked.png");
    // Answers the dialog whenever it opens, typing the file name and pressing Save.
    int labels_without_buddy = 0, access_keys = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "Save_Picture_Form") return;
        answer.stop();
        // Every access key shows as one: a label with "&" and no buddy would show the "&" itself.
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().contains('&')) labels_without_buddy += label->buddy() ? 0 : 1, ++access_keys;
        dialog->findChild<QLineEdit*>("Text_Picture_File")->setText(path);
        dialog->accept();
    });
    answer.start(5);
    form->HScroll_Depth->setValue(120);
    form->Menu_Application_Save_Picture->trigger();
    EXPECT_TRUE(form->Save_Picture_Asked);
    EXPECT_FALSE(QFile::exists(path));  // nothing is taken before the pass
    Pass();
    EXPECT_FALSE(form->Save_Picture_Asked);
    EXPECT_EQ(access_keys, 3);  // File, Format, Anaglyph
    EXPECT_EQ(labels_without_buddy, 0);
    const QImage shown = On_Screen();
    ASSERT_NE(shown, before);
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), shown);
    QFile file(Settings_Path(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Picture_Settings read;
    std::string error;
    ASSERT_TRUE(Parse_Settings(file.readAll().toStdString(), read, error)) << error;
    EXPECT_EQ(read.Depth, 120);
    EXPECT_EQ(form->Last_Picture_Path, path);  // the next save offers the same file
}

// The file format a file holds, read from its bytes alone, not from its name.
std::string Format_Inside(const QString& path) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() ? reader.format().toStdString() : "unreadable";
}

// The name typed chooses the file format where its suffix names one the layout is written in, in
// any case; with no suffix, or one naming nothing it is written in, the layout's own suffix is
// added, so that the file is what its name says.
TEST_F(Picture_Output_Test, TheTypedSuffixChoosesTheFileFormat) {
    Choose("Sphere");
    Pass();
    Stereo_Frames frames;
    ASSERT_TRUE(Capture_Frames(*form->scene, form->renderer, frames));
    struct Case {
        Picture_Format Format;
        bool Both_Eyes;
        const char *Typed, *Written, *Inside;
    };
    const Case cases[] = {
        {Picture_Format::Pair, false, "a.jpg", "a.jpg", "jpeg"},
        {Picture_Format::Pair, false, "b.jpeg", "b.jpeg", "jpeg"},
        {Picture_Format::Pair, false, "c.JPG", "c.JPG", "jpeg"},
        {Picture_Format::Pair, false, "d.png", "d.png", "png"},
        {Picture_Format::Pair, false, "e", "e.png", "png"},
        {Picture_Format::Pair, false, "f.bmp", "f.bmp.png", "png"},  // not a format we write
        {Picture_Format::Pair, false, "g.v2", "g.v2.png", "png"},
        {Picture_Format::Anaglyph, false, "h.PNG", "h.PNG", "png"},
        {Picture_Format::Half_Sbs, false, "i.jpg", "i.jpg", "jpeg"},
        {Picture_Format::Jps, false, "j", "j.jps", "jpeg"},
        {Picture_Format::Jps, false, "k.png", "k.png", "png"},
        {Picture_Format::Pns, false, "l.jpg", "l.jpg", "jpeg"},
        {Picture_Format::Mpo, false, "m.jpg", "m.jpg.mpo", "jpeg"},  // an MPO is named .mpo
        {Picture_Format::Wiggle, false, "n.apng", "n.apng", "png"},
        {Picture_Format::Wiggle, false, "o.jpg", "o.jpg.png", "png"},
        {Picture_Format::Left, true, "p.jpg", "p-left.jpg", "jpeg"},
        {Picture_Format::Left, true, "q.JPEG", "q-right.JPEG", "jpeg"},
        {Picture_Format::Left, true, "r", "r-left.png", "png"},
        {Picture_Format::Left, true, "s.bmp", "s.bmp-right.png", "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        Picture_Settings settings = Window_Settings(*form);
        settings.Format = c.Format;
        const QString path = Picture_Path(dir.filePath(c.Typed), c.Format);
        QString error;
        ASSERT_TRUE(Save_Picture_Files(frames, settings, c.Both_Eyes, path, "", error)) << error.toStdString();
        const QString written = dir.filePath(c.Written);
        EXPECT_EQ(Format_Inside(written), c.Inside);
        if (!c.Both_Eyes) {
            EXPECT_EQ(path, written);
        }
    }
    // A lossless file is the frame itself, whatever its name's case.
    EXPECT_EQ(QImage(dir.filePath("h.PNG")).size(), frames.Pair.size());
    EXPECT_EQ(QImage(dir.filePath("d.png")).convertToFormat(QImage::Format_RGB32), frames.Pair);
}

// Through the dialog: the list chosen and the name typed, in the order a user would, decide the
// file the save writes. The suffix follows a format chosen after the name was typed; the name
// the dialog offers next keeps the last save's ".jpg" (no list, no name: as offered).
TEST_F(Picture_Output_Test, TheDialogSavesWhatTheNameSays) {
    Choose("Sphere");
    Pass();
    struct Case {
        const char* Listed;
        const char* Typed;
        bool List_After_Name;
        const char *Written, *Inside;
    };
    const Case cases[] = {
        {"Stereo pair as shown (PNG)", "x.jpg", false, "x.jpg", "jpeg"},
        {nullptr, nullptr, false, "x.jpg", "jpeg"},
        {"Red-cyan anaglyph (PNG)", "y.jpeg", false, "y.jpeg", "jpeg"},
        {"JPS: side by side, right eye first (JPEG)", "z", false, "z.jps", "jpeg"},
        {"Stereo pair as shown (PNG)", "w.bmp", false, "w.bmp.png", "png"},
        {"PNS: side by side, right eye first (PNG)", "v.jpg", true, "v.pns", "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Written);
        QFile::remove(dir.filePath(c.Written));
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "Save_Picture_Form") return;
            answer.stop();
            auto* list = dialog->findChild<QComboBox*>("Combo_Picture_Format");
            auto* name = dialog->findChild<QLineEdit*>("Text_Picture_File");
            if (c.Listed && !c.List_After_Name) list->setCurrentIndex(list->findText(c.Listed));
            if (c.Typed) name->setText(dir.filePath(c.Typed));
            if (c.Listed && c.List_After_Name) list->setCurrentIndex(list->findText(c.Listed));
            dialog->accept();
        });
        answer.start(5);
        form->Menu_Application_Save_Picture->trigger();
        Pass();
        EXPECT_EQ(Format_Inside(dir.filePath(c.Written)), c.Inside);
        EXPECT_EQ(form->Last_Picture_Path, dir.filePath(c.Written));
    }
}

// The drags since the model was chosen are kept in order, exactly as they turned it: replaying
// them on the model as loaded gives the same corners. Choosing a model starts a new log.
TEST_F(Picture_Output_Test, TheDragLogRemakesTheTurnedModel) {
    Choose("Cube");
    Drag(12, -5);
    Drag(0, 7);
    Drag(0, 0);  // no motion: nothing turned, nothing recorded
    ASSERT_EQ(form->History.Drag_Log.size(), 2u);
    EXPECT_EQ(form->History.Drag_Log[0].Dx, -12);  // anchor minus pointer
    EXPECT_EQ(form->History.Drag_Log[0].Dy, 5);
    auto replay = std::make_unique<Scene>();
    Load_Model(*replay, DUOMIRA_PROGRAM_DIR, "Cube.def", [](const std::string&) {});
    for (const Drag_Motion& d : Window_Settings(*form).Drag) Turn_By_Drag(*replay, d.Dx, d.Dy);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(replay->Faces[3].Vertex[j].x, form->scene->Faces[3].Vertex[j].x);
        EXPECT_EQ(replay->Faces[3].Vertex[j].z, form->scene->Faces[3].Vertex[j].z);
    }
    Choose("Cube");
    EXPECT_TRUE(form->History.Drag_Log.empty());
    form->History.Drag_Log.assign(Drag_Log_Capacity, Drag_Motion{1, 1});
    Record_Drag(form->History, 2, 2);
    EXPECT_TRUE(form->History.Drag_Log_Full);
    EXPECT_EQ(form->History.Drag_Log.size(), Drag_Log_Capacity);
}

TEST_F(Picture_Output_Test, CopyPairPutsTheFrameOnTheClipboard) {
    Choose("Doughnut");
    Pass();
    form->Menu_Application_Copy_Pair->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), On_Screen());
}

TEST_F(Picture_Output_Test, ComfortWindowFollowsTheViewAndSetsTheScreen) {
    Choose("Sphere");
    Pass();
    form->Menu_Application_Stereo_Comfort->trigger();
    ASSERT_TRUE(form->Comfort_Window && form->Comfort_Window->isVisible());
    QWidget& window = *form->Comfort_Window;
    auto text = [&window](const char* name) { return window.findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("Label_Center_Distance").left(7), "324 px,");
    EXPECT_TRUE(text("Label_Verdict").startsWith("Parallel viewing")) << text("Label_Verdict").toStdString();
    EXPECT_FALSE(window.isModal());  // the frame loop goes on while it is open

    window.findChild<QDoubleSpinBox*>("Spin_Eye_Distance")->setValue(70);
    EXPECT_EQ(form->Screen.Eye_Mm, 70);
    window.findChild<QDoubleSpinBox*>("Spin_Screen_Width")->setValue(400);  // 1152 pixels on 400 mm
    EXPECT_NEAR(form->Screen.Dpi, 1152 * 25.4 / 400, 1e-9);
    EXPECT_NEAR(window.findChild<QDoubleSpinBox*>("Spin_Screen_Dpi")->value(), 73.2, 0.05);

    form->Check_Cross->setChecked(true);
    Pass();
    counters.Next_Refresh = 0;  // the statistics refresh, and the comfort window with them
    Pass();
    EXPECT_TRUE(text("Label_Verdict").startsWith("Cross-eyed viewing"))
        << text("Label_Verdict").toStdString();
    EXPECT_EQ(text("Label_Center_Distance").left(7), "112 px,");
}

}  // namespace
