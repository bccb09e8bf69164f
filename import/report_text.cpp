// The text of an import's report and its names: the summary line, the --sources list, the model
// file's name and the too-large reason. The child writes them; the command line and the isolation
// both need them, so they sit apart from both.

#include <cstdio>
#include <filesystem>
#include <set>

#include "import.h"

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

std::string Model_File_Name(const Import_Options& options) {
    return options.Name + (options.Format == Output_Format::Mesh ? ".dmesh" : ".def");
}

std::string Too_Large_Text(const Import_Limits& l) {
    return "the model is too large: it needs more than the " + std::to_string(l.Memory_Bytes >> 20) +
           " MiB of memory the import may use on this machine";
}
