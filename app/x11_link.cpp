#include "app/x11_link.h"

#include <QGuiApplication>

xcb_connection_t* X_Connection() {
    if (!qGuiApp) return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void* Loaded_Libxcb() {
    return dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
}
