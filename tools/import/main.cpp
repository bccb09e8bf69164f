// duomira-import: a 3D file of any common format into a mesh file (or a model definition file)
// and its texture.
// Exit status: 0 written; 1 a file it could not import (one line on stderr, nothing written);
// 2 bad options.

#include <string>
#include <vector>

#include "import/import.h"

int main(int argc, char** argv) {
    return Import_Main(std::vector<std::string>(argv + 1, argv + argc), Convert_Model, Sized_Limits);
}
