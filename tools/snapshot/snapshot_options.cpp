// The snapshot tool's command line. Slider values must lie in their slider's range: a value
// the window could not be set to is a usage error, not something to clamp silently.

#include <charconv>
#include <cmath>

#include "snapshot.h"
#include "view/view.h"

namespace {

bool Parse_Int(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool Parse_Float(const std::string& text, float& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(value);
}

bool Parse_Slider(const std::string& text, const Slider_Range& range, int& value) {
    return Parse_Int(text, value) && value >= range.Min && value <= range.Max;
}

bool Parse_Rotation(const std::string& text, Snapshot_Options& o) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    o.Rotate = true;
    return Parse_Float(text.substr(0, comma), o.Rotate_X) && Parse_Float(text.substr(comma + 1), o.Rotate_Y);
}

bool Parse_Lighting(const std::string& text, Snapshot_Options& o) {
    using L = Snapshot_Options::Lighting;
    if (text == "off")
        o.Shading = L::Off;
    else if (text == "flat")
        o.Shading = L::Flat;
    else if (text == "gouraud")
        o.Shading = L::Gouraud;
    else
        return false;
    return true;
}

// An option that takes a value: parses it, or says what is wrong.
bool Parse_Valued(const std::string& name, const std::string& value, Snapshot_Options& o,
                  std::string& error) {
    bool ok = false;
    if (name == "--separation")
        ok = Parse_Slider(value, Img_Sep_Range, o.Separation);
    else if (name == "--depth")
        ok = Parse_Slider(value, Depth_Range, o.Depth);
    else if (name == "--fov")
        ok = Parse_Slider(value, FOV_Range, o.FOV);
    else if (name == "--scale")
        ok = Parse_Slider(value, Scale_Range, o.Scale);
    else if (name == "--lighting")
        ok = Parse_Lighting(value, o);
    else if (name == "--rotate")
        ok = Parse_Rotation(value, o);
    else if (name == "--screen-width")
        ok = Parse_Int(value, o.Screen_Width) && o.Screen_Width >= 1 && o.Screen_Width <= 65536;
    if (!ok) error = "bad value for " + name + ": '" + value + "'";
    return ok;
}

bool Takes_Value(const std::string& name) {
    for (const char* n :
         {"--separation", "--depth", "--fov", "--scale", "--lighting", "--rotate", "--screen-width"})
        if (name == n) return true;
    return false;
}

}  // namespace

bool Parse_Snapshot_Options(const std::vector<std::string>& args, Snapshot_Options& o, std::string& error) {
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h")
            o.Help = true;
        else if (a == "--cross")
            o.Cross = true;
        else if (a == "--texture")
            o.Texture = true;
        else if (a == "--stats")
            o.Stats = true;
        else if (Takes_Value(a)) {
            if (i + 1 == args.size()) {
                error = a + " needs a value";
                return false;
            }
            if (!Parse_Valued(a, args[++i], o, error)) return false;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            operands.push_back(a);
        }
    }
    if (o.Help) return true;
    if (operands.size() != 2) {
        error = "expected MODEL and OUT.png";
        return false;
    }
    o.Model = operands[0];
    o.Output = operands[1];
    return true;
}
