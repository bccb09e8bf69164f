// make_models <data dir>: writes the shipped models and their textures into
// <data dir>/Models and <data dir>/Textures. Run it on the source tree's data folder after
// changing a shape or a texture, and commit what it writes; a test checks that the committed
// files are what it writes.
#include <cstdio>
#include <exception>

#include "model_generator.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data dir>\n", argv[0]);
        return 2;
    }
    try {
        Write_Shipped_Data(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_models: %s\n", e.what());
        return 1;
    }
    return 0;
}
