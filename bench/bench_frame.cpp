// Whole frames through the software device, and one clear alone as the floor:
//   BM_Frame/<Model>   Cull_Faces, Project_Faces with Gouraud shading (Sort_Faces inside it), and
//                      Draw_Scene with the texture on, into an offscreen 673 x 281 device (its
//                      Present shows nothing), at the default view
//   BM_Clear           one Clear of the same back buffer
// and, to show where a frame's time goes, the Sphere's frame in parts:
//   BM_Frame_Part/Sphere/pipeline     Cull_Faces and Project_Faces alone, nothing drawn
//   BM_Frame_Part/Sphere/untextured   the whole frame with the texture off
//   BM_Frame_Part/Sphere/flat         the whole frame, textured, with flat instead of Gouraud shading
// Quote BM_Frame/Sphere as a ratio to BM_Clear from the same run.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "model/model_file.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"
#include "view/view.h"

namespace {

constexpr int Width = Window_Surface.Picture_Width, Height = Window_Surface.Picture_Height;

// The window's start-up with the defaults, lighting on with Gouraud shading, texture shown.
void Set_Up_View(Scene& scene, bool gouraud = true, bool texture = true) {
    View_Controls controls = Start_Up_View(scene, Window_Surface);
    Set_Lighting(scene, controls, true);
    Set_Gouraud(scene, controls, gouraud);
    Set_Texture(scene, controls, texture);
}

// A scene and an offscreen device with the model loaded, its texture too, at the default view.
struct Frame_Setup {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Renderer renderer{};

    Frame_Setup(const char* model, bool gouraud = true, bool texture = true) {
        Set_Up_View(*scene, gouraud, texture);
        Init_Direct3D_Offscreen(renderer, Width, Height);
        Load_Model(*scene, DUOMIRA_PROGRAM_DIR, std::string(model) + ".def",
                   [&](const std::string& name) { Load_Texture(renderer, DUOMIRA_PROGRAM_DIR, name); });
    }
};

void BM_Frame(benchmark::State& state, const char* model) {
    Frame_Setup f(model);
    for (auto _ : state) {
        Cull_Faces(*f.scene);
        Project_Faces(*f.scene);
        Draw_Scene(*f.scene, f.renderer);
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = 2.0 * f.scene->Visible_Count;
}

enum class Part { Pipeline, Untextured, Flat };

void BM_Frame_Part(benchmark::State& state, const char* model, Part part) {
    Frame_Setup f(model, part != Part::Flat, part != Part::Untextured);
    for (auto _ : state) {
        Cull_Faces(*f.scene);
        Project_Faces(*f.scene);
        if (part != Part::Pipeline) Draw_Scene(*f.scene, f.renderer);
        benchmark::ClobberMemory();
    }
}

void BM_Clear(benchmark::State& state) {
    Renderer renderer{};
    Init_Direct3D_Offscreen(renderer, Width, Height);
    for (auto _ : state) {
        Clear(*renderer.Device, 0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
        benchmark::ClobberMemory();
    }
}

const bool registered = [] {
    for (const char* model : {"Cube", "Sphere", "BoxFrame", "Doughnut"})
        benchmark::RegisterBenchmark((std::string("BM_Frame/") + model).c_str(), BM_Frame, model)
            ->Unit(benchmark::kMicrosecond);
    const std::pair<const char*, Part> parts[] = {
        {"pipeline", Part::Pipeline}, {"untextured", Part::Untextured}, {"flat", Part::Flat}};
    for (const auto& [name, part] : parts)
        benchmark::RegisterBenchmark((std::string("BM_Frame_Part/Sphere/") + name).c_str(), BM_Frame_Part,
                                     "Sphere", part)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Clear", BM_Clear)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
