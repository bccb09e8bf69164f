// Writes the import benchmarks' 1 M-triangle inputs into a folder, for the whole-process script
// (bench/import_whole_process.sh): the files bench_import makes for itself.
//   make_import_inputs DIR    sphere-1m.obj, ellipsoid-1m.stl, sphere-1m-ascii.ply, sphere-1m-binary.ply
#include <cstdio>
#include <exception>
#include <string>

#include "tests/import/generated_meshes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_import_inputs DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    constexpr int side = 708;  // 2 * 708 * 708 - 2 * 708 = 1 001 112 triangles
    try {
        Write_Sphere_Obj(dir + "/sphere-1m.obj", side, side);
        Write_Ellipsoid_Stl(dir + "/ellipsoid-1m.stl", side, side, {1, 1.5, 1});
        Write_Sphere_Ply(dir + "/sphere-1m-ascii.ply", side, side, false);
        Write_Sphere_Ply(dir + "/sphere-1m-binary.ply", side, side, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_import_inputs: %s\n", e.what());
        return 1;
    }
    return 0;
}
