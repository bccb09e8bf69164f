// duomira-import --add-levels MESH: the levels a mesh written with --no-levels lacks, stored in
// the file by one rename; a file that needs nothing is left as it is, and a run that fails, is
// ended or crashes leaves the file as it was and nothing beside it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <QThread>
#include <filesystem>

#include "generated_meshes.h"
#include "import/import.h"
#include "import/mesh.h"
#include "import_test_support.h"
#include "mesh/mesh_file.h"

namespace {

namespace fs = std::filesystem;

const std::string Program = DUOMIRA_IMPORT;
const std::string Driver = DUOMIRA_IMPORT_DRIVER;

// A sphere of `stacks` x `slices` imported whole into <dir>/out, with or without its levels; the
// mesh file's path.
std::string Imported_Sphere(const Scratch_Dir& dir, int stacks, int slices, bool levels) {
    const std::string obj = (dir.Path / "sphere.obj").string();
    Write_Sphere_Obj(obj, stacks, slices);
    std::vector<std::string> args = {obj, (dir.Path / "out").string()};
    if (!levels) args.insert(args.begin(), "--no-levels");
    const Run_Result r = Run_Program(Program, args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return (dir.Path / "out/Models/sphere.dmesh").string();
}

Mesh Loaded(const std::string& path) {
    Mesh mesh;
    std::string error;
    EXPECT_TRUE(Load_Mesh_File(path, mesh, error)) << error;
    return mesh;
}

std::vector<std::string> Folder_Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

ino_t Inode(const std::string& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
}

const std::vector<std::string> Only_The_Mesh = {"sphere.dmesh"};

}  // namespace

// The file given its levels is the file the import would have written with them, byte for
// byte: the same mesh, the same levels, nothing else changed; and a new file, not the old one
// rewritten where a reader may have it open.
TEST(Add_Levels, StoresTheLevelsTheImportWouldHaveMade) {
    Scratch_Dir without, with;
    const std::string mesh = Imported_Sphere(without, 120, 100, false);
    const std::string whole = Imported_Sphere(with, 120, 100, true);
    ASSERT_TRUE(Loaded(mesh).Levels.empty());
    ASSERT_FALSE(Loaded(whole).Levels.empty());
    const ino_t before = Inode(mesh);

    const Run_Result r = Run_Program(Program, {"--add-levels", mesh});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    const Mesh stored = Loaded(mesh);
    std::string expected = std::string("levels ") + std::to_string(stored.Levels.size()) + ":";
    for (const Mesh_Level& level : stored.Levels) expected += ' ' + std::to_string(level.Indices.size() / 3);
    EXPECT_EQ(r.Out, expected + " triangles\n");
    EXPECT_EQ(File_Bytes(mesh), File_Bytes(whole));
    EXPECT_NE(Inode(mesh), before);
    EXPECT_EQ(Folder_Names(fs::path(mesh).parent_path()), Only_The_Mesh);
}

// Nothing to do, or nothing it can do: the file stays the very file it was.
TEST(Add_Levels, LeavesAFileThatNeedsNothingOrCannotBeRead) {
    struct Case {
        const char* Name;
        int Stacks, Slices;
        bool Levels;
        int Status;
        const char* Says;  // the start of stdout, or of stderr for a failure
    };
    const Case cases[] = {
        {"levels stored already", 120, 100, true, 0, "levels 1: "},
        // 2 * 60 * 100 - 200 = 11,800 triangles: a first level would have fewer than the floor.
        {"too small for a level", 60, 100, false, 0, "levels 0: a model of 11800 triangles is drawn whole"},
    };
    for (const Case& c : cases) {
        Scratch_Dir dir;
        const std::string mesh = Imported_Sphere(dir, c.Stacks, c.Slices, c.Levels);
        const std::string bytes = File_Bytes(mesh);
        const ino_t before = Inode(mesh);
        const Run_Result r = Run_Program(Program, {"--add-levels", mesh});
        EXPECT_EQ(r.Status, c.Status) << c.Name << ": " << r.Err;
        EXPECT_TRUE(r.Out.starts_with(c.Says)) << c.Name << ": " << r.Out;
        EXPECT_EQ(File_Bytes(mesh), bytes) << c.Name;
        EXPECT_EQ(Inode(mesh), before) << c.Name;
        EXPECT_EQ(Folder_Names(fs::path(mesh).parent_path()), Only_The_Mesh) << c.Name;
    }

    Scratch_Dir dir({"Models"});
    const std::string text = "solid nothing: an ASCII STL saved under the mesh file's name\n";
    const std::string not_mesh = dir.Write("Models/sphere.dmesh", text);
    const Run_Result r = Run_Program(Program, {"--add-levels", not_mesh});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "duomira-import: could not add levels to " + not_mesh +
                         " (not a mesh file (it does not start with the mesh file's mark))\n");
    EXPECT_EQ(File_Bytes(not_mesh), text);
    EXPECT_EQ(Folder_Names(dir.Path / "Models"), Only_The_Mesh);
}

// A simplifier that crashes, and one that never ends until the caller ends it (a cancel, or the
// caller's own end, which reaches the child as SIGTERM): the file stays as it was, and the new
// file, made before the levels, is gone with the process.
TEST(Add_Levels, ACrashOrAnEndLeavesNoHalfFile) {
    for (const char* mode : {"levels-crash", "levels-hang"}) {
        Scratch_Dir dir;
        const std::string mesh = Imported_Sphere(dir, 120, 100, false);
        const std::string bytes = File_Bytes(mesh);
        const fs::path models = fs::path(mesh).parent_path();
        QProcess child;
        child.start(QString::fromStdString(Driver),
                    {mode, "--add-levels", QString::fromStdString(mesh)});
        ASSERT_TRUE(child.waitForStarted()) << mode;
        if (std::string(mode) == "levels-hang") {
            for (int i = 0; i < 1000 && Folder_Names(models).size() < 2; ++i) QThread::msleep(5);
            ASSERT_EQ(Folder_Names(models).size(), 2u) << "the new file was never made";
            ::kill(pid_t(child.processId()), SIGTERM);
        }
        ASSERT_TRUE(child.waitForFinished(60000)) << mode;
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << mode;
        EXPECT_EQ(File_Bytes(mesh), bytes) << mode;
        EXPECT_EQ(Folder_Names(models), Only_The_Mesh) << mode;
    }
}

// Two runs on one file at once (two windows opening one cache entry): each writes a file of its
// own and renames it over the mesh, so both succeed and the mesh is whole with its levels.
TEST(Add_Levels, TwoRunsAtOnceBothLeaveAWholeFile) {
    Scratch_Dir dir;
    const std::string mesh = Imported_Sphere(dir, 400, 400, false);
    QProcess first, second;
    for (QProcess* p : {&first, &second}) p->start(QString::fromStdString(Program), {"--add-levels",
                                                                                    QString::fromStdString(mesh)});
    for (QProcess* p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const Mesh stored = Loaded(mesh);
    EXPECT_EQ(stored.Levels.size(), Make_Levels(stored).size());
    EXPECT_FALSE(stored.Levels.empty());
    EXPECT_EQ(Folder_Names(fs::path(mesh).parent_path()), Only_The_Mesh);
}
