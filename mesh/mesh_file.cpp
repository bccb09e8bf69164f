// Reading and writing the mesh file: the header and its counts are checked against the file's
// size before anything is allocated, then each array is read straight into its vector and the
// whole mesh goes through Check_Mesh once.

#include "mesh_file.h"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the mesh file is read and written in place");
static_assert(sizeof(float) == 4);

namespace {

struct File_Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, File_Closer>;

struct Header {
    std::uint32_t Version = 0, Flags = 0;
    std::uint64_t Vertices = 0, Triangles = 0;
    std::uint32_t Name_Bytes = 0, Reserved = 0;
};

std::uint32_t U32_At(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint64_t U64_At(const unsigned char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

bool Fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

std::uint64_t Padded(std::uint64_t bytes) {
    return (bytes + 3) / 4 * 4;
}

bool Read_Header(std::FILE* f, std::uint64_t file_bytes, Header& h, std::string& error) {
    unsigned char raw[Mesh_Header_Bytes];
    if (file_bytes < Mesh_Header_Bytes || std::fread(raw, 1, sizeof raw, f) != sizeof raw)
        return Fail(error, "the file ends inside its header (truncated)");
    if (std::memcmp(raw, Mesh_File_Magic, 8) != 0) return Fail(error, "not a mesh file (it does not start with the mesh file's mark)");
    h = {U32_At(raw + 8), U32_At(raw + 12), U64_At(raw + 16), U64_At(raw + 24), U32_At(raw + 32), U32_At(raw + 36)};
    if (h.Version != Mesh_File_Version)
        return Fail(error, "mesh file version " + std::to_string(h.Version) + ", this program reads version " +
                               std::to_string(Mesh_File_Version));
    if ((h.Flags & ~Mesh_Two_Sided_Flag) != 0 || h.Reserved != 0)
        return Fail(error, "the header has flags or reserved fields this version does not define");
    if (h.Triangles == 0) return Fail(error, "no triangles");
    if (h.Triangles > Max_Mesh_Triangles)
        return Fail(error, "the model has " + std::to_string(h.Triangles) + " triangles, more than the limit of " +
                               std::to_string(Max_Mesh_Triangles));
    if (h.Vertices == 0 || h.Vertices > Max_Mesh_Vertices)
        return Fail(error, "the vertex count " + std::to_string(h.Vertices) + " is not between 1 and " +
                               std::to_string(Max_Mesh_Vertices));
    if (h.Name_Bytes > Max_Mesh_Texture_Name_Bytes)
        return Fail(error, "the texture name is longer than " + std::to_string(Max_Mesh_Texture_Name_Bytes) + " bytes");
    const std::uint64_t needed = Mesh_File_Bytes(h.Vertices, h.Triangles, h.Name_Bytes);
    if (needed == 0 || needed > Max_Mesh_File_Bytes)
        return Fail(error, "the model needs more than the limit of " + std::to_string(Max_Mesh_File_Bytes >> 20) +
                               " MiB");
    if (file_bytes < needed)
        return Fail(error, "the file ends before the data its counts give (truncated): " + std::to_string(needed) +
                               " bytes needed, " + std::to_string(file_bytes) + " held");
    if (file_bytes > needed)
        return Fail(error, "the file holds " + std::to_string(file_bytes - needed) +
                               " bytes after the data its counts give");
    return true;
}

template <typename T>
bool Read_Array(std::FILE* f, std::vector<T>& out, std::uint64_t count) {
    out.resize(count);
    return std::fread(out.data(), sizeof(T), count, f) == count;
}

bool Read_Body(std::FILE* f, const Header& h, Mesh& mesh, std::string& error) {
    std::string name(Padded(h.Name_Bytes), '\0');
    if (std::fread(name.data(), 1, name.size(), f) != name.size()) return Fail(error, "the file could not be read");
    for (std::size_t i = h.Name_Bytes; i < name.size(); ++i)
        if (name[i] != '\0') return Fail(error, "the texture name's padding is not zero");
    name.resize(h.Name_Bytes);
    mesh.Texture_Name = std::move(name);
    mesh.Two_Sided = (h.Flags & Mesh_Two_Sided_Flag) != 0;
    const std::uint64_t v = h.Vertices;
    if (!Read_Array(f, mesh.Positions, 3 * v) || !Read_Array(f, mesh.Normals, 3 * v) ||
        !Read_Array(f, mesh.Tex_Coords, 2 * v) || !Read_Array(f, mesh.Colors, v) ||
        !Read_Array(f, mesh.Indices, 3 * h.Triangles))
        return Fail(error, "the file could not be read to its end");
    return true;
}

void Put_U32(std::string& out, std::uint32_t v) {
    out.append(reinterpret_cast<const char*>(&v), 4);
}
void Put_U64(std::string& out, std::uint64_t v) {
    out.append(reinterpret_cast<const char*>(&v), 8);
}

std::string Header_Bytes(const Mesh& mesh) {
    std::string out(Mesh_File_Magic, 8);
    Put_U32(out, Mesh_File_Version);
    Put_U32(out, mesh.Two_Sided ? Mesh_Two_Sided_Flag : 0);
    Put_U64(out, Vertex_Count(mesh));
    Put_U64(out, Triangle_Count(mesh));
    Put_U32(out, static_cast<std::uint32_t>(mesh.Texture_Name.size()));
    Put_U32(out, 0);
    out += mesh.Texture_Name;
    out.resize(Padded(out.size()), '\0');
    return out;
}

template <typename T>
bool Write_Array(std::FILE* f, const std::vector<T>& data) {
    return std::fwrite(data.data(), sizeof(T), data.size(), f) == data.size();
}

bool Write_All(std::FILE* f, const Mesh& mesh) {
    const std::string header = Header_Bytes(mesh);
    return std::fwrite(header.data(), 1, header.size(), f) == header.size() && Write_Array(f, mesh.Positions) &&
           Write_Array(f, mesh.Normals) && Write_Array(f, mesh.Tex_Coords) && Write_Array(f, mesh.Colors) &&
           Write_Array(f, mesh.Indices);
}

}  // namespace

std::uint64_t Mesh_File_Bytes(std::uint64_t vertices, std::uint64_t triangles, std::uint64_t name_bytes) {
    // Each count is bounded by its limit first, so none of the products below can wrap.
    if (vertices > Max_Mesh_Vertices || triangles > Max_Mesh_Triangles || name_bytes > Max_Mesh_Texture_Name_Bytes)
        return 0;
    return Mesh_Header_Bytes + Padded(name_bytes) + vertices * (3 + 3 + 2 + 1) * 4 + triangles * 3 * 4;
}

bool Is_Mesh_File_Name(const std::string& path) {
    const std::string suffix = Mesh_File_Suffix;
    if (path.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[path.size() - suffix.size() + i])) != suffix[i]) return false;
    return true;
}

std::string Mesh_File_Message(const std::string& path, const std::string& error) {
    return "Could not open " + path + " (" + error + ")";
}

bool Load_Mesh_File(const std::string& path, Mesh& mesh, std::string& error) {
    mesh = Mesh{};
    File f(std::fopen(path.c_str(), "rb"));
    struct stat st {};
    if (!f || ::fstat(::fileno(f.get()), &st) != 0) return Fail(error, std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return Fail(error, "it is a folder");
    if (!S_ISREG(st.st_mode)) return Fail(error, "it is not a regular file");
    Header h;
    Mesh loaded;
    if (!Read_Header(f.get(), static_cast<std::uint64_t>(st.st_size), h, error) || !Read_Body(f.get(), h, loaded, error) ||
        !Check_Mesh(loaded, error))
        return false;
    mesh = std::move(loaded);
    return true;
}

bool Write_Mesh_File(const std::string& path, const Mesh& mesh, std::string& error) {
    if (!Check_Mesh(mesh, error)) return false;
    if (Mesh_File_Bytes(Vertex_Count(mesh), Triangle_Count(mesh), mesh.Texture_Name.size()) > Max_Mesh_File_Bytes)
        return Fail(error, "the model needs more than the limit of " + std::to_string(Max_Mesh_File_Bytes >> 20) +
                               " MiB");
    const std::string part = path + ".part";
    File f(std::fopen(part.c_str(), "wb"));
    if (!f) return Fail(error, "cannot write " + part + " (" + std::strerror(errno) + ")");
    const bool written = Write_All(f.get(), mesh);
    const int saved_errno = errno;
    // fclose flushes the buffer: its result is the last word on whether the bytes reached the file.
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed) {
        const int why = written ? errno : saved_errno;
        std::remove(part.c_str());
        return Fail(error, "cannot write " + path + " (" + (why != 0 ? std::strerror(why) : "the disk is full") + ")");
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        const int why = errno;
        std::remove(part.c_str());
        return Fail(error, "cannot write " + path + " (" + std::strerror(why) + ")");
    }
    return true;
}
