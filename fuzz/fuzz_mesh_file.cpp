// Mesh files from anywhere (the importer's cache, a file the user opens): the bytes go through
// Load_Mesh_File. A refused file gives a reason and an empty mesh; a file that loads passes the
// mesh's own check and, written again, is the very same bytes (the layout leaves no byte free:
// exact size, zero padding), so it reads back the same. A version-1 file comes back as the
// current version: the same bytes with that version number and an empty level section.

#include <cstring>
#include <string>

#include "harness_support.h"
#include "mesh/mesh_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch_Dir dir = Program_Dir();
    const std::string path = dir.Write("Models/input.dmesh", Bytes(data, size));
    Mesh mesh;
    std::string error;
    if (!Load_Mesh_File(path, mesh, error)) {
        Require(!error.empty(), "a refusal without a reason");
        Require(Triangle_Count(mesh) == 0 && Vertex_Count(mesh) == 0, "a refused file left a mesh behind");
        return 0;
    }
    Require(Check_Mesh(mesh, error), "a loaded mesh that fails its own check");
    const std::string again = dir / "Models/again.dmesh";
    Require(Write_Mesh_File(again, mesh, error), "a loaded mesh that cannot be written");
    std::string expected(Bytes(data, size));
    if (expected[8] == 1) {  // a loaded file's version is 1 or the current one: its low byte tells
        std::memcpy(expected.data() + 8, &Mesh_File_Version, 4);
        expected.append(Mesh_Level_Head_Bytes, '\0');
    }
    Require(File_Bytes(again) == expected, "a mesh written back differs from its file");
    return 0;
}
