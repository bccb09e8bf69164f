// Reading a 3D file with the general-purpose reader, into one triangle mesh in the file's axes.

#include <sys/stat.h>
#include <unistd.h>

#include <assimp/DefaultIOSystem.h>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/IOStream.hpp>
#include <assimp/Importer.hpp>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "mesh.h"
#include "mesh/mesh_file.h"

namespace {

// Bounds on what a file may make the reader hold, well inside the child's address space limit.
constexpr std::size_t Max_Triangles = Max_Mesh_Triangles;  // the mesh file's limit
constexpr std::size_t Max_Nodes = 1'000'000;
constexpr unsigned Max_Embedded_Side = 16384;  // texels
// A model file holds at most 330 faces, so more materials than this can never show; the reader
// spends kilobytes on each, and a library of a million would fill the address space.
constexpr std::size_t Max_Materials = 16384;
static_assert(Max_Materials <= 0xFFFF, "a vertex holds its material in 16 bits");

// What the reader's file access met besides the files it read.
struct Side_File_Log {
    std::vector<std::string>& Sources;  // every path asked about or opened, absolute
    std::string Outside;  // the reason for the first existing file asked for outside the input's folder
    bool Too_Many_Materials = false;  // a material library defined more than Max_Materials
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Extension_Of(const std::string& path) {
    const std::string dotted = std::filesystem::path(path).extension().string();
    return dotted.empty() ? dotted : Lower(dotted.substr(1));
}

// The reader's complaints run over several lines and name the whole path; one short line is
// enough for the user, who knows which file it was.
std::string One_Line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.size() > 160) text = text.substr(0, 157) + "...";
    return text.empty() ? "the file is corrupt or not in a format it reads" : text;
}

void Check_File(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw Import_Error(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw Import_Error("a folder, not a file");
    if (!S_ISREG(st.st_mode)) throw Import_Error("not a regular file");
    if (st.st_size == 0) throw Import_Error("empty file");
    if (::access(path.c_str(), R_OK) != 0) throw Import_Error(std::strerror(errno));
}

struct Affine {
    double m[3][4];  // rows: x' = m[0][0..2] . p + m[0][3]
};

Affine From_Ai(const aiMatrix4x4& a) {
    return Affine{{{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4}, {a.c1, a.c2, a.c3, a.c4}}};
}

Affine Compose(const Affine& outer, const Affine& inner) {
    Affine r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = j == 3 ? outer.m[i][3] : 0;
            for (int k = 0; k < 3; ++k) s += outer.m[i][k] * inner.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

double Determinant(const Affine& a) {
    const auto& m = a.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Vec3 Apply(const Affine& a, const aiVector3D& p) {
    const auto& m = a.m;
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// Normals go through the cofactor matrix, det(M) M^-T, with the sign of det(M) taken out: a
// mirroring transform turns the surface inside out, and the winding is reversed for that.
Vec3 Apply_To_Normal(const Affine& a, const aiVector3D& n, double det_sign) {
    const auto& m = a.m;
    const Vec3 c0{m[1][1] * m[2][2] - m[1][2] * m[2][1], m[1][2] * m[2][0] - m[1][0] * m[2][2],
                  m[1][0] * m[2][1] - m[1][1] * m[2][0]};
    const Vec3 c1{m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
                  m[0][1] * m[2][0] - m[0][0] * m[2][1]};
    const Vec3 c2{m[0][1] * m[1][2] - m[0][2] * m[1][1], m[0][2] * m[1][0] - m[0][0] * m[1][2],
                  m[0][0] * m[1][1] - m[0][1] * m[1][0]};
    const Vec3 v{n.x, n.y, n.z};
    return Unit(Vec3{Dot(c0, v), Dot(c1, v), Dot(c2, v)} * det_sign);
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::uint8_t Channel(float c) {
    if (!(c > 0)) return 0;  // NaN too
    if (c >= 1) return 255;
    return static_cast<std::uint8_t>(std::lround(c * 255));
}

std::uint32_t Rgb(float r, float g, float b) {
    return std::uint32_t{Channel(r)} << 16 | std::uint32_t{Channel(g)} << 8 | Channel(b);
}

void Read_Embedded(const aiTexture& t, Material& out) {
    if (t.mHeight == 0) {  // the image file's bytes, mWidth of them
        out.Embedded = QByteArray(reinterpret_cast<const char*>(t.pcData), static_cast<qsizetype>(t.mWidth));
        return;
    }
    if (t.mWidth > Max_Embedded_Side || t.mHeight > Max_Embedded_Side || t.pcData == nullptr) return;
    QImage image(static_cast<int>(t.mWidth), static_cast<int>(t.mHeight), QImage::Format_ARGB32);
    if (image.isNull()) return;
    for (unsigned y = 0; y < t.mHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (unsigned x = 0; x < t.mWidth; ++x) {
            const aiTexel& p = t.pcData[std::size_t{y} * t.mWidth + x];
            row[x] = qRgba(p.r, p.g, p.b, p.a);
        }
    }
    out.Embedded_Pixels = image;
}

Material Read_Material(const aiScene& scene, const aiMaterial& m) {
    Material out;
    aiString name;
    // The reader's stand-in for a file without materials has a colour nobody chose.
    const bool stand_in =
        m.Get(AI_MATKEY_NAME, name) == aiReturn_SUCCESS && name == aiString(AI_DEFAULT_MATERIAL_NAME);
    aiColor4D diffuse, base;
    const bool has_diffuse = m.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == aiReturn_SUCCESS,
               has_base = m.Get(AI_MATKEY_BASE_COLOR, base) == aiReturn_SUCCESS;
    // A material of the metal-and-roughness kind may carry a black diffuse colour beside its
    // real one, the base colour: black says nothing when the base colour says more.
    const bool take_base = has_base && (!has_diffuse || Rgb(diffuse.r, diffuse.g, diffuse.b) == 0);
    if (!stand_in && (has_diffuse || has_base)) {
        const aiColor4D& c = take_base ? base : diffuse;
        out.Color = Rgb(c.r, c.g, c.b);
        out.Has_Color = true;
    }
    aiString path;
    if (m.GetTexture(aiTextureType_DIFFUSE, 0, &path) == aiReturn_SUCCESS ||
        m.GetTexture(aiTextureType_BASE_COLOR, 0, &path) == aiReturn_SUCCESS) {
        out.Texture = path.C_Str();
        if (const aiTexture* t = scene.GetEmbeddedTexture(path.C_Str())) Read_Embedded(*t, out);
    }
    return out;
}

// A colour set in which every vertex is black: what a reader leaves when a file declares a colour
// layer it never fills (the allocation's zeros), and what an exporter writes for an unpainted one.
bool All_Black(const aiMesh& in) {
    for (unsigned i = 0; i < in.mNumVertices; ++i)
        if (Rgb(in.mColors[0][i].r, in.mColors[0][i].g, in.mColors[0][i].b) != 0) return false;
    return true;
}

// Appends one placement of a mesh: its vertices through the node's transform, its triangles
// (points and lines dropped), wound the other way when the transform mirrors. Vertex colours
// count unless they are all black while the material has a colour of its own: such a layer
// would paint a grey or coloured model black.
void Append_Mesh(const aiMesh& in, const Affine& transform, std::uint32_t material, Import_Mesh& out) {
    const Material& m = out.Materials[material];
    const bool vertex_colors = in.mColors[0] != nullptr && !(m.Has_Color && m.Color != 0 && All_Black(in));
    const double det = Determinant(transform);
    const double det_sign = det < 0 ? -1 : 1;
    const auto base = static_cast<std::uint32_t>(out.Vertices.size());
    std::vector<bool> usable(in.mNumVertices, true);
    for (unsigned i = 0; i < in.mNumVertices; ++i) {
        Vertex v;
        v.Material = static_cast<std::uint16_t>(material);
        v.Position = Apply(transform, in.mVertices[i]);
        usable[i] = Finite(v.Position);
        if (in.mNormals != nullptr) {
            v.Normal = Apply_To_Normal(transform, in.mNormals[i], det_sign);
            if (Length(v.Normal) > 0) v.Flags |= Has_Normal;
        }
        if (in.mTextureCoords[0] != nullptr) {
            const aiVector3D& t = in.mTextureCoords[0][i];
            if (std::isfinite(t.x) && std::isfinite(t.y) && std::fabs(t.x) < 1e6f && std::fabs(t.y) < 1e6f) {
                v.Uv = {t.x, t.y};
                v.Flags |= Has_Uv;
            }
        }
        if (vertex_colors) {
            const aiColor4D& c = in.mColors[0][i];
            v.Color = Rgb(c.r, c.g, c.b);
            v.Flags |= Has_Color;
        }
        out.Vertices.push_back(v);
    }
    for (unsigned f = 0; f < in.mNumFaces; ++f) {
        const aiFace& face = in.mFaces[f];
        if (face.mNumIndices != 3) continue;
        const unsigned a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
        if (a >= in.mNumVertices || b >= in.mNumVertices || c >= in.mNumVertices) continue;
        if (!usable[a] || !usable[b] || !usable[c]) continue;
        if (out.Triangles.size() >= Max_Triangles)
            throw Import_Error("the model is too large: it has more than " + std::to_string(Max_Triangles) +
                               " triangles, the limit");
        Triangle t{{base + a, base + b, base + c}, material};
        if (det < 0) std::swap(t.V[1], t.V[2]);
        out.Triangles.push_back(t);
    }
}

// Every node's meshes with the node's accumulated transform, walked without recursion so that
// a deep hierarchy cannot exhaust the stack.
void Collect_Meshes(const aiScene& scene, const Affine& root_transform, Import_Mesh& out) {
    std::vector<std::pair<const aiNode*, Affine>> pending{{scene.mRootNode, root_transform}};
    std::size_t visited = 0;
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        if (node == nullptr) continue;
        if (++visited > Max_Nodes) throw Import_Error("too many nodes");
        const Affine transform = Compose(parent, From_Ai(node->mTransformation));
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] >= scene.mNumMeshes) continue;
            const aiMesh& mesh = *scene.mMeshes[node->mMeshes[i]];
            const std::uint32_t material =
                mesh.mMaterialIndex < out.Materials.size() ? mesh.mMaterialIndex : 0;
            Append_Mesh(mesh, transform, material, out);
        }
        for (unsigned c = 0; c < node->mNumChildren; ++c) pending.emplace_back(node->mChildren[c], transform);
    }
}

// A file with its own axis declaration in the scene's metadata (FBX): the axis each of x, y and
// z comes from, with its sign, so that y ends up and z toward the viewer.
bool Declared_Axes(const aiScene& scene, Affine& basis, std::string& up_name) {
    const aiMetadata* meta = scene.mMetaData;
    int up = 1, up_sign = 1, front = 2, front_sign = 1, coord = 0, coord_sign = 1;
    if (meta == nullptr || !meta->Get("UpAxis", up)) return false;
    meta->Get("UpAxisSign", up_sign);
    meta->Get("FrontAxis", front);
    meta->Get("FrontAxisSign", front_sign);
    meta->Get("CoordAxis", coord);
    meta->Get("CoordAxisSign", coord_sign);
    if (up < 0 || up > 2 || front < 0 || front > 2 || coord < 0 || coord > 2 || up == front || up == coord ||
        front == coord)
        return false;
    basis = Affine{};
    basis.m[0][coord] = coord_sign < 0 ? -1 : 1;
    basis.m[1][up] = up_sign < 0 ? -1 : 1;
    basis.m[2][front] = front_sign < 0 ? -1 : 1;
    up_name = up == 2 ? "z" : up == 1 ? "y" : "x";
    return true;
}

File_Frame Frame_Of(const std::string& importer, const std::string& extension) {
    if (importer.find("3DS") != std::string::npos) return File_Frame::Z_Up_Converted;
    // Collada declares its up axis; the reader turns it to y up unless told to ignore it.
    if (importer.find("Collada") != std::string::npos) return File_Frame::Y_Up;
    // 3D printing and CAD formats: z up by custom.
    if (extension == "stl" || extension == "amf" || extension == "3mf") return File_Frame::Z_Up;
    return File_Frame::Y_Up;
}

// Counts "newmtl" at the starts of lines, a block at a time: the count is known before the reader
// builds a single material, and a library line may be of any length.
std::size_t Library_Materials(Assimp::IOStream& stream) {
    static constexpr char Key[] = "newmtl";
    std::size_t count = 0, matched = 0;
    bool line_start = true;
    char block[1 << 16];
    for (std::size_t got; (got = stream.Read(block, 1, sizeof block)) > 0;)
        for (std::size_t i = 0; i < got; ++i) {
            const char c = block[i];
            if (c == '\n') {
                line_start = true, matched = 0;
            } else if (line_start && matched < 6 && c == Key[matched]) {
                if (++matched == 6) ++count, line_start = false;
            } else if (!(line_start && matched == 0 && (c == ' ' || c == '\t'))) {
                line_start = false;
            }
        }
    stream.Seek(0, aiOrigin_SET);
    return count;
}

// The reader's own file access. It notes every path it asks about or opens for reading, whether
// the file is there or not: an .mtl, a .bin or a missing one that may appear later decides the
// result as much as the input does. It opens only regular files inside the input's folder (a
// pipe or a device would never finish reading, and a buffer named "../../etc/passwd" would turn
// a system file into vertices), and a material library only when it defines few enough
// materials for the reader to hold.
class Recording_IO_System : public Assimp::DefaultIOSystem {
public:
    Recording_IO_System(const std::string& input, Side_File_Log& log)
        : Input_(std::filesystem::absolute(input).lexically_normal()),
          Folder_(Input_.parent_path()),
          Log_(log) {}
    using Assimp::DefaultIOSystem::Exists;
    using Assimp::DefaultIOSystem::Open;
    bool Exists(const char* file) const override {
        Note(file);
        return file != nullptr && Allowed(file) && Regular_File(file);
    }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        const bool reading = mode != nullptr && std::strchr(mode, 'r') != nullptr;
        if (!reading) return Assimp::DefaultIOSystem::Open(file, mode);
        Note(file);
        if (file == nullptr) return nullptr;
        if (!Allowed(file)) {
            std::error_code ec;
            if (Log_.Outside.empty() && std::filesystem::exists(file, ec))
                Log_.Outside = Outside_Folder_Message(Folder_, file);
            return nullptr;
        }
        if (!Regular_File(file)) return nullptr;
        Assimp::IOStream* stream = Assimp::DefaultIOSystem::Open(file, mode);
        if (stream != nullptr && Extension_Of(file) == "mtl" && Library_Materials(*stream) > Max_Materials) {
            Log_.Too_Many_Materials = true;
            Close(stream);
            return nullptr;
        }
        return stream;
    }

private:
    // Asked by its type, never by opening it (the base class's Exists opens the file, and opening
    // a pipe waits for a writer).
    static bool Regular_File(const char* file) {
        struct stat st {};
        return ::stat(file, &st) == 0 && S_ISREG(st.st_mode);
    }
    void Note(const char* file) const {
        if (file != nullptr && *file != '\0')
            Log_.Sources.push_back(std::filesystem::absolute(file).lexically_normal().string());
    }
    // The input itself may be a link to a file elsewhere; its other files go by its folder.
    bool Allowed(const char* file) const {
        std::error_code ec;
        return std::filesystem::absolute(file, ec).lexically_normal() == Input_ ||
               Within_Model_Folder(Folder_, file);
    }
    std::filesystem::path Input_, Folder_;
    Side_File_Log& Log_;
};

}  // namespace

bool Within_Model_Folder(const std::filesystem::path& folder, const std::string& path) {
    namespace fs = std::filesystem;
    const auto below = [](const fs::path& base, const fs::path& p) {
        const fs::path relative = p.lexically_relative(base);
        return !relative.empty() && *relative.begin() != "..";
    };
    std::error_code ec;
    const fs::path written = fs::absolute(path, ec).lexically_normal();
    if (ec || !below(folder, written)) return false;
    // A link inside the folder may still lead out of it: the file it reaches counts.
    const fs::path real = fs::weakly_canonical(written, ec), real_folder = fs::weakly_canonical(folder, ec);
    return !ec && below(real_folder, real);
}

std::string Outside_Folder_Message(const std::filesystem::path& folder, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path relative = real.lexically_relative(fs::weakly_canonical(folder, ec));
    return (relative.empty() ? real : relative).string() +
           " is outside the model's folder; only files in that folder and below it are read";
}

Read_Result Read_With_General_Reader(const std::string& path, Up_Axis up) {
    Check_File(path);
    Read_Result result;
    Side_File_Log log{result.Sources, {}, false};
    Assimp::Importer importer;
    importer.SetIOHandler(new Recording_IO_System(path, log));  // the importer owns it
    const std::string extension = Extension_Of(path);
    if (extension.empty() || !importer.IsExtensionSupported("." + extension))
        throw Import_Error("unknown format");
    importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, up != Up_Axis::From_File);
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType |
                                                       aiProcess_JoinIdenticalVertices | aiProcess_FlipUVs |
                                                       aiProcess_ValidateDataStructure);
    if (!log.Outside.empty()) throw Import_Error(log.Outside);
    if (log.Too_Many_Materials || (scene != nullptr && scene->mNumMaterials > Max_Materials))
        throw Import_Error("more than " + std::to_string(Max_Materials) + " materials");
    if (scene == nullptr && extension == "gltf")
        if (const std::string why = Gltf_Refusal(path); !why.empty()) throw Import_Error(why);
    if (scene == nullptr) {
        // The reader turns an allocation that failed into its own complaint; it is the model's
        // size against the memory limit, which the caller words with the limit.
        const std::string complaint = importer.GetErrorString();
        if (complaint.find("bad_alloc") != std::string::npos) throw std::bad_alloc();
        throw Import_Error(One_Line(complaint));
    }
    if (scene->mRootNode == nullptr) throw Import_Error("no triangles");

    Import_Mesh& mesh = result.Geometry;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i)
        mesh.Materials.push_back(Read_Material(*scene, *scene->mMaterials[i]));
    if (mesh.Materials.empty()) mesh.Materials.emplace_back();

    aiString importer_name;
    if (scene->mMetaData != nullptr) scene->mMetaData->Get("SourceAsset_Format", importer_name);
    result.Frame = Frame_Of(importer_name.C_Str(), extension);
    Affine basis{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    if (up == Up_Axis::From_File && Declared_Axes(*scene, basis, mesh.Up_Declared))
        result.Frame = File_Frame::Y_Up;
    Collect_Meshes(*scene, basis, mesh);
    if (mesh.Triangles.empty()) throw Import_Error("no triangles");
    return result;
}
