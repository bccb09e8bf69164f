// Where a cache hit's time goes, stage by stage in one process, as the snapshot tool opens a file
// whose import is already in the cache: the lookup (the source's hash from the memo, the entry),
// the mesh file's read and check, the view's load (arrays and buffers), one frame of the pair
// at the window's size, and the figures the snapshot tool asks of that frame. Run it twice on
// the same file and cache, the first run filling them. Then what a window's first drag frame
// pays on top: the pair at the level a drag would draw (the most detailed one of at most a 48th
// of the triangles, as at about 0.8 s a full frame and 60 Hz), whose view is made at that frame,
// and the same frame again.
// Usage: cache_hit_split <model file> <cache dir> [rounds, default 5]
// Prints each round's stages in milliseconds; quote them as shares of the whole.

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "mesh/mesh_file.h"
#include "mesh_view/mesh_view.h"
#include "model/host.h"
#include "open_model/open_model.h"
#include "render/renderer.h"
#include "view/view.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms_Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stages {
    double Lookup = 0, Read = 0, Load = 0, Frame = 0, Figures = 0, Level_First = 0, Level_Again = 0;
    std::uint64_t Level_Triangles = 0;
};

bool One_Round(const QString& path, const QString& cache, Stages& s) {
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Start_Up_View(*scene, {673, 281, 1152});
    Init_Direct3D_Offscreen(renderer, 673, 281, D3DDEVTYPE_HAL);
    auto t = Clock::now();
    const Import_Result hit =
        Import_Model_Now({path, Default_Importer(The_Host().Program_Dir), cache, {}, true});
    s.Lookup = Ms_Since(t);
    if (hit.Result != Import_Result::Outcome::Opened || hit.Location.Kind != Model_Kind::Mesh) {
        std::fprintf(stderr, "cache_hit_split: no mesh for %s (%s)\n", qPrintable(path),
                     qPrintable(hit.Reason));
        return false;
    }
    if (!hit.From_Cache) std::fprintf(stderr, "cache_hit_split: not a hit: this round imported the file\n");
    t = Clock::now();
    Mesh mesh;
    std::string error;
    if (!Load_Mesh_File(hit.Location.Mesh_Path, mesh, error)) {
        std::fprintf(stderr, "cache_hit_split: %s\n", error.c_str());
        return false;
    }
    s.Read = Ms_Since(t);
    t = Clock::now();
    Mesh_View view;
    if (Load_Mesh_View(view, std::move(mesh), renderer) != D3D_OK) return false;
    s.Load = Ms_Since(t);
    t = Clock::now();
    Draw_Shown_Model(*scene, view, renderer);
    s.Frame = Ms_Since(t);
    // The snapshot tool asks the drawing for the frame's corners twice: its comfort and its
    // screen parallax.
    t = Clock::now();
    const Eye_Drawing drawing = Shown_Drawing(*scene, view, renderer);
    const Frame_Corners comfort = drawing.Corners(), parallax = drawing.Corners();
    s.Figures = Ms_Since(t);
    view.Pair_Level = Mesh_Level_For_Budget(view, view.Triangles / 48);
    s.Level_Triangles = Mesh_Level_Triangles(view, view.Pair_Level);
    t = Clock::now();
    Draw_Mesh_Scene(*scene, view, renderer);
    s.Level_First = Ms_Since(t);
    t = Clock::now();
    Draw_Mesh_Scene(*scene, view, renderer);
    s.Level_Again = Ms_Since(t);
    return comfort.Has_Corners && parallax.Has_Corners;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cache_hit_split <model file> <cache dir> [rounds]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    The_Host().Program_Dir = DUOMIRA_PROGRAM_DIR;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    std::printf("lookup_ms\tread_check_ms\tview_load_ms\tframe_ms\tfigures_ms\tlevel_first_ms\tlevel_again_ms"
                "\tlevel_triangles\n");
    for (int i = 0; i < rounds; ++i) {
        Stages s;
        if (!One_Round(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), s)) return 1;
        std::printf("%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%llu\n", s.Lookup, s.Read, s.Load, s.Frame, s.Figures,
                    s.Level_First, s.Level_Again, static_cast<unsigned long long>(s.Level_Triangles));
    }
    return 0;
}
