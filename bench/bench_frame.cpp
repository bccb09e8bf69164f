// Whole frames through the graphics device, against their floor and against Mesa's llvmpipe:
//   BM_Frame/<Model>        Cull_Faces, Project_Faces with Gouraud shading (Sort_Faces inside it),
//                           Draw_Scene with the texture on into an offscreen 673 x 281 device, and
//                           the back buffer copied into memory as Present copies it into the
//                           window, at the default view; the fast device (HAL)
//   BM_Frame_1_Thread/Sphere  the same frame through the fast device drawing on one thread
//   BM_Frame_Ref/Sphere     the same frame through the reference device (REF)
//   BM_Llvmpipe_Frame/Sphere  the same pipeline, then the same 2 x Visible_Count fans of the same
//                           corners and texture drawn by llvmpipe (OSMesa, one thread) and read back
//   BM_Clear                one Clear of the back buffer, on one thread (the reference device)
//   BM_Present              the back buffer copied into memory alone
//   BM_Floor/Sphere         one Clear, then every pixel the Sphere's frame covers written once, on
//                           one thread
//   BM_Frame_Part/Sphere/pipeline     Cull_Faces and Project_Faces alone, nothing drawn
//   BM_Frame_Part/Sphere/untextured   the whole frame with the texture off
//   BM_Frame_Part/Sphere/flat         the whole frame, textured, with flat instead of Gouraud shading
//   BM_Frame_4x/Sphere, BM_Frame_4x_Ref/Sphere, BM_Clear_4x   the same on a 1346 x 562 surface
//                           (a screen twice as wide: the picture twice the size each way)
//   BM_Scaling/<faces>/<device>   generated spheres of 330 to 21,120 faces, the pipeline run on
//                           them 330 faces at a time and the device called directly; counters
//                           give the time per triangle submitted and per pixel covered
//   BM_Mesh_Frame/<triangles>/<threads>, BM_Llvmpipe_Mesh_Frame/..., BM_Mesh_Floor/<triangles>
//                           full-detail mesh frames at 1346 x 562 (mesh_frame_benchmarks.cpp)
// Quote every figure as a ratio to another from the same run (bench/README.md).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "llvmpipe_frame.h"
#include "model/model_file.h"
#include "pipeline/pipeline.h"
#include "render/device.h"
#include "render/renderer.h"
#include "view/view.h"

namespace {

// The high-DPI window: twice the surface each way on a screen twice as wide.
constexpr View_Surface Surface_4x{2 * Window_Surface.Picture_Width, 2 * Window_Surface.Picture_Height,
                                  2 * Reference_Screen_Width};

// The window's start-up with the defaults, lighting on with Gouraud shading, texture shown.
void Set_Up_View(Scene& scene, const View_Surface& surface, bool gouraud = true, bool texture = true) {
    View_Controls controls = Start_Up_View(scene, surface);
    Set_Lighting(scene, controls, true);
    Set_Gouraud(scene, controls, gouraud);
    Set_Texture(scene, controls, texture);
}

// What Present does with a frame: the back buffer copied into the window's memory.
void Present_Into(const Renderer& renderer, std::vector<std::uint32_t>& shown) {
    const std::vector<std::uint32_t>& pixels = renderer.Device->Target.Pixels;
    std::memcpy(shown.data(), pixels.data(), pixels.size() * sizeof(std::uint32_t));
}

// A scene and an offscreen device with the model loaded, its texture too, at the default view.
struct Frame_Setup {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Renderer renderer{};
    std::vector<std::uint32_t> shown;

    Frame_Setup(const char* model, std::int32_t device_type = D3DDEVTYPE_HAL,
                const View_Surface& surface = Window_Surface, bool gouraud = true, bool texture = true)
        : shown(std::size_t(surface.Picture_Width) * surface.Picture_Height) {
        Set_Up_View(*scene, surface, gouraud, texture);
        Init_Direct3D_Offscreen(renderer, surface.Picture_Width, surface.Picture_Height, device_type);
        Load_Model(*scene, DUOMIRA_PROGRAM_DIR, std::string(model) + ".def",
                   [&](const std::string& name) { Load_Texture(renderer, DUOMIRA_PROGRAM_DIR, name); });
    }

    void Frame() {
        Cull_Faces(*scene);
        Project_Faces(*scene);
        Draw_Scene(*scene, renderer);
        Present_Into(renderer, shown);
    }
};

void BM_Frame(benchmark::State& state, const char* model, std::int32_t device_type, View_Surface surface,
              int threads = 2) {
    Frame_Setup f(model, device_type, surface);
    Set_Draw_Threads(*f.renderer.Device, threads);
    for (auto _ : state) {
        f.Frame();
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = 2.0 * f.scene->Visible_Count;
}

enum class Part { Pipeline, Untextured, Flat };

void BM_Frame_Part(benchmark::State& state, const char* model, Part part) {
    Frame_Setup f(model, D3DDEVTYPE_HAL, Window_Surface, part != Part::Flat, part != Part::Untextured);
    for (auto _ : state) {
        if (part == Part::Pipeline) {
            Cull_Faces(*f.scene);
            Project_Faces(*f.scene);
        } else {
            f.Frame();
        }
        benchmark::ClobberMemory();
    }
}

// On the reference device, which clears at once, on one thread.
void BM_Clear(benchmark::State& state, View_Surface surface) {
    Renderer renderer{};
    Init_Direct3D_Offscreen(renderer, surface.Picture_Width, surface.Picture_Height, D3DDEVTYPE_REF);
    for (auto _ : state) {
        Clear(*renderer.Device, 0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
        benchmark::ClobberMemory();
    }
}

void BM_Present(benchmark::State& state) {
    Frame_Setup f("Sphere");
    f.Frame();
    for (auto _ : state) {
        Present_Into(f.renderer, f.shown);
        benchmark::ClobberMemory();
    }
}

// The runs of covered (not black) pixels of a frame, as (start index, length).
std::vector<std::pair<std::size_t, std::size_t>> Covered_Runs(const std::vector<std::uint32_t>& pixels,
                                                              int width) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < pixels.size();) {
        if ((pixels[i] & 0xFFFFFFu) == 0) {
            ++i;
            continue;
        }
        std::size_t n = 1;
        while (i + n < pixels.size() && (i + n) % width != 0 && (pixels[i + n] & 0xFFFFFFu) != 0) ++n;
        runs.emplace_back(i, n);
        i += n;
    }
    return runs;
}

std::size_t Covered_Pixels(const std::vector<std::uint32_t>& pixels) {
    std::size_t n = 0;
    for (std::uint32_t p : pixels) n += (p & 0xFFFFFFu) != 0;
    return n;
}

// The least any device could do for the Sphere's frame: clear, then write each covered pixel once.
void BM_Floor(benchmark::State& state) {
    Frame_Setup f("Sphere", D3DDEVTYPE_REF);  // on one thread, clearing at once
    f.Frame();
    const auto runs = Covered_Runs(f.renderer.Device->Target.Pixels, f.renderer.Device->Target.Width);
    std::uint32_t* pixels = f.renderer.Device->Target.Pixels.data();
    for (auto _ : state) {
        Clear(*f.renderer.Device, 0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
        for (const auto& [start, length] : runs) std::fill_n(pixels + start, length, 0xFF808080u);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] = double(Covered_Pixels(f.renderer.Device->Target.Pixels));
}

void BM_Llvmpipe_Frame(benchmark::State& state) {
    Frame_Setup f("Sphere");
    Llvmpipe_Frame gl(Window_Surface.Picture_Width, Window_Surface.Picture_Height, f.renderer.Texture.get());
    state.SetLabel(gl.Renderer());
    gl.Draw(*f.scene);  // llvmpipe compiles its shaders on the first draw: not part of a frame
    for (auto _ : state) {
        Cull_Faces(*f.scene);
        Project_Faces(*f.scene);
        gl.Draw(*f.scene);
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = 2.0 * f.scene->Visible_Count;
    state.counters["pixels"] = double(Covered_Pixels(gl.Pixels()));
    // How close the two pictures are: pixels whose channels differ by more than 8 from ours.
    f.Frame();
    const std::vector<std::uint32_t>& ours = f.renderer.Device->Target.Pixels;
    double far = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((ours[i] >> shift) & 0xFF) - int((gl.Pixels()[i] >> shift) & 0xFF)) > 8) {
                ++far;
                break;
            }
    state.counters["pixels_unlike_ours"] = far;
}

// ---- Generated spheres ------------------------------------------------------------------------

// A latitude-longitude sphere of radius 100 with rows x columns faces, as the model file would
// hold it: corners wound so that (c1 - c0) x (c2 - c1) points outwards, surface normals at the
// corners, the texture once around. Faces are dealt out 330 to a scene.
struct Generated_Sphere {
    std::vector<std::unique_ptr<Scene>> chunks;
};

Vector3 On_Sphere(int row, int rows, int column, int columns) {
    const double pi = std::acos(-1.0);
    const double lat = pi * row / rows - pi / 2, lon = 2 * pi * column / columns;
    return Vector3{float(std::cos(lat) * std::sin(lon)), float(std::sin(lat)),
                   float(std::cos(lat) * std::cos(lon))};
}

Generated_Sphere Make_Sphere(int rows, int columns, const View_Surface& surface) {
    Generated_Sphere g;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (g.chunks.empty() || g.chunks.back()->Face_Count == Max_Faces) {
                g.chunks.push_back(std::make_unique<Scene>());
                Set_Up_View(*g.chunks.back(), surface);
                g.chunks.back()->Face_Count = 0;
            }
            Scene& s = *g.chunks.back();
            Face_Record& face = s.Faces[++s.Face_Count];
            // Going up the row, then along it: outward winding for x to the viewer's left.
            const int corner_row[4] = {i, i, i + 1, i + 1}, corner_column[4] = {j, j + 1, j + 1, j};
            for (int c = 0; c < 4; ++c) {
                const Vector3 n = On_Sphere(corner_row[c], rows, corner_column[c], columns);
                face.Vertex[c] = Vector3{100 * n.x, 100 * n.y, 100 * n.z};
                face.Vertex_Normal[c] = n;
            }
            face.Color = 0xFFFFFF;
        }
    }
    for (auto& s : g.chunks) Compute_Normals(*s);
    return g;
}

void BM_Scaling(benchmark::State& state, int rows, int columns, std::int32_t device_type) {
    Frame_Setup f("Sphere", device_type);  // the device and the Sphere's texture
    Generated_Sphere sphere = Make_Sphere(rows, columns, Window_Surface);
    IDirect3DDevice8& device = *f.renderer.Device;
    long draws = 0;
    for (auto _ : state) {
        draws = 0;
        for (auto& s : sphere.chunks) Cull_Faces(*s), Project_Faces(*s);
        Clear(device, 0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
        BeginScene(device);
        SetTexture(device, 0, f.renderer.Texture.get());
        for (auto& s : sphere.chunks)
            for (int i = 1; i <= s->Visible_Count; ++i, draws += 2)
                for (int k = 0; k < Eye_Count; ++k)
                    DrawPrimitiveUP(device, D3DPT_TRIANGLEFAN, 2, &s->Lit_Vertices[k][s->Draw_List[i]][0],
                                    sizeof(Lit_Vertex));
        EndScene(device);
        Present_Into(f.renderer, f.shown);
        benchmark::ClobberMemory();
    }
    using benchmark::Counter;
    const double pixels = double(Covered_Pixels(device.Target.Pixels)), triangles = 2.0 * draws;
    state.counters["triangles"] = triangles;
    state.counters["pixels"] = pixels;
    state.counters["s_per_triangle"] =
        Counter(triangles, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["s_per_pixel"] = Counter(pixels, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

const bool registered = [] {
    const auto add = [](const std::string& name, auto&&... args) {
        benchmark::RegisterBenchmark(name.c_str(), args...)->Unit(benchmark::kMicrosecond);
    };
    for (const char* model : {"Cube", "Sphere", "BoxFrame", "Doughnut"})
        add(std::string("BM_Frame/") + model, BM_Frame, model, D3DDEVTYPE_HAL, Window_Surface, 2);
    add("BM_Frame_1_Thread/Sphere", BM_Frame, "Sphere", D3DDEVTYPE_HAL, Window_Surface, 1);
    add("BM_Frame_Ref/Sphere", BM_Frame, "Sphere", D3DDEVTYPE_REF, Window_Surface, 1);
    add("BM_Llvmpipe_Frame/Sphere", BM_Llvmpipe_Frame);
    add("BM_Clear", BM_Clear, Window_Surface);
    add("BM_Present", BM_Present);
    add("BM_Floor/Sphere", BM_Floor);
    const std::pair<const char*, Part> parts[] = {
        {"pipeline", Part::Pipeline}, {"untextured", Part::Untextured}, {"flat", Part::Flat}};
    for (const auto& [name, part] : parts)
        add(std::string("BM_Frame_Part/Sphere/") + name, BM_Frame_Part, "Sphere", part);
    add("BM_Frame_4x/Sphere", BM_Frame, "Sphere", D3DDEVTYPE_HAL, Surface_4x, 2);
    add("BM_Frame_4x_Ref/Sphere", BM_Frame, "Sphere", D3DDEVTYPE_REF, Surface_4x, 1);
    add("BM_Clear_4x", BM_Clear, Surface_4x);
    // 330 faces, then four times as many each step: twice the rows and twice the columns.
    for (int step = 0, rows = 15, columns = 22; step < 4; ++step, rows *= 2, columns *= 2)
        for (const auto& [device_name, type] :
             {std::pair{"hal", D3DDEVTYPE_HAL}, std::pair{"ref", D3DDEVTYPE_REF}})
            add("BM_Scaling/" + std::to_string(rows * columns) + "/" + device_name, BM_Scaling, rows, columns,
                type);
    return true;
}();

}  // namespace
