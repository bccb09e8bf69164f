#pragma once
// The importer's own readers for the formats large models come in, much faster than the
// general-purpose reader on a million triangles and giving the same triangles:
//   Read_Own_Format(path)           the file through its format's own reader, or nothing
//   Read_Own_Format_Bytes(b, ext)   the same on bytes in memory (the fuzzing harness, the tests)
// Each takes only what it understands completely and hands everything else to the general
// reader (nothing comes back): binary STL without a colour header; PLY, ASCII or binary, whose
// elements are vertices (position, normal, texture coordinates, 8-bit colour) and triangles; OBJ
// of triangles without materials. A face of more than three corners, an index out of range, a
// number that is not finite or not a number, a count the file's size cannot hold: nothing, and
// the general reader reads the file and words what is wrong with it.
// Errors: the one thrown Import_Error is the triangle limit, worded as the general reader's.
//
// What comes back is built as the general reader's result is (mesh.h): positions and normals in
// the file's axes, texture coordinates with the origin at the top, one material as it makes it.
// Numbers in text are rounded correctly to float32, where the general reader may be an ulp off.

#include <optional>
#include <string>
#include <string_view>

#include "mesh.h"

std::optional<Read_Result> Read_Own_Format(const std::string& path);
std::optional<Read_Result> Read_Own_Format_Bytes(std::string_view bytes, const std::string& extension);

// ---- Inside the readers -------------------------------------------------------------------------

// The corner the readers hand on, as the general reader's result gives it.
struct Read_Corner {
    float Position[3];
    const float* Normal = nullptr;  // or none
    const float* Uv = nullptr;      // (u, v) with the origin at the bottom, as the files store it
    const unsigned char* Rgb = nullptr;
};
Vertex Make_Vertex(const Read_Corner& corner);
void Add_Vertex(Import_Mesh& mesh, const Read_Corner& corner);  // Make_Vertex, appended
Vec3 Read_Position(const float* xyz);                          // Make_Vertex's position alone
// Appends a triangle of three vertices already added; raises the triangle limit.
void Add_Triangle(Import_Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c);
// A read's frame and its one material, around what a reader put into its geometry: the general
// reader's stand-in (no colour) or, for PLY, the white it gives such files.
Read_Result Finish_Read(Import_Mesh&& geometry, File_Frame frame, const Material& material = {});

std::optional<Read_Result> Read_Binary_Stl(std::string_view bytes);
std::optional<Read_Result> Read_Ply(std::string_view bytes);
std::optional<Read_Result> Read_Obj(std::string_view bytes);
