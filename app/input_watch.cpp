#include "app/input_watch.h"

#include "app/x11_link.h"

#include <QGuiApplication>
#include <QRect>
#include <QWindow>
#include <cstdlib>
#include <memory>

namespace {

// The buttons 1 to 5 of xcb's key-and-button mask.
constexpr std::uint16_t Button_Bits = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                      XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;

struct Free_Reply {
    void operator()(void* reply) const { std::free(reply); }
};

// The xcb calls, from the libxcb that Qt's X11 platform plugin has loaded: the program links
// no X library of its own, so it needs none where it runs without X, and its package depends on
// none beyond Qt's.
struct Xcb_Calls {
    decltype(&xcb_get_setup) Get_Setup = nullptr;
    decltype(&xcb_setup_roots_iterator) Roots = nullptr;
    decltype(&xcb_query_pointer) Query_Pointer = nullptr;
    decltype(&xcb_query_pointer_reply) Pointer_Reply = nullptr;
    decltype(&xcb_query_keymap) Query_Keymap = nullptr;
    decltype(&xcb_query_keymap_reply) Keymap_Reply = nullptr;
};

Xcb_Calls Loaded_Xcb_Calls() {
    void* library = Loaded_Libxcb();
    Xcb_Calls calls;
    if (!library) return calls;
    const bool found = Find_Call(library, "xcb_get_setup", calls.Get_Setup) &&
                       Find_Call(library, "xcb_setup_roots_iterator", calls.Roots) &&
                       Find_Call(library, "xcb_query_pointer", calls.Query_Pointer) &&
                       Find_Call(library, "xcb_query_pointer_reply", calls.Pointer_Reply) &&
                       Find_Call(library, "xcb_query_keymap", calls.Query_Keymap) &&
                       Find_Call(library, "xcb_query_keymap_reply", calls.Keymap_Reply);
    return found ? calls : Xcb_Calls{};
}

const Xcb_Calls* The_Xcb_Calls() {
    static const Xcb_Calls calls = Loaded_Xcb_Calls();
    return calls.Keymap_Reply ? &calls : nullptr;
}

struct Input_State {
    bool Live = false;
    std::uint16_t Buttons = 0;
    std::int32_t Root_X = 0, Root_Y = 0;  // physical pixels
    std::array<std::uint8_t, 32> Keys{};
};

// Both requests go out before either reply is awaited: one round trip.
Input_State Read_Input_State() {
    Input_State state;
    xcb_connection_t* connection = X_Connection();
    const Xcb_Calls* xcb = connection ? The_Xcb_Calls() : nullptr;
    if (!xcb) return state;
    const xcb_screen_t* screen = xcb->Roots(xcb->Get_Setup(connection)).data;
    if (!screen) return state;
    const xcb_query_pointer_cookie_t pointer_cookie = xcb->Query_Pointer(connection, screen->root);
    const xcb_query_keymap_cookie_t keymap_cookie = xcb->Query_Keymap(connection);
    const std::unique_ptr<xcb_query_pointer_reply_t, Free_Reply> pointer(
        xcb->Pointer_Reply(connection, pointer_cookie, nullptr));
    const std::unique_ptr<xcb_query_keymap_reply_t, Free_Reply> keymap(
        xcb->Keymap_Reply(connection, keymap_cookie, nullptr));
    if (!pointer || !keymap) return state;
    state.Live = true;
    state.Buttons = pointer->mask & Button_Bits;
    state.Root_X = pointer->root_x;
    state.Root_Y = pointer->root_y;
    for (std::size_t i = 0; i < state.Keys.size(); ++i) state.Keys[i] = keymap->keys[i];
    return state;
}

// The pointer lies on one of the program's windows that is shown, in the server's pixels.
bool Over_A_Window(std::int32_t x, std::int32_t y) {
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible()) continue;
        const qreal ratio = window->devicePixelRatio();
        const QPoint origin = window->mapToGlobal(QPoint(0, 0)) * ratio;
        const QRect area(origin, window->size() * ratio);
        if (area.contains(x, y)) return true;
    }
    return false;
}

bool New_Key_Down(const std::array<std::uint8_t, 32>& then, const std::array<std::uint8_t, 32>& now) {
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i] & ~then[i]) return true;
    return false;
}

}  // namespace

Input_Watch Watch_Input() {
    const Input_State state = Read_Input_State();
    return {state.Live, state.Buttons, state.Keys};
}

bool Input_Arrived(const Input_Watch& watch) {
    if (!watch.Live) return false;
    const Input_State now = Read_Input_State();
    if (!now.Live) return false;
    if ((now.Buttons & ~watch.Buttons) != 0 && Over_A_Window(now.Root_X, now.Root_Y)) return true;
    return QGuiApplication::focusWindow() != nullptr && New_Key_Down(watch.Keys, now.Keys);
}
