#pragma once
// Turning a 3D file of any common format into a mesh file (every triangle) or, with --faces, a
// simplified model definition file, and its texture.
//   Import_Formats()                          the extensions it reads, for --formats and file dialogs
//   Parse_Import_Command(args, command, err)  duomira-import's command line
//   Convert_Model(input, options, root)       read, place, write <root>/Models/NAME.dmesh (or, simplified,
//                                             NAME.def) and <root>/Textures/NAME.png, load them back;
//                                             raises Import_Error
//   Limits_For_Input(input_bytes, memory)     the child's limits, grown with the input and the machine
//   Run_Isolated(command, convert, limits)    the conversion in a child process under limits, then the
//                                             two files moved into OUTDIR; the program's exit status
//   Add_Levels_To_File(mesh, limits, make)    --add-levels: a mesh file's simplified levels made and
//                                             stored in it (a new file renamed over it)
// duomira-import's main is Import_Main with Convert_Model, Sized_Limits and Make_Levels.
//
// Errors: a file that cannot be imported is a thrown Import_Error whose what() is the reason in a
// few words. Only the conversion throws; Run_Isolated catches it in the child (with the reader's
// own exceptions and running out of memory, each given a reason of its own) and the program
// prints one line, "duomira-import: could not read FILE (reason)", with exit status 1. What fails
// outside the child (OUTDIR, the moves into it) is one such line of its own, status 1 too. Bad
// options are the command line's to report: Parse_Import_Command returns false with the reason in
// `error`, printed with the usage line, exit status 2.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mesh/mesh.h"

struct Import_Format {
    std::string Extension;  // lower case, no dot: "obj", "glb"
    std::string Description;
};

// Every extension the reader takes, sorted, each once. Formats that carry no meshes (motion
// capture, camera paths) are left out.
const std::vector<Import_Format>& Import_Formats();

// What the file's own axes mean: its declaration or the format's custom, or the user's word,
// the file's axis that points up.
enum class Up_Axis { From_File, Y, Z, Minus_Y, Minus_Z, X, Minus_X };

// "+y", "+z", "-y", "-z", "+x", "-x" (and "y", "z" for the first two); false for anything else.
bool Parse_Up_Axis(const std::string& text, Up_Axis& up);
// The axis as --up names it, "+y" ...; "" for From_File.
const char* Up_Axis_Name(Up_Axis up);

inline constexpr int Max_Import_Faces = 330;  // the model file's capacity

// What the import writes: the whole mesh (the default), or a model definition file of at most
// Faces faces, simplified (--faces N).
enum class Output_Format { Mesh, Definition };

struct Import_Options {
    Output_Format Format = Output_Format::Mesh;
    int Faces = Max_Import_Faces;  // 1..330, for Output_Format::Definition
    std::string Name;              // a plain file name, without extension
    Up_Axis Up = Up_Axis::From_File;
    // Output_Format::Mesh: store the simplified levels the window draws while the user drags.
    // --no-levels leaves them out, for a caller that never draws them (the snapshot tool's cache
    // run); --add-levels makes them later.
    bool Levels = true;
};

struct Import_Command {
    Import_Options Options;
    std::string Input, Out_Dir;
    std::string Sources;  // --sources FILE: where to list the other files the import read
    bool List_Formats = false, Help = false;
    bool Add_Levels = false;  // --add-levels MESH: Input is a mesh file to give its levels; no OUTDIR
};

inline constexpr const char* Import_Usage =
    "usage: duomira-import [--faces N] [--no-levels] [--name NAME] [--up AXIS] [--sources FILE] [--formats] "
    "INPUT OUTDIR\n"
    "       duomira-import --add-levels MESH";

// False with `error` set for a usage error. Without --name, NAME is the input's base name with
// every character a file name must not hold replaced by '_'.
bool Parse_Import_Command(const std::vector<std::string>& args, Import_Command& command, std::string& error);

// A plain file name: not empty, no '/', '\\', quote or control character, no leading '.'.
bool Is_Plain_Name(const std::string& name);
std::string Plain_Name_From(const std::string& text);

// A file that cannot be imported; what() is the reason, shown as "could not read FILE (reason)".
class Import_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The model file the import writes in Models/: NAME.dmesh or NAME.def.
std::string Model_File_Name(const Import_Options& options);

struct Import_Report {
    std::size_t Triangles_In = 0, Triangles_Out = 0;
    int Faces = 0;                // the model definition file's; 0 for a mesh
    std::size_t Vertices = 0;     // the mesh's, once welded; 0 for a model definition file
    bool Two_Sided = false;       // the mesh has an edge not shared by exactly two triangles
    double Error_Percent = 0;  // simplification error, percent of the bounding radius
    int Texture_Width = 0, Texture_Height = 0;
    int Texture_Materials = 0;          // materials whose images went into the texture
    std::vector<std::string> Warnings;  // one line each: a missing image, dropped textures...
    // Every other file the conversion looked for (an OBJ's .mtl, a glTF's .bin, the images),
    // found or not, as absolute paths: the result depends on their content as on the input's.
    std::vector<std::string> Sources;
};

// The lines of a --sources file: each path relative to the input's folder when inside it, else
// absolute; sorted, each once, the input left out; a byte that is '%' or not printable ASCII is
// written %XX, so a line break in a name cannot split its line.
std::string Sources_Text(const std::string& input, const std::vector<std::string>& sources);

// "triangles 69451 -> 658 in 330 faces, error 0.6% of radius, texture 1024x1024 from 2 materials",
// or for a mesh "triangles 69451 -> 69451 in a mesh of 35210 vertices, closed, no texture"
std::string Summary_Line(const Import_Report& report);

// Stages of a conversion, for progress reports on long inputs.
using Progress = std::function<void(const std::string& stage)>;

// Reads `input` and writes <root>/Models/<Model_File_Name> and <root>/Textures/<Name>.png, creating
// the folders; then loads them back with the viewer's loaders. Raises Import_Error.
Import_Report Convert_Model(const std::string& input, const Import_Options& options, const std::string& root,
                            const Progress& progress = {});

using Converter = std::function<Import_Report(const std::string& input, const Import_Options& options,
                                              const std::string& root, const Progress& progress)>;

// Bounds on the child process that reads the file.
struct Import_Limits {
    int Wall_Seconds;          // then the child is killed: "the reader took too long"
    int Cpu_Seconds;           // RLIMIT_CPU
    std::size_t Memory_Bytes;  // RLIMIT_AS; not set in builds with AddressSanitizer, which needs more
    std::size_t File_Bytes;    // RLIMIT_FSIZE: the largest file the child may write
};

Import_Limits Default_Limits();  // 120 s wall, 120 s CPU, 4 GiB address space, 256 MiB files
// For an input of `input_bytes` on a machine with `memory_bytes` of memory: the defaults, plus
// 48 bytes of address space and a second of time per 2 MiB for each byte of input, the address
// space at most three quarters of the machine's memory (never below the default); files as large
// as the largest mesh file.
Import_Limits Limits_For_Input(std::uint64_t input_bytes, std::uint64_t memory_bytes);
// Limits_For_Input for the file at `input` on this machine; the defaults when it cannot be read.
Import_Limits Sized_Limits(const std::string& input);
std::string Limits_Text(const Import_Limits& limits);  // for --help
// The same bounds on the calling process itself (--add-levels runs in the caller's child alone).
void Limit_This_Process(const Import_Limits& limits);
// The file's data on disk (fdatasync), before it is renamed over what a reader may open.
bool Flush_File_To_Disk(const char* path);
// Starts writing the file's data to disk and returns at once: the flush before its rename then
// waits for less. Advice only; nothing is reported.
void Start_Writing_To_Disk(const char* path);
// What a conversion that ran out of memory reports: the model is too large for the limit.
std::string Too_Large_Text(const Import_Limits& limits);

// Converts into a private temporary folder in a child process, then moves the two files into
// OUTDIR: each flushed and renamed there when the folder is on OUTDIR's file system (TMPDIR
// inside OUTDIR, as the import cache runs it) and the file within the process's file size limit,
// else copied to a temporary name beside its target and renamed. Prints the summary on
// stdout, or one line on stderr. Returns 0 on success, 1 for a file it could not import.
int Run_Isolated(const Import_Command& command, const Converter& convert, const Import_Limits& limits);

// What makes a mesh's simplified levels (Make_Levels; the tests put one that misbehaves here).
using Level_Maker = std::function<std::vector<Mesh_Level>(const Mesh& mesh)>;

// duomira-import --add-levels MESH: reads the mesh file, makes its levels and stores the mesh
// with them in place of the file: written whole to a new file beside it, flushed, read back and
// renamed over it, so that a reader meanwhile opens the old file or the new one, and two runs at
// once both leave a whole file. A mesh that has its levels already, or is too small for any,
// is left as it is. The process bounds itself with `limits` first; a termination (SIGTERM, the
// caller's end through PR_SET_PDEATHSIG, the time limits) or a crash removes the new file
// before the process ends. Prints one line, "levels N: T1 T2 ... triangles" or why there are
// none; returns 0, or 1 with "duomira-import: could not add levels to MESH (reason)" on stderr.
int Add_Levels_To_File(const std::string& mesh_path, const Import_Limits& limits, const Level_Maker& make);

// The whole program: options, --formats, --help, the isolated conversion or --add-levels. Exit
// status 0, 1, or 2 for bad options.
int Import_Main(const std::vector<std::string>& args, const Converter& convert, const Import_Limits& limits,
                const Level_Maker& make_levels = {});
// The same with the limits made for the input (Sized_Limits).
int Import_Main(const std::vector<std::string>& args, const Converter& convert,
                const std::function<Import_Limits(const std::string& input)>& limits_for,
                const Level_Maker& make_levels = {});
