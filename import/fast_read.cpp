// Which reader takes a file, the reading of its bytes, and the vertex records the own readers
// make as the general reader's are made (read_scene.cpp: Append_Mesh).

#include "fast_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "mesh/mesh_file.h"

namespace {

std::string Lower_Extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool Own_Extension(const std::string& ext) {
    return ext == "stl" || ext == "ply" || ext == "obj";
}

// The whole of a regular file, or false (the general reader then says what is wrong with it).
bool Read_Whole_File(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t at = 0;
        while (ok && at < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + at, bytes.size() - at);
            if (got < 0 && errno == EINTR) continue;
            ok = got > 0;
            if (ok) at += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return ok;
}

std::uint8_t Channel(float c) {
    if (!(c > 0)) return 0;
    if (c >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(c * 255));
}

}  // namespace

Vec3 Read_Position(const float* p) {
    // The general reader's identity transform, term by term: -0 comes out as 0 there too.
    return {double{p[0]} * 1 + double{p[1]} * 0 + double{p[2]} * 0 + 0,
            double{p[0]} * 0 + double{p[1]} * 1 + double{p[2]} * 0 + 0,
            double{p[0]} * 0 + double{p[1]} * 0 + double{p[2]} * 1 + 0};
}

Vertex Make_Vertex(const Read_Corner& corner) {
    Vertex v;
    v.Position = Read_Position(corner.Position);
    if (corner.Normal != nullptr) {
        const float* n = corner.Normal;
        v.Normal = Unit(Vec3{double{n[0]} * 1 + double{n[1]} * 0 + double{n[2]} * 0,
                             double{n[0]} * 0 + double{n[1]} * 1 + double{n[2]} * 0,
                             double{n[0]} * 0 + double{n[1]} * 0 + double{n[2]} * 1});
        if (Length(v.Normal) > 0) v.Flags |= Has_Normal;
    }
    if (corner.Uv != nullptr) {
        const float u = corner.Uv[0], t = 1.0f - corner.Uv[1];  // the top-left origin
        if (std::isfinite(u) && std::isfinite(t) && std::fabs(u) < 1e6f && std::fabs(t) < 1e6f) {
            v.Uv = {u, t};
            v.Flags |= Has_Uv;
        }
    }
    if (corner.Rgb != nullptr) {
        // As 8-bit channels come through the general reader: c / 255 as a float, then rounded back.
        const auto c = [&](int k) { return std::uint32_t{Channel(float(corner.Rgb[k]) / 255.0f)}; };
        v.Color = c(0) << 16 | c(1) << 8 | c(2);
        v.Flags |= Has_Color;
    }
    return v;
}

void Add_Vertex(Import_Mesh& mesh, const Read_Corner& corner) {
    mesh.Vertices.push_back(Make_Vertex(corner));
}

void Add_Triangle(Import_Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (mesh.Triangles.size() >= Max_Mesh_Triangles)
        throw Import_Error("the model is too large: it has more than " + std::to_string(Max_Mesh_Triangles) +
                           " triangles, the limit");
    mesh.Triangles.push_back(Triangle{{a, b, c}, 0});
}

Read_Result Finish_Read(Import_Mesh&& geometry, File_Frame frame, const Material& material) {
    Read_Result result;
    result.Geometry = std::move(geometry);
    result.Geometry.Materials.assign(1, material);
    result.Frame = frame;
    return result;
}

std::optional<Read_Result> Read_Own_Format_Bytes(std::string_view bytes, const std::string& extension) {
    std::optional<Read_Result> read;
    if (extension == "stl") read = Read_Binary_Stl(bytes);
    if (extension == "ply") read = Read_Ply(bytes);
    if (extension == "obj") read = Read_Obj(bytes);
    if (read && read->Geometry.Triangles.empty()) read.reset();  // the general reader words it
    return read;
}

std::optional<Read_Result> Read_Own_Format(const std::string& path) {
    const std::string ext = Lower_Extension(path);
    if (!Own_Extension(ext)) return std::nullopt;
    std::string bytes;
    if (!Read_Whole_File(path, bytes)) return std::nullopt;
    return Read_Own_Format_Bytes(bytes, ext);
}

Read_Result Read_Scene_File(const std::string& path, Up_Axis up) {
    if (std::optional<Read_Result> read = Read_Own_Format(path)) return std::move(*read);
    return Read_With_General_Reader(path, up);
}
