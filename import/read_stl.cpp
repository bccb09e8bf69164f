// Binary STL: an 80-byte header, a 32-bit triangle count, then per triangle a facet normal, three
// corners (twelve little-endian floats) and a 16-bit attribute word; nothing else.

#include <cmath>
#include <cstring>

#include "child_memory.h"
#include "fast_read.h"
#include "mesh/mesh_file.h"

namespace {

constexpr std::size_t Header_Bytes = 84, Record_Bytes = 50;

// A header that names a colour or material makes the general reader colour the facets from
// their attribute words; that stays its job.
bool Names_Colours(std::string_view header) {
    return header.find("COLOR=") != std::string_view::npos || header.find("MATERIAL=") != std::string_view::npos;
}

bool All_Finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

}  // namespace

std::optional<Read_Result> Read_Binary_Stl(std::string_view bytes) {
    if (bytes.size() < Header_Bytes) return std::nullopt;
    std::uint32_t count;
    std::memcpy(&count, bytes.data() + 80, 4);
    // The general reader's own test for binary: the size the count gives, exactly. ASCII files
    // and anything else go to it.
    if (bytes.size() != Header_Bytes + std::uint64_t{count} * Record_Bytes || count == 0) return std::nullopt;
    if (Names_Colours(bytes.substr(0, 80))) return std::nullopt;
    if (count > Max_Mesh_Triangles)  // before room for them is taken
        throw Import_Error("the model is too large: it has more than " + std::to_string(Max_Mesh_Triangles) +
                           " triangles, the limit");
    Import_Mesh mesh;
    mesh.Vertices.reserve(std::size_t{3} * count);
    mesh.Triangles.reserve(count);
    // The count is the file's own size exactly: every vertex and triangle reserved is filled.
    Fault_In(mesh.Vertices.data(), mesh.Vertices.capacity() * sizeof(Vertex));
    Fault_In(mesh.Triangles.data(), mesh.Triangles.capacity() * sizeof(Triangle));
    const char* record = bytes.data() + Header_Bytes;
    for (std::uint32_t t = 0; t < count; ++t, record += Record_Bytes) {
        float v[12];
        std::memcpy(v, record, sizeof v);
        if (!All_Finite(v, 12)) return std::nullopt;
        const auto base = static_cast<std::uint32_t>(mesh.Vertices.size());
        // The facet's normal made into a vertex once, for its three corners.
        Read_Corner first{{v[3], v[4], v[5]}};
        first.Normal = v;
        Vertex corner = Make_Vertex(first);
        mesh.Vertices.push_back(corner);
        for (int k = 1; k < 3; ++k) {
            corner.Position = Read_Position(v + 3 + 3 * k);
            mesh.Vertices.push_back(corner);
        }
        Add_Triangle(mesh, base, base + 1, base + 2);
    }
    return Finish_Read(std::move(mesh), File_Frame::Z_Up);
}
