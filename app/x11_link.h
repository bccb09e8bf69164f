#pragma once
// Qt's own X connection and the libxcb its X11 platform plugin has loaded. The window makes its
// few xcb calls through these, so the program links no X library of its own and needs none
// where it runs without X.
//   X_Connection()               Qt's connection to the X server; null when Qt is not on X11
//   Loaded_Libxcb()              the libxcb already in the process, never loaded here; null if none
//   Find_Call(library, name, f)  f set to the library's call of that name; false if it has none
// No errors beyond the nulls and false.

#include <dlfcn.h>
#include <xcb/xcb.h>

xcb_connection_t* X_Connection();
void* Loaded_Libxcb();

template <typename F>
bool Find_Call(void* library, const char* name, F& call) {
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}
