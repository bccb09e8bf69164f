#pragma once
// The importer's working data, between the reader and the model file, and its stages in the
// order Convert_Model runs them:
//   Read_Scene_File      every mesh of the file, node transforms applied, in the file's axes
//   Map_To_Model_Space   up axis, x mirrored to the viewer's left with the winding kept, and
//                        centred on the bounding sphere with radius 100, stored as float32
//   Clean_Triangles      drops triangles the loader would refuse, and repeated ones
//   Orient_Outward       winds every triangle with its normal out of the solid
//   Reduce_To_Faces      simplifies and pairs triangles into at most N four-cornered faces
//   Corner_Normals       unit normal per corner: the file's own, else smoothed with a crease
//   Build_Texture        the one texture image and the corners' texture coordinates in it
//   Def_File_Text        the model definition file
// or, for the whole mesh, instead of Reduce_To_Faces and Def_File_Text:
//   All_Triangles        every triangle a face of its own, for the normals and the texture
//   Weld_Mesh            the mesh record: corners welded, vertex order for the cache and fetching
//   Make_Levels          its simplified levels (on a second thread, beside the next two steps)
//   Has_Open_Edge        whether its back faces are to be drawn

#include <QByteArray>
#include <QImage>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "import.h"
#include "mesh/mesh.h"

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
struct Vec2 {
    float u = 0, v = 0;
};
// A unit normal as both outputs store it: every file keeps float32 numbers.
struct Vec3f {
    float x = 0, y = 0, z = 0;
};
inline Vec3f To_F32(Vec3 a) {
    return {float(a.x), float(a.y), float(a.z)};
}

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Inline: every stage calls them per vertex or corner, millions of times on a large mesh.
inline double Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
// (0,0,0) for a zero or non-finite vector
inline Vec3 Unit(Vec3 a) {
    const double len = Length(a);
    if (!(len > 0) || !std::isfinite(len)) return {};
    return a * (1 / len);
}

enum Vertex_Flags : std::uint8_t { Has_Normal = 1, Has_Uv = 2, Has_Color = 4 };

struct Vertex {
    Vec3 Position;               // model units once placed: every coordinate then holds a float32 value
    Vec3 Normal;                 // the file's, when Has_Normal
    Vec2 Uv;                     // top-left origin, the device's convention
    std::uint32_t Color = 0;     // 0x00RRGGBB, when Has_Color
    std::uint16_t Material = 0;  // of the mesh it came from (a file has at most 16,384)
    std::uint8_t Flags = 0;
};
// 64 bytes: a facet-normal model of a million triangles has three million of them.
static_assert(sizeof(Vertex) == 64);

struct Triangle {
    std::array<std::uint32_t, 3> V;  // vertex indices, wound with the normal outward once oriented
    std::uint32_t Material;
};

struct Material {
    std::uint32_t Color = 0;  // 0x00RRGGBB, when Has_Color
    bool Has_Color = false;
    std::string Texture;     // the diffuse image as the file names it; empty for none
    QByteArray Embedded;     // an embedded image in its file format (PNG, JPEG...)
    QImage Embedded_Pixels;  // or an embedded image already decoded
};

struct Import_Mesh {
    std::vector<Vertex> Vertices;
    std::vector<Triangle> Triangles;
    std::vector<Material> Materials;
    std::string Up_Declared;  // "y" or "z" when the file says which axis is up, for the report
    // Weld_Positions of the placed vertices, set by Clean_Triangles: positions do not move after
    // placement, so every later stage shares it.
    std::vector<std::uint32_t> Spot;
    std::size_t Spots = 0;  // how many positions Spot numbers, set with it
};

// What the reader found that only the file's format tells: which axes it uses.
enum class File_Frame {
    Y_Up,            // the reader delivers y up (its own conversion, or the format's rule)
    Z_Up,            // coordinates with z up, as the format's custom or the file declares
    Z_Up_Converted,  // z up in the file, already turned to y up by the reader
};

struct Read_Result {
    Import_Mesh Geometry;
    File_Frame Frame = File_Frame::Y_Up;
    std::vector<std::string> Sources;  // other files the reader looked for, absolute
};

// Raises Import_Error ("unknown format", "no triangles", the reader's own complaint...). Binary
// STL, PLY and OBJ files go through the importer's own readers (fast_read.h), which hand anything
// they do not take on to the general-purpose reader; every other format goes there directly.
Read_Result Read_Scene_File(const std::string& path, Up_Axis up);
// The general-purpose reader alone, whatever the format.
Read_Result Read_With_General_Reader(const std::string& path, Up_Axis up);
// For a .gltf no reader took: what to tell the user when the file names no glTF version, which
// glTF 1.0 allows and the readers need; empty when that is not the cause.
std::string Gltf_Refusal(const std::string& path);

// A model's other files (material libraries, buffers, images) come from the input's folder or
// below it: `path` must lie there both as written and once links are followed. `folder` is
// absolute and normal.
bool Within_Model_Folder(const std::filesystem::path& folder, const std::string& path);
// The reason an import gives for a side file outside the folder: the file it reaches, named
// relative to the folder.
std::string Outside_Folder_Message(const std::filesystem::path& folder, const std::string& path);

// Rotates z up to y up where needed, mirrors x so that the model is not mirrored in the viewer's
// left-handed space (and reverses each triangle to keep its outside), then moves and scales it
// onto a sphere of radius 100 about the origin, every coordinate rounded to float32.
void Map_To_Model_Space(Read_Result& read, Up_Axis up);

inline constexpr double Model_Radius = 100;  // model units, like the shipped models

// The loader's test of a face, on a triangle alone: corners a, b, c as corners 0-2.
bool Loader_Accepts(const Vec3& a, const Vec3& b, const Vec3& c);

// Drops triangles whose corners the loader could not turn into a normal in any order and those
// that repeat another with the same winding; turns a usable one so that its corners 0-2 pass.
// Returns how many were dropped.
std::size_t Clean_Triangles(Import_Mesh& mesh);

// Turns triangles whose file normals face the other way, then the whole mesh if it encloses a
// negative volume (an inside-out solid).
void Orient_Outward(Import_Mesh& mesh);

// One face of the model file: corners 0-3 as the device fans them, (0,1,2) and (0,2,3). A lone
// triangle repeats its corner 2 as corner 3, so its second fan triangle has no area.
struct Face {
    std::array<std::uint32_t, 4> V;  // vertex indices
    std::uint32_t Material;
    std::array<Vec3f, 4> Normal;  // unit, per corner, as written; set by Corner_Normals
    std::array<Vec2, 4> Uv;       // set by Build_Texture
};

struct Reduction {
    std::vector<Face> Faces;
    // The whole mesh (All_Triangles) has no face records: each of the mesh's triangles is a face
    // of its own, and only what the stages add to its corners is kept, corner k of triangle t at
    // 3t + k. A face record is four corners of which the mesh uses three, 100 bytes against 60.
    bool Whole_Mesh = false;
    std::vector<Vec3f> Corner_Normal;  // unit; set by Corner_Normals
    std::vector<Vec2> Corner_Uv;       // set by Build_Texture
    std::size_t Triangles = 0;         // triangles the faces hold
    double Error_Percent = 0;          // simplification error, percent of the radius
    bool Normals_Trusted = true;       // false once vertices were welded and the file's normals lost meaning
};

// At most max_faces faces, from at most 2 * max_faces triangles; raises Import_Error when the
// mesh cannot be brought within the budget.
Reduction Reduce_To_Faces(Import_Mesh& mesh, int max_faces);

void Corner_Normals(const Import_Mesh& mesh, Reduction& reduction);

struct Texture_Result {
    QImage Image;       // at most 1024 on a side; a small white image when the model has none
    int Materials = 0;  // materials whose images it holds
    std::vector<std::string> Warnings;
    std::vector<std::string> Sources;  // image files read or looked for, absolute
};

// Finds and decodes the images of the materials the faces use, keeps one or packs several into
// an atlas, and sets every face's texture coordinates for it.
Texture_Result Build_Texture(const Import_Mesh& mesh, const std::string& input_path, Reduction& reduction);

inline constexpr std::uint32_t No_Color = 0xC0C0C0;  // light grey for faces with no colour

std::string Def_File_Text(const Import_Mesh& mesh, const Reduction& reduction,
                          const std::string& texture_name);
// Every face written with colour 0: on the viewer's black background such a model shows nothing
// but its texture.
bool All_Faces_Black(const Import_Mesh& mesh, const Reduction& reduction);
inline constexpr const char* All_Black_Notice =
    "every face is black, the colour of the background: without a texture the model will not show";

// Each triangle as a lone-triangle face (corner 3 repeating corner 2), nothing simplified: the
// whole-mesh form, with room for its corners' normals and texture coordinates.
Reduction All_Triangles(const Import_Mesh& mesh);
// The triangles in meshoptimizer's order for a vertex cache of Vertex_Cache_Size (its FIFO
// order: for that cache as good as its slower general one, in about half the time).
inline constexpr unsigned Vertex_Cache_Size = 16;
void Order_For_Vertex_Cache(std::vector<std::uint32_t>& indices, std::size_t vertices);
// Whether that order would fetch fewer vertices: false when the misses per triangle are within
// Cache_Order_Slack of the least any order reaches (every vertex fetched once).
inline constexpr double Cache_Order_Slack = 1.05;
bool Cache_Order_Helps(const std::vector<std::uint32_t>& indices, std::size_t vertices);
// The triangles of All_Triangles, with their normals and texture coordinates set, as a mesh, in
// vertex cache order where that helps (Cache_Order_Helps) and then in fetch order.
Mesh Weld_Mesh(const Import_Mesh& mesh, const Reduction& faces, const std::string& texture_name);
// Simplified levels for the window to draw while the user drags: each about 1/Level_Shrink of
// the triangles of the one before, made from it, down to Level_Floor_Triangles (a smaller model
// has none). Replaces any levels the mesh had; the mesh's own arrays stay as they are.
inline constexpr std::uint64_t Level_Shrink = 4;
inline constexpr std::uint64_t Level_Floor_Triangles = 4'000;
// A level may hold up to 1/Level_Target_Slack more triangles than its target (the sloppy
// simplifier's grid lands near it, not on it); the careful simplifier has stalled when it leaves more.
inline constexpr std::size_t Level_Target_Slack = 4;
void Add_Levels(Mesh& mesh);
// The same levels, for a caller that makes them beside other work: reads the mesh, changes nothing.
std::vector<Mesh_Level> Make_Levels(const Mesh& mesh);
// Large enough for a level: Make_Levels of a smaller mesh is empty without trying.
bool Gets_Levels(const Mesh& mesh);
// Some edge is not shared by exactly two triangles running along it in opposite directions.
bool Has_Open_Edge(const Import_Mesh& mesh);

// Convert_Model in its three timed parts: reading the file; placing, cleaning, simplifying and
// the normals; the texture, the two files and the check that they load.
Read_Result Read_Stage(const std::string& input, const Import_Options& options, Import_Report& report);
Reduction Reduce_Stage(Read_Result& read, const Import_Options& options, Import_Report& report);
void Write_Stage(const Import_Mesh& mesh, Reduction& reduction, const std::string& input,
                 const Import_Options& options, const std::string& root, Import_Report& report);
// The whole mesh instead of the last two: placing, cleaning and the normals of every triangle;
// then the texture, the mesh file and the check that both load.
Reduction Full_Stage(Read_Result& read, const Import_Options& options, Import_Report& report);
void Write_Mesh_Stage(const Import_Mesh& geometry, Reduction& faces, const std::string& input,
                      const Import_Options& options, const std::string& root, Import_Report& report);
