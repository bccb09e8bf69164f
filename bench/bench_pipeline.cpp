// One frame's geometry on the largest shipped model: Cull_Faces, then Project_Faces with
// Gouraud shading, which ends with Sort_Faces. Each orientation is a separate benchmark, the
// model turned with Rotate_Model before the timing starts.
//
//   BM_Pipeline/<Model>/<orientation>            the checked pipeline
//   BM_Pipeline_Unchecked/<Model>/<orientation>  the same arithmetic in plain float, with
//                                                unchecked indices: the baseline
//
// Quote the ratio of the two times for the same orientation, from the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "model/model_file.h"
#include "model/rotation.h"
#include "pipeline/pipeline.h"
#include "view/view.h"

namespace {

constexpr const char* Model_Name = "Sphere";  // the largest shipped model

struct Orientation {
    float ax, ay, az;  // radians
};
constexpr Orientation Orientations[] = {{0, 0, 0}, {0.5f, 0.3f, 0}, {1.2f, -0.7f, 0.4f}, {2.5f, 1.9f, -1.1f}};

// The scene as the window leaves it: the default view on the window's 673 x 281 surface of a
// 1152-pixel screen, Gouraud lighting on, the model loaded and turned.
std::unique_ptr<Scene> Scene_For(int orientation) {
    auto scene = std::make_unique<Scene>();
    View_Controls controls = Start_Up_View(*scene, Window_Surface);
    Set_Lighting(*scene, controls, true);
    Set_Gouraud(*scene, controls, true);
    Load_Model(*scene, DUOMIRA_PROGRAM_DIR, std::string(Model_Name) + ".def", [](const std::string&) {});
    const Orientation& o = Orientations[orientation];
    Rotate_Model(*scene, o.ax, o.ay, o.az);
    return scene;
}

// ---- The baseline: the pipeline's arithmetic in float, on the raw arrays, with no checks.

void Unchecked_Cull(Scene& s) {
    const Vector3* eye = s.Eye.Items;
    int count = 0;
    for (int j = 1; j <= s.Face_Count; ++j) {
        const Face_Record& face = s.Faces.Items[j];
        const Vector3& n = face.Normal;
        const float e0 = eye[0].y * n.y + eye[0].x * n.x + (eye[0].z + s.Focal) * n.z;
        const float e1 = eye[1].y * n.y + eye[1].x * n.x + (eye[1].z + s.Focal) * n.z;
        if (e0 >= face.Plane_Offset || e1 >= face.Plane_Offset)
            s.Draw_List.Items[++count] = static_cast<std::int16_t>(j);
    }
    s.Visible_Count = static_cast<std::int16_t>(count);
}

void Unchecked_Project_Face(Scene& s, int f) {
    Face_Record& face = s.Faces.Items[f];
    float sum = 0;
    for (int j = 0; j < Corner_Count; ++j) {
        const Vector3& v = face.Vertex.Items[j];
        const float z = s.Eye.Items[0].z - v.z + s.Focal;
        sum = z + sum;
        const float inv = 1 / z;
        for (int k = 0; k < Eye_Count; ++k) {
            Lit_Vertex& out = s.Lit_Vertices.Items[k].Items[f].Items[j];
            const float dx = s.Eye.Items[k].x - v.x;
            const float dy = s.Eye.Items[k].y - v.y;
            const float px = s.Focal_Int * dx * inv * s.Scale;
            const float py = s.Focal_Int * dy * inv * s.Scale;
            out.sx = s.Image_Center_X.Items[k] + px;
            out.sy = s.Half_Height + py;
            out.rhw = inv * s.Focal;
        }
    }
    face.Distance = sum * 0.25f;
}

std::int32_t Unchecked_Scaled_Color(std::int32_t c, float I) {
    const std::int32_t R = c >> 16;  // the colours here are 0x00RRGGBB
    const std::int32_t G = (c >> 8) & 255;
    const std::int32_t B = c & 255;
    auto scaled = [I](std::int32_t component) {
        return static_cast<std::int32_t>(std::min(component * I, 255.0f));
    };
    return scaled(G) * 256 + scaled(R) * 65536 + scaled(B);
}

void Unchecked_Gouraud(Scene& s) {
    const Vector3& l = s.Light_Dir;
    for (int i = 1; i <= s.Visible_Count; ++i) {
        const int f = s.Draw_List.Items[i];
        const Face_Record& face = s.Faces.Items[f];
        for (int j = 0; j < Corner_Count; ++j) {
            const Vector3& n = face.Vertex_Normal.Items[j];
            const float d = n.y * l.y + n.x * l.x + n.z * l.z;
            const float I = std::max((d + 0.4f) * 0.7142857142857143f, 0.0f);
            const auto color = static_cast<std::uint32_t>(Unchecked_Scaled_Color(face.Color, I));
            s.Lit_Vertices.Items[0].Items[f].Items[j].color = color;
            s.Lit_Vertices.Items[1].Items[f].Items[j].color = color;
        }
    }
}

void Unchecked_Sort(Scene& s, int lo, int hi) {
    std::int16_t* list = s.Draw_List.Items;
    auto key = [&s, list](int p) { return s.Faces.Items[list[p]].Distance; };
    const float pivot = key(lo);
    int i = lo;
    int j = hi;
    if (lo < hi) {
        for (;;) {
            while (key(j) < pivot) --j;
            while (key(i) > pivot) ++i;
            if (i >= j) break;
            std::swap(list[i], list[j]);
            --j;
            if (i >= j) break;
        }
        if (j > lo) Unchecked_Sort(s, lo, j);
    }
    if (j + 1 < hi) Unchecked_Sort(s, j + 1, hi);
}

void Unchecked_Pass(Scene& s) {
    Unchecked_Cull(s);
    for (int i = 1; i <= s.Visible_Count; ++i) Unchecked_Project_Face(s, s.Draw_List.Items[i]);
    Unchecked_Gouraud(s);
    Unchecked_Sort(s, 1, s.Visible_Count);
}

// ---- The benchmarks.

void Report(benchmark::State& state, const Scene& scene) {
    state.counters["faces"] = scene.Face_Count;
    state.counters["visible"] = scene.Visible_Count;
}

void BM_Pipeline(benchmark::State& state, int orientation) {
    const auto scene = Scene_For(orientation);
    for (auto _ : state) {
        Cull_Faces(*scene);
        Project_Faces(*scene);
        benchmark::DoNotOptimize(scene->Draw_List.Items[1]);
        benchmark::ClobberMemory();
    }
    Report(state, *scene);
}

// The baseline must do the same work: as many faces listed, in the same far-to-near order (the
// distances agree to float rounding; the checked pipeline forms its sums in double).
bool Same_List(const Scene& a, const Scene& b) {
    if (a.Visible_Count != b.Visible_Count) return false;
    for (int i = 1; i <= a.Visible_Count; ++i) {
        const float da = a.Faces.Items[a.Draw_List.Items[i]].Distance;
        const float db = b.Faces.Items[b.Draw_List.Items[i]].Distance;
        if (std::fabs(da - db) > 1e-5f * std::fabs(db)) return false;
    }
    return true;
}

void BM_Pipeline_Unchecked(benchmark::State& state, int orientation) {
    const auto scene = Scene_For(orientation);
    for (auto _ : state) {
        Unchecked_Pass(*scene);
        benchmark::DoNotOptimize(scene->Draw_List.Items[1]);
        benchmark::ClobberMemory();
    }
    Report(state, *scene);
    const auto checked = Scene_For(orientation);
    Cull_Faces(*checked);
    Project_Faces(*checked);
    if (!Same_List(*scene, *checked))
        state.SkipWithError("the baseline's draw list differs from the pipeline's");
}

// Checked and unchecked side by side for each orientation.
const bool Registered = [] {
    for (int o = 0; o < static_cast<int>(std::size(Orientations)); ++o) {
        const std::string suffix = std::string("/") + Model_Name + "/" + std::to_string(o);
        benchmark::RegisterBenchmark(("BM_Pipeline" + suffix).c_str(), BM_Pipeline, o)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_Pipeline_Unchecked" + suffix).c_str(), BM_Pipeline_Unchecked, o)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
