// duomira-import as a program: its exit status, its one line of output, and that nothing lands
// in OUTDIR unless the import succeeded, whatever the input or the reader does.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QProcess>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include "import/import.h"
#include "import_test_support.h"
#include "mesh/mesh_file.h"
#include "support/test_names.h"

namespace {

const std::string Program = DUOMIRA_IMPORT;
const std::string Driver = DUOMIRA_IMPORT_DRIVER;

// One triangle as glTF 1.0 writes it (objects keyed by name, the buffer inline), without "asset".
const char* const Gltf_1_Triangle =
    R"({"scene":"s","scenes":{"s":{"nodes":["n"]}},"nodes":{"n":{"meshes":["m"]}},)"
    R"("meshes":{"m":{"primitives":[{"attributes":{"POSITION":"p"},"mode":4}]}},)"
    R"("accessors":{"p":{"bufferView":"v","byteOffset":0,"componentType":5126,"count":3,"type":"VEC3"}},)"
    R"("bufferViews":{"v":{"buffer":"b","byteOffset":0,"byteLength":36}},)"
    R"("buffers":{"b":{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
    R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}}})";
const char* const Gltf_1_Refusal =
    "glTF 1.0 is not read unless the file names its version: it has no \"asset\": {\"version\": \"1.0\"}; "
    "add that to the file, or convert it to glTF 2.0";

// One triangle using material m, with texture coordinates, after an mtllib line naming `library`.
std::string Textured_Obj(const std::string& library, const std::string& extra) {
    return "mtllib " + library + "\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl m\n" +
           "f 1/1 2/2 3/3\n" + extra;
}

// One triangle whose vertex buffer the file names by `uri`.
std::string Gltf_With_Buffer(const std::string& uri) {
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]}],
"bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":36,"uri":")" +
           uri + R"("}]})";
}

// The input two folders down, m/sub/NAME, with files above the model's folder that a side file
// might reach: secret.bin (three corners' worth of bytes), secret.mtl and secret.png.
std::string In_Sub_Folder(const Scratch_Dir& d, const std::string& name, const std::string& text) {
    std::filesystem::create_directories(d.Path / "m/sub");
    d.Write("secret.bin", std::string(36, '\x3f'));
    d.Write("secret.mtl", "newmtl m\nKd 1 0 0\n");
    d.Copy_In(Fixture("Textures/Cube_Tex.png"), "secret.png");
    return d.Write("m/sub/" + name, text);
}

struct Bad_Input {
    const char* Label;
    std::function<std::string(const Scratch_Dir&)> Make;  // the input's path
    const char* Reason;                                   // inside the parentheses; "" for any
    const char* Mode = "real";                            // the driver's reader
};

const Bad_Input Bad_Inputs[] = {
    {"empty file", [](const Scratch_Dir& d) { return d.Write("empty.obj", ""); }, "empty file"},
    {"truncated glb",
     [](const Scratch_Dir& d) {
         return d.Write("cut.glb", File_Bytes(Fixture("textured_cube.glb")).substr(0, 300));
     },
     ""},
    {"garbage with a model extension",
     [](const Scratch_Dir& d) {
         std::string noise(4096, '\0');
         for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
         return d.Write("noise.glb", noise);
     },
     ""},
    {"garbage stl",
     [](const Scratch_Dir& d) { return d.Write("noise.stl", std::string(84, '\xff') + "tail"); }, ""},
    {"points and lines only",
     [](const Scratch_Dir& d) {
         return d.Write("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\np 1\n");
     },
     "no triangles"},
    {"only degenerate triangles",
     [](const Scratch_Dir& d) { return d.Write("flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n"); },
     "no triangles with an area"},
    {"unknown format", [](const Scratch_Dir& d) { return d.Write("model.xyz", "1 2 3\n"); },
     "unknown format"},
    {"missing file", [](const Scratch_Dir& d) { return d / "absent.obj"; }, "No such file or directory"},
    // glTF 1.0 may leave out "asset", by which the readers tell the version; then none takes it.
    {"glTF 1.0 naming no version",
     [](const Scratch_Dir& d) { return d.Write("old.gltf", Gltf_1_Triangle); }, Gltf_1_Refusal},
    {"reader crashes", [](const Scratch_Dir&) { return Fixture("cube.obj"); }, "the reader failed", "crash"},
    {"reader loops", [](const Scratch_Dir&) { return Fixture("cube.obj"); }, "the reader took too long",
     "loop"},
    // Real files on which the real reader fails in these ways (both found by fuzzing).
    {"a glb that crashes the reader", [](const Scratch_Dir&) { return Fixture("reader-crashes.glb"); },
     "the reader failed"},
    {"a ply that makes the reader loop", [](const Scratch_Dir&) { return Fixture("reader-loops.ply"); },
     "the reader took too long", "real-quick"},
    // Side files come from the model's folder and below it, never from above it: a buffer, a
    // material library or an image that climbs out with "..", an absolute image path, a link.
    {"a gltf buffer above the model's folder",
     [](const Scratch_Dir& d) { return In_Sub_Folder(d, "up.gltf", Gltf_With_Buffer("../../secret.bin")); },
     "../../secret.bin is outside the model's folder; only files in that folder and below it are read"},
    {"an mtllib above the model's folder",
     [](const Scratch_Dir& d) { return In_Sub_Folder(d, "up.obj", Textured_Obj("../../secret.mtl", "")); },
     "../../secret.mtl is outside the model's folder; only files in that folder and below it are read"},
    {"a texture above the model's folder",
     [](const Scratch_Dir& d) {
         const std::string input = In_Sub_Folder(d, "up.obj", Textured_Obj("t.mtl", ""));
         d.Write("m/sub/t.mtl", "newmtl m\nmap_Kd ../../secret.png\n");
         return input;
     },
     "../../secret.png is outside the model's folder; only files in that folder and below it are read"},
    {"an absolute texture path outside the model's folder",
     [](const Scratch_Dir& d) {
         const std::string input = In_Sub_Folder(d, "up.obj", Textured_Obj("t.mtl", ""));
         d.Write("m/sub/t.mtl", "newmtl m\nmap_Kd " + (d / "secret.png") + "\n");
         return input;
     },
     "../../secret.png is outside the model's folder; only files in that folder and below it are read"},
    {"a texture linked out of the model's folder",
     [](const Scratch_Dir& d) {
         const std::string input = In_Sub_Folder(d, "up.obj", Textured_Obj("t.mtl", ""));
         d.Write("m/sub/t.mtl", "newmtl m\nmap_Kd link.png\n");
         std::filesystem::create_symlink(d / "secret.png", d / "m/sub/link.png");
         return input;
     },
     "../../secret.png is outside the model's folder; only files in that folder and below it are read"},
    // A library of a million materials is refused from a count of its names, before the reader
    // builds them (it used to run up to the address space limit, 4 GB, for five seconds).
    {"a material library of a million materials",
     [](const Scratch_Dir& d) {
         std::string mtl;
         for (int i = 0; i < 1'000'000; ++i) mtl += "newmtl m" + std::to_string(i) + "\nKd 1 0 0\n";
         d.Write("many.mtl", mtl);
         return d.Write("many.obj", Textured_Obj("many.mtl", ""));
     },
     "more than 16384 materials"},
#if !defined(__SANITIZE_ADDRESS__)  // the address space limit is not set under AddressSanitizer
    {"reader allocates without end", [](const Scratch_Dir&) { return Fixture("cube.obj"); },
     "the model is too large: it needs more than the 256 MiB of memory the import may use on this machine",
     "allocate"},
    {"a ply declaring a billion vertices",
     [](const Scratch_Dir& d) {
         return d.Write("billion.ply",
                        "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\n"
                        "property float y\nproperty float z\nend_header\n" +
                            std::string(65536, '\0'));
     },
     "the model is too large: it needs more than the 256 MiB of memory the import may use on this machine"},
#endif
};

void PrintTo(const Bad_Input& c, std::ostream* os) {
    *os << c.Label;
}

class Import_Bad_Input : public testing::TestWithParam<Bad_Input> {};

// One line on stderr naming the file and the reason, status 1, nothing on stdout, and OUTDIR
// exactly as it was: its old model untouched and nothing new.
TEST_P(Import_Bad_Input, OneLineStatusOneNothingWritten) {
    const Bad_Input& c = GetParam();
    Scratch_Dir in, out{"Models"};
    out.Write("Models/old.def", "kept");
    const std::string input = c.Make(in);
    const Run_Result r = Run_Program(Driver, {c.Mode, "--name", "old", input, out.Path.string()});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(r.Out, "");
    const std::string prefix = "duomira-import: could not read " + input + " (";
    EXPECT_EQ(r.Err.rfind(prefix, 0), 0u) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_TRUE(r.Err.ends_with(")\n")) << r.Err;
    if (*c.Reason) {
        EXPECT_EQ(r.Err, prefix + c.Reason + ")\n");
    }
    EXPECT_EQ(Files_In(out.Path), std::vector<std::string>{"Models/old.def"});
    EXPECT_EQ(File_Bytes(out / "Models/old.def"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Table, Import_Bad_Input, testing::ValuesIn(Bad_Inputs), Label_Test_Name{});

// The process's state letter from /proc, or 0 when it is gone.
char Process_State(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// A caller that cancels kills duomira-import; its reader goes with it instead of reading on.
TEST(Import_Program, KillingTheProgramKillsItsReader) {
    Scratch_Dir out;
    QProcess program;
    program.start(QString::fromStdString(Driver), {"loop", QString::fromStdString(Fixture("cube.obj")),
                                                   QString::fromStdString(out.Path.string())});
    ASSERT_TRUE(program.waitForStarted());
    const long parent = program.processId();
    long reader = 0;
    for (int i = 0; i < 200 && reader == 0; ++i) {
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                               "/children");
        children >> reader;
        if (reader == 0) QThread::msleep(5);
    }
    ASSERT_NE(reader, 0) << "the reader never started";
    program.kill();
    program.waitForFinished();
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        const char state = Process_State(reader);
        gone = state == 0 || state == 'Z' || state == 'X';
        if (!gone) QThread::msleep(5);
    }
    EXPECT_TRUE(gone) << "the reader outlived the program";
}

// Success: the summary alone on stdout, the two files in a folder made for them, no temporary
// file left beside them; the whole mesh by default, the simplified model definition file with
// --faces.
TEST(Import_Program, WritesTheTwoFilesAndOneSummaryLine) {
    const struct {
        std::vector<std::string> Options;
        const char* Summary;
        const char* Model;
    } cases[] = {
        {{},
         "triangles 12 -> 12 in a mesh of 24 vertices, closed, texture 16x16 from 1 material\n",
         "Models/cube.dmesh"},
        {{"--faces", "330"},
         "triangles 12 -> 12 in 6 faces, error 0.0% of radius, texture 16x16 from 1 material\n",
         "Models/cube.def"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Model);
        Scratch_Dir out;
        const std::string dir = out / "new/imports";
        std::vector<std::string> args = c.Options;
        args.insert(args.end(), {Fixture("cube.obj"), dir});
        const Run_Result r = Run_Program(Program, args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Out, c.Summary);
        EXPECT_EQ(r.Err, "");
        std::vector<std::string> files = Files_In(dir);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{c.Model, "Textures/cube.png"}));
        Mesh mesh;
        std::string error;
        if (c.Options.empty())
            EXPECT_TRUE(Load_Mesh_File(dir + "/" + c.Model, mesh, error)) << error;
        else
            EXPECT_EQ(Load_Output(dir, "cube").Failure, "");
    }
}

// A missing image is only a warning: the model is written with a white texture.
TEST(Import_Program, MissingTextureIsAWarning) {
    Scratch_Dir in, out;
    in.Write("q.mtl", "newmtl m\nKd 1 0 0\nmap_Kd gone.png\n");
    in.Write("q.obj",
             "mtllib q.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl m\nf 1/1 2/2 3/3\n");
    const Run_Result r = Run_Program(Program, {"--faces", "330", in / "q.obj", out.Path.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "triangles 1 -> 1 in 1 face, error 0.0% of radius, no texture\n");
    EXPECT_EQ(r.Err, "duomira-import: warning: texture gone.png not found\n");
    const Loaded_Model m = Load_Output(out.Path, "q");
    EXPECT_EQ(m.Failure, "");
    EXPECT_EQ(m.Texture.pixel(0, 0), qRgb(255, 255, 255));
}

// A model whose every face comes out black, on the black background, is imported with a notice,
// as a mesh and as a model definition file alike.
TEST(Import_Program, AllBlackModelGetsANotice) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--faces", "330"}}) {
        SCOPED_TRACE(options.size());
        Scratch_Dir in, out;
        in.Write("b.mtl", "newmtl m\nKd 0 0 0\n");
        std::vector<std::string> args = options;
        args.insert(args.end(), {in.Write("b.obj", Textured_Obj("b.mtl", "")), out.Path.string()});
        const Run_Result r = Run_Program(Program, args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err,
                  "duomira-import: warning: every face is black, the colour of the background: without "
                  "a texture the model will not show\n");
        in.Write("b.mtl", "newmtl m\nKd 0.1 0 0\n");
        EXPECT_EQ(Run_Program(Program, args).Err, "");
    }
}

// A side file that is a pipe is not opened: opening one waits for a writer that never comes, and
// the import used to hang until its time limit. The OBJ imports without its materials; the glTF,
// whose geometry is in the buffer, fails at once.
TEST(Import_Program, SideFilesThatAreNotRegularFilesAreNotOpened) {
    const struct {
        const char* Input;
        std::string Text;
        int Status;
    } cases[] = {
        {"p.obj", Textured_Obj("pipe", ""), 0},
        {"p.gltf", Gltf_With_Buffer("pipe"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        Scratch_Dir in, out;
        ASSERT_EQ(::mkfifo((in / "pipe").c_str(), 0600), 0);
        const auto start = std::chrono::steady_clock::now();
        const Run_Result r = Run_Program(Program, {in.Write(c.Input, c.Text), out.Path.string()});
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
}

// The input itself may be a link to a file elsewhere: only its other files must lie in its folder.
TEST(Import_Program, AModelFileThatIsALinkImports) {
    Scratch_Dir in{"real", "view"}, out;
    in.Write("real/t.obj", Textured_Obj("none.mtl", ""));
    std::filesystem::create_symlink("../real/t.obj", in / "view/t.obj");
    const Run_Result r = Run_Program(Program, {in / "view/t.obj", out.Path.string()});
    EXPECT_EQ(r.Status, 0) << r.Err;
}

// --sources lists every other file the import read or looked for, found or missing, beside the
// input by a relative path; an import that read nothing else lists nothing, and one that fails
// writes no list.
TEST(Import_Program, SourcesListsTheOtherFilesRead) {
    Scratch_Dir in{"Textures"}, out;
    for (const char* name : {"cube.obj", "cube.mtl", "Textures/Cube_Tex.png"})
        in.Copy_In(Fixture(name), name);
    in.Write("q.mtl", "newmtl m\nKd 1 0 0\nmap_Kd gone.png\n");
    in.Write("q.obj",
             "mtllib q.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nusemtl m\nf 1/1 2/2 3/3\n");
    in.Write("tri.stl",
             "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
             "endloop\nendfacet\nendsolid t\n");
    const struct {
        const char* Input;
        const char* Sources;
    } cases[] = {
        {"cube.obj", "Textures/Cube_Tex.png\ncube.mtl\n"},  // the image as found, in its own case
        {"q.obj", "gone.png\nq.mtl\n"},                     // a missing image is listed too
        {"tri.stl", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        const std::string list = out / (std::string(c.Input) + ".sources");
        const Run_Result r = Run_Program(Program, {"--sources", list, in / c.Input, out.Path.string()});
        EXPECT_EQ(r.Status, 0) << r.Err;
        ASSERT_TRUE(std::filesystem::exists(list));
        EXPECT_EQ(File_Bytes(list), c.Sources);
    }
    const Run_Result failed =
        Run_Program(Program, {"--sources", out / "failed", in.Write("empty.obj", ""), out / "f"});
    EXPECT_EQ(failed.Status, 1);
    EXPECT_FALSE(std::filesystem::exists(out / "failed"));
}

// The list's lines: sorted and each once, the input left out, outside the input's folder an
// absolute path, and a byte a line cannot carry (or '%' itself) escaped.
TEST(Import_Program, SourcesTextEscapesAndRelates) {
    EXPECT_EQ(Sources_Text("/m/in.obj", {"/m/in.obj", "/m/b c.mtl", "/m/sub/../t%.png", "/other/x.png",
                                         "/m/a\nb", "/m/b c.mtl", "/m/sub/\xc3\xa9.bin"}),
              "/other/x.png\na%0Ab\nb%20c.mtl\nsub/%C3%A9.bin\nt%25.png\n");
}

// Bad options: status 2, the reason and the usage line, nothing read or written.
TEST(Import_Program, BadOptionsGiveStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--faces", "0", "a.obj", "out"},
        {"--faces", "331", "a.obj", "out"},
        {"--faces", "ten", "a.obj", "out"},
        {"--faces"},
        {"--up", "w", "a.obj", "out"},
        {"--name", "a/b", "a.obj", "out"},
        {"--name", ".x", "a.obj", "out"},
        {"--name", "a\"b", "a.obj", "out"},
        {"--name", "a\tb", "a.obj", "out"},
        {"--bogus", "a.obj", "out"},
        {"--sources"},
        {"--sources", "", "a.obj", "out"},
        {"a.obj"},
        {"a.obj", "out", "more"},
    };
    for (const auto& args : cases) {
        const Run_Result r = Run_Program(Program, args);
        EXPECT_EQ(r.Status, 2) << args[0];
        EXPECT_TRUE(r.Err.ends_with(std::string(Import_Usage) + "\n")) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
}

// The reason each bad option gives, word for word, and every option applied where it belongs.
TEST(Import_Command, OptionsAndTheirReasons) {
    const std::string faces = "--faces takes a whole number from 1 to 330";
    // The name's length is part of the reason: a name too long is refused for that alone.
    const std::string name =
        "--name takes a plain file name of at most 200 bytes (no '/', '\\', quotes, control characters or "
        "leading '.')";
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--faces", "0", "a.obj", "out"}, faces},
        {{"--faces", "12x", "a.obj", "out"}, faces},
        {{"a.obj", "out", "--faces"}, faces},
        {{"--name", ".x", "a.obj", "out"}, name},
        {{"--name"}, name},
        {{"--name", std::string(201, 'n'), "a.obj", "out"}, name},
        {{"--up", "Y", "a.obj", "out"}, "--up takes y, z or x with + or - before it"},
        {{"--up", "+w", "a.obj", "out"}, "--up takes y, z or x with + or - before it"},
        {{"--up"}, "--up takes y, z or x with + or - before it"},
        {{"--sources", "", "a.obj", "out"}, "--sources takes a file name"},
        {{"-x", "a.obj", "out"}, "unknown option -x"},
        {{"--format", "a.obj", "out"}, "unknown option --format"},
        {{"a.obj"}, "INPUT and OUTDIR are needed"},
        {{"a", "b", "c"}, "too many arguments"},
        {{"--add-levels"}, "--add-levels needs MESH"},
        {{"--add-levels", "m.dmesh", "out"}, "too many arguments"},
        {{"--add-levels", "--no-levels", "m.dmesh"}, "--add-levels takes no other option"},
        {{"--name", "n", "--add-levels", "m.dmesh"}, "--add-levels takes no other option"},
    };
    for (const auto& [args, reason] : bad) {
        Import_Command command;
        std::string error;
        EXPECT_FALSE(Parse_Import_Command(args, command, error)) << args[0];
        EXPECT_EQ(error, reason);
    }

    Import_Command c;
    std::string error;
    ASSERT_TRUE(Parse_Import_Command(
        {"--faces", "40", "--up", "y", "--name", "n", "--sources", "s.txt", "--", "-in.obj", "-"}, c, error))
        << error;
    EXPECT_EQ(c.Options.Faces, 40);
    EXPECT_EQ(c.Options.Up, Up_Axis::Y);
    EXPECT_EQ(c.Options.Name, "n");
    EXPECT_EQ(c.Sources, "s.txt");
    EXPECT_EQ(c.Input, "-in.obj");
    EXPECT_EQ(c.Out_Dir, "-");
    EXPECT_FALSE(c.Help || c.List_Formats);
    for (const char* help : {"-h", "--help"}) {
        Import_Command h;
        EXPECT_TRUE(Parse_Import_Command({help}, h, error));
        EXPECT_TRUE(h.Help);
    }
    Import_Command f;
    EXPECT_TRUE(Parse_Import_Command({"--up", "z", "--formats"}, f, error));
    EXPECT_TRUE(f.List_Formats);
    EXPECT_EQ(f.Options.Up, Up_Axis::Z);
    Import_Command levels;
    EXPECT_TRUE(Parse_Import_Command({"a.obj", "out"}, levels, error));
    EXPECT_TRUE(levels.Options.Levels);
    EXPECT_TRUE(Parse_Import_Command({"--no-levels", "a.obj", "out"}, levels, error));
    EXPECT_FALSE(levels.Options.Levels);
    EXPECT_FALSE(levels.Add_Levels);
    Import_Command add;
    EXPECT_TRUE(Parse_Import_Command({"--add-levels", "--", "-m.dmesh"}, add, error)) << error;
    EXPECT_TRUE(add.Add_Levels);
    EXPECT_EQ(add.Input, "-m.dmesh");
    Import_Command at_limit;
    EXPECT_TRUE(Parse_Import_Command({"--name", std::string(200, 'n'), "a.obj", "out"}, at_limit, error));
}

TEST(Import_Program, FormatsListsExtensionTabDescription) {
    const Run_Result r = Run_Program(Program, {"--formats"});
    EXPECT_EQ(r.Status, 0);
    std::string expected;
    for (const Import_Format& f : Import_Formats()) expected += f.Extension + "\t" + f.Description + "\n";
    EXPECT_EQ(r.Out, expected);
    const std::regex line("[a-z0-9]+\t[^\t\n]+");
    std::vector<std::string> extensions;
    for (const Import_Format& f : Import_Formats()) {
        EXPECT_TRUE(std::regex_match(f.Extension + "\t" + f.Description, line)) << f.Extension;
        extensions.push_back(f.Extension);
    }
    EXPECT_TRUE(std::is_sorted(extensions.begin(), extensions.end()));
    EXPECT_EQ(std::adjacent_find(extensions.begin(), extensions.end()), extensions.end());
    for (const char* ext : {"obj", "stl", "ply", "gltf", "glb", "3ds", "dae", "fbx", "off", "x"})
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), ext), extensions.end()) << ext;
    EXPECT_EQ(std::find(extensions.begin(), extensions.end(), "bvh"), extensions.end());  // motion only
    // The IFC reader takes .step and .stp for IFC's STEP form; a CAD part in STEP is no such file.
    for (const Import_Format& f : Import_Formats())
        if (f.Extension == "step" || f.Extension == "stp") {
            EXPECT_NE(f.Description.find("IFC building models"), std::string::npos) << f.Description;
            EXPECT_NE(f.Description.find("not CAD STEP"), std::string::npos) << f.Description;
        }
}

// Without --name the input's name serves, with what a plain file name cannot hold replaced.
TEST(Import_Program, DefaultNameIsThePlainBaseName) {
    const struct {
        const char* Input;
        const char* Name;
    } cases[] = {{"dir/chair.obj", "chair"},    {"a.b.stl", "a.b"},
                 {".hidden.obj", "_hidden"},    {"quote\"d.obj", "quote_d"},
                 {"tab\there.ply", "tab_here"}, {"back\\slash.obj", "back_slash"},
                 {"it's.obj", "it_s"}};
    for (const auto& c : cases) {
        Import_Command command;
        std::string error;
        ASSERT_TRUE(Parse_Import_Command({c.Input, "out"}, command, error)) << error;
        EXPECT_EQ(command.Options.Name, c.Name) << c.Input;
        EXPECT_TRUE(Is_Plain_Name(command.Options.Name));
    }
}

}  // namespace

// The child's limits grow with the input, the address space up to three quarters of the
// machine's memory but never below the default, and no input size makes them wrap.
TEST(Import_Limits, SizedFromTheInputAndTheMachine) {
    constexpr std::uint64_t MiB = 1 << 20, GiB = MiB << 10;
    const struct {
        std::uint64_t Input, Memory;
        std::uint64_t Address_Space;
        int Seconds;
    } cases[] = {
        {0, 24 * GiB, 4 * GiB, 120},
        {10 * MiB, 24 * GiB, 4 * GiB + 480 * MiB, 125},
        {500 * MiB, 24 * GiB, 18 * GiB, 370},           // a 10 M-triangle binary STL
        {500 * MiB, 2 * GiB, 4 * GiB, 370},             // a small machine keeps the default
        {~std::uint64_t{0}, 64 * GiB, 48 * GiB, 3720},  // capped, not wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input);
        const Import_Limits l = Limits_For_Input(c.Input, c.Memory);
        EXPECT_EQ(l.Memory_Bytes, c.Address_Space);
        EXPECT_EQ(l.Wall_Seconds, c.Seconds);
        EXPECT_EQ(l.Cpu_Seconds, c.Seconds);
        EXPECT_GT(l.File_Bytes, Max_Mesh_File_Bytes) << "the largest mesh file must fit";
    }
}
