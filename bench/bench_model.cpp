// Loading the largest shipped model and turning a full 330-face model, each beside a
// baseline in the same run:
//   BM_Load_Model / BM_Read_File_Bytes       the loader against reading the same file's bytes
//   BM_Rotate_Model / BM_Rotate_Unchecked    Rotate_Model against the same float32 arithmetic
//                                            with no subscript checks and no store tests
// Quote the ratios, not the absolute times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "model/model_file.h"
#include "model/rotation.h"

namespace {

const std::string Program_Dir = DUOMIRA_PROGRAM_DIR;

// The shipped model with the largest file: the loader's worst case.
std::string Largest_Model() {
    std::string largest;
    std::uintmax_t largest_size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Program_Dir + "/Models")) {
        if (entry.path().extension() != ".def" || entry.file_size() <= largest_size) continue;
        largest_size = entry.file_size();
        largest = entry.path().filename().string();
    }
    return largest;
}

void BM_Load_Model(benchmark::State& state) {
    const std::string name = Largest_Model();
    auto scene = std::make_unique<Scene>();
    for (auto _ : state) {
        Load_Model(*scene, Program_Dir, name, {});
        benchmark::DoNotOptimize(scene->Faces[1].Normal);
    }
    state.SetLabel(name + ", " + std::to_string(scene->Face_Count) + " faces");
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(Program_Dir + "/Models/" + name));
}
BENCHMARK(BM_Load_Model)->Unit(benchmark::kMicrosecond);

// Opening the file and reading all its bytes, touching each: the floor any loader stands on.
void BM_Read_File_Bytes(benchmark::State& state) {
    const std::string path = Program_Dir + "/Models/" + Largest_Model();
    static char buffer[16384];
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::setvbuf(file, nullptr, _IONBF, 0);
        unsigned sum = 0;
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) != 0;)
            for (std::size_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(buffer[i]);
        std::fclose(file);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(path));
}
BENCHMARK(BM_Read_File_Bytes)->Unit(benchmark::kMicrosecond);

// A 330-face model: the shipped sphere uses the whole capacity.
std::unique_ptr<Scene> Full_Model() {
    auto scene = std::make_unique<Scene>();
    Load_Model(*scene, Program_Dir, "Sphere.def", {});
    return scene;
}

// Small drag steps, as the frame loop passes them (az is always 0). The rotation is undone
// every other call so the data stay where they started however long the run.
void BM_Rotate_Model(benchmark::State& state) {
    auto scene = Full_Model();
    float sign = 1;
    for (auto _ : state) {
        Rotate_Model(*scene, 0.01f * sign, 0.02f * sign, 0);
        sign = -sign;
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(scene->Face_Count) + " faces");
}
BENCHMARK(BM_Rotate_Model)->Unit(benchmark::kMicrosecond);

void Plain_Transform(Vector3& v, const Matrix3& M) {
    const float x = v.x, y = v.y, z = v.z;
    v.x = M.m[0][0] * x + M.m[0][1] * y + M.m[0][2] * z;
    v.y = M.m[1][0] * x + M.m[1][1] * y + M.m[1][2] * z;
    v.z = M.m[2][0] * x + M.m[2][1] * y + M.m[2][2] * z;
}

// The same matrix, built by the same routines, and the same float32 arithmetic on the same
// nine vectors per face, over the raw face array: no subscript checks, no store tests.
void BM_Rotate_Unchecked(benchmark::State& state) {
    auto scene = Full_Model();
    float sign = 1;
    for (auto _ : state) {
        Matrix3 M, T;
        Matrix_Identity(T);
        Matrix_Rotate_X(T, 0.01f * sign);
        M = T;
        Matrix_Identity(T);
        Matrix_Rotate_Y(T, 0.02f * sign);
        Matrix_Multiply(M, T, M);
        Face_Record* faces = scene->Faces.data();
        for (int j = 1; j <= scene->Face_Count; ++j) {
            Face_Record& face = faces[j];
            Plain_Transform(face.Normal, M);
            for (int i = 0; i < Corner_Count; ++i) {
                Plain_Transform(face.Vertex.data()[i], M);
                Plain_Transform(face.Vertex_Normal.data()[i], M);
            }
        }
        sign = -sign;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Rotate_Unchecked)->Unit(benchmark::kMicrosecond);

}  // namespace
