// Reading and writing the mesh file: the header and its counts are checked against the file's
// size before anything is allocated, then each array is read straight into its vector and the
// whole mesh goes through Check_Mesh once.

#include "mesh_file.h"

#include "mesh/huge_pages.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstdio>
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
    if (h.Version != 1 && h.Version != Mesh_File_Version)
        return Fail(error, "mesh file version " + std::to_string(h.Version) + ", this program reads versions 1 to " +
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
    return true;
}

bool Fits_The_File(std::uint64_t needed, std::uint64_t file_bytes, std::string& error) {
    if (needed == 0 || needed > Max_Mesh_File_Bytes)
        return Fail(error, "the model needs more than the limit of " + std::to_string(Max_Mesh_File_Bytes >> 20) +
                               " MiB");
    if (file_bytes < needed)
        return Fail(error, "the file ends before the data its counts give (truncated): " + std::to_string(needed) +
                               " bytes needed, " + std::to_string(file_bytes) + " held");
    return true;
}

bool Size_Is_Exact(std::uint64_t needed, std::uint64_t file_bytes, std::string& error) {
    if (!Fits_The_File(needed, file_bytes, error)) return false;
    if (file_bytes > needed)
        return Fail(error, "the file holds " + std::to_string(file_bytes - needed) +
                               " bytes after the data its counts give");
    return true;
}

// One row of the level table, as the file holds it.
struct Level_Row {
    std::uint64_t Triangles = 0;
    float Error = 0;
};

std::string Level_Name(std::size_t level) {
    return "level " + std::to_string(level) + ": ";
}

bool Read_Level_Row(std::FILE* f, std::size_t level, std::uint64_t before, Level_Row& row, std::string& error) {
    unsigned char raw[Mesh_Level_Row_Bytes];
    if (std::fread(raw, 1, sizeof raw, f) != sizeof raw) return Fail(error, "the file could not be read");
    row.Triangles = U64_At(raw);
    std::memcpy(&row.Error, raw + 8, 4);
    if (U32_At(raw + 12) != 0) return Fail(error, Level_Name(level) + "its reserved field is not 0");
    // Each level has fewer triangles than the one before, so no level's indices can need more
    // room than the full mesh's, and the sum below cannot wrap.
    if (row.Triangles == 0 || row.Triangles >= before)
        return Fail(error, Level_Name(level) + "a triangle count of " + std::to_string(row.Triangles) +
                                   ", where a level has at least 1 and fewer than the detail before it (" +
                                   std::to_string(before) + ")");
    return true;
}

// Reads the level section's count and table, which follow the full mesh's indices, and checks
// the size they give against the file before any index array is allocated.
bool Read_Level_Table(std::FILE* f, const Header& h, std::uint64_t file_bytes, std::vector<Level_Row>& rows,
                      std::string& error) {
    const std::uint64_t levels_at = Mesh_File_Bytes(h.Vertices, h.Triangles, h.Name_Bytes, {}) - Mesh_Level_Head_Bytes;
    unsigned char raw[Mesh_Level_Head_Bytes];
    if (!Fits_The_File(levels_at + sizeof raw, file_bytes, error)) return false;
    if (std::fseek(f, static_cast<long>(levels_at), SEEK_SET) != 0 || std::fread(raw, 1, sizeof raw, f) != sizeof raw)
        return Fail(error, "the file could not be read");
    const std::uint32_t count = U32_At(raw);
    if (U32_At(raw + 4) != 0) return Fail(error, "the level section's reserved field is not 0");
    if (count > Max_Mesh_Levels)
        return Fail(error, "the model has " + std::to_string(count) + " simplified levels, more than the limit of " +
                               std::to_string(Max_Mesh_Levels));
    if (!Fits_The_File(levels_at + sizeof raw + std::uint64_t{count} * Mesh_Level_Row_Bytes, file_bytes, error))
        return false;
    rows.resize(count);
    std::vector<std::uint64_t> triangles;
    std::uint64_t before = h.Triangles;
    for (std::size_t l = 0; l < count; ++l) {
        if (!Read_Level_Row(f, l + 1, before, rows[l], error)) return false;
        before = rows[l].Triangles;
        triangles.push_back(before);
    }
    if (!Size_Is_Exact(Mesh_File_Bytes(h.Vertices, h.Triangles, h.Name_Bytes, triangles), file_bytes, error))
        return false;
    return std::fseek(f, static_cast<long>(Mesh_Header_Bytes), SEEK_SET) == 0 ||
           Fail(error, "the file could not be read");
}

// The whole layout's size is known before any array is allocated: version 1 from the header,
// version 2 from the header and the level table.
bool Read_Layout(std::FILE* f, std::uint64_t file_bytes, Header& h, std::vector<Level_Row>& rows,
                 std::string& error) {
    if (!Read_Header(f, file_bytes, h, error)) return false;
    if (h.Version == Mesh_File_Version) return Read_Level_Table(f, h, file_bytes, rows, error);
    const std::uint64_t v1_bytes = Mesh_File_Bytes(h.Vertices, h.Triangles, h.Name_Bytes, {}) - Mesh_Level_Head_Bytes;
    return Size_Is_Exact(v1_bytes, file_bytes, error);
}

template <typename T>
bool Read_Array(std::FILE* f, std::vector<T>& out, std::uint64_t count) {
    Reserve_Huge(out, count);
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

bool Read_Levels(std::FILE* f, const std::vector<Level_Row>& rows, Mesh& mesh, std::string& error) {
    if (rows.empty()) return true;
    // Past the full mesh's indices lie the level count and table, already read.
    if (std::fseek(f, static_cast<long>(Mesh_Level_Head_Bytes + rows.size() * Mesh_Level_Row_Bytes), SEEK_CUR) != 0)
        return Fail(error, "the file could not be read");
    mesh.Levels.resize(rows.size());
    for (std::size_t l = 0; l < rows.size(); ++l) {
        mesh.Levels[l].Error = rows[l].Error;
        if (!Read_Array(f, mesh.Levels[l].Indices, 3 * rows[l].Triangles))
            return Fail(error, "the file could not be read to its end");
    }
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

std::string Level_Table_Bytes(const Mesh& mesh) {
    std::string out;
    Put_U32(out, static_cast<std::uint32_t>(mesh.Levels.size()));
    Put_U32(out, 0);
    for (const Mesh_Level& level : mesh.Levels) {
        Put_U64(out, level.Indices.size() / 3);
        out.append(reinterpret_cast<const char*>(&level.Error), 4);
        Put_U32(out, 0);
    }
    return out;
}

bool Write_Levels(std::FILE* f, const Mesh& mesh) {
    const std::string table = Level_Table_Bytes(mesh);
    if (std::fwrite(table.data(), 1, table.size(), f) != table.size()) return false;
    for (const Mesh_Level& level : mesh.Levels)
        if (!Write_Array(f, level.Indices)) return false;
    return true;
}

bool Write_All(std::FILE* f, const Mesh& mesh) {
    const std::string header = Header_Bytes(mesh);
    return std::fwrite(header.data(), 1, header.size(), f) == header.size() && Write_Array(f, mesh.Positions) &&
           Write_Array(f, mesh.Normals) && Write_Array(f, mesh.Tex_Coords) && Write_Array(f, mesh.Colors) &&
           Write_Array(f, mesh.Indices) && Write_Levels(f, mesh);
}

// A stream that takes what Write_All writes and compares it with the next bytes of a file, so
// that the comparison follows the writer's own layout. The stream may hand on a whole array at
// once; the file is read beside it a megabyte at a time.
struct File_Comparison {
    std::FILE* File = nullptr;
    bool Differs = false;
    std::vector<char> Piece = std::vector<char>(std::size_t{1} << 20);
};

ssize_t Compare_Piece(void* cookie, const char* data, std::size_t size) {
    auto& c = *static_cast<File_Comparison*>(cookie);
    for (std::size_t done = 0; done < size && !c.Differs;) {
        const std::size_t n = std::min(size - done, c.Piece.size());
        c.Differs =
            std::fread(c.Piece.data(), 1, n, c.File) != n || std::memcmp(c.Piece.data(), data + done, n) != 0;
        done += n;
    }
    return static_cast<ssize_t>(size);  // the writer goes on; the result says whether all agreed
}

std::vector<std::uint64_t> Level_Triangles(const Mesh& mesh) {
    std::vector<std::uint64_t> out;
    for (const Mesh_Level& level : mesh.Levels) out.push_back(level.Indices.size() / 3);
    return out;
}

}  // namespace

std::uint64_t Mesh_File_Bytes(std::uint64_t vertices, std::uint64_t triangles, std::uint64_t name_bytes,
                              const std::vector<std::uint64_t>& level_triangles) {
    // Each count is bounded by its limit first, so none of the products and sums below can wrap.
    if (vertices > Max_Mesh_Vertices || triangles > Max_Mesh_Triangles || name_bytes > Max_Mesh_Texture_Name_Bytes ||
        level_triangles.size() > Max_Mesh_Levels)
        return 0;
    std::uint64_t bytes = Mesh_Header_Bytes + Padded(name_bytes) + vertices * (3 + 3 + 2 + 1) * 4 + triangles * 3 * 4 +
                          Mesh_Level_Head_Bytes + level_triangles.size() * Mesh_Level_Row_Bytes;
    for (const std::uint64_t t : level_triangles) {
        if (t > Max_Mesh_Triangles) return 0;
        bytes += t * 3 * 4;
    }
    return bytes;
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
    std::vector<Level_Row> rows;
    Mesh loaded;
    if (!Read_Layout(f.get(), static_cast<std::uint64_t>(st.st_size), h, rows, error) ||
        !Read_Body(f.get(), h, loaded, error) || !Read_Levels(f.get(), rows, loaded, error) ||
        !Check_Mesh(loaded, error))
        return false;
    mesh = std::move(loaded);
    return true;
}

bool Mesh_File_Holds(const std::string& path, const Mesh& mesh, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return Fail(error, std::strerror(errno));
    File_Comparison comparison;
    comparison.File = file.get();
    cookie_io_functions_t io{};
    io.write = Compare_Piece;
    File sink(::fopencookie(&comparison, "w", io));
    if (!sink) return Fail(error, std::strerror(errno));
    const bool written = Write_All(sink.get(), mesh);
    const bool flushed = std::fclose(sink.release()) == 0;
    if (!written || !flushed || comparison.Differs || std::fgetc(file.get()) != EOF)
        return Fail(error, "the file does not hold the mesh as written");
    return true;
}

bool Write_Mesh_File(const std::string& path, const Mesh& mesh, std::string& error) {
    if (!Check_Mesh(mesh, error)) return false;
    if (Mesh_File_Bytes(Vertex_Count(mesh), Triangle_Count(mesh), mesh.Texture_Name.size(), Level_Triangles(mesh)) >
        Max_Mesh_File_Bytes)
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
