// A big mesh while it moves: a simplified level on the screen during the motion, full detail a
// refresh period after it, and full detail in every picture taken meanwhile. The frame time is
// handed to the loop (the fake clock stands still), so nothing here is timed.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <functional>

#include "app/motion_detail.h"
#include "app/picture_output.h"
#include "app/view_keys.h"
#include "app_test_support.h"
#include "render/device.h"
#include "render/device_test_hooks.h"

namespace {

constexpr int Grid = 64;  // quads a side: 8,192 triangles; levels of 2,048 and 512

// A bumpy square over the model's size, drawn on both sides, with two coarser grids over the
// same vertices as its levels: under flat lighting a level looks different from the full mesh.
Mesh Bumpy_Grid(float half) {
    Mesh mesh;
    const auto at = [](int i, int j) { return std::uint32_t(j * (Grid + 1) + i); };
    for (int j = 0; j <= Grid; ++j)
        for (int i = 0; i <= Grid; ++i) {
            const float x = half * (2.0f * float(i) / Grid - 1.0f),
                        y = half * (2.0f * float(j) / Grid - 1.0f);
            const float z = 0.15f * half * std::sin(float(i) * 0.7f) * std::cos(float(j) * 0.5f);
            mesh.Positions.insert(mesh.Positions.end(), {x, y, z});
            mesh.Normals.insert(mesh.Normals.end(), {0.0f, 0.0f, 1.0f});
            mesh.Tex_Coords.insert(mesh.Tex_Coords.end(), {0.0f, 0.0f});
            mesh.Colors.push_back(0x00C08040u);
        }
    const auto quads = [&](int step, std::vector<std::uint32_t>& out) {
        for (int j = 0; j < Grid; j += step)
            for (int i = 0; i < Grid; i += step) {
                const std::uint32_t a = at(i, j), b = at(i + step, j), c = at(i + step, j + step),
                                    d = at(i, j + step);
                out.insert(out.end(), {a, b, c, a, c, d});
            }
    };
    quads(1, mesh.Indices);
    for (const int step : {2, 4}) {
        mesh.Levels.emplace_back();
        quads(step, mesh.Levels.back().Indices);
    }
    mesh.Two_Sided = true;
    return mesh;
}

class Motion_Detail_Test : public Form_Test {
protected:
    Motion_Detail_Test() {
        Started_Form();
        platform.Install(*form);
        emit form->Combo_Object->activated(0);  // the cube
        form->Check_Lighting->setChecked(true);
        form->Option_Flat_Shading->setChecked(true);
        float half = 0.0f;  // the shipped cube's size, so the grid fills a like part of the picture
        for (const float p : Mesh_Of_Scene(*form->scene).Positions) half = std::max(half, std::abs(p));
        EXPECT_GT(half, 0.0f);
        const Mesh mesh = Bumpy_Grid(half);
        std::string error;
        EXPECT_TRUE(Check_Mesh(mesh, error)) << error;
        EXPECT_EQ(Load_Mesh_View(form->Mesh, mesh, form->renderer), D3D_OK);
        for (int i = 0; i < 100 && !form->Picture_Window->isExposed(); ++i) QCoreApplication::processEvents();
    }
    void Pass() { Frame_Pass(*form, counters); }
    // The last full frames took this long: four slots, all of them.
    void Full_Frames_Took(double seconds) {
        for (int i = 0; i < 4; ++i) Note_Full_Frame(form->Frame->Detail, seconds);
    }
    void Press() {
        platform.Pointer = {300, 200};
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form->Picture_Window, &press);
    }
    void Move_Pointer(int right) { platform.Pointer.x += right; }
    QImage On_Screen() const { return Back_Buffer_Image(*form->renderer.Device); }
    // The pair as it stands, drawn at full detail.
    QImage Full_Detail_Pair() {
        form->Mesh.Pair_Level = 0;
        Draw_Mesh_Scene(*form->scene, form->Mesh, form->renderer);
        return On_Screen();
    }

    Fake_Platform platform;
    Frame_Counters counters;
};

TEST_F(Motion_Detail_Test, TheLevelFitsThePeriodOnlyWhileTheModelMoves) {
    ASSERT_EQ(Mesh_Level_Count(form->Mesh), 2u);
    // A level's frame turns and lights only the vertices it uses: 17 x 17 of the grid's 65 x 65,
    // and a copy for each triangle whose corners all start another already.
    EXPECT_EQ(Mesh_Level_Triangles(form->Mesh, 2), 512u);
    ASSERT_TRUE(Make_Mesh_Level(form->Mesh, 2, form->renderer));  // else made at its first frame
    EXPECT_LT(form->Mesh.Levels[1].Vertices, 2u * 17u * 17u);
    EXPECT_GT(form->Mesh.Vertices, 65u * 65u);
    using std::chrono::milliseconds;
    const auto t0 = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    struct Case {
        const char* name;
        bool moved;
        milliseconds since_motion;
        double full_seconds;  // 0: no full frame measured yet
        std::size_t level;
    };
    // At 60 Hz: a period is 16.7 ms.
    const Case cases[] = {
        {"no motion yet", false, milliseconds(0), 0.1, 0},
        {"no full frame measured", true, milliseconds(0), 0.0, 0},
        {"a full frame fits the period", true, milliseconds(0), 0.015, 0},
        {"a period after the motion", true, milliseconds(17), 0.1, 0},
        {"twice too slow: a quarter fits", true, milliseconds(5), 0.03, 1},
        {"six times too slow: the sixteenth", true, milliseconds(16), 0.1, 2},
        {"far too slow: still the coarsest", true, milliseconds(0), 100.0, 2},
    };
    for (const Case& c : cases) {
        Motion_Detail detail;
        if (c.moved) Note_Motion(detail, t0);
        if (c.full_seconds > 0) Note_Full_Frame(detail, c.full_seconds);
        EXPECT_EQ(Motion_Level(detail, form->Mesh, t0 + c.since_motion, 60.0), c.level) << c.name;
    }
    Motion_Detail detail;
    Note_Motion(detail, t0);
    Note_Full_Frame(detail, 0.1);
    EXPECT_EQ(Motion_Level(detail, Mesh_View{}, t0, 60.0), 0u) << "no mesh";
}

// A press and a drag draw the sixteenth and say so, through the pauses while the button is held;
// the first pass a period after the release draws it all again, without another event; choosing
// a shipped entry clears the line.
TEST_F(Motion_Detail_Test, ADragDrawsALevelAndTheFullModelAfterIt) {
    Pass();
    EXPECT_EQ(form->Label_Detail->text(), "Detail: full");
    EXPECT_TRUE(form->Label_Detail->toolTip().contains("8,192 triangles"));
    Full_Frames_Took(0.1);
    Press();
    Pass();
    EXPECT_EQ(form->Mesh.Drawn_Level, 2u) << "a press begins the motion";
    for (int step = 0; step < 3; ++step) {
        Move_Pointer(4);
        Pass();
        EXPECT_EQ(form->Mesh.Drawn_Level, 2u) << "step " << step;
        EXPECT_EQ(form->Label_Detail->text(), "Detail: 1/16");
        EXPECT_LE(form->Label_Detail->fontMetrics().horizontalAdvance(form->Label_Detail->text()),
                  form->Label_Detail->width());
        EXPECT_GT(form->Mesh.Drawn, 0u);
        EXPECT_LE(form->Mesh.Drawn, 2u * 512u);  // both eyes of the level, back faces culled
    }
    EXPECT_TRUE(form->Label_Detail->toolTip().contains("512 triangles"));
    const QImage level = On_Screen();
    EXPECT_NE(level, Full_Detail_Pair()) << "the level is what was on screen";
    platform.Steady += std::chrono::milliseconds(500);  // the button held still, far past a period
    Pass();
    EXPECT_EQ(form->Mesh.Drawn_Level, 2u) << "a pause in the drag is not its end";
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Picture_Window, &release);
    platform.Steady += std::chrono::milliseconds(10);  // released, within a period
    Pass();
    EXPECT_EQ(form->Mesh.Drawn_Level, 2u);
    platform.Steady += std::chrono::milliseconds(10);  // a period after the release
    Pass();
    EXPECT_EQ(form->Mesh.Drawn_Level, 0u);
    EXPECT_EQ(form->Label_Detail->text(), "Detail: full");
    EXPECT_GT(form->Mesh.Drawn, 2u * 2048u);
    const QImage full = On_Screen();
    EXPECT_EQ(full, Full_Detail_Pair());
    emit form->Combo_Object->activated(1);
    Pass();
    EXPECT_TRUE(form->Label_Detail->text().isEmpty());
    EXPECT_TRUE(host.Shown_Messages.empty());
}

// A slider moved and the view keys are motion too: each draws the level that fits for a period.
TEST_F(Motion_Detail_Test, SlidersAndViewKeysDrawALevel) {
    struct Case {
        const char* name;
        std::function<void()> move;
    };
    const Case cases[] = {
        {"a slider's step",
         [this] { form->HScroll_Depth->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"an arrow key's turn", [this] { View_Key_Pressed(*form, Qt::Key_Right); }},
        {"Page Up: Depth", [this] { View_Key_Pressed(*form, Qt::Key_PageUp); }},
    };
    Pass();
    for (const Case& c : cases) {
        Full_Frames_Took(0.03);
        c.move();
        Pass();
        EXPECT_EQ(form->Mesh.Drawn_Level, 1u) << c.name;
        EXPECT_EQ(form->Label_Detail->text(), "Detail: 1/4") << c.name;
        platform.Steady += std::chrono::milliseconds(17);
        Pass();
        EXPECT_EQ(form->Mesh.Drawn_Level, 0u) << c.name;
    }
}

// A slider held down by the mouse is motion until it is let go, however long it stays still.
TEST_F(Motion_Detail_Test, ASliderHeldDownKeepsTheLevelUntilItsRelease) {
    Pass();
    Full_Frames_Took(0.1);
    form->HScroll_Scale->setSliderDown(true);
    form->HScroll_Scale->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Pass();
    EXPECT_EQ(form->Mesh.Drawn_Level, 2u);
    platform.Steady += std::chrono::milliseconds(500);
    Pass();
    EXPECT_EQ(form->Mesh.Drawn_Level, 2u) << "held still";
    form->HScroll_Scale->setSliderDown(false);
    Pass();
    EXPECT_EQ(form->Mesh.Drawn_Level, 2u) << "just let go";
    platform.Steady += std::chrono::milliseconds(17);
    Pass();
    EXPECT_EQ(form->Mesh.Drawn_Level, 0u) << "a period after the release";
}

// A still mesh is drawn once: a pass that would draw the picture already on the screen waits for
// events instead. Whatever changes the picture, or what the screen shows of it, has the next pass
// draw again, once.
TEST_F(Motion_Detail_Test, AStillMeshIsDrawnOnlyWhenSomethingChanges) {
    // Passes from here that drew nothing; each case draws once, then rests.
    const auto drew = [this](int passes) {
        const int waits = platform.Event_Waits;
        for (int i = 0; i < passes; ++i) Pass();
        return passes - (platform.Event_Waits - waits);
    };
    EXPECT_EQ(drew(3), 1) << "the first pass draws, the next ones rest";
    const QImage still = On_Screen();
    EXPECT_EQ(still, Full_Detail_Pair());
    Pass();  // the pair just drawn for the comparison is the one on screen again
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a slider's step",
         [this] { form->HScroll_Depth->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
        {"an arrow key's turn", [this] { View_Key_Pressed(*form, Qt::Key_Right); }},
        {"the lighting switch", [this] { form->Check_Lighting->setChecked(false); }},
        {"Gouraud shading", [this] { form->Option_Gouraud_Shading->setChecked(true); }},
        {"another stereo mode", [this] { form->Menu_View_Stereo_Mode[1]->trigger(); }},
        {"the pair again", [this] { form->Menu_View_Stereo_Mode[0]->trigger(); }},
        {"an expose",
         [this] {
             QExposeEvent expose(QRegion(0, 0, 10, 10));
             QCoreApplication::sendEvent(form->Picture_Window, &expose);
         }},
        {"an eye drawn alone (a capture)", [this] { form->Drawing.Draw_Eye(Left_Eye); }},
        {"the mesh loaded again",
         [this] {
             const Mesh mesh = Bumpy_Grid(1.0f);
             EXPECT_EQ(Load_Mesh_View(form->Mesh, mesh, form->renderer), D3D_OK);
         }},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(drew(3), 1) << c.name;
    }
    // A lost device shows nothing of ours: every pass tries again, and rests once one is shown.
    Force_Device_Lost(*form->renderer.Device, true);
    EXPECT_EQ(drew(3), 3) << "lost";
    Force_Device_Lost(*form->renderer.Device, false);
    EXPECT_EQ(drew(3), 1) << "back";
    // The design's models run free, every pass a frame.
    emit form->Combo_Object->activated(1);
    EXPECT_EQ(drew(3), 3) << "a shipped model";
}

// Saved and copied pictures taken during a drag are the full model, and the per-eye figures
// stay the full model's.
TEST_F(Motion_Detail_Test, PicturesDuringTheMotionAreFullDetail) {
    Pass();
    Full_Frames_Took(0.1);
    Press();
    Move_Pointer(3);
    Pass();
    ASSERT_EQ(form->Mesh.Drawn_Level, 2u);
    const QImage level = On_Screen();
    form->Menu_Application_Copy_Pair->trigger();
    const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(copied, level);
    EXPECT_EQ(copied, Full_Detail_Pair());

    QTemporaryDir dir;
    const QString path = dir.filePath("moving.png");
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "Save_Picture_Form") return;
        answer.stop();
        dialog->findChild<QLineEdit*>("Text_Picture_File")->setText(path);
        dialog->accept();
    });
    answer.start(5);
    Move_Pointer(3);
    form->Menu_Application_Save_Picture->trigger();
    Pass();  // still moving: this frame is drawn in full because a save takes it
    const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved, Full_Detail_Pair());
    // The panel's refresh during the motion keeps the full frame's per-eye figures.
    const QString eye_counts = form->Label_Eye_Counts->text();
    ASSERT_FALSE(eye_counts.isEmpty());
    platform.Readings = {1000.0f};  // a statistics refresh is due
    Move_Pointer(3);
    Pass();
    ASSERT_EQ(form->Mesh.Drawn_Level, 2u);
    EXPECT_EQ(form->Label_Visible_Triangles->text(), QString::number(form->Mesh.Drawn));
    EXPECT_EQ(form->Label_Eye_Counts->text(), eye_counts);
}

}  // namespace
