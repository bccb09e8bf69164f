// Mesh frames: a full-detail model through the depth-tested path, against the design's frame.
//   BM_Design_Frame/Sphere/<threads>   the design's Sphere frame (cull, project, Gouraud, draw) on 1 to
//                                 4 threads (2 is the baseline) or as many as the process may use (0)
//   BM_Mesh_Frame/Sphere/<dev>    the same Sphere converted to a mesh (660 triangles) through the mesh
//                                 path, on the fast device (hal) or the reference one (ref)
//   BM_Mesh_Frame/<N>/<threads>   generated spheres of N triangles, lit, Gouraud, on the fast device
//                                 drawing on that many threads (0: as many as the process may use);
//                                 counters give the time per triangle
// The surface is the window's, 673 x 281. Quote figures as ratios to another from the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "mesh_view/mesh_view.h"
#include "model/model_file.h"
#include "pipeline/pipeline.h"
#include "render/device.h"
#include "view/view.h"

namespace {

// A sphere of radius 70 model units, about the shipped models' size, of rows x columns quads.
Mesh Generated_Sphere(int rows, int columns) {
    Mesh m;
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            const double theta = std::numbers::pi * i / rows, phi = 2.0 * std::numbers::pi * j / columns;
            const float x = float(std::sin(theta) * std::cos(phi)), y = float(std::cos(theta)),
                        z = float(std::sin(theta) * std::sin(phi));
            m.Positions.insert(m.Positions.end(), {70 * x, 70 * y, 70 * z});
            m.Normals.insert(m.Normals.end(), {x, y, z});
            m.Tex_Coords.insert(m.Tex_Coords.end(), {float(j) / columns, float(i) / rows});
            m.Colors.push_back(0x00C0A080u);
        }
    const auto at = [columns](int i, int j) { return std::uint32_t(i * (columns + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            m.Indices.insert(m.Indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                               at(i + 1, j + 1), at(i, j + 1)});
    return m;
}

struct Mesh_Setup {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Renderer renderer{};
    Mesh_View view;

    explicit Mesh_Setup(std::int32_t device_type) {
        View_Controls controls = Start_Up_View(*scene, Window_Surface);
        Set_Lighting(*scene, controls, true);
        Set_Gouraud(*scene, controls, true);
        Init_Direct3D_Offscreen(renderer, Window_Surface.Picture_Width, Window_Surface.Picture_Height,
                                device_type);
    }
};

void BM_Design_Frame(benchmark::State& state, int threads) {
    Mesh_Setup f(D3DDEVTYPE_HAL);
    if (threads > 0) Set_Draw_Threads(*f.renderer.Device, threads);
    Load_Model(*f.scene, DUOMIRA_PROGRAM_DIR, "Sphere.def", {});
    for (auto _ : state) {
        Draw_Shown_Model(*f.scene, f.view, f.renderer);
        benchmark::ClobberMemory();
    }
}

void BM_Mesh_Frame_Sphere(benchmark::State& state, std::int32_t device_type) {
    Mesh_Setup f(device_type);
    Load_Model(*f.scene, DUOMIRA_PROGRAM_DIR, "Sphere.def", {});
    if (Load_Mesh_View(f.view, Mesh_Of_Scene(*f.scene), f.renderer) != D3D_OK)
        return state.SkipWithError("load");
    for (auto _ : state) {
        Draw_Shown_Model(*f.scene, f.view, f.renderer);
        benchmark::ClobberMemory();
    }
}

void BM_Mesh_Frame(benchmark::State& state, int rows, int columns, int threads) {
    Mesh_Setup f(D3DDEVTYPE_HAL);
    if (threads > 0) Set_Draw_Threads(*f.renderer.Device, threads);
    if (Load_Mesh_View(f.view, Generated_Sphere(rows, columns), f.renderer) != D3D_OK)
        return state.SkipWithError("load");
    for (auto _ : state) {
        Draw_Mesh_Scene(*f.scene, f.view, f.renderer);
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = double(f.view.Triangles);
    state.counters["s_per_triangle"] =
        benchmark::Counter(double(f.view.Triangles),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Design_Frame, 1, 1)->Name("BM_Design_Frame/Sphere/1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Design_Frame, 2, 2)->Name("BM_Design_Frame/Sphere/2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Design_Frame, 3, 3)->Name("BM_Design_Frame/Sphere/3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Design_Frame, 4, 4)->Name("BM_Design_Frame/Sphere/4")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Design_Frame, all, 0)->Name("BM_Design_Frame/Sphere/0")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Mesh_Frame_Sphere, hal, D3DDEVTYPE_HAL)
    ->Name("BM_Mesh_Frame/Sphere/hal")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Mesh_Frame_Sphere, ref, D3DDEVTYPE_REF)
    ->Name("BM_Mesh_Frame/Sphere/ref")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Mesh_Frame, 20k_1, 100, 100, 1)
    ->Name("BM_Mesh_Frame/20000/1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mesh_Frame, 20k_all, 100, 100, 0)
    ->Name("BM_Mesh_Frame/20000/0")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mesh_Frame, 320k_1, 400, 400, 1)
    ->Name("BM_Mesh_Frame/320000/1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mesh_Frame, 320k_all, 400, 400, 0)
    ->Name("BM_Mesh_Frame/320000/0")
    ->Unit(benchmark::kMillisecond);
