// One pass of the frame loop with a fake clock and pointer: the drag, and the statistics.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QWindow>

#include "app/frame_pacing.h"
#include "app_test_support.h"
#include "model/rotation.h"
#include "render/device.h"

#include <cstring>

namespace {

// A unit square at z = 0 facing both cameras: every pass lists it.
void Put_Facing_Face(Scene& s, int f) {
    Face_Record& face = s.Faces[f];
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int j = 0; j < 4; ++j) face.Vertex[j] = {corners[j][0], corners[j][1], 0.0f};
    face.Normal = {0.0f, 0.0f, 1.0f};
    face.Plane_Offset = 0.0f;
    face.Color = 0x00C08040;
}

class Frame_Test : public Form_Test {
protected:
    Frame_Test() {
        Started_Form();
        platform.Install(*form);
    }

    void Button(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(form->Picture_Window, &event);  // through the catching point
    }
    void Press(Qt::MouseButton button, Qt::MouseButtons held) {
        Button(QEvent::MouseButtonPress, button, held);
    }
    void Release(Qt::MouseButton button, Qt::MouseButtons held) {
        Button(QEvent::MouseButtonRelease, button, held);
    }

    void Pass() { Frame_Pass(*form, counters); }

    // A model of one face, and a copy of it that the test turns itself.
    void One_Face_Model() {
        Put_Facing_Face(*form->scene, 1);
        form->scene->Face_Count = 1;
        Put_Facing_Face(*expected, 1);
        expected->Face_Count = 1;
    }
    void Expect_Model_As_Expected() {
        for (int j = 0; j < 4; ++j) {
            const Vector3 got = form->scene->Faces[1].Vertex[j], want = expected->Faces[1].Vertex[j];
            EXPECT_EQ(got.x, want.x) << "corner " << j;
            EXPECT_EQ(got.y, want.y) << "corner " << j;
            EXPECT_EQ(got.z, want.z) << "corner " << j;
        }
    }

    Fake_Platform platform;
    Frame_Counters counters;
    std::unique_ptr<Scene> expected = std::make_unique<Scene>();
};

using Drag_Test = Frame_Test;

TEST_F(Drag_Test, MotionTurnsTheModelWithTheRightSigns) {
    struct Case {
        int Right, Down;  // pixels the pointer moved since the last frame
        float Ax, Ay;     // radians the model turns about x and y
    };
    const Case cases[] = {
        {1, 0, 0.0f, -0.01f},   // right turns about -y
        {0, 1, 0.01f, 0.0f},    // down turns about +x
        {-3, 4, 0.04f, 0.03f},  // both at once, in one rotation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Right << "," << c.Down);
        One_Face_Model();
        platform.Pointer = {200, 300};
        Press(Qt::LeftButton, Qt::LeftButton);
        platform.Pointer = {200 + c.Right, 300 + c.Down};
        Pass();
        Rotate_Model(*expected, c.Ax, c.Ay, 0.0f);
        Expect_Model_As_Expected();
        EXPECT_EQ(platform.Pins.back().x, 200);  // pinned back at the anchor
        EXPECT_EQ(platform.Pins.back().y, 300);
        Release(Qt::LeftButton, Qt::NoButton);
    }
}

TEST_F(Drag_Test, NoMotionTurnsNothingButStillPins) {
    One_Face_Model();
    platform.Pointer = {40, 50};
    Press(Qt::RightButton, Qt::RightButton);
    Pass();
    Pass();
    Expect_Model_As_Expected();
    ASSERT_EQ(platform.Pins.size(), 2u);  // once every frame of the drag
    EXPECT_EQ(platform.Pins[1].x, 40);
    EXPECT_EQ(platform.Pins[1].y, 50);
}

TEST_F(Drag_Test, SecondButtonKeepsTheAnchorAndReleasingEitherEndsTheDrag) {
    platform.Pointer = {100, 100};
    Press(Qt::LeftButton, Qt::LeftButton);
    platform.Pointer = {130, 120};
    Press(Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(form->scene->Drag_Anchor.x, 100);
    EXPECT_EQ(form->scene->Drag_Anchor.y, 100);
    Release(Qt::RightButton, Qt::LeftButton);  // the left button is still held
    EXPECT_FALSE(form->scene->Dragging);
    Pass();
    EXPECT_TRUE(platform.Pins.empty());  // no drag, no pin
}

TEST_F(Drag_Test, ADifferenceBeyondInt16IsAnOverflow) {
    struct Case {
        int Right;
        bool Overflows;
    };
    const Case cases[] = {{-32767, false}, {32768, false}, {-32768, true}, {32769, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Right);
        form->scene->Face_Count = 0;  // a huge turn of a real model is no concern here
        platform.Pointer = {0, 0};
        Press(Qt::LeftButton, Qt::LeftButton);
        platform.Pointer = {c.Right, 0};  // dx = anchor - pointer = -Right
        if (c.Overflows) {
            try {
                Pass();
                ADD_FAILURE() << "no fault";
            } catch (const Fault& fault) {
                EXPECT_EQ(fault.Kind(), Fault_Kind::Overflow);
            }
        } else {
            EXPECT_NO_THROW(Pass());
        }
        Release(Qt::LeftButton, Qt::NoButton);
    }
}

// Where the pointer cannot be moved back, each frame turns by the motion since the previous
// frame only; measuring from the anchor would turn by the whole offset again and again.
TEST_F(Drag_Test, APlatformThatRefusesToMoveThePointerCannotMakeTheDragRunAway) {
    platform.Refuses_Warp = true;
    One_Face_Model();
    platform.Pointer = {200, 300};
    Press(Qt::LeftButton, Qt::LeftButton);
    platform.Pointer = {203, 300};
    Pass();
    Rotate_Model(*expected, 0.0f, -0.03f, 0.0f);
    Pass();  // the pointer stayed put: no further turn
    Expect_Model_As_Expected();
    platform.Pointer = {204, 301};
    Pass();
    Rotate_Model(*expected, 0.01f, -0.01f, 0.0f);
    Expect_Model_As_Expected();
    EXPECT_EQ(platform.Pins.size(), 3u);  // it still asks every frame
}

// Motion that lands between a pin and anything reading the pointer still turns the model on
// the next frame: once a pin has held, the drag measures from the anchor.
TEST_F(Drag_Test, MotionRightAfterAPinIsNotLost) {
    One_Face_Model();
    platform.Pointer = {360, 290};
    Press(Qt::LeftButton, Qt::LeftButton);
    Pass();  // no motion yet; the pin holds
    platform.Move_After_Pin = Point{420, 320};
    Pass();  // still no motion when read; the user's move lands right after this pin
    Expect_Model_As_Expected();
    Pass();
    Rotate_Model(*expected, 0.3f, -0.6f, 0.0f);  // 60 px right, 30 px down
    Expect_Model_As_Expected();
    EXPECT_EQ(platform.Pointer.x, 360);
    EXPECT_EQ(platform.Pointer.y, 290);
}

// The user's motion that reaches the display server between a frame's read of the pointer and
// its pin stays in the pointer: it turns the model on the next frame, each move by exactly what
// it turns when it comes between frames, so the model ends bit for bit the same.
TEST_F(Drag_Test, MotionBetweenTheReadAndThePinIsKept) {
    const std::vector<std::vector<Point>> strokes = {
        {{5, 0}},
        {{3, -2}, {7, 1}, {-4, 6}},
        {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}},  // a steady glide
        {{40, 0}, {-40, 0}},  // there and back: the turns do not cancel in float, but match
    };
    for (const std::vector<Point>& stroke : strokes) {
        SCOPED_TRACE(stroke.size());
        // A first nudge lets a pin that moves the pointer be seen to hold.
        auto start = [&] {
            One_Face_Model();
            platform.Pointer = {300, 200};
            Press(Qt::LeftButton, Qt::LeftButton);
            platform.Pointer = {302, 200};
            Pass();
        };
        start();
        for (const Point& m : stroke) {  // slowly: each move before the frame that reads it
            platform.Pointer = {platform.Pointer.x + m.x, platform.Pointer.y + m.y};
            Pass();
        }
        Release(Qt::LeftButton, Qt::NoButton);
        const Face_Record slow = form->scene->Faces[1];
        const std::vector<Drag_Motion> slow_log(form->History.Drag_Log.end() - stroke.size(),
                                                form->History.Drag_Log.end());

        start();
        platform.Motion_Before_Pin.assign(stroke.begin(), stroke.end());
        for (std::size_t i = 0; i <= stroke.size(); ++i) Pass();  // the last frame reads the last move
        Release(Qt::LeftButton, Qt::NoButton);
        EXPECT_TRUE(platform.Motion_Before_Pin.empty());
        expected->Faces[1] = slow;
        Expect_Model_As_Expected();
        const std::vector<Drag_Motion> fast_log(form->History.Drag_Log.end() - stroke.size(),
                                                form->History.Drag_Log.end());
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            EXPECT_EQ(fast_log[i].Dx, slow_log[i].Dx) << i;
            EXPECT_EQ(fast_log[i].Dy, slow_log[i].Dy) << i;
        }
        EXPECT_EQ(platform.Pointer.x, 300);  // pinned back at the anchor in the end
        EXPECT_EQ(platform.Pointer.y, 200);
    }
}

// A pin that has nothing to move holds on any platform, so it proves nothing: where the
// platform refuses to move the pointer, a first frame without motion must not make the
// drag measure from the anchor, or every later frame would turn by the whole offset again.
TEST_F(Drag_Test, APinOfNoDistanceProvesNothing) {
    platform.Refuses_Warp = true;
    One_Face_Model();
    platform.Pointer = {200, 300};
    Press(Qt::LeftButton, Qt::LeftButton);
    Pass();  // no motion yet
    platform.Pointer = {205, 300};
    Pass();
    Pass();
    Pass();
    Rotate_Model(*expected, 0.0f, -0.05f, 0.0f);  // the 5 pixels once
    Expect_Model_As_Expected();
}

TEST_F(Drag_Test, ANewDragMeasuresFromItsOwnAnchor) {
    platform.Refuses_Warp = true;
    One_Face_Model();
    platform.Pointer = {10, 10};
    Press(Qt::LeftButton, Qt::LeftButton);
    platform.Pointer = {20, 10};
    Pass();
    Release(Qt::LeftButton, Qt::NoButton);
    platform.Pointer = {500, 500};  // the pointer travels without a button held
    Press(Qt::LeftButton, Qt::LeftButton);
    Pass();
    Rotate_Model(*expected, 0.0f, -0.1f, 0.0f);  // the first drag's 10 pixels, nothing more
    Expect_Model_As_Expected();
}

using Statistics_Test = Frame_Test;

TEST_F(Statistics_Test, FirstPassShowsOneFrameAndZeroCounts) {
    platform.Readings = {36000.25f};
    Pass();
    EXPECT_EQ(form->FPS_Display->text(), "1");
    for (QLabel* count : {form->Label_Total_Faces, form->Label_Total_Triangles, form->Label_Visible_Faces,
                          form->Label_Visible_Triangles})
        EXPECT_EQ(count->text(), "0");
    EXPECT_EQ(counters.Frames, 0);
    EXPECT_EQ(counters.Next_Refresh, 36001.25f);
}

TEST_F(Statistics_Test, OnlyAReadingStrictlyAfterTheRefreshTimeRefreshes) {
    platform.Readings = {10.0f, 10.0f, 11.0f, 11.5f, 11.5f};
    Pass();  // refresh at 10: next at 11
    form->scene->Face_Count = -2;
    Pass();  // 11 is not after 11
    EXPECT_EQ(form->FPS_Display->text(), "1");
    EXPECT_EQ(form->Label_Total_Faces->text(), "0");
    Pass();  // 11.5 is
    EXPECT_EQ(form->FPS_Display->text(), "2");
    EXPECT_EQ(form->Label_Total_Faces->text(), "-2");
}

TEST_F(Statistics_Test, VisibleCountsCoverBothImages) {
    for (int f = 1; f <= 3; ++f) Put_Facing_Face(*form->scene, f);
    form->scene->Face_Count = 3;
    Pass();
    EXPECT_EQ(form->scene->Visible_Count, 3);
    EXPECT_EQ(form->Label_Total_Faces->text(), "3");
    EXPECT_EQ(form->Label_Total_Triangles->text(), "6");
    EXPECT_EQ(form->Label_Visible_Faces->text(), "6");
    EXPECT_EQ(form->Label_Visible_Triangles->text(), "12");
}

TEST_F(Statistics_Test, ANegativeFaceCountIsShownAsRead) {
    form->scene->Face_Count = -7;
    Pass();
    EXPECT_EQ(form->Label_Total_Faces->text(), "-7");
    EXPECT_EQ(form->Label_Total_Triangles->text(), "-14");
    EXPECT_EQ(form->Label_Visible_Faces->text(), "0");
}

TEST_F(Statistics_Test, KeepsRefreshingAcrossMidnight) {
    platform.Readings = {86399.5f, 86399.5f, 0.25f, 0.25f, 1.0f, 1.5f, 1.5f};
    Pass();  // next refresh at 86400.5, a time the clock never reaches
    Pass();  // just after midnight
    EXPECT_EQ(form->FPS_Display->text(), "1");
    EXPECT_EQ(counters.Next_Refresh, 1.25f);
    Pass();  // 1.0: not yet
    Pass();  // 1.5
    EXPECT_EQ(form->FPS_Display->text(), "2");
}

// Every shipped model goes through a whole pass, lit or not, and the panel shows its counts.
TEST_F(Statistics_Test, EveryShippedModelDrawsAndIsCounted) {
    for (int entry = 0; entry < form->Combo_Object->count(); ++entry) {
        for (bool lit : {false, true}) {
            SCOPED_TRACE(form->Combo_Object->itemText(entry).toStdString());
            emit form->Combo_Object->activated(entry);
            form->Check_Lighting->setChecked(lit);
            form->Option_Gouraud_Shading->setChecked(entry % 2 == 1);
            counters = {};
            Pass();
            const Scene& s = *form->scene;
            EXPECT_GT(s.Face_Count, 0);
            EXPECT_GT(s.Visible_Count, 0);
            EXPECT_EQ(form->Label_Total_Faces->text(), QString::number(s.Face_Count));
            EXPECT_EQ(form->Label_Visible_Triangles->text(), QString::number(4 * s.Visible_Count));
        }
    }
    EXPECT_TRUE(host.Shown_Messages.empty());
}

TEST(Statistics_Due, IsStrictlyAfterTheRefreshTimeOrAfterAWrapOfTheClock) {
    struct Case {
        float Now, Next_Refresh;
        bool Due;
    };
    const Case cases[] = {
        {0.001f, 0.0f, true},                                      // the first pass
        {0.0f, 0.0f, false},                                       // equal is not after
        {11.0f, 11.0f, false},        {11.0078125f, 11.0f, true},  // one float32 step later
        {86399.99f, 86400.5f, false}, {0.0f, 86400.5f, true},      // midnight
        {99.5f, 101.0f, false},  // a reading just below the last refresh: no wrap
        {98.5f, 101.0f, true},   // the clock was set back
    };
    for (const Case& c : cases)
        EXPECT_EQ(Statistics_Due(c.Now, c.Next_Refresh), c.Due) << c.Now << " " << c.Next_Refresh;
}

}  // namespace

namespace {

using Pacing_Test = Frame_Test;
using std::chrono::milliseconds;

TEST_F(Pacing_Test, UncheckedTheLoopNeverWaits) {
    for (int i = 0; i < 5; ++i) Pass();
    EXPECT_TRUE(platform.Sleeps.empty());
}

// Out of sight (hidden, minimised) the loop keeps to the refresh even unchecked; back in sight
// it runs free again.
TEST_F(Pacing_Test, OutOfSightTheLoopWaitsForTheRefresh) {
    form->hide();
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(platform.Sleeps.size(), 3u);
    form->show();
    form->showMinimized();
    ASSERT_TRUE(form->isMinimized());
    Pass();
    EXPECT_EQ(platform.Sleeps.size(), 4u);
    form->showNormal();
    const std::size_t before = platform.Sleeps.size();
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(platform.Sleeps.size(), before);
}

// Checked, each frame starts one refresh period after the one before, however long it took to
// draw; the time-of-day clock follows the same time, so the FPS label shows the refresh rate.
// A frame slower than a period is followed at once; unchecked, the waits stop.
TEST_F(Pacing_Test, CheckedFramesKeepToTheScreensRefreshRate) {
    const double hz = Screen_Refresh_Rate(*form);
    ASSERT_GE(hz, 1.0);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / hz));
    platform.Steady = std::chrono::steady_clock::time_point(std::chrono::hours(10));
    const auto start = platform.Steady;
    form->Frame->Services.Clock = [this, start] {
        return float(std::chrono::duration<double>(platform.Steady - start).count() + 100.0);
    };
    form->Menu_Application_Limit_Frame_Rate->setChecked(true);
    const int frames = int(std::lround(3 * hz));
    for (int k = 1; k <= frames; ++k) {
        platform.Steady += milliseconds(2);  // the frame's own work
        Pass();
        ASSERT_EQ(platform.Sleeps.size(), std::size_t(k));
        ASSERT_EQ(platform.Sleeps.back(), start + k * period) << "frame " << k;
    }
    const int shown = form->FPS_Display->text().toInt();
    EXPECT_NEAR(shown, hz, 1.0);

    platform.Steady += 3 * period;  // a slow frame: the next one is not held back
    Pass();
    EXPECT_EQ(platform.Sleeps.size(), std::size_t(frames));
    Pass();
    ASSERT_EQ(platform.Sleeps.size(), std::size_t(frames + 1));

    form->Menu_Application_Limit_Frame_Rate->setChecked(false);
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_EQ(platform.Sleeps.size(), std::size_t(frames + 1));
}

TEST(Frame_Pacing, NextFrameTime) {
    using namespace std::chrono;
    const steady_clock::time_point t0(seconds(1000));
    const auto period = duration_cast<steady_clock::duration>(duration<double>(1.0 / 50));
    struct Case {
        const char* name;
        steady_clock::duration since_previous;  // how long after the previous frame's start it is now
        steady_clock::time_point expected;
    };
    const Case cases[] = {
        {"early in the period", milliseconds(3), t0 + period},
        {"just before the refresh", period - microseconds(1), t0 + period},
        {"late, but less than a period", period + milliseconds(5), t0 + period},
        {"a whole period behind: now", 2 * period, t0 + 2 * period},
        {"far behind: now", seconds(4), t0 + seconds(4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Next_Frame_Time(t0, t0 + c.since_previous, 50.0), c.expected) << c.name;
}

}  // namespace

namespace {

using Mesh_Pass_Test = Frame_Test;

int Painted_Pixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return n;
}

// A mesh on show: the pass draws it, a drag turns it (and not the Scene's faces), the panel
// counts its triangles, and choosing a shipped entry gives the faces back.
TEST_F(Mesh_Pass_Test, AMeshIsDrawnTurnedAndCountedUntilAnEntryIsChosen) {
    emit form->Combo_Object->activated(0);  // the cube, as a mesh of 12 triangles
    // Loaded while the window is not shown yet: the device gets its depth surface once it is.
    ASSERT_EQ(Load_Mesh_View(form->Mesh, Mesh_Of_Scene(*form->scene), form->renderer), D3D_OK);
    form->show();
    for (int i = 0; i < 100 && !form->Picture_Window->isExposed(); ++i) QCoreApplication::processEvents();
    const auto faces = std::make_unique<decltype(Scene::Faces)>(form->scene->Faces);
    platform.Readings = {10.0f};
    Pass();
    EXPECT_GT(Painted_Pixels(Back_Buffer_Image(*form->renderer.Device)), 1000);
    EXPECT_EQ(form->Label_Total_Triangles->text(), "12");
    EXPECT_EQ(form->Label_Visible_Triangles->text(), QString::number(form->Mesh.Drawn));
    EXPECT_GT(form->Mesh.Drawn, 0u);
    const Matrix3 before = form->Mesh.Turn;
    platform.Pointer = {200, 300};
    Press(Qt::LeftButton, Qt::LeftButton);
    platform.Pointer = {190, 300};
    Pass();
    Release(Qt::LeftButton, Qt::NoButton);
    EXPECT_NE(std::memcmp(&before, &form->Mesh.Turn, sizeof before), 0) << "the mesh turned";
    EXPECT_EQ(std::memcmp(faces.get(), &form->scene->Faces, sizeof *faces), 0) << "the faces did not";
    emit form->Combo_Object->activated(1);
    EXPECT_FALSE(Mesh_View_Loaded(form->Mesh));
    EXPECT_TRUE(form->renderer.Device->Target.Depth.empty());
    EXPECT_TRUE(host.Shown_Messages.empty());
}

}  // namespace
