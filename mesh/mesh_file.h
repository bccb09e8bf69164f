#pragma once
// The mesh file (.dmesh): a Mesh as it is stored on disk, written by duomira-import and opened
// where it lies by the window and the snapshot tool.
//   Load_Mesh_File(path, mesh, error)     reads and checks the whole file once; on false the mesh
//                                         is left empty and `error` holds the reason in words
//   Mesh_File_Message(path, error)        the one message the user sees for it:
//                                         "Could not open PATH (reason)"
//   Write_Mesh_File(path, mesh, error)    checks the mesh, writes PATH.part and renames it over PATH
//   Mesh_File_Holds(path, mesh, error)    whether PATH holds exactly the bytes Write_Mesh_File
//                                         writes for this mesh, read in pieces and compared: the
//                                         writer's own check that its file would load as written,
//                                         without a second copy of the mesh in memory
//   Is_Mesh_File_Name(path)               ends in .dmesh, any case
//
// Layout, every number little-endian, no padding between fields:
//   offset  0  8 bytes  magic "DMESH\r\n\x1a" (a text-mode copy or a truncated download shows)
//           8  u32      version, 2 (version 1, the same without the level section, still loads)
//          12  u32      flags: bit 0 Two_Sided; every other bit 0
//          16  u64      vertex count V
//          24  u64      triangle count T
//          32  u32      texture name length N (bytes, 0 for none)
//          36  u32      reserved, 0
//          40  N bytes  texture name, then zero bytes up to a multiple of 4
//              V x 3 f32 positions, V x 3 f32 normals, V x 2 f32 texture coordinates,
//              V x u32 colours, T x 3 u32 indices;
//              the level section: u32 level count L (0 to Max_Mesh_Levels), u32 reserved 0,
//              L rows of { u64 triangle count T_l, f32 error (Mesh_Level::Error), u32 reserved 0 },
//              then level 1's T_1 x 3 u32 indices, level 2's, ...; then the file ends.
// A later version may add more; this reader refuses any version it does not know rather than
// guess at what follows.
//
// Numeric rule, checked once at load and at write (Check_Mesh), so that the drawing loops trust
// every element: 1 <= T <= Max_Mesh_Triangles, 1 <= V <= Max_Mesh_Vertices, the file at most
// Max_Mesh_File_Bytes and exactly the size its counts give (checked against the file's size before
// any array is allocated); every index < V; every position coordinate finite with magnitude at
// most Max_Mesh_Coordinate; every normal finite and of unit length within 1e-3; every texture
// coordinate finite with magnitude at most Max_Mesh_Tex_Coord (beyond 0..1 the image repeats, as a
// model's own coordinates may ask); every colour at most 0xFFFFFF; the texture name a plain file name
// (no '/', '\\', control character, leading '.') of at most 255 bytes. Each level: 1 <= T_l < the
// triangle count before it (T for level 1), so the level table bounds the section's size before
// any of its indices is allocated; every index < V; the error finite and between 0 and 1.
// Errors: false and a reason in words ("the file ends before the data its counts give: ..."), no
// exceptions and no process end; the caller shows Mesh_File_Message and keeps what it had.

#include <cstdint>
#include <string>
#include <vector>

#include "mesh.h"

inline constexpr std::uint64_t Max_Mesh_Triangles = 20'000'000;
inline constexpr std::uint64_t Max_Mesh_Vertices = 3 * Max_Mesh_Triangles;
inline constexpr std::uint64_t Max_Mesh_File_Bytes = std::uint64_t{3} << 30;  // 3 GiB
inline constexpr float Max_Mesh_Coordinate = 1e6f;                           // model units
inline constexpr float Max_Mesh_Tex_Coord = 1e6f;                            // texture widths
inline constexpr std::size_t Max_Mesh_Levels = 8;
inline constexpr std::uint32_t Mesh_File_Version = 2;
inline constexpr std::uint32_t Mesh_Two_Sided_Flag = 1;
inline constexpr std::size_t Mesh_Header_Bytes = 40;
inline constexpr std::size_t Max_Mesh_Texture_Name_Bytes = 255;
inline constexpr std::size_t Mesh_Level_Head_Bytes = 8;   // the level count and a reserved word
inline constexpr std::size_t Mesh_Level_Row_Bytes = 16;   // one level's triangle count and error
inline constexpr char Mesh_File_Magic[9] = "DMESH\r\n\x1a";
inline constexpr const char* Mesh_File_Suffix = ".dmesh";

bool Load_Mesh_File(const std::string& path, Mesh& mesh, std::string& error);
bool Write_Mesh_File(const std::string& path, const Mesh& mesh, std::string& error);
bool Mesh_File_Holds(const std::string& path, const Mesh& mesh, std::string& error);
std::string Mesh_File_Message(const std::string& path, const std::string& error);
bool Is_Mesh_File_Name(const std::string& path);

// The bytes a file of this version with these counts holds (one entry of level_triangles per
// level), or 0 when they cannot make a valid file.
std::uint64_t Mesh_File_Bytes(std::uint64_t vertices, std::uint64_t triangles, std::uint64_t name_bytes,
                              const std::vector<std::uint64_t>& level_triangles);
