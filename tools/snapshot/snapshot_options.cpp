// The snapshot tool's command line: the picture settings' keys as options (--depth 80 is the
// settings file's depth=80), and the tool's own few. Values are checked as the settings file
// checks them: a slider value the window could not be set to is an error, not clamped.

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "render/renderer.h"
#include "snapshot.h"
#include "video/video.h"

namespace {

struct Tool_Option {
    const char* Name;
    const char* Value;  // what the usage line shows after it; nullptr for a switch
    bool (*Apply)(const std::string& value, Snapshot_Options& o, std::string& error);
};

// A saved settings file is a few kilobytes; its longest line, the drags of a full drag log, is
// under a megabyte. Twice that is room enough and bounds what a wrong file can make us hold.
constexpr qint64 Max_Settings_Bytes = qint64(2) << 20;

// Read whole, but only from a regular file of at most Max_Settings_Bytes: a device never ends
// and a pipe may never deliver, as the loader's files are refused.
bool Read_Settings(const std::string& path, Snapshot_Options& o, std::string& error) {
    const auto refuse = [&](const std::string& reason) {
        error = "cannot read " + path + ": " + reason;
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refuse(S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString().toStdString());
    const QByteArray text = file.read(Max_Settings_Bytes + 1);  // one byte more tells a longer file
    if (text.size() > Max_Settings_Bytes)
        return refuse("larger than " + std::to_string(Max_Settings_Bytes >> 20) + " MiB");
    if (Parse_Settings(text.toStdString(), o.Picture, error)) return true;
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

// The file format the output's name asks for (File_Format_Named); a video's suffix names its
// container: .mp4, .m4v or .mkv. Nullptr for a suffix the tool does not write for the format,
// with the suffixes it would have taken in `allowed`.
const char* Output_File_Format(const std::string& out, Picture_Format format, std::string& allowed) {
    const QString name = QString::fromStdString(out);
    if (Is_Video(format)) {
        allowed = ".mp4, .m4v or .mkv";
        Video_Container container{};
        return Video_Container_For(name, container) ? "VIDEO" : nullptr;
    }
    if (format == Picture_Format::Mpo)
        allowed = ".mpo (or have no suffix)";
    else if (format == Picture_Format::Wiggle)
        allowed = ".png or .apng (or have no suffix)";
    else
        allowed = ".png, .jpg, .jpeg, .jps or .pns (or have no suffix)";
    return File_Format_Named(name, format);
}

// The same file by name, or by what the names lead to once both exist (a link, a second name).
bool Same_File(const std::string& a, const std::string& b) {
    const QFileInfo x(QString::fromStdString(a)), y(QString::fromStdString(b));
    if (x.absoluteFilePath() == y.absoluteFilePath()) return true;
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The settings file would be written first and the picture then over it.
bool Settings_Over_A_Picture(const Snapshot_Options& o) {
    if (o.Save_Settings.empty()) return false;
    const int count = View_Count(o.Picture);
    for (int i = 0; i < count; ++i)
        if (Same_File(o.Save_Settings, Picture_Output_Path(o.Output, i, count))) return true;
    return false;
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
    if (View_Count(o.Picture) > Max_Views) {
        error = "more than " + std::to_string(Max_Views) + " views in one run";
        return false;
    }
    const Picture_Settings& p = o.Picture;
    if (std::max(p.Surface_Width, p.Surface_Height) * p.Zoom > Max_Surface_Side) {
        error = "the picture would be more than " + std::to_string(Max_Surface_Side) + " pixels across";
        return false;
    }
    o.Output = operands.back();
    std::string allowed;
    o.File_Format = Output_File_Format(o.Output, p.Format, allowed);
    if (o.File_Format == nullptr) {
        error = "OUT must end in " + allowed;
        return false;
    }
    if (Settings_Over_A_Picture(o)) {
        error = "--save-settings names a file a picture goes to";
        return false;
    }
    return true;
}
