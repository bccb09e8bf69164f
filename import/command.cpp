// duomira-import's command line, its format list, its help and its main.

#include <assimp/importerdesc.h>
#include <algorithm>
#include <assimp/Importer.hpp>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include "import.h"
#include "mesh.h"
#include "mesh/mesh_file.h"

namespace {

constexpr std::size_t Max_Name_Bytes = 200;  // leaves room for ".def" and a temporary suffix

// Readers of motion and camera paths: files with these extensions never hold a mesh.
const std::set<std::string> No_Meshes = {"bvh", "csm", "md5anim", "md5camera", "mot"};

// "Autodesk FBX Importer" -> "Autodesk FBX"; "Blender 3D Importer (http://...)" -> "Blender 3D".
std::string Format_Description(std::string name) {
    if (const auto paren = name.find(" ("); paren != std::string::npos) name.erase(paren);
    for (const char* suffix : {" Importer", " Reader", " importer"})
        if (name.size() > std::strlen(suffix) && name.ends_with(suffix))
            name.erase(name.size() - std::strlen(suffix));
    return name;
}

// What the reader of these extensions really reads, where its own name says something else or
// nothing a user would know.
const std::map<std::string, std::string> Described_As = {
    {"3mf", "3D Manufacturing Format"},
    {"amf", "Additive Manufacturing File Format"},
    {"glb", "glTF 2.0 or 1.0, binary"},
    {"gltf", "glTF 2.0, or glTF 1.0 that names its version"},
    {"off", "Object File Format"},
    {"pmx", "MikuMikuDance Polygon Model"},
    {"raw", "Raw triangles, one a line"},
    {"step", "IFC building models in STEP form only, not CAD STEP parts"},
    {"stp", "IFC building models in STEP form only, not CAD STEP parts"},
    {"x3d", "Extensible 3D (X3D)"},
    {"x3db", "Extensible 3D (X3D), binary"},
};

bool Is_Refused_Char(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '"' || c == '\'';
}

bool Parse_Faces(const std::string& text, int& faces) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), faces);
    return error == std::errc{} && end == text.data() + text.size() && faces >= 1 &&
           faces <= Max_Import_Faces;
}

const char* Option_Value(const std::vector<std::string>& args, std::size_t& i) {
    return i + 1 < args.size() ? args[++i].c_str() : nullptr;
}

// What a parse has gathered so far: the command, and whether NAME was given or comes from INPUT.
struct Parsed {
    Import_Command& Command;
    bool Name_Given = false;
};

bool Set_Name(const char* value, Parsed& p) {
    if (!Is_Plain_Name(value)) return false;
    p.Command.Options.Name = value;
    return p.Name_Given = true;
}

bool Set_Sources(const char* value, Parsed& p) {
    if (*value == '\0') return false;
    p.Command.Sources = value;
    return true;
}

bool Set_Up(const char* value, Parsed& p) {
    return Parse_Up_Axis(value, p.Command.Options.Up);
}

struct Import_Option {
    const char* Name;
    const char* Other_Name;  // a second spelling, or nullptr
    bool Takes_Value;
    std::string Wants;  // what the value must be, for the usage error "--sources takes a file name"
    bool (*Apply)(const char* value, Parsed& p);  // false when it refuses the value; a switch gets ""
};

const Import_Option Option_Table[] = {
    {"--formats", nullptr, false, "", [](const char*, Parsed& p) { return p.Command.List_Formats = true; }},
    {"--add-levels", nullptr, false, "", [](const char*, Parsed& p) { return p.Command.Add_Levels = true; }},
    {"--no-levels", nullptr, false, "",
     [](const char*, Parsed& p) {
         p.Command.Options.Levels = false;
         return true;
     }},
    {"--help", "-h", false, "", [](const char*, Parsed& p) { return p.Command.Help = true; }},
    {"--faces", nullptr, true, "a whole number from 1 to " + std::to_string(Max_Import_Faces),
     [](const char* value, Parsed& p) {
         p.Command.Options.Format = Output_Format::Definition;
         return Parse_Faces(value, p.Command.Options.Faces);
     }},
    {"--name", nullptr, true,
     "a plain file name of at most " + std::to_string(Max_Name_Bytes) +
         " bytes (no '/', '\\', quotes, control characters or leading '.')",
     Set_Name},
    {"--sources", nullptr, true, "a file name", Set_Sources},
    {"--up", nullptr, true, "y, z or x with + or - before it", Set_Up},
};

const Import_Option* Find_Import_Option(const std::string& arg) {
    for (const Import_Option& option : Option_Table)
        if (arg == option.Name || (option.Other_Name && arg == option.Other_Name)) return &option;
    return nullptr;
}

}  // namespace

const std::vector<Import_Format>& Import_Formats() {
    static const std::vector<Import_Format> formats = [] {
        Assimp::Importer importer;
        std::map<std::string, std::string> by_extension;
        for (std::size_t i = 0; i < importer.GetImporterCount(); ++i) {
            const aiImporterDesc* desc = importer.GetImporterInfo(i);
            if (desc == nullptr || desc->mFileExtensions == nullptr) continue;
            std::string list = desc->mFileExtensions;
            for (std::size_t at = 0; at < list.size();) {
                std::size_t end = list.find(' ', at);
                if (end == std::string::npos) end = list.size();
                std::string ext = list.substr(at, end - at);
                std::transform(ext.begin(), ext.end(), ext.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                // "mesh.xml" and the like: a file is told by its last extension alone.
                if (!ext.empty() && ext.find('.') == std::string::npos && !No_Meshes.count(ext)) {
                    const auto described = Described_As.find(ext);
                    by_extension.try_emplace(ext, described != Described_As.end() ? described->second
                                                                                  : Format_Description(desc->mName));
                }
                at = end + 1;
            }
        }
        std::vector<Import_Format> out;
        for (const auto& [ext, description] : by_extension) out.push_back({ext, description});
        return out;
    }();
    return formats;
}

namespace {

struct Up_Axis_Word {
    Up_Axis Axis;
    const char* Name;
};
constexpr Up_Axis_Word Up_Axis_Words[] = {{Up_Axis::Y, "+y"},      {Up_Axis::Z, "+z"}, {Up_Axis::Minus_Y, "-y"},
                                          {Up_Axis::Minus_Z, "-z"}, {Up_Axis::X, "+x"}, {Up_Axis::Minus_X, "-x"}};

}  // namespace

bool Parse_Up_Axis(const std::string& text, Up_Axis& up) {
    const std::string signed_text = text == "y" || text == "z" || text == "x" ? "+" + text : text;
    for (const Up_Axis_Word& w : Up_Axis_Words)
        if (signed_text == w.Name) {
            up = w.Axis;
            return true;
        }
    return false;
}

const char* Up_Axis_Name(Up_Axis up) {
    for (const Up_Axis_Word& w : Up_Axis_Words)
        if (w.Axis == up) return w.Name;
    return "";
}

bool Is_Plain_Name(const std::string& name) {
    if (name.empty() || name.size() > Max_Name_Bytes || name[0] == '.') return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return Is_Refused_Char(static_cast<unsigned char>(c)); });
}

std::string Plain_Name_From(const std::string& text) {
    std::string name = text.substr(0, Max_Name_Bytes);
    for (char& c : name)
        if (Is_Refused_Char(static_cast<unsigned char>(c))) c = '_';
    if (!name.empty() && name[0] == '.') name[0] = '_';
    return name.empty() ? "model" : name;
}

namespace {

// --add-levels MESH works on a mesh file alone: nothing of a conversion goes with it.
bool Parse_Add_Levels(const std::vector<std::string>& files, std::size_t options, Import_Command& command,
                      std::string& error) {
    if (options > 1) {
        error = "--add-levels takes no other option";
        return false;
    }
    if (files.size() != 1) {
        error = files.empty() ? "--add-levels needs MESH" : "too many arguments";
        return false;
    }
    command.Input = files[0];
    return true;
}

}  // namespace

bool Parse_Import_Command(const std::vector<std::string>& args, Import_Command& command, std::string& error) {
    std::vector<std::string> files;
    Parsed parsed{command};
    bool options_done = false;
    std::size_t options = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
            continue;
        }
        const Import_Option* option = Find_Import_Option(a);
        if (option == nullptr) {
            error = "unknown option " + a;
            return false;
        }
        const char* value = option->Takes_Value ? Option_Value(args, i) : "";
        if (value == nullptr || !option->Apply(value, parsed)) {
            error = option->Name + (" takes " + option->Wants);
            return false;
        }
        ++options;
    }
    if (command.List_Formats || command.Help) return true;
    if (command.Add_Levels) return Parse_Add_Levels(files, options, command, error);
    if (files.size() != 2) {
        error = files.size() < 2 ? "INPUT and OUTDIR are needed" : "too many arguments";
        return false;
    }
    command.Input = files[0];
    command.Out_Dir = files[1];
    if (!parsed.Name_Given)
        command.Options.Name = Plain_Name_From(std::filesystem::path(command.Input).stem().string());
    return true;
}

Import_Limits Default_Limits() {
    return {120, 120, std::size_t{4} << 30, std::size_t{256} << 20};
}

Import_Limits Limits_For_Input(std::uint64_t input_bytes, std::uint64_t memory_bytes) {
    Import_Limits l = Default_Limits();
    // Bounded before the arithmetic: no input size can make the sums below wrap.
    const std::uint64_t input = std::min<std::uint64_t>(input_bytes, std::uint64_t{1} << 40);
    const std::uint64_t cap = std::max<std::uint64_t>(l.Memory_Bytes, memory_bytes / 4 * 3);
    l.Memory_Bytes = static_cast<std::size_t>(std::min<std::uint64_t>(l.Memory_Bytes + 48 * input, cap));
    const int extra_seconds = static_cast<int>(std::min<std::uint64_t>(input >> 21, 3600));
    l.Wall_Seconds += extra_seconds;
    l.Cpu_Seconds += extra_seconds;
    l.File_Bytes =
        std::max<std::size_t>(l.File_Bytes, static_cast<std::size_t>(Max_Mesh_File_Bytes + (1 << 20)));
    return l;
}

Import_Limits Sized_Limits(const std::string& input) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(input, ec);
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t memory = pages > 0 && page > 0 ? std::uint64_t(pages) * std::uint64_t(page) : 0;
    return Limits_For_Input(ec ? 0 : bytes, memory);
}

std::string Limits_Text(const Import_Limits& l) {
    return "The file is read in a child process that may take " + std::to_string(l.Wall_Seconds) +
           " s of wall-clock time and " + std::to_string(l.Cpu_Seconds) + " s of CPU time, " +
           std::to_string(l.Memory_Bytes >> 20) + " MiB of address space and write files of at most " +
           std::to_string(l.File_Bytes >> 20) + " MiB.";
}

namespace {

void Print_Help(const Import_Limits& limits) {
    std::printf(
        "%s\n"
        "Converts a 3D file (duomira-import --formats lists the formats) into OUTDIR/Models/NAME.dmesh, a\n"
        "mesh file with every triangle, and OUTDIR/Textures/NAME.png, the layout of the program's "
        "directory.\n"
        "  --faces N   write a model definition file OUTDIR/Models/NAME.def instead, simplified to at most\n"
        "              N faces, 1 to %d\n"
        "  --name NAME the output's name (default: the input's name without extension)\n"
        "  --up AXIS   the file's axis that points up: y, z or x, with + or - before it (y and z alone\n"
        "              are +y and +z; default: what the file declares, else z for 3DS, STL, AMF and 3MF\n"
        "              and y for the others)\n"
        "  --sources FILE  once the import succeeded, list in FILE every other file it read or looked\n"
        "              for (materials, buffers, images), one per line, relative to INPUT's folder\n"
        "              when inside it; '%%', spaces and bytes outside printable ASCII written %%XX\n"
        "  --no-levels leave out the simplified levels the window draws while a large mesh moves\n"
        "              (for a caller that never draws them; --add-levels makes them later)\n"
        "  --formats   list the formats, one per line: extension, tab, description\n"
        "  --add-levels MESH  make the simplified levels of the mesh file MESH and store them in it:\n"
        "              a new file written beside it and renamed over it; nothing is changed when it\n"
        "              has them already or is too small to need them\n"
        "%s\n"
        "The address space and the times grow with the input's size (48 bytes and a second per 2 MiB\n"
        "for each byte of input), the address space up to three quarters of the machine's memory.\n"
        "Exit status: 0 written, 1 the file could not be imported or given its levels (nothing written),\n"
        "2 bad options.\n",
        Import_Usage, Max_Import_Faces, Limits_Text(limits).c_str());
}

}  // namespace

int Import_Main(const std::vector<std::string>& args, const Converter& convert, const Import_Limits& limits,
                const Level_Maker& make_levels) {
    return Import_Main(args, convert, [&limits](const std::string&) { return limits; }, make_levels);
}

int Import_Main(const std::vector<std::string>& args, const Converter& convert,
                const std::function<Import_Limits(const std::string& input)>& limits_for,
                const Level_Maker& make_levels) {
    Import_Command command;
    std::string error;
    if (!Parse_Import_Command(args, command, error)) {
        std::fprintf(stderr, "duomira-import: %s\n%s\n", error.c_str(), Import_Usage);
        return 2;
    }
    if (command.Help) {
        Print_Help(limits_for(""));
        return 0;
    }
    if (command.List_Formats) {
        for (const Import_Format& f : Import_Formats())
            std::printf("%s\t%s\n", f.Extension.c_str(), f.Description.c_str());
        return 0;
    }
    if (command.Add_Levels)
        return Add_Levels_To_File(command.Input, limits_for(command.Input),
                                  make_levels ? make_levels : Level_Maker(Make_Levels));
    return Run_Isolated(command, convert, limits_for(command.Input));
}
