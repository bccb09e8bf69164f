// Users' 3D files through the whole import: the first byte picks the file's extension (and so
// its reader), the rest becomes scratch/input.<extension>, which goes through the importer's
// three stages (reading, placing and simplifying, writing and loading back). Reading runs in a
// process of its own (fuzz_import_reader), as it does in the importer's child: the
// general-purpose reader is not ours, and a file that crashes it or makes it loop is one the
// importer reports it could not read (the process dies, or ends after a second). The mesh it
// read comes back through a pipe, and everything after it runs here, where libFuzzer sees its
// coverage.
// A file that converts must also come back whole: the model file it wrote, read by the viewer's
// loader, holds exactly the faces, corners, normals, texture coordinates and colours the importer
// meant to write, and writing them again gives the same text. The same read also goes through
// the whole-mesh stages, whose mesh file must load back as written.
//
// Findings are crashes, sanitizer reports, allocations beyond libFuzzer's limit, exceptions other
// than the importer's own Import_Error (and running out of memory), an Import_Error that says the
// written model does not load, and a round trip that changes the model.

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "harness_support.h"
#include "import/mesh.h"
#include "mesh_pipe.h"
#include "model/model_file.h"
#include "model/numeric.h"
#include "support/fake_host.h"
#include "support/spawn_output.h"

namespace {

// Append only: the committed seeds start with an index into this table.
constexpr const char* Extensions[] = {"obj", "stl",  "ply", "off", "gltf", "glb", "dae",   "3ds",
                                      "fbx", "x",    "3mf", "ase", "ac",   "nff", "smd",   "md2",
                                      "lwo", "ms3d", "raw", "q3o", "xgl",  "ifc", "blend", "amf"};
constexpr std::size_t Extension_Count = sizeof Extensions / sizeof Extensions[0];

const std::string Name = "Model";  // the name the viewer gives every import's two files

// ---- Reading in a process of its own -----------------------------------------------------------

// True with the mesh when fuzz_import_reader read one; false for a file the importer could not
// read, the reader's process having said why, crashed or run out of time.
bool Read_Isolated(const std::string& input, Read_Result& read) {
    const Spawned child = Spawn_And_Read(DUOMIRA_IMPORT_READER, {input});
    Require(child.Started, "cannot start fuzz_import_reader");
    const int status = child.Status;
    const QByteArray answer = QByteArray::fromStdString(child.Output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.isEmpty()) {
        // Contained, as in the importer: "the reader failed" or "the reader took too long".
        std::fprintf(stderr, "fuzz_import: the reader's process died (%s %d)\n",
                     WIFSIGNALED(status) ? "signal" : "status",
                     WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        return false;
    }
    if (answer[0] != 'R') return false;
    Require(Unpack(answer.mid(1), read), "the mesh did not come back from the reader");
    return true;
}

// ---- The round trip ----------------------------------------------------------------------------

bool Same(float a, double meant) {
    return a == F32(meant);
}

// The written model, read back by the viewer's loader, against what the importer meant.
void Check_Round_Trip(const std::string& root, const Import_Mesh& mesh, const Reduction& reduction) {
    static Scene* scene = new Scene;
    *scene = Scene{};
    Fake_Host host(root);
    std::string texture;
    try {
        Load_Model(*scene, root, Name + ".def", [&](const std::string& name) { texture = name; });
    } catch (const Process_Ended&) {
        Require(false, "the viewer refuses a model the importer wrote");
    }
    Require(texture == Name + ".png", "the model names another texture");
    Require(scene->Face_Count == static_cast<std::int16_t>(reduction.Faces.size()), "the face count changed");
    for (std::size_t i = 0; i < reduction.Faces.size(); ++i) {
        const Face& f = reduction.Faces[i];
        const auto j = static_cast<std::int16_t>(i + 1);
        const Face_Record& face = scene->Faces[j];
        for (int k = 0; k < 4; ++k) {
            const Vertex& v = mesh.Vertices[f.V[k]];
            const Vector3& p = face.Vertex[k];
            const Vector3& n = face.Vertex_Normal[k];
            Require(Same(p.x, v.Position.x) && Same(p.y, v.Position.y) && Same(p.z, v.Position.z),
                    "a corner moved in the round trip");
            Require(Same(n.x, f.Normal[k].x) && Same(n.y, f.Normal[k].y) && Same(n.z, f.Normal[k].z),
                    "a corner normal changed in the round trip");
            const Lit_Vertex& corner = scene->Lit_Vertices[0][j][k];
            Require(corner.tu == f.Uv[k].u && corner.tv == f.Uv[k].v, "texture coordinates changed");
        }
        Require(face.Color >= 0 && face.Color <= 0xFFFFFF, "a colour beyond 0x00RRGGBB");
    }
    Require(File_Bytes(root + "/Models/" + Name + ".def") == Def_File_Text(mesh, reduction, Name + ".png"),
            "writing the model again gives another text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch_Dir& dir = *new Scratch_Dir(Program_Dir());
    if (size == 0) return 0;
    const std::string input_name = std::string("input.") + Extensions[data[0] % Extension_Count];
    dir.Write(input_name, Bytes(data + 1, size - 1));
    const std::string input = dir / input_name;
    const std::string root = dir / "out";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::remove_all(dir / "out-mesh", ignored);

    Import_Options options;
    options.Name = Name;
    Import_Report report;
    Read_Result read;
    if (!Read_Isolated(input, read)) return 0;
    try {
        // The whole mesh first, from a copy: the simplifying stages below change the geometry.
        Read_Result whole = read;
        Import_Options mesh_options = options;
        mesh_options.Format = Output_Format::Mesh;
        Import_Report mesh_report;
        Reduction faces = Full_Stage(whole, mesh_options, mesh_report);
        Write_Mesh_Stage(whole.Geometry, faces, input, mesh_options, dir / "out-mesh", mesh_report);
        Require(mesh_report.Triangles_Out >= 1 && mesh_report.Vertices >= 1, "an empty mesh written");
    } catch (const Import_Error& e) {
        Require(std::strncmp(e.what(), "the written", 11) != 0, "the importer wrote a mesh that does not load");
    } catch (const std::bad_alloc&) {
    }
    try {
        Reduction reduction = Reduce_Stage(read, options, report);
        Write_Stage(read.Geometry, reduction, input, options, root, report);
        Require(report.Faces >= 1 && report.Faces <= Max_Import_Faces, "a face count beyond the table");
        Check_Round_Trip(root, read.Geometry, reduction);
    } catch (const Import_Error& e) {
        Require(std::strncmp(e.what(), "the written", 11) != 0, "the importer wrote files that do not load");
    } catch (const std::bad_alloc&) {
        // The child reports "the reader ran out of memory"; libFuzzer's limit judges the size.
    }
    std::filesystem::remove(input, ignored);
    return 0;
}
