#pragma once
// What the window tests share: one application object for the whole test program (on Qt's
// offscreen platform with two screens, 1152 and 1920 pixels wide, side by side), a fixture
// that builds a fresh main window over a Fake_Host, and a fake clock and pointer for the
// frame pass.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/fault_report.h"
#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/start_up.h"
#include "support/fake_host.h"

// Never destroyed: widgets of a failed test may outlive it.
inline Duomira_Application& Test_App() {
    static Duomira_Application* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM",
                    "offscreen:configfile=" DUOMIRA_SOURCE_DIR "/tests/app/offscreen_screens.json");
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        // The user's settings (Limit Frame Rate, Open Recent) go to a folder of this test program's
        // own, empty at its start: nothing is read from or written to the real user's.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        return new Duomira_Application(argc, argv);
    }();
    return *app;
}

// The clock and the pointer as a pass sees them. Each clock reading takes the next value of
// Readings, and the last one again once they run out. Move_Cursor_By records every pin, as the
// place it sends the pointer to, and moves the pointer there unless Refuses_Warp (as some
// Wayland sessions do). Move_After_Pin is a motion of the user's that lands right after the
// next pin, before anything reads the pointer, to that place. Motion_Before_Pin holds motions,
// in pixels, that land one at each pin just before the display server takes it: after the
// frame's read, so the pin moves the pointer on from there.
struct Fake_Platform {
    std::deque<float> Readings{0.5f};
    Point Pointer{};
    bool Refuses_Warp = false;
    std::optional<Point> Move_After_Pin;
    std::deque<Point> Motion_Before_Pin;
    std::vector<Point> Pins;
    // A monotonic clock that only the test and Sleep_Until move, and every wait asked for.
    std::chrono::steady_clock::time_point Steady{};
    std::vector<std::chrono::steady_clock::time_point> Sleeps;
    int Event_Waits = 0;  // passes that drew nothing and waited for events
    std::vector<std::chrono::milliseconds> Wait_Bounds;  // the longest each of those would wait

    void Install(DuomiraForm& form) {
        form.Frame->Services.Steady_Now = [this] { return Steady; };
        form.Frame->Services.Sleep_Until = [this](std::chrono::steady_clock::time_point t) {
            Sleeps.push_back(t);
            Steady = std::max(Steady, t);
        };
        form.Frame->Services.Wait_For_Events = [this](std::chrono::milliseconds longest) {
            ++Event_Waits;
            Wait_Bounds.push_back(longest);
        };
        form.Frame->Services.Clock = [this] {
            const float now = Readings.front();
            if (Readings.size() > 1) Readings.pop_front();
            return now;
        };
        form.Frame->Services.Get_Cursor_Pos = [this] { return Pointer; };
        form.Frame->Services.Move_Cursor_By = [this](std::int32_t dx, std::int32_t dy) {
            if (!Motion_Before_Pin.empty()) {
                Pointer = {Pointer.x + Motion_Before_Pin.front().x, Pointer.y + Motion_Before_Pin.front().y};
                Motion_Before_Pin.pop_front();
            }
            Pins.push_back({Pointer.x + dx, Pointer.y + dy});
            if (!Refuses_Warp) Pointer = Pins.back();
            if (Move_After_Pin) Pointer = *std::exchange(Move_After_Pin, std::nullopt);
        };
    }
};

class Form_Test : public ::testing::Test {
protected:
    // A window through start-up steps 1 to 11, ready for frame passes.
    DuomiraForm& Started_Form() {
        Start_Up(*form);
        return *form;
    }

    // Members are made in this order: the application before any widget.
    Duomira_Application& app = Test_App();
    Fake_Host host{DUOMIRA_PROGRAM_DIR};
    std::unique_ptr<DuomiraForm> form = std::make_unique<DuomiraForm>();
};
