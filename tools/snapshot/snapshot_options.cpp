// The snapshot tool's command line: the picture settings' keys as options (--depth 80 is the
// settings file's depth=80), and the tool's own few. Values are checked as the settings file
// checks them: a slider value the window could not be set to is an error, not clamped.

#include <QFile>
#include <algorithm>

#include "render/renderer.h"
#include "snapshot.h"

namespace {

struct Tool_Option {
    const char* Name;
    const char* Value;  // what the usage line shows after it; nullptr for a switch
    bool (*Apply)(const std::string& value, Snapshot_Options& o, std::string& error);
};

bool Read_Settings(const std::string& path, Snapshot_Options& o, std::string& error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read " + path + ": " + file.errorString().toStdString();
        return false;
    }
    if (Parse_Settings(file.readAll().toStdString(), o.Picture, error)) return true;
    error = path + ": " + error;
    return false;
}

// The tool's own options, after the picture settings in the usage line.
constexpr Tool_Option Tool_Options[] = {
    {"--settings", "FILE",
     [](const std::string& v, Snapshot_Options& o, std::string& e) { return Read_Settings(v, o, e); }},
    {"--save-settings", "FILE",
     [](const std::string& v, Snapshot_Options& o, std::string&) { return !(o.Save_Settings = v).empty(); }},
    {"--stats", nullptr,
     [](const std::string&, Snapshot_Options& o, std::string&) { return o.Stats = true; }},
    {"--json", nullptr, [](const std::string&, Snapshot_Options& o, std::string&) { return o.Json = true; }},
};

const Tool_Option* Find_Tool_Option(const std::string& name) {
    for (const Tool_Option& option : Tool_Options)
        if (name == option.Name) return &option;
    return nullptr;
}

// The model is the operand on a command line; only a settings file names it by key.
std::string Setting_Key(const std::string& arg) {
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) return "";
    const std::string key = arg.substr(2);
    return key != "model" && Is_Picture_Setting(key) ? key : "";
}

bool Takes_Value(const std::string& arg) {
    const std::string key = Setting_Key(arg);
    if (!key.empty()) return !Is_Flag_Setting(key);
    const Tool_Option* option = Find_Tool_Option(arg);
    return option && option->Value;
}

bool Apply(const std::string& arg, const std::string& value, Snapshot_Options& o, std::string& error) {
    const std::string key = Setting_Key(arg);
    if (!key.empty()) {
        const std::string text = Is_Flag_Setting(key) ? "true" : value;
        if (Set_Picture_Setting(key, text, o.Picture, error)) return true;
        error = "bad value for " + arg + ": '" + value + "'";
        return false;
    }
    const Tool_Option* option = Find_Tool_Option(arg);
    if (option->Apply(value, o, error)) return true;
    if (error.empty()) error = "bad value for " + arg + ": '" + value + "'";
    return false;
}

bool Is_Option(const std::string& arg) {
    return !Setting_Key(arg).empty() || Find_Tool_Option(arg);
}

}  // namespace

std::string Snapshot_Usage() {
    std::string usage = "usage: duomira-snapshot [-h|--help]";
    auto add = [&usage](const char* name, const char* value, bool repeatable) {
        usage += std::string(" [--") + name + (value ? std::string(" ") + value : "") + "]" +
                 (repeatable ? "..." : "");
    };
    for (const Setting_Usage& key : Picture_Setting_Usage())
        if (std::string(key.Name) != "model") add(key.Name, key.Value, key.Repeatable);
    for (const Tool_Option& option : Tool_Options) add(option.Name + 2, option.Value, false);
    return usage + " [MODEL] OUT.png";
}

bool Parse_Snapshot_Options(const std::vector<std::string>& args, Snapshot_Options& o, std::string& error) {
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.Help = true;
        } else if (Is_Option(a)) {
            if (Takes_Value(a) && i + 1 == args.size()) {
                error = a + " needs a value";
                return false;
            }
            if (!Apply(a, Takes_Value(a) ? args[++i] : "", o, error)) return false;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            operands.push_back(a);
        }
    }
    if (o.Help) return true;
    if (operands.size() == 2) o.Picture.Model = operands[0];
    if (operands.empty() || operands.size() > 2 || o.Picture.Model.empty()) {
        error = "expected MODEL and OUT.png";
        return false;
    }
    if (o.Picture.Turntable > 0 && !o.Picture.Rotations.empty()) {
        error = "--rotate and --turntable cannot be used together";
        return false;
    }
    const Picture_Settings& p = o.Picture;
    if (std::max(p.Surface_Width, p.Surface_Height) * p.Zoom > Max_Surface_Side) {
        error = "the picture would be more than " + std::to_string(Max_Surface_Side) + " pixels across";
        return false;
    }
    o.Output = operands.back();
    return true;
}
