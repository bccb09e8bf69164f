// What the device calls ask of the device before they touch the back buffer or the window:
// whether anything can be shown, and the drawing it has recorded but not yet done. Both the
// device calls and Present use them, so they sit apart from both.

#include <QWindow>

#include "render/device.h"

// The back buffer is only ever changed through the device calls; what is recorded belongs to it
// already, so drawing it now changes nothing that a caller holding a const device could see.
void Finish_Drawing(const IDirect3DDevice8& device) {
    if (device.Queue) Flush(*device.Queue, const_cast<Back_Buffer&>(device.Target));
}

// Picture1's window is a native child: hiding or minimising the main window leaves the child
// mapped, so the top-level window is asked too.
bool Device_Exposed(const IDirect3DDevice8& device) {
    if (device.Forced_Lost) return false;
    if (device.Window == nullptr) return true;
    const QWindow* top = device.Window;
    while (top->parent() != nullptr) top = top->parent();
    return device.Window->isExposed() && top->isExposed() && !(top->windowStates() & Qt::WindowMinimized);
}
