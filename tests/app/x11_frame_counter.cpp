// Counts the frames presented into an X window from outside the program: every present puts
// one image into the window, which the X server reports as damage. Each report that closes a
// burst (its "more" flag clear) counts as one frame.
// Usage: x11_frame_counter <window id> <count file> [<times file>]
// Rewrites <count file> with the running total about ten times a second (write and rename, so
// a reader never sees half a number), and ends when the window is destroyed or on SIGTERM.
// With <times file>, appends each frame's time of arrival there, one a line, in seconds since
// the epoch (the clock `date +%s.%N` reads), so a script can time frames against its input.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

volatile sig_atomic_t Stop = 0;

void On_Term(int) {
    Stop = 1;
}

bool Write_Count(const std::string& path, unsigned long long count) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return false;
    const bool written = std::fprintf(f, "%llu\n", count) > 0;
    return std::fclose(f) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

void Write_Time(std::FILE* times) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    std::fprintf(times, "%lld.%09lld\n", static_cast<long long>(ns / 1000000000),
                 static_cast<long long>(ns % 1000000000));
}

// No window, no count: an error about a window that has gone ends the counting.
bool Window_Gone = false;
int On_X_Error(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) Window_Gone = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <window id> <count file> [<times file>]\n", argv[0]);
        return 2;
    }
    std::FILE* times = argc == 4 ? std::fopen(argv[3], "a") : nullptr;
    if (argc == 4 && !times) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[3]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        std::fprintf(stderr, "%s: the X server has no DAMAGE extension\n", argv[0]);
        return 2;
    }
    XSetErrorHandler(On_X_Error);
    signal(SIGTERM, On_Term);
    signal(SIGINT, On_Term);
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XSelectInput(display, window, StructureNotifyMask);
    XDamageCreate(display, window, XDamageReportRawRectangles);
    XSync(display, False);

    using Clock = std::chrono::steady_clock;
    unsigned long long frames = 0;
    Clock::time_point next_write = Clock::now();
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    while (!Stop && !Window_Gone) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == event_base + XDamageNotify) {
                if (!reinterpret_cast<XDamageNotifyEvent&>(event).more) {
                    ++frames;
                    if (times) Write_Time(times);
                }
            } else if (event.type == DestroyNotify) {
                Window_Gone = true;
            }
        }
        if (Clock::now() >= next_write) {
            if (times) std::fflush(times);
            if (!Write_Count(argv[2], frames)) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
                return 1;
            }
            next_write = Clock::now() + std::chrono::milliseconds(100);
        }
        poll(&fd, 1, 100);
    }
    Write_Count(argv[2], frames);
    if (times) std::fclose(times);
    XCloseDisplay(display);
    return 0;
}
