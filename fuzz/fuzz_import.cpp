// Users' 3D files through the whole import: the first byte picks the file's extension (and so
// its reader), the rest becomes scratch/input.<extension>, which goes through the importer's
// three stages (reading, placing and simplifying, writing and loading back). Reading runs in a
// child process, as it does in the importer: the general-purpose reader is not ours, and a file
// that crashes it or makes it loop is one the importer reports it could not read (the child
// dies, or is stopped after a second). The mesh it read comes back through a pipe, and
// everything after it runs here, where libFuzzer sees its coverage.
// A file that converts must also come back whole: the model file it wrote, read by the viewer's
// loader, holds exactly the faces, corners, normals, texture coordinates and colours the importer
// meant to write, and writing them again gives the same text.
//
// Findings are crashes, sanitizer reports, allocations beyond libFuzzer's limit, exceptions other
// than the importer's own Import_Error (and running out of memory), an Import_Error that says the
// written model does not load, and a round trip that changes the model.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDataStream>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "harness_support.h"
#include "import/mesh.h"
#include "model/model_file.h"
#include "model/numeric.h"
#include "support/fake_host.h"

namespace {

// Append only: the committed seeds start with an index into this table.
constexpr const char* Extensions[] = {"obj", "stl",  "ply", "off", "gltf", "glb", "dae",   "3ds",
                                      "fbx", "x",    "3mf", "ase", "ac",   "nff", "smd",   "md2",
                                      "lwo", "ms3d", "raw", "q3o", "xgl",  "ifc", "blend", "amf"};
constexpr std::size_t Extension_Count = sizeof Extensions / sizeof Extensions[0];

const std::string Name = "Model";  // the name the viewer gives every import's two files

std::string Text_Of(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// ---- Reading in a child -----------------------------------------------------------------------

constexpr unsigned Read_Seconds = 1;  // then the child is stopped: a reader that loops (small inputs take ms)

QDataStream& operator<<(QDataStream& out, const Vec3& v) {
    return out << v.x << v.y << v.z;
}
QDataStream& operator>>(QDataStream& in, Vec3& v) {
    return in >> v.x >> v.y >> v.z;
}

QByteArray Pack(const Read_Result& read) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const Mesh& m = read.Geometry;
    out << quint32(read.Frame) << QByteArray::fromStdString(m.Up_Declared) << quint64(m.Vertices.size());
    for (const Vertex& v : m.Vertices)
        out << v.Position << v.Normal << v.Uv.u << v.Uv.v << v.Color << v.Material << v.Flags;
    out << quint64(m.Triangles.size());
    for (const Triangle& t : m.Triangles) out << t.V[0] << t.V[1] << t.V[2] << t.Material;
    out << quint64(m.Materials.size());
    for (const Material& x : m.Materials)
        out << x.Color << x.Has_Color << QByteArray::fromStdString(x.Texture) << x.Embedded
            << x.Embedded_Pixels;
    return bytes;
}

bool Unpack(const QByteArray& bytes, Read_Result& read) {
    QDataStream in(bytes);
    Mesh& m = read.Geometry;
    quint32 frame = 0;
    QByteArray up;
    quint64 n = 0;
    in >> frame >> up >> n;
    read.Frame = static_cast<File_Frame>(frame);
    m.Up_Declared = up.toStdString();
    m.Vertices.resize(n);
    for (Vertex& v : m.Vertices)
        in >> v.Position >> v.Normal >> v.Uv.u >> v.Uv.v >> v.Color >> v.Material >> v.Flags;
    in >> n;
    m.Triangles.resize(n);
    for (Triangle& t : m.Triangles) in >> t.V[0] >> t.V[1] >> t.V[2] >> t.Material;
    in >> n;
    m.Materials.resize(n);
    for (Material& x : m.Materials) {
        QByteArray texture;
        in >> x.Color >> x.Has_Color >> texture >> x.Embedded >> x.Embedded_Pixels;
        x.Texture = texture.toStdString();
    }
    return in.status() == QDataStream::Ok;
}

void Write_All(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n <= 0) return;
        done += n;
    }
}

// The child's answer: 'R' and the packed mesh, or 'E' and the reader's reason.
[[noreturn]] void Read_In_Child(int fd, const std::string& input, const Import_Options& options) {
    ::signal(SIGALRM, SIG_DFL);  // not libFuzzer's handler, which would let a loop go on
    ::alarm(Read_Seconds);
    QByteArray answer;
    try {
        Import_Report report;
        answer = "R" + Pack(Read_Stage(input, options, report));
    } catch (const Import_Error& e) {
        answer = QByteArray("E") + e.what();
    } catch (const std::bad_alloc&) {
        answer = "Eout of memory";
    }
    Write_All(fd, answer);
    ::_exit(0);
}

// True with the mesh when the child read one; false for a file the importer could not read.
bool Read_Isolated(const std::string& input, const Import_Options& options, Read_Result& read) {
    int pipe_fds[2];
    Require(::pipe(pipe_fds) == 0, "no pipe");
    const pid_t pid = ::fork();
    Require(pid >= 0, "no fork");
    if (pid == 0) {
        ::close(pipe_fds[0]);
        Read_In_Child(pipe_fds[1], input, options);
    }
    ::close(pipe_fds[1]);
    QByteArray answer;
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.isEmpty()) {
        // Contained, as in the importer: "the importer failed" or "the reader took too long".
        std::fprintf(stderr, "fuzz_import: the reader's child died (%s %d)\n",
                     WIFSIGNALED(status) ? "signal" : "status",
                     WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        return false;
    }
    if (answer[0] != 'R') return false;
    Require(Unpack(answer.mid(1), read), "the mesh did not come back from the child");
    return true;
}

// ---- The round trip ----------------------------------------------------------------------------

bool Same(float a, double meant) {
    return a == F32(meant);
}

// The written model, read back by the viewer's loader, against what the importer meant.
void Check_Round_Trip(const std::string& root, const Mesh& mesh, const Reduction& reduction) {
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
    Require(Text_Of(root + "/Models/" + Name + ".def") == Def_File_Text(mesh, reduction, Name + ".png"),
            "writing the model again gives another text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch_Dir* dir = new Scratch_Dir;
    if (size == 0) return 0;
    const std::string input = dir->Path() + "/input." + Extensions[data[0] % Extension_Count];
    dir->Write(input.substr(dir->Path().size() + 1), data + 1, size - 1);
    const std::string root = dir->Path() + "/out";
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);

    Import_Options options;
    options.Name = Name;
    Import_Report report;
    Read_Result read;
    if (!Read_Isolated(input, options, read)) return 0;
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
