// A click as a hand makes it, whatever the load on the machine: the pointer moved to a place on
// the screen, then the button pressed and released in one batch of requests, so the window gets
// the release together with the press. A drop-down list that a press opens takes a release that
// comes a good while after it (more than the double-click interval) for the end of a
// press-drag-release and closes again, choosing the entry under the pointer; a click sent as two
// requests from a process that a loaded machine holds up between them, or read by a window that
// draws a frame between them, can arrive as such a release.
// Usage: x11_click <x> <y>   (screen pixels; button 1)

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <x> <y>\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "%s: the X server has no XTEST extension\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    // The move goes first, on its own, and is known to be done before the button goes down: the
    // window sees the pointer arrive over the control as it would under a hand.
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
