// The importer's own readers (binary STL, PLY, OBJ), on the bytes alone: the first byte picks the
// format, the rest is the file. A file is taken or left to the general reader; one taken holds
// only triangles whose corners are vertices it made, at finite positions, with normals that have a
// direction and finite texture coordinates where it says it has them, and one material; it then goes through
// the whole-mesh stages, whose mesh passes the mesh's own check.
//
// Findings are crashes, sanitizer reports, allocations beyond libFuzzer's limit, any exception
// but the importer's own Import_Error (the triangle limit, or a stage's refusal), and a taken
// file that breaks the rules above.

#include <cmath>
#include <string>

#include "harness_support.h"
#include "import/fast_read.h"
#include "import/mesh.h"

namespace {

constexpr const char* Formats[] = {"stl", "ply", "obj"};  // append only: the seeds start with an index

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void Check_Read(const Read_Result& read) {
    const Import_Mesh& m = read.Geometry;
    Require(m.Materials.size() == 1, "a taken file without its one material");
    Require(!m.Triangles.empty(), "a taken file without triangles");
    for (const Triangle& t : m.Triangles)
        for (std::uint32_t v : t.V) {
            Require(v < m.Vertices.size(), "a corner beyond the vertices");
            const Vertex& x = m.Vertices[v];
            Require(Finite(x.Position), "a corner at a position that is not finite");
            Require(x.Material == 0 && t.Material == 0, "a material beyond the one");
            // As the general reader's: a normal is kept when it has a direction (a subnormal one
            // scaled up overflows; the normals' stage then works the corner's out itself).
            if (x.Flags & Has_Normal) Require(Length(x.Normal) > 0, "a normal kept without a direction");
            if (x.Flags & Has_Uv)
                Require(std::isfinite(x.Uv.u) && std::isfinite(x.Uv.v), "texture coordinates not finite");
        }
}

void Run_Stages(Read_Result& read) {
    Import_Options options;
    options.Name = "Model";
    Import_Report report;
    Reduction faces = Full_Stage(read, options, report);
    faces.Corner_Uv.assign(faces.Corner_Uv.size(), Vec2{});  // the texture's part, which needs no image here
    const Mesh mesh = Weld_Mesh(read.Geometry, faces, "Model.png");
    std::string error;
    Require(Check_Mesh(mesh, error), "the mesh of a taken file fails the mesh's check");
    Require(Triangle_Count(mesh) == faces.Triangles, "the mesh lost or gained triangles");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string format = Formats[data[0] % 3];
    const std::string_view bytes = Bytes(data + 1, size - 1);
    try {
        std::optional<Read_Result> read = Read_Own_Format_Bytes(bytes, format);
        if (!read) return 0;
        Check_Read(*read);
        Run_Stages(*read);
    } catch (const Import_Error&) {
        // The limit, or a stage's refusal of what was read ("no triangles with an area"...).
    }
    return 0;
}
