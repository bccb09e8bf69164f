// Importing generated models: a 1M-triangle OBJ (a sphere with normals and texture coordinates)
// and a 200k-triangle binary STL, each in its three parts beside the whole conversion and
// beside reading the file's bytes, all in the same run:
//   BM_Read_Bytes/F        the baseline: the file's bytes into memory
//   BM_Convert/F           the whole conversion to a model file of 330 faces (--faces 330)
//   BM_Convert_Mesh/F      the whole conversion to a mesh file with every triangle (the default)
//   BM_Read/F              the general-purpose reader, node transforms applied
//   BM_Simplify/F          placement, cleaning, simplification to 330 faces and the normals
//   BM_Write/F             the texture, the two files and the check that they load
// F is 0 for the OBJ and 1 for the STL. Quote the parts as shares of BM_Convert and the reader
// as a multiple of BM_Read_Bytes. Files are made once per run in a temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "import/import.h"
#include "import/mesh.h"
#include "tests/import/generated_meshes.h"
#include "tests/support/scratch_dir.h"

namespace {

struct Inputs {
    Scratch_Dir Dir;
    std::string Files[2] = {Dir / "sphere-1m.obj", Dir / "ellipsoid-200k.stl"};
    Inputs() {
        Write_Sphere_Obj(Files[0], 708, 708);                  // 1 001 112 triangles
        Write_Ellipsoid_Stl(Files[1], 317, 317, {1, 1.5, 1});  // 200 344 triangles
    }
};

const Inputs& The_Inputs() {
    static const Inputs inputs;
    return inputs;
}

Import_Options Options() {
    Import_Options o;
    o.Format = Output_Format::Definition;
    o.Name = "bench";
    return o;
}

std::string Out_Dir() {
    return The_Inputs().Dir / "out";
}

void BM_Read_Bytes(benchmark::State& state) {
    const std::string& file = The_Inputs().Files[state.range(0)];
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_Convert(benchmark::State& state) {
    const std::string& file = The_Inputs().Files[state.range(0)];
    Import_Report report;
    for (auto _ : state) report = Convert_Model(file, Options(), Out_Dir());
    state.SetLabel(Summary_Line(report));
}

void BM_Convert_Mesh(benchmark::State& state) {
    const std::string& file = The_Inputs().Files[state.range(0)];
    Import_Options options = Options();
    options.Format = Output_Format::Mesh;
    Import_Report report;
    for (auto _ : state) report = Convert_Model(file, options, Out_Dir());
    state.SetLabel(Summary_Line(report));
}

void BM_Read(benchmark::State& state) {
    const std::string& file = The_Inputs().Files[state.range(0)];
    for (auto _ : state) {
        Import_Report report;
        Read_Result read = Read_Stage(file, Options(), report);
        benchmark::DoNotOptimize(read.Geometry.Triangles.data());
    }
}

void BM_Simplify(benchmark::State& state) {
    const std::string& file = The_Inputs().Files[state.range(0)];
    Import_Report report;
    const Read_Result read = Read_Stage(file, Options(), report);
    for (auto _ : state) {
        state.PauseTiming();
        Read_Result copy = read;
        state.ResumeTiming();
        Reduction r = Reduce_Stage(copy, Options(), report);
        benchmark::DoNotOptimize(r.Faces.data());
    }
}

void BM_Write(benchmark::State& state) {
    const std::string& file = The_Inputs().Files[state.range(0)];
    Import_Report report;
    Read_Result read = Read_Stage(file, Options(), report);
    const Reduction reduced = Reduce_Stage(read, Options(), report);
    for (auto _ : state) {
        Reduction r = reduced;
        Write_Stage(read.Geometry, r, file, Options(), Out_Dir(), report);
    }
}

}  // namespace

BENCHMARK(BM_Read_Bytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_Mesh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simplify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
