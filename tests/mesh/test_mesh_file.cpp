// The mesh file: what is written loads back bit for bit, and every kind of bad file is refused
// with its reason in words before anything is drawn from it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "mesh/mesh_file.h"
#include "support/scratch_dir.h"
#include "support/test_names.h"

namespace {

// Two triangles sharing an edge: an open square, so drawn from both sides.
Mesh Square() {
    Mesh m;
    m.Positions = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    m.Normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    m.Tex_Coords = {0, 1, 1, 1, 1, 0, 0, 0};
    m.Colors = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    m.Indices = {0, 2, 1, 0, 3, 2};
    m.Texture_Name = "Square.png";  // 10 bytes: the name's padding is exercised
    m.Two_Sided = true;
    m.Levels = {{{0, 2, 1}, 0.25f}};  // half the square
    return m;
}

std::string Written(const Scratch_Dir& dir, const Mesh& mesh) {
    std::string error;
    const std::string path = dir / "good.dmesh";
    if (!Write_Mesh_File(path, mesh, error)) throw std::runtime_error(error);
    return File_Bytes(path);
}

// Where the arrays start in a file of Square(): header, name padded to 12, then the arrays,
// then the level section: its count, one row of the table and the level's three indices.
constexpr std::size_t Positions_At = 40 + 12;
constexpr std::size_t Indices_At = Positions_At + 4 * (3 + 3 + 2 + 1) * 4;
constexpr std::size_t Levels_At = Indices_At + 6 * 4;
constexpr std::size_t Level_Row_At = Levels_At + 8;
constexpr std::size_t Level_Indices_At = Level_Row_At + 16;
constexpr std::size_t Square_File_Bytes = Level_Indices_At + 3 * 4;

void Put_U32(std::string& bytes, std::size_t at, std::uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}
void Put_U64(std::string& bytes, std::size_t at, std::uint64_t v) {
    std::memcpy(bytes.data() + at, &v, 8);
}
void Put_F32(std::string& bytes, std::size_t at, float v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

TEST(Mesh_File, WrittenMeshLoadsBackBitForBit) {
    Scratch_Dir dir;
    const Mesh square = Square();
    const std::string bytes = Written(dir, square);
    EXPECT_EQ(bytes.size(), Mesh_File_Bytes(4, 2, 10, {1}));
    EXPECT_EQ(bytes.size(), Square_File_Bytes);
    EXPECT_EQ(bytes.substr(0, 8), std::string(Mesh_File_Magic, 8));
    EXPECT_FALSE(std::filesystem::exists(dir / "good.dmesh.part"));
    Mesh loaded;
    std::string error;
    ASSERT_TRUE(Load_Mesh_File(dir / "good.dmesh", loaded, error)) << error;
    EXPECT_EQ(loaded.Positions, square.Positions);
    EXPECT_EQ(loaded.Normals, square.Normals);
    EXPECT_EQ(loaded.Tex_Coords, square.Tex_Coords);
    EXPECT_EQ(loaded.Colors, square.Colors);
    EXPECT_EQ(loaded.Indices, square.Indices);
    EXPECT_EQ(loaded.Texture_Name, "Square.png");
    EXPECT_TRUE(loaded.Two_Sided);
    ASSERT_EQ(Level_Count(loaded), 1u);
    EXPECT_EQ(loaded.Levels[0].Indices, square.Levels[0].Indices);
    EXPECT_EQ(loaded.Levels[0].Error, 0.25f);

    // A closed mesh without a texture or levels keeps its flag clear, its name empty, no levels.
    Mesh plain = square;
    plain.Two_Sided = false;
    plain.Texture_Name.clear();
    plain.Levels.clear();
    EXPECT_EQ(Written(dir, plain).size(), Mesh_File_Bytes(4, 2, 0, {}));
    ASSERT_TRUE(Load_Mesh_File(dir / "good.dmesh", loaded, error)) << error;
    EXPECT_FALSE(loaded.Two_Sided);
    EXPECT_EQ(loaded.Texture_Name, "");
    EXPECT_EQ(Level_Count(loaded), 0u);
}

// A version-1 file is the same layout without the level section: it loads with no levels, and
// is held to its own exact size.
TEST(Mesh_File, VersionOneLoadsWithoutLevels) {
    Scratch_Dir dir;
    std::string bytes = Written(dir, Square());
    Put_U32(bytes, 8, 1);
    bytes.resize(Levels_At);
    Mesh loaded;
    std::string error;
    ASSERT_TRUE(Load_Mesh_File(dir.Write("v1.dmesh", bytes), loaded, error)) << error;
    EXPECT_EQ(loaded.Indices, Square().Indices);
    EXPECT_EQ(Level_Count(loaded), 0u);
    EXPECT_FALSE(Load_Mesh_File(dir.Write("v1-long.dmesh", bytes + std::string(8, '\0')), loaded, error));
    EXPECT_EQ(error, "the file holds 8 bytes after the data its counts give");
}

struct Bad_File {
    const char* Label;
    std::function<void(std::string&)> Damage;  // applied to the bytes of Square()'s file
    const char* Reason;                        // a part of the reason
};

const float Nan = std::numeric_limits<float>::quiet_NaN();
const float Inf = std::numeric_limits<float>::infinity();

const Bad_File Bad_Files[] = {
    {"empty", [](std::string& b) { b.clear(); }, "the file ends inside its header (truncated)"},
    {"cut inside the header", [](std::string& b) { b.resize(30); }, "the file ends inside its header"},
    {"cut inside the indices", [](std::string& b) { b.resize(Levels_At - 1); },
     "the file ends before the data its counts give (truncated): 228 bytes needed, 219 held"},
    {"cut before the level section", [](std::string& b) { b.resize(Levels_At); },
     "the file ends before the data its counts give (truncated): 228 bytes needed, 220 held"},
    {"cut inside the level table", [](std::string& b) { b.resize(Level_Row_At + 4); },
     "the file ends before the data its counts give (truncated): 244 bytes needed, 232 held"},
    {"cut inside a level's indices", [](std::string& b) { b.resize(b.size() - 1); },
     "the file ends before the data its counts give (truncated): 256 bytes needed, 255 held"},
    {"level count beyond the size", [](std::string& b) { Put_U32(b, Levels_At, 2); },
     "the file ends before the data its counts give"},
    {"level count beyond the limit", [](std::string& b) { Put_U32(b, Levels_At, 9); },
     "the model has 9 simplified levels, more than the limit of 8"},
    {"level count of all ones", [](std::string& b) { Put_U32(b, Levels_At, ~std::uint32_t{0}); },
     "the model has 4294967295 simplified levels"},
    {"level section's reserved field", [](std::string& b) { Put_U32(b, Levels_At + 4, 1); },
     "the level section's reserved field is not 0"},
    {"level as big as the full mesh", [](std::string& b) { Put_U64(b, Level_Row_At, 2); },
     "level 1: a triangle count of 2, where a level has at least 1 and fewer than the detail before it (2)"},
    {"level of no triangles", [](std::string& b) { Put_U64(b, Level_Row_At, 0); }, "level 1: a triangle count of 0,"},
    {"level triangle count of all ones", [](std::string& b) { Put_U64(b, Level_Row_At, ~std::uint64_t{0}); },
     "level 1: a triangle count of 18446744073709551615,"},
    {"level row's reserved field", [](std::string& b) { Put_U32(b, Level_Row_At + 12, 1); },
     "level 1: its reserved field is not 0"},
    {"level error NaN", [](std::string& b) { Put_F32(b, Level_Row_At + 8, Nan); },
     "level 1: its error is not a number between 0 and 1"},
    {"level error negative", [](std::string& b) { Put_F32(b, Level_Row_At + 8, -0.5f); },
     "level 1: its error is not a number between 0 and 1"},
    {"level index out of range", [](std::string& b) { Put_U32(b, Level_Indices_At + 8, 4); },
     "level 1: triangle 0 names vertex 4, beyond the 4 vertices"},
    {"vertex count beyond the size", [](std::string& b) { Put_U64(b, 16, 1'000'000); },
     "the file ends before the data its counts give"},
    {"triangle count beyond the size, within the limit",
     [](std::string& b) { Put_U64(b, 24, Max_Mesh_Triangles); }, "the file ends before the data its counts give"},
    {"triangles beyond the limit", [](std::string& b) { Put_U64(b, 24, Max_Mesh_Triangles + 1); },
     "the model has 20000001 triangles, more than the limit of 20000000"},
    {"vertices beyond the limit", [](std::string& b) { Put_U64(b, 16, ~std::uint64_t{0}); },
     "the vertex count 18446744073709551615 is not between 1 and 60000000"},
    {"no triangles", [](std::string& b) { Put_U64(b, 24, 0); }, "no triangles"},
    {"bytes after the last level", [](std::string& b) { b += "tail"; },
     "the file holds 4 bytes after the data its counts give"},
    {"wrong magic", [](std::string& b) { b[0] = 'X'; }, "not a mesh file"},
    {"text-mode copy", [](std::string& b) { b.replace(5, 2, "\n"); }, "not a mesh file"},
    {"unknown version", [](std::string& b) { Put_U32(b, 8, 3); },
     "mesh file version 3, this program reads versions 1 to 2"},
    {"version 0", [](std::string& b) { Put_U32(b, 8, 0); }, "mesh file version 0"},
    {"unknown flag", [](std::string& b) { Put_U32(b, 12, 3); }, "flags or reserved fields"},
    {"index out of range", [](std::string& b) { Put_U32(b, Indices_At + 4 * 4, 4); },
     "triangle 1 names vertex 4, beyond the 4 vertices"},
    {"NaN position", [](std::string& b) { Put_F32(b, Positions_At + 4 * 4, Nan); },
     "vertex 1 has a position that is not a finite number within 1000000 units"},
    {"infinite position", [](std::string& b) { Put_F32(b, Positions_At + 11 * 4, -Inf); },
     "vertex 3 has a position that is not a finite number"},
    {"position beyond the bound", [](std::string& b) { Put_F32(b, Positions_At, 2e6f); },
     "vertex 0 has a position that is not a finite number within"},
    {"normal not of unit length", [](std::string& b) { Put_F32(b, Positions_At + 12 * 4 + 2 * 4, -0.5f); },
     "vertex 0 has a normal that is not a unit vector"},
    {"NaN texture coordinate", [](std::string& b) { Put_F32(b, Positions_At + 24 * 4 + 4, Nan); },
     "vertex 0 has a texture coordinate that is not a finite number"},
    {"colour beyond 24 bits", [](std::string& b) { Put_U32(b, Positions_At + 32 * 4, 0x01000000); },
     "vertex 0 has a colour beyond 0xFFFFFF"},
    {"texture name climbing out", [](std::string& b) { b.replace(40, 10, "../sq.png\0", 10); },
     "the texture name is not a plain file name"},
    {"texture name's padding", [](std::string& b) { b[51] = 'x'; }, "the texture name's padding is not zero"},
};

class Mesh_Bad_File : public ::testing::TestWithParam<Bad_File> {};

TEST_P(Mesh_Bad_File, RefusedWithItsReasonAndNothingKept) {
    const Bad_File& c = GetParam();
    Scratch_Dir dir;
    std::string bytes = Written(dir, Square());
    c.Damage(bytes);
    const std::string path = dir.Write("bad.dmesh", bytes);
    Mesh mesh = Square();  // whatever it held before goes
    std::string error;
    EXPECT_FALSE(Load_Mesh_File(path, mesh, error));
    EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
    EXPECT_EQ(Triangle_Count(mesh), 0u);
    EXPECT_EQ(Vertex_Count(mesh), 0u);
    EXPECT_EQ(Mesh_File_Message(path, error), "Could not open " + path + " (" + error + ")");
}

void PrintTo(const Bad_File& c, std::ostream* os) {
    *os << c.Label;
}

INSTANTIATE_TEST_SUITE_P(Table, Mesh_Bad_File, ::testing::ValuesIn(Bad_Files),
                         Label_Test_Name{});

TEST(Mesh_File, MissingOrAFolder) {
    Scratch_Dir dir({"sub"});
    Mesh mesh;
    std::string error;
    EXPECT_FALSE(Load_Mesh_File(dir / "none.dmesh", mesh, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(Load_Mesh_File(dir / "sub", mesh, error));
    EXPECT_EQ(error, "it is a folder");
}

// The writer checks first: a mesh the reader would refuse never reaches the disk, and an earlier
// file of the same name stays as it was.
TEST(Mesh_File, WriterRefusesWhatTheReaderWouldRefuse) {
    const struct {
        const char* Label;
        std::function<void(Mesh&)> Damage;
        const char* Reason;
    } cases[] = {
        {"index out of range", [](Mesh& m) { m.Indices[5] = 9; }, "triangle 1 names vertex 9"},
        {"NaN normal", [](Mesh& m) { m.Normals[4] = Nan; }, "vertex 1 has a normal"},
        {"arrays of different lengths", [](Mesh& m) { m.Colors.pop_back(); }, "the vertex arrays differ"},
        {"indices not in threes", [](Mesh& m) { m.Indices.pop_back(); }, "do not come in threes"},
        {"no triangles", [](Mesh& m) { m.Indices.clear(); }, "no triangles"},
        {"texture name with a folder", [](Mesh& m) { m.Texture_Name = "a/b.png"; }, "plain file name"},
        {"level index out of range", [](Mesh& m) { m.Levels[0].Indices[1] = 7; }, "level 1: triangle 0 names vertex 7"},
        {"level as big as the full mesh", [](Mesh& m) { m.Levels[0].Indices = m.Indices; }, "level 1: a triangle count of 2,"},
        {"second level no smaller than the first", [](Mesh& m) { m.Levels.push_back(m.Levels[0]); },
         "level 2: a triangle count of 1, where a level has at least 1 and fewer than the detail before it (1)"},
        {"level indices not in threes", [](Mesh& m) { m.Levels[0].Indices.pop_back(); },
         "level 1: the indices do not come in threes"},
        {"level error beyond 1", [](Mesh& m) { m.Levels[0].Error = 1.5f; }, "level 1: its error is not a number"},
        {"more levels than the limit", [](Mesh& m) { m.Levels.resize(Max_Mesh_Levels + 1, m.Levels[0]); },
         "9 simplified levels, more than the limit of 8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Scratch_Dir dir;
        const std::string path = dir.Write("m.dmesh", "earlier");
        Mesh mesh = Square();
        c.Damage(mesh);
        std::string error;
        EXPECT_FALSE(Write_Mesh_File(path, mesh, error));
        EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
        EXPECT_EQ(File_Bytes(path), "earlier");
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}

// The writer's check compares the file with the bytes it writes for the mesh, a megabyte at a
// time: a mesh of several megabytes, so that a change past the first piece must be found too.
TEST(Mesh_File, HoldsExactlyTheMeshWritten) {
    Mesh big = Square();
    const std::size_t quads = 40'000;  // 160,000 vertices: about 5.8 MB of vertex arrays
    for (std::size_t q = 1; q < quads; ++q) {
        const auto base = static_cast<std::uint32_t>(4 * q);
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 3; ++i) big.Positions.push_back(big.Positions[3 * k + i] + float(q % 100));
            for (int i = 0; i < 3; ++i) big.Normals.push_back(big.Normals[3 * k + i]);
            for (int i = 0; i < 2; ++i) big.Tex_Coords.push_back(big.Tex_Coords[2 * k + i]);
            big.Colors.push_back(big.Colors[k]);
        }
        for (std::uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) big.Indices.push_back(base + i);
    }
    Scratch_Dir dir;
    const std::string path = dir / "big.dmesh";
    std::string error;
    ASSERT_TRUE(Write_Mesh_File(path, big, error)) << error;
    const std::string bytes = File_Bytes(path);
    ASSERT_GT(bytes.size(), std::size_t{5} << 20);
    EXPECT_TRUE(Mesh_File_Holds(path, big, error)) << error;

    const struct {
        const char* Label;
        std::function<void(std::string&)> Change;
    } files[] = {
        {"a byte changed in the first piece", [](std::string& b) { b[Positions_At + 1] ^= 1; }},
        {"a byte changed past the first megabyte", [](std::string& b) { b[b.size() - 100] ^= 0x40; }},
        {"the last byte cut off", [](std::string& b) { b.pop_back(); }},
        {"a byte more at the end", [](std::string& b) { b.push_back('\0'); }},
        {"empty", [](std::string& b) { b.clear(); }},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.Label);
        std::string changed = bytes;
        f.Change(changed);
        const std::string other = dir.Write("changed.dmesh", changed);
        EXPECT_FALSE(Mesh_File_Holds(other, big, error));
        EXPECT_EQ(error, "the file does not hold the mesh as written");
    }
    // The same file against a mesh that differs from it only in its level's error.
    Mesh other_mesh = big;
    other_mesh.Levels[0].Error = 0.5f;
    EXPECT_FALSE(Mesh_File_Holds(path, other_mesh, error));
    EXPECT_FALSE(Mesh_File_Holds(dir / "none.dmesh", big, error));
    EXPECT_EQ(error, "No such file or directory");
}

TEST(Mesh_File, SuffixInAnyCase) {
    for (const char* yes : {"a.dmesh", "/x/B.DMESH", ".dmesh"}) EXPECT_TRUE(Is_Mesh_File_Name(yes)) << yes;
    for (const char* no : {"a.def", "dmesh", "a.dmesh.png", ""}) EXPECT_FALSE(Is_Mesh_File_Name(no)) << no;
}

}  // namespace
