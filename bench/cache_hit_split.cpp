// Where a cache hit's time goes, stage by stage in one process, as the snapshot tool opens a file
// whose import is already in the cache: the lookup (the source's hash from the memo, the entry),
// the mesh file's read and check, the view's load (arrays and buffers) and one frame of the
// pair at the window's size. Run it twice on the same file and cache, the first run filling them.
// Usage: cache_hit_split <model file> <cache dir> [rounds, default 5]
// Prints each round's stages in milliseconds; quote them as shares of the whole.

#include <QCoreApplication>
#include <chrono>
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
    double Lookup = 0, Read = 0, Load = 0, Frame = 0;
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
    if (Load_Mesh_View(view, mesh, renderer) != D3D_OK) return false;
    mesh = Mesh{};
    s.Load = Ms_Since(t);
    t = Clock::now();
    Draw_Shown_Model(*scene, view, renderer);
    s.Frame = Ms_Since(t);
    return true;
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
    std::printf("lookup_ms\tread_check_ms\tview_load_ms\tframe_ms\n");
    for (int i = 0; i < rounds; ++i) {
        Stages s;
        if (!One_Round(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), s)) return 1;
        std::printf("%.1f\t%.1f\t%.1f\t%.1f\n", s.Lookup, s.Read, s.Load, s.Frame);
    }
    return 0;
}
