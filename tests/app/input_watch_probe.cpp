// The input the display server holds, seen without handling it (app/input_watch.h), on a real X
// server: a button pressed over the window, or a key while it has the focus, after the watch
// began is seen; a press elsewhere, a button held since before and the pointer moved alone are
// not; and looking handles no event (a posted event and a due timer wait for the event loop).
// Usage: input_watch_probe (under X, with xdotool on the PATH); exits 0 when every check holds.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/input_watch.h"

namespace {

// Counts the events handled while Looking is set.
class Event_Count : public QObject {
public:
    bool Looking = false;
    int During = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (Looking) ++During;
        return QObject::eventFilter(watched, event);
    }
};

bool Xdotool(const QStringList& args) {
    return args.isEmpty() || QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

void Handle_Events_For(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Input_Arrived, asked until it says yes or `ms` have passed: another client's input reaches
// the server in its own time.
bool Seen_Within(const Input_Watch& watch, Event_Count& count, int ms) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        count.Looking = true;
        const bool seen = Input_Arrived(watch);
        count.Looking = false;
        if (seen || clock.elapsed() >= ms) return seen;
    }
}

struct Case {
    const char* name;
    QStringList before, during, after;  // xdotool's arguments: before the watch, after it, to undo
    bool seen;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QRasterWindow window;
    window.setGeometry(100, 100, 300, 200);
    window.show();
    window.requestActivate();
    QElapsedTimer started;
    started.start();
    while ((!window.isExposed() || QGuiApplication::focusWindow() != &window) && started.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.isExposed() || QGuiApplication::focusWindow() != &window) {
        std::fprintf(stderr, "FAIL: the window was not shown with the focus\n");
        return 1;
    }
    const QStringList over = {"mousemove", "150", "150"};
    const Case cases[] = {
        {"nothing", over, {}, {}, false},
        {"a button over the window", over, {"mousedown", "1"}, {"mouseup", "1"}, true},
        {"a button outside the window", {"mousemove", "700", "600"}, {"mousedown", "1"}, {"mouseup", "1"}, false},
        {"a button held since before", over + QStringList{"mousedown", "1"}, {"mousemove", "170", "160"},
         {"mouseup", "1"}, false},
        {"a second button while one is held", over + QStringList{"mousedown", "1"}, {"mousedown", "3"},
         {"mouseup", "3", "mouseup", "1"}, true},
        {"the pointer moved alone", over, {"mousemove", "200", "180"}, {}, false},
        {"a key with the focus", over, {"keydown", "Right"}, {"keyup", "Right"}, true},
    };
    Event_Count count;
    app.installEventFilter(&count);
    int failures = 0;
    for (const Case& c : cases) {
        Xdotool(c.before);
        Handle_Events_For(100);
        const Input_Watch watch = Watch_Input();
        bool ok = watch.Live;
        ok = Xdotool(c.during) && ok;
        // Work the event loop would do at once, were it asked: none of it may be done by looking.
        bool timer_ran = false;
        QTimer::singleShot(0, [&timer_ran] { timer_ran = true; });
        QCoreApplication::postEvent(&window, new QEvent(QEvent::User));
        count.During = 0;
        const bool seen = Seen_Within(watch, count, c.seen ? 2000 : 200);
        ok = ok && seen == c.seen && count.During == 0 && !timer_ran;
        if (!ok) {
            std::fprintf(stderr, "FAIL: %s: live %d, seen %d (expected %d), events handled while looking %d, timer %d\n",
                         c.name, int(watch.Live), int(seen), int(c.seen), count.During, int(timer_ran));
            ++failures;
        }
        Xdotool(c.after);
        Handle_Events_For(100);
    }
    std::printf("%d of %zu checks failed\n", failures, std::size(cases));
    return failures == 0 ? 0 : 1;
}
