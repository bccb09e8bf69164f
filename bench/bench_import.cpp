// Importing generated models: a 1M-triangle OBJ (a sphere with normals and texture coordinates)
// and a 200k-triangle binary STL, each in its three parts beside the whole conversion and
// beside reading the file's bytes, all in the same run:
//   BM_Read_Bytes/F        the baseline: the file's bytes into memory
//   BM_Convert/F           the whole conversion to a model file of 330 faces (--faces 330)
//   BM_Convert_Mesh/F/L    the whole conversion to a mesh file with every triangle (the default),
//                          with its simplified levels (L = 1, the default) or without (L = 0)
//   BM_Read/F              the general-purpose reader, node transforms applied
//   BM_Simplify/F          placement, cleaning, simplification to 330 faces and the normals
//   BM_Write/F             the texture, the two files and the check that they load
//   BM_Mesh_Levels/F       the simplified levels alone (Add_Levels), on the welded, ordered mesh
//                          BM_Convert_Mesh makes; on a second thread in the conversion, so
//                          BM_Convert_Mesh/F/1 over BM_Convert_Mesh/F/0 is what they add
//   BM_First_Level/F/M     the first level alone (a quarter of the triangles), M = 0 with the
//                          careful simplifier (Add_Levels' for the coarser levels), M = 1 with the
//                          sloppy one (its first level's)
//   BM_Mesh_Resident/F     the mesh file of F loaded in a fresh child process: the resident
//                          bytes it adds per triangle, its levels included (counters)
// F is 0 for the OBJ, 1 for the STL and 2 for a 4M-triangle binary STL (made only when a
// benchmark asks for it). Quote the parts as shares of BM_Convert and the reader as a multiple
// of BM_Read_Bytes. Files are made once per run in a temporary folder.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/import.h"
#include "import/mesh.h"
#include "mesh/mesh_file.h"
#include "tests/import/generated_meshes.h"
#include "tests/support/scratch_dir.h"

namespace {

struct Inputs {
    Scratch_Dir Dir;
    std::string Files[3] = {Dir / "sphere-1m.obj", Dir / "ellipsoid-200k.stl", Dir / "ellipsoid-4m.stl"};
    Inputs() {
        Write_Sphere_Obj(Files[0], 708, 708);                  // 1 001 112 triangles
        Write_Ellipsoid_Stl(Files[1], 317, 317, {1, 1.5, 1});  // 200 344 triangles
    }
};

const Inputs& The_Inputs() {
    static const Inputs inputs;
    return inputs;
}

const std::string& Input(int f) {
    const Inputs& inputs = The_Inputs();
    if (f == 2 && !std::filesystem::exists(inputs.Files[2]))
        Write_Ellipsoid_Stl(inputs.Files[2], 1415, 1415, {1, 1.5, 1});  // 4 001 620 triangles
    return inputs.Files[f];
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
    const std::string& file = Input(int(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        benchmark::DoNotOptimize(bytes.data());
    }
}

void BM_Convert(benchmark::State& state) {
    const std::string& file = Input(int(state.range(0)));
    Import_Report report;
    for (auto _ : state) report = Convert_Model(file, Options(), Out_Dir());
    state.SetLabel(Summary_Line(report));
}

void BM_Convert_Mesh(benchmark::State& state) {
    const std::string& file = Input(int(state.range(0)));
    Import_Options options = Options();
    options.Format = Output_Format::Mesh;
    options.Levels = state.range(1) != 0;
    Import_Report report;
    for (auto _ : state) report = Convert_Model(file, options, Out_Dir());
    state.SetLabel(Summary_Line(report));
}

void BM_Read(benchmark::State& state) {
    const std::string& file = Input(int(state.range(0)));
    for (auto _ : state) {
        Import_Report report;
        Read_Result read = Read_Stage(file, Options(), report);
        benchmark::DoNotOptimize(read.Geometry.Triangles.data());
    }
}

void BM_Simplify(benchmark::State& state) {
    const std::string& file = Input(int(state.range(0)));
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
    const std::string& file = Input(int(state.range(0)));
    Import_Report report;
    Read_Result read = Read_Stage(file, Options(), report);
    const Reduction reduced = Reduce_Stage(read, Options(), report);
    for (auto _ : state) {
        Reduction r = reduced;
        Write_Stage(read.Geometry, r, file, Options(), Out_Dir(), report);
    }
}

// The welded, ordered mesh the default conversion writes, without its levels.
Mesh Ordered_Mesh(const std::string& file) {
    Import_Options options = Options();
    options.Format = Output_Format::Mesh;
    Import_Report report;
    Read_Result read = Read_Stage(file, options, report);
    Reduction faces = Full_Stage(read, options, report);
    Build_Texture(read.Geometry, file, faces);
    return Weld_Mesh(read.Geometry, faces, "bench.png");
}

void BM_Mesh_Levels(benchmark::State& state) {
    const Mesh ordered = Ordered_Mesh(Input(int(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = ordered;
        state.ResumeTiming();
        Add_Levels(mesh);
        benchmark::DoNotOptimize(mesh.Levels.data());
        state.counters["levels"] = double(Level_Count(mesh));
        state.counters["coarsest_triangles"] = double(Level_Triangle_Count(mesh, Level_Count(mesh)));
    }
}

void BM_First_Level(benchmark::State& state) {
    const Mesh mesh = Ordered_Mesh(Input(int(state.range(0))));
    const bool sloppy = state.range(1) != 0;
    std::vector<std::uint32_t> out(mesh.Indices.size());
    const std::size_t target = mesh.Indices.size() / 4;
    std::size_t n = 0;
    float error = 0;
    for (auto _ : state) {
        n = sloppy ? meshopt_simplifySloppy(out.data(), mesh.Indices.data(), mesh.Indices.size(), mesh.Positions.data(),
                                            Vertex_Count(mesh), 12, target, 1.0f, &error)
                   : meshopt_simplify(out.data(), mesh.Indices.data(), mesh.Indices.size(), mesh.Positions.data(),
                                      Vertex_Count(mesh), 12, target, 1.0f, 0, &error);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["triangles"] = double(n / 3);
    state.counters["error"] = error;
}

long Resident_Kb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Run as a fresh process (the benchmark starts itself again with DUOMIRA_BENCH_LOAD_MESH set),
// so that the growth of its resident size is the mesh's alone, with no memory the import freed
// to reuse: what the window holds once the model is open, before its own drawing state.
const bool Load_Only = [] {
    const char* path = std::getenv("DUOMIRA_BENCH_LOAD_MESH");
    if (path == nullptr) return false;
    const long before = Resident_Kb();
    Mesh mesh;
    std::string error;
    if (!Load_Mesh_File(path, mesh, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::_Exit(1);
    }
    std::printf("%ld %ld\n", Resident_Kb() - before, Resident_Kb());
    std::fflush(stdout);
    std::_Exit(0);
}();

struct Load_Growth {
    long Growth_Kb = -1, Resident_Kb = -1;
};

Load_Growth Load_In_Fresh_Process(const std::string& path) {
    Load_Growth out;
    int fd[2];
    if (::pipe(fd) != 0) return out;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string env = "DUOMIRA_BENCH_LOAD_MESH=" + path;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fd[1], 1);
        ::close(fd[0]);
        char* const argv[] = {const_cast<char*>(self.c_str()), nullptr};
        char* const envp[] = {const_cast<char*>(env.c_str()), nullptr};
        ::execve(self.c_str(), argv, envp);
        ::_exit(127);
    }
    ::close(fd[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    ::close(fd[0]);
    int status = 1;
    if (child > 0) ::waitpid(child, &status, 0);
    if (child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        std::sscanf(text.c_str(), "%ld %ld", &out.Growth_Kb, &out.Resident_Kb) != 2)
        out.Growth_Kb = -1;
    if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) out.Growth_Kb = -1;
    return out;
}

void BM_Mesh_Resident(benchmark::State& state) {
    const std::string& file = Input(int(state.range(0)));
    Import_Options options = Options();
    options.Format = Output_Format::Mesh;
    const Import_Report report = Convert_Model(file, options, Out_Dir());
    const std::string path = Out_Dir() + "/Models/bench.dmesh";
    Mesh mesh;
    std::string error;
    if (!Load_Mesh_File(path, mesh, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Load_Growth growth;
    for (auto _ : state) growth = Load_In_Fresh_Process(path);
    if (growth.Growth_Kb < 0) {
        state.SkipWithError("the child could not load the mesh");
        return;
    }
    const double t = double(Triangle_Count(mesh));
    std::uint64_t level_triangles = 0;
    for (std::size_t l = 1; l <= Level_Count(mesh); ++l) level_triangles += Level_Triangle_Count(mesh, l);
    state.counters["triangles"] = t;
    state.counters["vertices_per_triangle"] = double(Vertex_Count(mesh)) / t;
    state.counters["levels"] = double(Level_Count(mesh));
    state.counters["level_bytes_per_triangle"] = double(level_triangles * 12) / t;
    state.counters["resident_bytes_per_triangle"] = double(growth.Growth_Kb) * 1024.0 / t;
    state.counters["process_bytes_per_triangle"] = double(growth.Resident_Kb) * 1024.0 / t;
    state.SetLabel(Summary_Line(report));
}

}  // namespace

BENCHMARK(BM_Read_Bytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_Mesh)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convert_Mesh)->ArgsProduct({{2}, {1, 0}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Read)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Simplify)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh_Levels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh_Levels)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_First_Level)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh_Resident)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
