// The snapshot tool's command line, from one table of its options. Slider values must lie in
// their slider's range: a value the window could not be set to is a usage error, not something
// to clamp silently.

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

bool Switch_On(bool& flag) {
    flag = true;
    return true;
}

struct Option {
    const char* Name;
    const char* Value;  // what the usage line shows after it; nullptr for a switch
    // Takes the value (empty for a switch) into the options; false: a bad value.
    bool (*Apply)(const std::string& value, Snapshot_Options& o);
};

// Every option but --help, in the order the usage line lists them.
constexpr Option Options[] = {
    {"--separation", "N",
     [](const std::string& v, Snapshot_Options& o) { return Parse_Slider(v, Img_Sep_Range, o.Separation); }},
    {"--depth", "N",
     [](const std::string& v, Snapshot_Options& o) { return Parse_Slider(v, Depth_Range, o.Depth); }},
    {"--fov", "N",
     [](const std::string& v, Snapshot_Options& o) { return Parse_Slider(v, FOV_Range, o.FOV); }},
    {"--scale", "N",
     [](const std::string& v, Snapshot_Options& o) { return Parse_Slider(v, Scale_Range, o.Scale); }},
    {"--cross", nullptr, [](const std::string&, Snapshot_Options& o) { return Switch_On(o.Cross); }},
    {"--lighting", "off|flat|gouraud", Parse_Lighting},
    {"--texture", nullptr, [](const std::string&, Snapshot_Options& o) { return Switch_On(o.Texture); }},
    {"--rotate", "AX,AY", Parse_Rotation},
    {"--screen-width", "PX",
     [](const std::string& v, Snapshot_Options& o) {
         return Parse_Int(v, o.Screen_Width) && o.Screen_Width >= 1 && o.Screen_Width <= 65536;
     }},
    {"--stats", nullptr, [](const std::string&, Snapshot_Options& o) { return Switch_On(o.Stats); }},
};

const Option* Find_Option(const std::string& name) {
    for (const Option& option : Options)
        if (name == option.Name) return &option;
    return nullptr;
}

}  // namespace

std::string Snapshot_Usage() {
    std::string usage = "usage: duomira-snapshot [-h|--help]";
    for (const Option& option : Options)
        usage +=
            std::string(" [") + option.Name + (option.Value ? std::string(" ") + option.Value : "") + "]";
    return usage + " MODEL OUT.png";
}

bool Parse_Snapshot_Options(const std::vector<std::string>& args, Snapshot_Options& o, std::string& error) {
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Option* option = Find_Option(a);
        if (a == "--help" || a == "-h") {
            o.Help = true;
        } else if (option && !option->Value) {
            option->Apply("", o);
        } else if (option) {
            if (i + 1 == args.size()) {
                error = a + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (!option->Apply(value, o)) {
                error = "bad value for " + a + ": '" + value + "'";
                return false;
            }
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
