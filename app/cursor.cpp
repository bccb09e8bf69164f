#include "cursor.h"

#include "app/x11_link.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The two xcb calls a relative warp takes, from the libxcb Qt's X11 platform plugin has loaded
// (the program links no X library of its own).
struct Warp_Calls {
    decltype(&xcb_warp_pointer) Warp_Pointer = nullptr;
    decltype(&xcb_flush) Flush = nullptr;
};

Warp_Calls Loaded_Warp_Calls() {
    Warp_Calls calls;
    void* library = Loaded_Libxcb();
    const bool found = library && Find_Call(library, "xcb_warp_pointer", calls.Warp_Pointer) &&
                       Find_Call(library, "xcb_flush", calls.Flush);
    return found ? calls : Warp_Calls{};
}

const Warp_Calls* The_Warp_Calls() {
    static const Warp_Calls calls = Loaded_Warp_Calls();
    return calls.Flush ? &calls : nullptr;
}

std::int16_t Server_Offset(std::int64_t pixels) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(pixels, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// The window's pixels are the server's times the screen's ratio. A whole ratio moves the
// pointer by whole window pixels and the next read finds it where the move meant; with a
// fractional one the rounding of each read would make the pointer wander by a pixel at rest.
bool Warp_Relative(std::int32_t dx, std::int32_t dy) {
    xcb_connection_t* connection = X_Connection();
    const Warp_Calls* xcb = connection ? The_Warp_Calls() : nullptr;
    if (!xcb) return false;
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    if (ratio != std::round(ratio) || ratio < 1) return false;
    const auto whole = static_cast<std::int64_t>(ratio);
    // No source window and no destination window: the offset is from wherever the pointer is.
    xcb->Warp_Pointer(connection, XCB_NONE, XCB_NONE, 0, 0, 0, 0, Server_Offset(dx * whole),
                      Server_Offset(dy * whole));
    xcb->Flush(connection);
    return true;
}

}  // namespace

Point Get_Cursor_Pos() {
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
}

void Move_Cursor_By(std::int32_t dx, std::int32_t dy) {
    if (Warp_Relative(dx, dy)) return;
    QCursor::setPos(QCursor::pos() + QPoint(dx, dy));
}
