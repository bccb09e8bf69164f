// Importing generated models of about a million triangles each (a sphere with normals and texture
// coordinates as OBJ, ASCII PLY and binary PLY; an ellipsoid with facet normals as binary STL),
// the conversion beside its parts and beside reading the file's bytes, all in the same run:
//   BM_Read_Bytes/F        the baseline: the file's bytes into memory
//   BM_Convert_Mesh/F      the whole conversion to a mesh file with every triangle (the default)
//   BM_Read/F              reading the file (node transforms applied), as the conversion reads it
//   BM_Read_General/F      the same file through the general-purpose reader
//   BM_Full/F              placement, cleaning and the normals of every triangle
//   BM_Write_Mesh/F        the texture, the welding and vertex order, the mesh file and its check
//   BM_Convert/F           the whole conversion to a model file of 330 faces (--faces 330)
// F: 0 OBJ, 1 binary STL, 2 ASCII PLY, 3 binary PLY. Quote the parts as shares of BM_Convert_Mesh
// and the readers as multiples of BM_Read_Bytes. Files are made once per run in a temporary folder.
// The mesh is written without its simplified levels, which bench_import times on their own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "import/child_memory.h"
#include "import/import.h"
#include "import/mesh.h"
#include "tests/import/generated_meshes.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr int Side = 708;  // 2 * 708 * 708 - 2 * 708 = 1 001 112 triangles

struct Inputs {
    Scratch_Dir Dir;
    std::string Files[4] = {Dir / "sphere-1m.obj", Dir / "ellipsoid-1m.stl", Dir / "sphere-1m-ascii.ply",
                            Dir / "sphere-1m-binary.ply"};
    Inputs() {
        Keep_Freed_Memory();  // as the importer's child does
        Write_Sphere_Obj(Files[0], Side, Side);
        Write_Ellipsoid_Stl(Files[1], Side, Side, {1, 1.5, 1});
        Write_Sphere_Ply(Files[2], Side, Side, false);
        Write_Sphere_Ply(Files[3], Side, Side, true);
    }
};

const Inputs& The_Inputs() {
    static const Inputs inputs;
    return inputs;
}

Import_Options Options(Output_Format format = Output_Format::Mesh) {
    Import_Options o;
    o.Format = format;
    o.Name = "bench";
    o.Levels = false;
    return o;
}

std::string Out_Dir() {
    return The_Inputs().Dir / "out";
}

const std::string& File_Of(const benchmark::State& state) {
    return The_Inputs().Files[state.range(0)];
}

void BM_Read_Bytes(benchmark::State& state) {
    const std::string& file = File_Of(state);  // the files are made here, before the clock runs
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_Convert_Mesh(benchmark::State& state) {
    const std::string& file = File_Of(state);
    Import_Report report;
    for (auto _ : state) report = Convert_Model(file, Options(), Out_Dir());
    state.SetLabel(Summary_Line(report));
}

void BM_Convert(benchmark::State& state) {
    Import_Report report;
    const std::string& file = File_Of(state);
    for (auto _ : state) report = Convert_Model(file, Options(Output_Format::Definition), Out_Dir());
    state.SetLabel(Summary_Line(report));
}

void BM_Read(benchmark::State& state) {
    const std::string& file = File_Of(state);
    for (auto _ : state) {
        Import_Report report;
        Read_Result read = Read_Stage(file, Options(), report);
        benchmark::DoNotOptimize(read.Geometry.Triangles.data());
    }
}

void BM_Read_General(benchmark::State& state) {
    const std::string& file = File_Of(state);
    for (auto _ : state) {
        Read_Result read = Read_With_General_Reader(file, Up_Axis::From_File);
        benchmark::DoNotOptimize(read.Geometry.Triangles.data());
    }
}

void BM_Full(benchmark::State& state) {
    Import_Report report;
    const Read_Result read = Read_Stage(File_Of(state), Options(), report);
    for (auto _ : state) {
        state.PauseTiming();
        Read_Result copy = read;
        state.ResumeTiming();
        Reduction faces = Full_Stage(copy, Options(), report);
        benchmark::DoNotOptimize(faces.Faces.data());
    }
}

void BM_Write_Mesh(benchmark::State& state) {
    Import_Report report;
    Read_Result read = Read_Stage(File_Of(state), Options(), report);
    const Reduction all = Full_Stage(read, Options(), report);
    for (auto _ : state) {
        state.PauseTiming();
        Reduction faces = all;
        state.ResumeTiming();
        Write_Mesh_Stage(read.Geometry, faces, File_Of(state), Options(), Out_Dir(), report);
    }
}

}  // namespace

#define ALL_FILES ->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Read_Bytes) ALL_FILES;
BENCHMARK(BM_Convert_Mesh) ALL_FILES;
BENCHMARK(BM_Read) ALL_FILES;
BENCHMARK(BM_Read_General) ALL_FILES;
BENCHMARK(BM_Full) ALL_FILES;
BENCHMARK(BM_Write_Mesh) ALL_FILES;
BENCHMARK(BM_Convert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
