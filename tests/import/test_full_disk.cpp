// duomira-import on a disk that fills up while it moves its two files into OUTDIR: one line
// naming what could not be written, status 1, and the earlier model in OUTDIR exactly as it was,
// with no temporary file beside it. The disk is played by a file size limit, which the importer
// inherits (its reading child raises its own limit and writes its private folder in full).

#include <gtest/gtest.h>

#include <algorithm>

#include "import_test_support.h"
#include "support/full_disk.h"

namespace {

TEST(Import_Full_Disk, TheEarlierModelIsKept) {
    Scratch_Dir out{"Models", "Textures"};
    out.Write("Models/Model.def", "the earlier model");
    out.Write("Textures/Model.png", "the earlier texture");
    Run_Result r;
    {
        const File_Size_Limit full(64);  // bytes: less than either file the import writes
        r = Run_Program(DUOMIRA_IMPORT, {"--name", "Model", Fixture("cube.obj"), out.Path.string()});
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("cannot write " + out / "Textures/Model.png"), std::string::npos) << r.Err;
    EXPECT_EQ(File_Bytes(out / "Models/Model.def"), "the earlier model");
    EXPECT_EQ(File_Bytes(out / "Textures/Model.png"), "the earlier texture");
    std::vector<std::string> files = Files_In(out.Path);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Models/Model.def", "Textures/Model.png"}));
}

}  // namespace
