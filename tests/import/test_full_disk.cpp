// duomira-import on a disk that fills up while it moves its two files into OUTDIR: one line
// naming what could not be written, status 1, and the earlier model in OUTDIR exactly as it was,
// with no temporary file beside it. The disk is played by a file size limit, which the importer
// inherits (its reading child raises its own limit and writes its private folder in full).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "import_test_support.h"
#include "support/full_disk.h"

namespace {

std::string Read_All(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(Import_Full_Disk, TheEarlierModelIsKept) {
    Scratch_Dir out;
    std::filesystem::create_directories(out.Path / "Models");
    std::filesystem::create_directories(out.Path / "Textures");
    { std::ofstream(out / "Models/Model.def") << "the earlier model"; }
    { std::ofstream(out / "Textures/Model.png") << "the earlier texture"; }
    Run_Result r;
    {
        const File_Size_Limit full(64);  // bytes: less than either file the import writes
        r = Run_Program(DUOMIRA_IMPORT, {"--name", "Model", Fixture("cube.obj"), out.Path.string()});
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("cannot write " + out / "Textures/Model.png"), std::string::npos) << r.Err;
    EXPECT_EQ(Read_All(out / "Models/Model.def"), "the earlier model");
    EXPECT_EQ(Read_All(out / "Textures/Model.png"), "the earlier texture");
    std::vector<std::string> files = Files_In(out.Path);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Models/Model.def", "Textures/Model.png"}));
}

}  // namespace
