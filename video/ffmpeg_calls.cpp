// FFmpeg's libraries by their sonames, each function looked up once; a library or a function
// that is missing leaves nothing open and says which.

#include "video/ffmpeg_calls.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

enum Library { Util, Codec, Format, Scale, Library_Count };

#define DUOMIRA_SONAME(name, major) name ".so." AV_STRINGIFY(major)
constexpr const char* Sonames[Library_Count] = {
    DUOMIRA_SONAME("libavutil", LIBAVUTIL_VERSION_MAJOR), DUOMIRA_SONAME("libavcodec", LIBAVCODEC_VERSION_MAJOR),
    DUOMIRA_SONAME("libavformat", LIBAVFORMAT_VERSION_MAJOR),
    DUOMIRA_SONAME("libswscale", LIBSWSCALE_VERSION_MAJOR)};
#undef DUOMIRA_SONAME

struct Opened {
    Ffmpeg_Calls Calls;
    std::atomic<bool> Done = false;
    QString Error;
};

QString Loader_Reason() {
    const char* reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QString("unknown reason");
}

// The handles stay open for the rest of the process: the functions are called until its end.
bool Look_Up_All(Opened& o, void* const (&handles)[Library_Count]);

bool Open_All(Opened& o) {
    void* handles[Library_Count] = {};
    bool opened = true;
    for (int l = 0; l < Library_Count && opened; ++l) {
        handles[l] = dlopen(Sonames[l], RTLD_NOW | RTLD_LOCAL);
        if (handles[l] == nullptr) o.Error = "cannot load FFmpeg's libraries (" + Loader_Reason() + ")", opened = false;
    }
    if (opened && Look_Up_All(o, handles)) return true;
    for (void* handle : handles)
        if (handle != nullptr) dlclose(handle);
    return false;
}

bool Look_Up_All(Opened& o, void* const (&handles)[Library_Count]) {
    Ffmpeg_Calls calls;
#define DUOMIRA_FFMPEG_LOOK_UP(library, name)                                                   \
    calls.name = reinterpret_cast<decltype(&::name)>(dlsym(handles[library], #name));           \
    if (calls.name == nullptr) {                                                                 \
        o.Error = QString("cannot load FFmpeg's libraries (%1 has no %2)").arg(Sonames[library], #name); \
        return false;                                                                            \
    }
    DUOMIRA_FFMPEG_CALLS(DUOMIRA_FFMPEG_LOOK_UP)
#undef DUOMIRA_FFMPEG_LOOK_UP
    o.Calls = calls;
    o.Done = true;
    return true;
}

std::once_flag Once;
Opened The_Libraries;

}  // namespace

bool Open_Ffmpeg(QString& error) {
    std::call_once(Once, [] { Open_All(The_Libraries); });
    if (!The_Libraries.Done) error = The_Libraries.Error;
    return The_Libraries.Done;
}

bool Ffmpeg_Open() {
    return The_Libraries.Done;
}

const Ffmpeg_Calls& Ffmpeg() {
    return The_Libraries.Calls;
}
