#include "model_file.h"

#include <cstdint>
#include <exception>

#include "field_reader.h"
#include "host.h"

namespace {

// One corner record of the file, read whole before any of it is stored.
struct Corner_Record {
    Vector3 Position;
    Vector3 Normal;
    float tu, tv;
    std::int32_t Color;
};

// Each field is checked for its type as it is read: within the float32 range, or, for the
// integer fields, rounded to the nearest whole number (halves to even) that fits the type, so
// "2.5" reads as 2 and "32767.5" overflows. A failing check raises a Fault.
float Read_F32(Field_Reader& in) {
    return F32(in.Read_Number());
}
std::int16_t Read_I16(Field_Reader& in) {
    return Round_I16(in.Read_Number());
}
std::int32_t Read_I32(Field_Reader& in) {
    return Round_I32(in.Read_Number());
}

Vector3 Read_Vector(Field_Reader& in) {
    Vector3 v;
    v.x = Read_F32(in);
    v.y = Read_F32(in);
    v.z = Read_F32(in);
    return v;
}

Corner_Record Read_Corner(Field_Reader& in) {
    Corner_Record r;
    r.Position = Read_Vector(in);
    r.Normal = Read_Vector(in);
    r.tu = Read_F32(in);
    r.tv = Read_F32(in);
    r.Color = Read_I32(in);
    return r;
}

// Stores corner k of face j in this order, so that a fifth corner fails on its normal after
// its position has landed in Vertex[4].
void Store_Corner(Scene& scene, std::int16_t j, std::int16_t k, const Corner_Record& r) {
    Face_Record& face = scene.Faces[j];
    face.Vertex[k] = r.Position;
    face.Vertex_Normal[k] = r.Normal;
    face.Color = r.Color;
    for (int e = 0; e < Eye_Count; ++e) {
        Lit_Vertex& corner = scene.Lit_Vertices[e][j][k];
        corner.tu = r.tu;
        corner.tv = r.tv;
    }
}

void Read_Face(Field_Reader& in, Scene& scene, std::int16_t j) {
    const std::int16_t n = Read_I16(in);
    const std::int16_t last = Sub<std::int16_t>(n, 1);  // n = -32768 overflows here
    for (std::int16_t k = 0; k <= last; ++k) Store_Corner(scene, j, k, Read_Corner(in));
}

// Reads the file into the scene and returns its texture name; raises on any failure. The
// reader closes the file on the way out, whichever way that is.
std::string Read_Model_File(Scene& scene, const std::string& path) {
    Field_Reader in(path);
    std::string texture_name = in.Read_Text();
    const std::int16_t face_count = Read_I16(in);
    scene.Face_Count = face_count;
    // A count above the capacity fails here, at Draw_List[331], before any face is read.
    for (std::int16_t i = 1; i <= face_count; ++i) scene.Draw_List[i] = i;
    for (std::int16_t j = 1; j <= face_count; ++j) Read_Face(in, scene, j);
    return texture_name;
}

// The file into the scene, its texture name into texture_name; false for a file we cannot load.
bool Read_Caught(Scene& scene, const std::string& path, std::string& texture_name) {
    try {
        texture_name = Read_Model_File(scene, path);
        return true;
    } catch (const std::exception&) {
        // Faults (range, overflow, subscripts), field errors and allocation failures alike:
        // every one of them is a file we cannot load.
        return false;
    }
}

bool Normals_Computed(Scene& scene) {
    try {
        for (std::int16_t j = 1; j <= scene.Face_Count; ++j) Compute_Face_Normal(scene.Faces[j]);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void Load_Model(Scene& scene, const std::string& root, const std::string& file_name,
                const Texture_Loader& load_texture) {
    std::string texture_name;
    if (!Read_Caught(scene, root + "/Models/" + file_name, texture_name)) Fail(Load_Error_Message);
    Compute_Normals(scene);
    if (load_texture) load_texture(texture_name);
}

void Compute_Face_Normal(Face_Record& face) {
    const Vector3 v0 = face.Vertex[0], v1 = face.Vertex[1], v2 = face.Vertex[2];
    const Vector3 a{F32(double{v1.x} - v0.x), F32(double{v1.y} - v0.y), F32(double{v1.z} - v0.z)};
    const Vector3 b{F32(double{v2.x} - v1.x), F32(double{v2.y} - v1.y), F32(double{v2.z} - v1.z)};
    const Vector3 n{F32(double{a.y} * b.z - double{a.z} * b.y), F32(double{a.z} * b.x - double{a.x} * b.z),
                    F32(double{a.x} * b.y - double{a.y} * b.x)};
    const float len = F32(Sqrt(double{n.y} * n.y + double{n.x} * n.x + double{n.z} * n.z));
    // A face whose first three corners give n = 0 fails here with 0/0.
    face.Normal = {F32(Div(n.x, len)), F32(Div(n.y, len)), F32(Div(n.z, len))};
    face.Plane_Offset =
        F32(double{face.Normal.x} * v0.x + double{face.Normal.y} * v0.y + double{face.Normal.z} * v0.z);
}

void Compute_Normals(Scene& scene) {
    if (!Normals_Computed(scene)) Fail(Normals_Error_Message);
}

std::string Try_Load_Model(Scene& scene, const std::string& root, const std::string& file_name,
                           const Texture_Loader& load_texture) {
    std::string texture_name;
    if (!Read_Caught(scene, root + "/Models/" + file_name, texture_name)) return Load_Error_Message;
    if (!Normals_Computed(scene)) return Normals_Error_Message;
    if (load_texture) load_texture(texture_name);
    return {};
}
