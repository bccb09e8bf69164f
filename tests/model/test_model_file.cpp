// Loading model definition files: a table of small files at the edges of the syntax and of
// the loader's checks, what a load stores and leaves alone, and the face normals.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "model/model_file.h"
#include "model/rotation.h"
#include "model_test_support.h"

namespace {

// The position comes in as text, so a case can pass "nan,0,0" where numbers belong. After it come
// the normal 0,0,1, the texture coordinates 0.25 and 0.75, and the colour in decimal: the default
// 0xC08040 is written as 12615744. The record brings its own line end.
std::string Corner(const std::string& xyz, std::int32_t color = 0xC08040) {
    return xyz + ",0,0,1,0.25,0.75," + std::to_string(color) + "\n";
}

// The unit square in the z = 0 plane, wound toward +z.
const std::string Square_Corners = Corner("0,0,0") + Corner("1,0,0") + Corner("1,1,0") + Corner("0,1,0");
// The strings here and the table of fixtures are built from one another during static
// initialisation, which runs from top to bottom within a file, so each must stay below the ones it
// uses.
const std::string Square = "4\n" + Square_Corners;

// The square with its first corner record replaced.
std::string Square_With_First(const std::string& record) {
    // The other three corners are good, so whatever a load reports comes from the record passed
    // in. That record must end with its own line end, or it would run into the next one.
    return "4\n" + record + Corner("1,0,0") + Corner("1,1,0") + Corner("0,1,0");
}

// The count is text rather than a number, so that fixtures can pass "2.5", "-" or thousands of
// zeros in its place.
std::string Model(const std::string& count, const std::string& faces = "") {
    return "\"t.png\"\n" + count + "\n" + faces;
}

// Face_Count is checked after failed loads too and shows how far the loader got. It stays 0 when
// the count itself is refused, as with 40000, and holds the count when the fault comes later: 331
// fits an int16 and is stored before it is refused.
struct Fixture {
    const char* Label;
    std::string Text;
    Outcome Expected;
    int Face_Count;                 // after the load, in a scene that starts all zero
    const char* Texture = "t.png";  // the name handed to the texture loader when it loads
};

// Some rows sit exactly on an edge. 32767.5 lies halfway and goes to the even 32768, one more than
// an int16 holds. For the normal beyond float32, the edges (1e20, 0, 0) and (0, 1e20, 0) have a
// cross product of length 1e40, while a float32 ends near 3.4e38, although each coordinate fits.
// The limit on a field is 4096 characters: 4095 zeros and a 1 just fit, and one more zero does
// not.
const Fixture Fixtures[] = {
    // Counts.
    {"no faces", Model("0"), Outcome::Loads, 0},
    {"a negative count is a model without faces", Model("-2"), Outcome::Loads, -2},
    {"331 faces fail before any face is read", Model("331", Square), Outcome::Load_Error, 331},
    {"a count beyond int16", Model("40000", Square), Outcome::Load_Error, 0},
    {"counts round half to even: 2.5 is 2", Model("2.5", Square + Square), Outcome::Loads, 2},
    {"3.5 corners round to 4", Model("1", "3.5\n" + Square_Corners), Outcome::Loads, 1},
    {"32767.5 rounds beyond int16", Model("32767.5", Square), Outcome::Load_Error, 0},
    {"five corner records", Model("1", "5\n" + Square_Corners + Corner("0,2,0")), Outcome::Load_Error, 1},
    {"a corner count whose n - 1 overflows", Model("1", "-32768\n"), Outcome::Load_Error, 1},
    {"a face with no corners in a zero scene", Model("1", "0\n"), Outcome::Normals_Error, 1},
    // The end of the file.
    {"empty file", "", Outcome::Load_Error, 0},
    {"only the texture name", "\"t.png\"\n", Outcome::Load_Error, 0},
    {"ends inside a corner record", Model("1", "4\n" + Corner("0,0,0") + "1,0,0,0,0"), Outcome::Load_Error,
     1},
    {"ends after a trailing comma",
     Model("1", "4\n" + Corner("0,0,0") + Corner("1,0,0") + Corner("1,1,0") + "0,1,0,0,0,1,0,0,"),
     Outcome::Load_Error, 1},
    {"the last colour may end the file", Model("1", Square.substr(0, Square.size() - 1)), Outcome::Loads, 1},
    {"text after the last record is never read", Model("1", Square + "junk,,\"never closed\n\x01"),
     Outcome::Loads, 1},
    // Geometry that the normals reject.
    {"corners 0 to 2 coincide",
     Model("1", "4\n" + Corner("0,0,0") + Corner("0,0,0") + Corner("0,0,0") + Corner("0,1,0")),
     Outcome::Normals_Error, 1},
    {"a normal beyond float32",
     Model("1", "4\n" + Corner("0,0,0") + Corner("1e20,0,0") + Corner("1e20,1e20,0") + Corner("0,1e20,0")),
     Outcome::Normals_Error, 1},
    // Fields that hold no number.
    {"an empty field", Model("1", Square_With_First("0,,0,0,0,1,0,0,0\n")), Outcome::Load_Error, 1},
    {"a blank line where the count belongs", "\"t.png\"\n\n1\n" + Square, Outcome::Load_Error, 0},
    {"a comma before a line end leaves an empty field", Model("1", "4,\n" + Square_Corners),
     Outcome::Load_Error, 1},
    {"text", Model("one", Square), Outcome::Load_Error, 0},
    {"nan", Model("1", Square_With_First(Corner("nan,0,0"))), Outcome::Load_Error, 1},
    {"inf", Model("1", Square_With_First(Corner("0,-inf,0"))), Outcome::Load_Error, 1},
    {"hexadecimal", Model("0x1", Square), Outcome::Load_Error, 0},
    {"a bare sign", Model("-", Square), Outcome::Load_Error, 0},
    {"a bare point", Model(".", Square), Outcome::Load_Error, 0},
    {"two points", Model("1.2.3", Square), Outcome::Load_Error, 0},
    {"an exponent without digits", Model("1e", Square), Outcome::Load_Error, 0},
    {"a quoted number", Model("\"1\"", Square), Outcome::Load_Error, 0},
    {"a field one character over the limit", Model(std::string(4096, '0') + "1", Square), Outcome::Load_Error,
     0},
    {"a field of exactly the limit", Model(std::string(4095, '0') + "1", Square), Outcome::Loads, 1},
    {"leading blanks count toward the limit", Model(std::string(4096, ' ') + "1", Square),
     Outcome::Load_Error, 0},
    // Ranges of the three types.
    {"a coordinate beyond float32", Model("1", Square_With_First(Corner("1e39,0,0"))), Outcome::Load_Error,
     1},
    {"a coordinate beyond double", Model("1", Square_With_First(Corner("0,0,-1e400"))), Outcome::Load_Error,
     1},
    {"the largest float32 as tu", Model("1", Square_With_First("0,0,0,0,0,1,3.4028234e38,0,0\n")),
     Outcome::Loads, 1},
    {"values too small for double read as 0", Model("1", Square_With_First("0,0,0,0,0,1,1e-400,-1e-50,0\n")),
     Outcome::Loads, 1},
    {"a colour beyond int32", Model("1", Square_With_First("0,0,0,0,0,1,0,0,2147483648\n")),
     Outcome::Load_Error, 1},
    {"the int32 extremes as colours",
     Model("1", "4\n0,0,0,0,0,1,0,0,2147483647\n1,0,0,0,0,1,0,0,-2147483648\n" + Corner("1,1,0") +
                    Corner("0,1,0")),
     Outcome::Loads, 1},
    // Syntax that must load.
    {"exponents, signs and bare fractions",
     Model("1E0",
           "4\n" + Corner("0,0,0") + Corner("1.5E+00,0,0") + Corner("+1.5,15e-1,-0") + Corner(".0,1.,0")),
     Outcome::Loads, 1},
    {"blanks, tabs and fields spread over lines",
     " \"t.png\" \t\n 1 \r\n 4\t\n0 0 0 , 0\n0 1 , 0.25 0.75 "
     "7\r1,0,0,0,0,1,0,0,7\r\n1,1,0,0,0,1,0,0,7\n0,1,0,0,0,1,0,0,7",
     Outcome::Loads, 1},
    {"a quoted name may hold commas", "\"a, b.png\" ,0\n", Outcome::Loads, 0, "a, b.png"},
    {"an unquoted name is trimmed", "  my texture.png  ,0\n", Outcome::Loads, 0, "my texture.png"},
    {"a quote that never closes", "\"t.png\n0\n", Outcome::Load_Error, 0},
    {"text after a closing quote", "\"t\".png\n0\n", Outcome::Load_Error, 0},
};

// Try_Load_Model, for files the user opens, must end every fixture as the load does, but as a
// returned message: no message box and no end of the process.
std::string Trial_Message(const Temp_Dir& dir, std::vector<std::string>& textures) {
    // The trial gets a scene of its own, so nothing that the ordinary load stored can help it or
    // change its result.
    auto scene = std::make_unique<Scene>();
    Fake_Host host;
    // This text survives only if the call below throws. The exception is swallowed, and the caller
    // then sees a message that matches none of the expected ones.
    std::string message = "raised";
    try {
        message = Try_Load_Model(*scene, dir.Path.string(), "F.def",
                                 [&](const std::string& name) { textures.push_back(name); });
    } catch (...) {
    }
    // The addition makes even a correct message differ from the expected one, so a message box
    // fails the comparison in the caller.
    if (!host.Shown_Messages.empty()) message += " (and a message box)";
    return message;
}

// Each fixture is loaded twice from the same file, first by Load_Model through Try_Load and then
// by Try_Load_Model. The directory and the scenes are new for each row, and the checks are EXPECT,
// so one bad row neither affects nor hides the rows after it.
TEST(Model_File, FixturesLoadOrFailWithTheirMessage) {
    for (const Fixture& f : Fixtures) {
        // The label is added to each failure reported in this pass of the loop, and without it the
        // row could not be told from the output.
        SCOPED_TRACE(f.Label);
        Temp_Dir dir;
        dir.Write_Model("F.def", f.Text);
        auto scene = std::make_unique<Scene>();
        const Load_Result r = Try_Load(*scene, dir.Path, "F.def");
        EXPECT_EQ(r.Result, f.Expected);
        EXPECT_EQ(scene->Face_Count, f.Face_Count);
        // A good file must lead to exactly one call of the texture loader: a second call would
        // make the list longer than the one expected name.
        if (f.Expected == Outcome::Loads)
            EXPECT_EQ(r.Textures, std::vector<std::string>{f.Texture});
        else
            EXPECT_TRUE(r.Textures.empty()) << "the texture is loaded only after a good file";

        std::vector<std::string> trial_textures;
        // The last branch can stand for the normals error because no row of the table expects
        // Wrong_Ending.
        const std::string message = f.Expected == Outcome::Loads        ? ""
                                    : f.Expected == Outcome::Load_Error ? Load_Error_Message
                                                                        : Normals_Error_Message;
        // This call also fills trial_textures, so it has to come before the comparison of the two
        // lists.
        EXPECT_EQ(Trial_Message(dir, trial_textures), message);
        EXPECT_EQ(trial_textures, r.Textures);
    }
}

TEST(Model_File, MissingOrUnreadableFileFails) {
    Temp_Dir dir;
    // A directory with a model's name covers a path that exists but has no contents to read. On
    // some systems opening it succeeds and only the read fails, so checking the open alone is not
    // enough.
    std::filesystem::create_directory(dir.Models() / "Directory.def");
    auto scene = std::make_unique<Scene>();
    EXPECT_EQ(Try_Load(*scene, dir.Path, "Missing.def").Result, Outcome::Load_Error);
    EXPECT_EQ(Try_Load(*scene, dir.Path, "Directory.def").Result, Outcome::Load_Error);
    // The path is the program's directory, "/Models/", then the name: nothing else is tried.
    dir.Write_Model("Here.def", Model("0"));
    // With Models itself as the root, the path asked for is Models/Models/Here.def, which does not
    // exist. A loader that also tried the file right under its root would find Here.def and load
    // it.
    EXPECT_EQ(Try_Load(*scene, dir.Models(), "Here.def").Result, Outcome::Load_Error);
    EXPECT_EQ(Try_Load(*scene, dir.Path, "Here.def").Result, Outcome::Loads);
}

TEST(Model_File, StoresCornersColoursAndTextureCoordinates) {
    Temp_Dir dir;
    // The fields of a record are x, y, z, the three parts of the normal, tu, tv and the colour.
    // Their values differ enough that fields read in the wrong order show up below. The corners
    // form a 3 by 4 rectangle at z = 3, so the face has a valid normal and the load can succeed.
    dir.Write_Model("Q.def", Model("1",
                                   "4\n1,2,3,0.5,0.25,1,0.125,0.375,1\n"
                                   "4,2,3,0,0,1,0.5,0.625,2\n"
                                   "4,6,3,0,0,2,0.75,0.875,3\n"
                                   "1,6,3,-1,0,1,1,0,4\n"));
    auto scene = std::make_unique<Scene>();
    ASSERT_EQ(Try_Load(*scene, dir.Path, "Q.def").Result, Outcome::Loads);
    // Faces are numbered from 1, here and in Lit_Vertices and Draw_List, so the first face in the
    // file is at index 1.
    const Face_Record& face = scene->Faces[1];
    EXPECT_EQ(face.Color, 4) << "the last corner record's colour is kept";
    EXPECT_EQ(face.Vertex[2].x, 4);
    EXPECT_EQ(face.Vertex[2].y, 6);
    EXPECT_EQ(face.Vertex[3].x, 1);
    EXPECT_EQ(face.Vertex_Normal[0].x, 0.5f);
    EXPECT_EQ(face.Vertex_Normal[0].y, 0.25f);
    EXPECT_EQ(face.Vertex_Normal[2].z, 2) << "corner normals are kept as read, not normalised";
    // These are sums of powers of two that a float holds exactly, so plain equality is enough
    // here.
    const float tu[] = {0.125f, 0.5f, 0.75f, 1}, tv[] = {0.375f, 0.625f, 0.875f, 0};
    // The file gives each texture coordinate once, but every eye has its own set of lit vertices,
    // and the loader must fill them all.
    for (int e = 0; e < Eye_Count; ++e)
        for (int k = 0; k < Corner_Count; ++k) {
            // The failure message ends in two digits, the eye and then the corner: "12" is corner
            // 2 for eye 1.
            EXPECT_EQ(scene->Lit_Vertices[e][1][k].tu, tu[k]) << e << k;
            EXPECT_EQ(scene->Lit_Vertices[e][1][k].tv, tv[k]) << e << k;
        }
    EXPECT_EQ(scene->Draw_List[1], 1);
}

TEST(Model_File, FifthCornerFailsAfterItsPositionIsStored) {
    Temp_Dir dir;
    // Square begins with its corner count, so dropping the first character and putting "5" in
    // front gives the same four corners under a count of five, followed by the fifth record.
    dir.Write_Model("Five.def", Model("1", "5" + Square.substr(1) + "7,8,9,0,0,1,0,0,5\n"));
    auto scene = std::make_unique<Scene>();
    EXPECT_EQ(Try_Load(*scene, dir.Path, "Five.def").Result, Outcome::Load_Error);
    // Index 4 is the fifth corner. Its position is already in the face when the load fails, so a
    // failed load does not leave the scene untouched.
    EXPECT_EQ(scene->Faces[1].Vertex[4].x, 7);
    EXPECT_EQ(scene->Faces[1].Vertex[4].z, 9);
    // The colour is still that of the fourth record, the default of Corner, and not the 5 that
    // ends the fifth.
    EXPECT_EQ(scene->Faces[1].Color, 0xC08040) << "the fifth record's colour is never stored";
}

TEST(Model_File, ReloadingReplacesTheModelAndKeepsWhatItDoesNotSupply) {
    Temp_Dir dir;
    // The second face lies at z = 5 and has another colour, so the two faces cannot be mistaken
    // for each other.
    const std::string shifted =
        "4\n" + Corner("0,0,5", 9) + Corner("1,0,5", 9) + Corner("1,1,5", 9) + Corner("0,1,5", 9);
    dir.Write_Model("Two.def", Model("2", Square + shifted));
    dir.Write_Model("One.def", Model("1", Square));
    dir.Write_Model("Empty_Face.def", Model("1", "0\n"));
    auto scene = std::make_unique<Scene>();
    ASSERT_EQ(Try_Load(*scene, dir.Path, "Two.def").Result, Outcome::Loads);
    // This is a copy and not a reference, because the loads and rotations below overwrite the
    // scene's own record.
    const Face_Record first = scene->Faces[1];
    const float second_tu = scene->Lit_Vertices[1][2][3].tu;

    // Reloading undoes a rotation.
    Rotate_Model(*scene, 0.3f, 0.4f, 0);
    // If the rotation had changed nothing, the comparison after the reload would prove nothing, so
    // this must hold first.
    ASSERT_NE(scene->Faces[1].Vertex[1].x, first.Vertex[1].x);
    ASSERT_EQ(Try_Load(*scene, dir.Path, "Two.def").Result, Outcome::Loads);
    // The whole record is compared byte by byte, so a field that a rotation changes and a load
    // does not set again would fail here, even if no other check names it.
    EXPECT_EQ(std::memcmp(&scene->Faces[1], &first, sizeof first), 0);

    // A smaller model leaves the faces above its count as they were.
    Rotate_Model(*scene, 0.3f, 0.4f, 0);
    // The copy is taken after the rotation. The turned values differ from those in Two.def, so the
    // check below would notice if the smaller load reset face 2 as well as if it cleared it.
    const Face_Record turned_second = scene->Faces[2];
    ASSERT_EQ(Try_Load(*scene, dir.Path, "One.def").Result, Outcome::Loads);
    EXPECT_EQ(scene->Face_Count, 1);
    EXPECT_EQ(std::memcmp(&scene->Faces[2], &turned_second, sizeof turned_second), 0);
    EXPECT_EQ(scene->Lit_Vertices[1][2][3].tu, second_tu);

    // A face with no corner records keeps the previous corners and colour, and gets its
    // normal from them.
    ASSERT_EQ(Try_Load(*scene, dir.Path, "Empty_Face.def").Result, Outcome::Loads);
    // One.def was loaded in between, but its only face is the same square as the first face of
    // Two.def, so the copy in first still holds the expected values.
    EXPECT_EQ(scene->Faces[1].Color, first.Color);
    EXPECT_EQ(scene->Faces[1].Vertex[2].x, first.Vertex[2].x);
    // The kept corners give the edges (1, 0, 0) and (0, 1, 0), whose cross product is (0, 0, 1).
    // The same file in a zero scene fails, as a fixture above shows, because there all the corners
    // coincide.
    EXPECT_EQ(scene->Faces[1].Normal.z, 1);
}

TEST(Model_File, LoadsWithoutATextureLoader) {
    Temp_Dir dir;
    dir.Write_Model("Q.def", Model("1", Square));
    Fake_Host host;
    auto scene = std::make_unique<Scene>();
    // Load_Model is called directly because Try_Load always passes a texture loader. Nothing here
    // catches an exception, so a load that ended the process would fail the test.
    Load_Model(*scene, dir.Path.string(), "Q.def", Texture_Loader{});
    EXPECT_EQ(scene->Face_Count, 1);
    EXPECT_TRUE(host.Shown_Messages.empty());
}

// Compute_Normals on its own: the corners are set directly.
struct Normal_Case {
    // These are corners 0 to 2, the only ones that the normal is worked out from.
    Vector3 V[3];
    Vector3 Normal;
    float Plane_Offset;
};

TEST(Compute_Normals, UnitNormalAndPlaneOffset) {
    // The offset is the dot product of the normal and a corner: (0, 0, 1) with (0, 0, 5) gives 5.
    // The third case winds the other way round, so its edges (0, 1, 0) and (1, 0, 0) give a normal
    // toward -z. In the last, (20, -15, 0) / 25 is (0.8, -0.6, 0), and with corner (1, 2, 3) the
    // offset is 0.8 - 1.2 = -0.4.
    const Normal_Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 0, 1}, 0},
        {{{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}, {0, 0, 1}, 5},
        {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 0, -1}, 0},
        // a = (3, 4, 0), b = (0, 0, 5): N = (20, -15, 0), length 25.
        {{{1, 2, 3}, {4, 6, 3}, {4, 6, 8}}, {0.8f, -0.6f, 0}, static_cast<float>(0.8f * 1.0 + -0.6f * 2.0)},
    };
    for (const Normal_Case& c : cases) {
        auto scene = std::make_unique<Scene>();
        scene->Face_Count = 1;
        // The fourth corner stays at the origin, which in the second case lies off the plane z =
        // 5, so using it would spoil the result.
        for (int k = 0; k < 3; ++k) scene->Faces[1].Vertex[k] = c.V[k];
        Compute_Normals(*scene);
        const Face_Record& f = scene->Faces[1];
        // 0.8 and -0.6 have no exact float form, so the comparison allows a difference of a few
        // units in the last place.
        EXPECT_FLOAT_EQ(f.Normal.x, c.Normal.x);
        EXPECT_FLOAT_EQ(f.Normal.y, c.Normal.y);
        EXPECT_FLOAT_EQ(f.Normal.z, c.Normal.z);
        EXPECT_FLOAT_EQ(f.Plane_Offset, c.Plane_Offset);
    }
}

TEST(Compute_Normals, DegenerateFaceEndsTheProcess) {
    Fake_Host host;
    auto scene = std::make_unique<Scene>();
    // Face 2 is a good face: with its corner 0 left at the origin it would get the normal (0, 0,
    // 1). That is why a z of 0 at the end shows that the pass never came to it.
    scene->Face_Count = 2;
    for (int k = 0; k < 3; ++k) scene->Faces[1].Vertex[k] = Vector3{0, 0, 0};  // 0/0
    scene->Faces[2].Vertex[1] = {1, 0, 0};                                     // never reached
    scene->Faces[2].Vertex[2] = {1, 1, 0};
    EXPECT_THROW(Compute_Normals(*scene), Process_Ended);
    // The list must hold this one message and no other, so a pass that went on to report more
    // faults would fail too.
    EXPECT_EQ(host.Messages(), std::vector<std::string>{Normals_Error_Message});
    EXPECT_EQ(scene->Faces[2].Normal.z, 0) << "the pass stops at the first fault";
}

TEST(Compute_Normals, NoFacesNoWork) {
    Fake_Host host;
    // The negative count needs a signed comparison in the loop over the faces: taken as unsigned,
    // -2 would be a huge count. The host outlives both passes, so a message from either one would
    // be seen.
    for (std::int16_t count : {0, -2}) {
        auto scene = std::make_unique<Scene>();
        scene->Face_Count = count;
        Compute_Normals(*scene);  // face 1 would be 0/0
        EXPECT_TRUE(host.Shown_Messages.empty());
    }
}

}  // namespace
