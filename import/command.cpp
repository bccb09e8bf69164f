// duomira-import's command line, its format list and its summary line.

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
                if (!ext.empty() && ext.find('.') == std::string::npos && !No_Meshes.count(ext))
                    by_extension.try_emplace(ext, Format_Description(desc->mName));
                at = end + 1;
            }
        }
        std::vector<Import_Format> out;
        for (const auto& [ext, description] : by_extension) out.push_back({ext, description});
        return out;
    }();
    return formats;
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

bool Parse_Import_Command(const std::vector<std::string>& args, Import_Command& command, std::string& error) {
    std::vector<std::string> files;
    bool name_given = false, options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options_done || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            options_done = true;
        } else if (a == "--formats") {
            command.List_Formats = true;
        } else if (a == "--help" || a == "-h") {
            command.Help = true;
        } else if (a == "--faces") {
            const char* v = Option_Value(args, i);
            if (v == nullptr || !Parse_Faces(v, command.Options.Faces)) {
                error = "--faces takes a whole number from 1 to " + std::to_string(Max_Import_Faces);
                return false;
            }
            command.Options.Format = Output_Format::Definition;
        } else if (a == "--name") {
            const char* v = Option_Value(args, i);
            if (v == nullptr || !Is_Plain_Name(v)) {
                error =
                    "--name takes a plain file name (no '/', '\\', quotes, control characters or leading "
                    "'.')";
                return false;
            }
            command.Options.Name = v;
            name_given = true;
        } else if (a == "--sources") {
            const char* v = Option_Value(args, i);
            if (v == nullptr || *v == '\0') {
                error = "--sources takes a file name";
                return false;
            }
            command.Sources = v;
        } else if (a == "--up") {
            const char* v = Option_Value(args, i);
            const std::string up = v == nullptr ? "" : v;
            if (up != "y" && up != "z") {
                error = "--up takes y or z";
                return false;
            }
            command.Options.Up = up == "y" ? Up_Axis::Y : Up_Axis::Z;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (command.List_Formats || command.Help) return true;
    if (files.size() != 2) {
        error = files.size() < 2 ? "INPUT and OUTDIR are needed" : "too many arguments";
        return false;
    }
    command.Input = files[0];
    command.Out_Dir = files[1];
    if (!name_given)
        command.Options.Name = Plain_Name_From(std::filesystem::path(command.Input).stem().string());
    return true;
}

std::string Model_File_Name(const Import_Options& options) {
    return options.Name + (options.Format == Output_Format::Mesh ? ".dmesh" : ".def");
}

std::string Summary_Line(const Import_Report& r) {
    char error[32];
    std::snprintf(error, sizeof error, "%.1f", r.Error_Percent);
    std::string line = "triangles " + std::to_string(r.Triangles_In) + " -> " + std::to_string(r.Triangles_Out);
    if (r.Faces == 0)
        line += " in a mesh of " + std::to_string(r.Vertices) + (r.Vertices == 1 ? " vertex, " : " vertices, ") +
                (r.Two_Sided ? "open (both sides drawn), " : "closed, ");
    else
        line += " in " + std::to_string(r.Faces) + (r.Faces == 1 ? " face" : " faces") + ", error " + error +
                "% of radius, ";
    if (r.Texture_Materials == 0) return line + "no texture";
    return line + "texture " + std::to_string(r.Texture_Width) + "x" + std::to_string(r.Texture_Height) +
           " from " + std::to_string(r.Texture_Materials) +
           (r.Texture_Materials == 1 ? " material" : " materials");
}

std::string Sources_Text(const std::string& input, const std::vector<std::string>& sources) {
    namespace fs = std::filesystem;
    const fs::path self = fs::absolute(input).lexically_normal(), folder = self.parent_path();
    std::set<std::string> lines;
    for (const std::string& source : sources) {
        const fs::path path = fs::absolute(source).lexically_normal();
        if (path == self) continue;
        const fs::path relative = path.lexically_relative(folder);
        const bool inside = !relative.empty() && *relative.begin() != "..";
        std::string line;
        for (const unsigned char c : inside ? relative.string() : path.string()) {
            if (c > 0x20 && c < 0x7F && c != '%') {
                line += char(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                line += escaped;
            }
        }
        lines.insert(line);
    }
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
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
    l.File_Bytes = std::max<std::size_t>(l.File_Bytes, static_cast<std::size_t>(Max_Mesh_File_Bytes + (1 << 20)));
    return l;
}

Import_Limits Sized_Limits(const std::string& input) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(input, ec);
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t memory = pages > 0 && page > 0 ? std::uint64_t(pages) * std::uint64_t(page) : 0;
    return Limits_For_Input(ec ? 0 : bytes, memory);
}

std::string Too_Large_Text(const Import_Limits& l) {
    return "the model is too large: it needs more than the " + std::to_string(l.Memory_Bytes >> 20) +
           " MiB of memory the import may use on this machine";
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
        "mesh file with every triangle, and OUTDIR/Textures/NAME.png, the layout of the program's directory.\n"
        "  --faces N   write a model definition file OUTDIR/Models/NAME.def instead, simplified to at most\n"
        "              N faces, 1 to %d\n"
        "  --name NAME the output's name (default: the input's name without extension)\n"
        "  --up y|z    the file's up axis (default: what the file declares, else z for STL, AMF and 3MF\n"
        "              and y for the others; 3DS files are z up and read as such)\n"
        "  --sources FILE  once the import succeeded, list in FILE every other file it read or looked\n"
        "              for (materials, buffers, images), one per line, relative to INPUT's folder\n"
        "              when inside it; '%%', spaces and bytes outside printable ASCII written %%XX\n"
        "  --formats   list the formats, one per line: extension, tab, description\n"
        "%s\n"
        "The address space and the times grow with the input's size (48 bytes and a second per 2 MiB\n"
        "for each byte of input), the address space up to three quarters of the machine's memory.\n"
        "Exit status: 0 written, 1 the file could not be imported (nothing written), 2 bad options.\n",
        Import_Usage, Max_Import_Faces, Limits_Text(limits).c_str());
}

}  // namespace

int Import_Main(const std::vector<std::string>& args, const Converter& convert, const Import_Limits& limits) {
    return Import_Main(args, convert, [&limits](const std::string&) { return limits; });
}

int Import_Main(const std::vector<std::string>& args, const Converter& convert,
                const std::function<Import_Limits(const std::string& input)>& limits_for) {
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
    return Run_Isolated(command, convert, limits_for(command.Input));
}
