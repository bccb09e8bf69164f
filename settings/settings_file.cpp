// The settings that decide a picture, as key=value text: one table of keys serves the settings
// file and the snapshot tool's command line alike.

#include <charconv>
#include <cmath>
#include <set>

#include "settings.h"

namespace {

// ---- Values ----------------------------------------------------------------------------------

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

template <class T>
bool Parse_Number(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool Parse_Int(const std::string& text, int lo, int hi, int& value) {
    return Parse_Number(text, value) && value >= lo && value <= hi;
}

bool Parse_Slider(const std::string& text, const Slider_Range& range, int& value) {
    return Parse_Int(text, range.Min, range.Max, value);
}

bool Parse_Real(const std::string& text, const Real_Range& range, double& value) {
    return Parse_Number(text, value) && std::isfinite(value) && value >= range.Min && value <= range.Max;
}

bool Parse_Bool(const std::string& text, bool& value) {
    if (text != "true" && text != "false") return false;
    value = text == "true";
    return true;
}

// "AX,AY", radians, both finite.
bool Parse_Rotation(const std::string& text, Rotation& r) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    return Parse_Number(text.substr(0, comma), r.X) && std::isfinite(r.X) &&
           Parse_Number(text.substr(comma + 1), r.Y) && std::isfinite(r.Y);
}

// "WxH", pixels, each 16..4096.
bool Parse_Size(const std::string& text, int& w, int& h) {
    const std::size_t x = text.find('x');
    return x != std::string::npos && Parse_Int(text.substr(0, x), 16, 4096, w) &&
           Parse_Int(text.substr(x + 1), 16, 4096, h);
}

// "DX,DY;DX,DY;...", pixels, each within int16 as the window measures them.
bool Parse_Drag(const std::string& text, std::vector<Drag_Motion>& steps) {
    steps.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string step = text.substr(start, end - start);
        const std::size_t comma = step.find(',');
        int dx = 0, dy = 0;
        if (comma == std::string::npos || !Parse_Int(step.substr(0, comma), -32768, 32767, dx) ||
            !Parse_Int(step.substr(comma + 1), -32768, 32767, dy))
            return false;
        steps.push_back({static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)});
        start = end + 1;
    }
    return !steps.empty();
}

template <class E, std::size_t N>
bool Parse_Name(const std::string& text, const std::array<const char*, N>& names, E& value) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i]) {
            value = static_cast<E>(i);
            return true;
        }
    return false;
}

// A name with a line break in it would end its line early and start another key.
bool One_Line(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos;
}

// In the order of the enumerations.
constexpr std::array<const char*, 3> Lighting_Names{"off", "flat", "gouraud"};
constexpr const auto& Format_Names = Picture_Format_Names;
constexpr std::array<const char*, 4> Anaglyph_Names{"dubois", "half-colour", "gray", "green-magenta"};

// "X,Y", pixels: where the picture's top-left pixel lies on the screen; only its parity matters
// to the pictures, but any place a window can be is taken.
bool Parse_Point(const std::string& text, int& x, int& y) {
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && Parse_Int(text.substr(0, comma), -65536, 65536, x) &&
           Parse_Int(text.substr(comma + 1), -65536, 65536, y);
}

// Shortest text that reads back to the same value.
template <class T>
std::string Exact(T value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string Bool_Text(bool value) {
    return value ? "true" : "false";
}

// ---- The keys --------------------------------------------------------------------------------

using S = Picture_Settings;

struct Key {
    const char* Name;
    const char* Value;  // what a usage line shows after it; nullptr for a switch: bare on a command
                        // line, true|false in a file
    bool Repeatable;    // may come more than once in a file
    bool (*Set)(const std::string& value, S& s);
    // The value in effect, or an empty list when the key has nothing to say (one line each).
    std::vector<std::string> (*Get)(const S& s);
};

using Values = std::vector<std::string>;

// The order the file is written in: the model, then the view as the window's controls hold it,
// then the pictures and their format, then the screen the figures are for.
const Key Keys[] = {
    {"model", "NAME", false, [](const std::string& v, S& s) { return One_Line(v) && !(s.Model = v).empty(); },
     [](const S& s) { return One_Line(s.Model) && !s.Model.empty() ? Values{s.Model} : Values{}; }},
    // The imported file's up axis, as duomira-import --up takes it; unset: the file's own.
    {"up", "AXIS", false,
     [](const std::string& v, S& s) {
         for (const char* axis : Up_Axes)
             if (v == axis) return !(s.Up = v).empty();
         return false;
     },
     [](const S& s) { return s.Up.empty() ? Values{} : Values{s.Up}; }},
    {"separation", "N", false,
     [](const std::string& v, S& s) { return Parse_Slider(v, Img_Sep_Range, s.Separation); },
     [](const S& s) { return Values{std::to_string(s.Separation)}; }},
    {"depth", "N", false, [](const std::string& v, S& s) { return Parse_Slider(v, Depth_Range, s.Depth); },
     [](const S& s) { return Values{std::to_string(s.Depth)}; }},
    {"fov", "N", false, [](const std::string& v, S& s) { return Parse_Slider(v, FOV_Range, s.FOV); },
     [](const S& s) { return Values{std::to_string(s.FOV)}; }},
    {"scale", "N", false, [](const std::string& v, S& s) { return Parse_Slider(v, Scale_Range, s.Scale); },
     [](const S& s) { return Values{std::to_string(s.Scale)}; }},
    {"cross", nullptr, false, [](const std::string& v, S& s) { return Parse_Bool(v, s.Cross); },
     [](const S& s) { return Values{Bool_Text(s.Cross)}; }},
    {"lighting", "off|flat|gouraud", false,
     [](const std::string& v, S& s) { return Parse_Name(v, Lighting_Names, s.Lighting); },
     [](const S& s) { return Values{Lighting_Names[static_cast<int>(s.Lighting)]}; }},
    {"texture", nullptr, false, [](const std::string& v, S& s) { return Parse_Bool(v, s.Texture); },
     [](const S& s) { return Values{Bool_Text(s.Texture)}; }},
    {"drag", "DX,DY;...", false, [](const std::string& v, S& s) { return Parse_Drag(v, s.Drag); },
     [](const S& s) {
         std::string text;
         for (const Drag_Motion& d : s.Drag) {
             if (!text.empty()) text += ';';
             text += std::to_string(d.Dx);
             text += ',';
             text += std::to_string(d.Dy);
         }
         return text.empty() ? Values{} : Values{text};
     }},
    {"rotate", "AX,AY", true,
     [](const std::string& v, S& s) {
         Rotation r{};
         if (!Parse_Rotation(v, r)) return false;
         s.Rotations.push_back(r);
         return true;
     },
     [](const S& s) {
         Values values;
         for (const Rotation& r : s.Rotations) values.push_back(Exact(r.X) + "," + Exact(r.Y));
         return values;
     }},
    {"turntable", "N", false,
     [](const std::string& v, S& s) { return Parse_Int(v, 1, Max_Views, s.Turntable); },
     [](const S& s) { return s.Turntable > 0 ? Values{std::to_string(s.Turntable)} : Values{}; }},
    {"format",
     "pair|jps|anaglyph|left|right|pns|mpo|half-sbs|top-bottom|row-interlaced|column-interlaced|"
     "checkerboard|wiggle|sbs-video|half-sbs-video",
     false,
     [](const std::string& v, S& s) { return Parse_Name(v, Format_Names, s.Format); },
     [](const S& s) { return Values{Format_Names[static_cast<int>(s.Format)]}; }},
    {"anaglyph", "dubois|half-colour|gray|green-magenta", false,
     [](const std::string& v, S& s) { return Parse_Name(v, Anaglyph_Names, s.Anaglyph); },
     [](const S& s) { return Values{Anaglyph_Names[static_cast<int>(s.Anaglyph)]}; }},
    // The interlaced formats' keys and the videos' rate are written only when they differ
    // from their defaults, so files of the other formats read as they always did.
    {"swap", nullptr, false, [](const std::string& v, S& s) { return Parse_Bool(v, s.Swap); },
     [](const S& s) { return s.Swap ? Values{Bool_Text(true)} : Values{}; }},
    {"screen-origin", "X,Y", false,
     [](const std::string& v, S& s) { return Parse_Point(v, s.Screen_X, s.Screen_Y); },
     [](const S& s) {
         return s.Screen_X || s.Screen_Y ? Values{std::to_string(s.Screen_X) + "," + std::to_string(s.Screen_Y)}
                                         : Values{};
     }},
    {"fps", "N", false, [](const std::string& v, S& s) { return Parse_Int(v, 1, 120, s.Fps); },
     [](const S& s) { return s.Fps != S{}.Fps ? Values{std::to_string(s.Fps)} : Values{}; }},
    {"surface", "WxH", false,
     [](const std::string& v, S& s) { return Parse_Size(v, s.Surface_Width, s.Surface_Height); },
     [](const S& s) {
         return Values{std::to_string(s.Surface_Width) + "x" + std::to_string(s.Surface_Height)};
     }},
    {"zoom", "K", false, [](const std::string& v, S& s) { return Parse_Int(v, 1, 8, s.Zoom); },
     [](const S& s) { return Values{std::to_string(s.Zoom)}; }},
    {"screen-width", "PX", false,
     [](const std::string& v, S& s) { return Parse_Int(v, 1, 65536, s.Screen_Width); },
     [](const S& s) { return Values{std::to_string(s.Screen_Width)}; }},
    {"dpi", "N", false, [](const std::string& v, S& s) { return Parse_Real(v, Dpi_Range, s.Screen.Dpi); },
     [](const S& s) { return Values{Exact(s.Screen.Dpi)}; }},
    {"eye-mm", "MM", false,
     [](const std::string& v, S& s) { return Parse_Real(v, Eye_Mm_Range, s.Screen.Eye_Mm); },
     [](const S& s) { return Values{Exact(s.Screen.Eye_Mm)}; }},
    {"viewing-mm", "MM", false,
     [](const std::string& v, S& s) { return Parse_Real(v, Viewing_Mm_Range, s.Screen.Viewing_Mm); },
     [](const S& s) { return Values{Exact(s.Screen.Viewing_Mm)}; }},
};

const Key* Find_Key(const std::string& name) {
    for (const Key& k : Keys)
        if (name == k.Name) return &k;
    return nullptr;
}

}  // namespace

Picture_Placement Placement_Of(const Picture_Settings& settings) {
    return {settings.Screen_X, settings.Screen_Y, settings.Swap, {}};
}

namespace {

// The longest line a file may hold: the drag line of a full drag log (65536 steps of at most 14
// characters) fits, with room to spare.
constexpr std::size_t Max_Line_Bytes = std::size_t{1} << 20;
// What a message quotes of a value or a line, at most.
constexpr std::size_t Max_Quoted_Bytes = 60;

// A value or a line as a message quotes it: whole when short, else its start and "...", cut
// between characters, never inside one.
std::string Quoted(const std::string& text) {
    std::size_t cut = text.size();
    if (cut > Max_Quoted_Bytes) {
        cut = Max_Quoted_Bytes - 3;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    std::string quoted(1, '\'');
    quoted.append(text, 0, cut);
    if (cut < text.size()) quoted.append("...");
    quoted.push_back('\'');
    return quoted;
}

// Editors on some systems start a UTF-8 file with a byte-order mark, which the user never sees.
std::size_t After_Byte_Order_Mark(const std::string& text) {
    return text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
}

}  // namespace

bool Is_Picture_Setting(const std::string& key) {
    return Find_Key(key) != nullptr;
}

bool Is_Flag_Setting(const std::string& key) {
    const Key* k = Find_Key(key);
    return k && !k->Value;
}

std::vector<Setting_Usage> Picture_Setting_Usage() {
    std::vector<Setting_Usage> usage;
    for (const Key& k : Keys) usage.push_back({k.Name, k.Value, k.Repeatable});
    return usage;
}

bool Set_Picture_Setting(const std::string& key, const std::string& value, Picture_Settings& settings,
                         std::string& error) {
    const Key* k = Find_Key(key);
    if (!k) {
        error = "unknown key " + Quoted(key);
        return false;
    }
    if (!k->Set(value, settings)) {
        error = "bad value for " + key + ": " + Quoted(value);
        return false;
    }
    return true;
}

bool Parse_Settings(const std::string& text, Picture_Settings& settings, std::string& error) {
    std::set<std::string> seen;
    std::size_t start = After_Byte_Order_Mark(text);
    for (int line_number = 1; start < text.size(); ++line_number) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string where = "line " + std::to_string(line_number) + ": ";
        if (end - start > Max_Line_Bytes) {
            error = where + "longer than " + std::to_string(Max_Line_Bytes) + " characters";
            return false;
        }
        const std::string line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            error = where + "expected key=value, found " + Quoted(line);
            return false;
        }
        const std::string key = Trimmed(line.substr(0, equals));
        const Key* k = Find_Key(key);
        if (k && !k->Repeatable && !seen.insert(key).second) {
            error = where + key + " given twice";
            return false;
        }
        if (!Set_Picture_Setting(key, Trimmed(line.substr(equals + 1)), settings, error)) {
            error = where + error;
            return false;
        }
    }
    return true;
}

std::string Settings_Text(const Picture_Settings& settings) {
    std::string text =
        "# Duomira picture settings: duomira-snapshot --settings FILE OUT remakes the picture\n";
    for (const Key& k : Keys)
        for (const std::string& value : k.Get(settings)) text += std::string(k.Name) + "=" + value + "\n";
    return text;
}
