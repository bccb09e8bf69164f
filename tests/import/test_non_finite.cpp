// Positions that are no numbers: a vertex no triangle uses may hold a NaN and the model still
// imports (a glTF file found by fuzzing has one); a corner a triangle uses that is not finite is
// the file's fault, reported as such.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "import/mesh.h"
#include "import_test_support.h"

namespace {

Read_Result Square_With(Vec3 extra, bool extra_used) {
    Read_Result read;
    Import_Mesh& m = read.Geometry;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, extra}) {
        Vertex v;
        v.Position = p;
        m.Vertices.push_back(v);
    }
    m.Triangles = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
    if (extra_used) m.Triangles.push_back({{0, 1, 4}, 0});
    m.Materials.resize(1);
    return read;
}

TEST(Import_Non_Finite, AnUnusedVertexMayHoldAnything) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    for (Vec3 odd : {Vec3{nan, 0, 0}, Vec3{0, inf, -inf}, Vec3{1e300, 1e300, 1e300}}) {
        Read_Result read = Square_With(odd, false);
        ASSERT_NO_THROW(Map_To_Model_Space(read, Up_Axis::Y));
        for (const Vertex& v : read.Geometry.Vertices)
            EXPECT_TRUE(std::isfinite(v.Position.x) && std::isfinite(v.Position.y) &&
                        std::isfinite(v.Position.z));
    }
}

TEST(Import_Non_Finite, AUsedCornerThatIsNoNumberIsTheFilesFault) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Read_Result read = Square_With(Vec3{nan, 0, 0}, true);
    try {
        Map_To_Model_Space(read, Up_Axis::Y);
        ADD_FAILURE() << "no error";
    } catch (const Import_Error& e) {
        EXPECT_STREQ(e.what(), "a corner that is not at a finite position");
    }
}

TEST(Import_Non_Finite, TheFuzzedGlbWithANanVertexImports) {
    Scratch_Dir out;
    Import_Options options;
    options.Format = Output_Format::Definition;  // the simplified model definition file
    options.Name = "Model";
    const Import_Report report = Convert_Model(Fixture("unused-nan-vertex.glb"), options, out.Path.string());
    EXPECT_GT(report.Faces, 0);
    EXPECT_EQ(Load_Output(out.Path, "Model").Failure, "");
}

}  // namespace
