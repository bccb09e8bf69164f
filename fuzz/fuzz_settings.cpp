// Settings files from anywhere (the snapshot tool reads them; the window writes them): the text
// goes through Parse_Settings. A file that is refused says on which line; a file that is read,
// written again with Settings_Text and read back, gives the very same settings, bit for bit, and
// the same text once more.

#include <cstring>
#include <string>

#include "harness_support.h"
#include "settings/settings.h"

namespace {

template <class T>
bool Same_Bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Same(const Picture_Settings& a, const Picture_Settings& b) {
    if (a.Drag.size() != b.Drag.size() || a.Rotations.size() != b.Rotations.size()) return false;
    for (std::size_t i = 0; i < a.Drag.size(); ++i)
        if (a.Drag[i].Dx != b.Drag[i].Dx || a.Drag[i].Dy != b.Drag[i].Dy) return false;
    for (std::size_t i = 0; i < a.Rotations.size(); ++i)
        if (!Same_Bits(a.Rotations[i].X, b.Rotations[i].X) || !Same_Bits(a.Rotations[i].Y, b.Rotations[i].Y))
            return false;
    return a.Model == b.Model && a.Separation == b.Separation && a.Depth == b.Depth && a.FOV == b.FOV &&
           a.Scale == b.Scale && a.Cross == b.Cross && a.Texture == b.Texture && a.Lighting == b.Lighting &&
           a.Turntable == b.Turntable && a.Format == b.Format && a.Anaglyph == b.Anaglyph &&
           a.Zoom == b.Zoom && a.Screen_Width == b.Screen_Width && Same_Bits(a.Screen.Dpi, b.Screen.Dpi) &&
           Same_Bits(a.Screen.Eye_Mm, b.Screen.Eye_Mm) && Same_Bits(a.Screen.Viewing_Mm, b.Screen.Viewing_Mm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Picture_Settings read;
    std::string error;
    if (!Parse_Settings(text, read, error)) {
        Require(error.rfind("line ", 0) == 0, "a refusal that names no line");
        return 0;
    }
    const std::string written = Settings_Text(read);
    Picture_Settings again;
    Require(Parse_Settings(written, again, error), "written settings that do not read back");
    Require(Same(read, again), "settings that change when written and read back");
    Require(Settings_Text(again) == written, "settings written twice differently");
    return 0;
}
