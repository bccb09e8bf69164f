// duomira-import on a disk that fills up while it moves its two files into OUTDIR: one line
// naming what could not be written, status 1, and the earlier model in OUTDIR exactly as it was,
// with no temporary file beside it. The disk is played by a file size limit, which the importer
// inherits (its reading child raises its own limit and writes its private folder in full).
// Without a limit, the two files arrive whole whether OUTDIR shares the private folder's file
// system (they are renamed there) or not (they are copied).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "import_test_support.h"
#include "mesh/mesh_file.h"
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

bool Same_File_System(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

TEST(Import_Full_Disk, TheFilesArriveWholeOnEitherFileSystem) {
    const std::filesystem::path other = "/dev/shm";  // a memory file system, where there is one
    std::vector<std::filesystem::path> parents{std::filesystem::temp_directory_path()};
    if (std::filesystem::is_directory(other) && !Same_File_System(other, parents[0])) parents.push_back(other);
    for (const std::filesystem::path& parent : parents) {
        SCOPED_TRACE(parent.string());
        Scratch_Dir out({"Models", "Textures"}, parent);
        const Run_Result r = Run_Program(DUOMIRA_IMPORT, {"--name", "Model", Fixture("cube.obj"), out.Path.string()});
        ASSERT_EQ(r.Status, 0) << r.Err;
        std::vector<std::string> files = Files_In(out.Path);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"Models/Model.dmesh", "Textures/Model.png"}));
        Mesh mesh;
        std::string error;
        EXPECT_TRUE(Load_Mesh_File(out / "Models/Model.dmesh", mesh, error)) << error;
        EXPECT_EQ(Triangle_Count(mesh), 12u);
        EXPECT_FALSE(File_Bytes(out / "Textures/Model.png").empty());
    }
}

}  // namespace
