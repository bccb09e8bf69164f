// The back-face test shared by both cameras: which faces make the draw list, in what order,
// and what the list keeps beyond its count.
#include <cfloat>
#include <cmath>

#include "pipeline_fixture.h"

namespace pipeline_test {
namespace {

// The cameras sit at (-55, 0, Camera_Z) and (55, 0, Camera_Z).
TEST(Cull, ListsAFaceWhenEitherCameraIsInFrontOfItOrInItsPlane) {
    struct Case {
        const char* Name;
        Vector3 Normal;
        float Plane_Offset;
        bool Listed;
    };
    const Case cases[] = {
        {"both cameras in the plane", {0, 0, 1}, Camera_Z, true},
        {"plane just beyond both cameras", {0, 0, 1}, std::nextafter(Camera_Z, FLT_MAX), false},
        {"edge-on to eye 1, from behind to eye 0", {1, 0, 0}, 55, true},
        {"edge-on to eye 0, from behind to eye 1", {-1, 0, 0}, 55, true},
        {"just behind both", {1, 0, 0}, std::nextafter(55.0f, FLT_MAX), false},
        {"seen by eye 1 only", {1, 0, 0}, 1, true},
        {"horizontal plane through both cameras", {0, 1, 0}, 0, true},
        {"horizontal plane just above both", {0, 1, 0}, FLT_MIN, false},
        {"facing the viewer", {0, 0, 1}, 0, true},
        {"turned away from both", {0, 0, -1}, 0, false},
    };
    for (const Case& c : cases) {
        auto scene = Viewed_Scene();
        scene->Face_Count = 1;
        scene->Faces[1].Normal = c.Normal;
        scene->Faces[1].Plane_Offset = c.Plane_Offset;
        Cull_Faces(*scene);
        EXPECT_EQ(scene->Visible_Count, c.Listed ? 1 : 0) << c.Name;
        if (c.Listed) {
            EXPECT_EQ(scene->Draw_List[1], 1) << c.Name;
        }
    }
}

// A cube of half-size 1 about the origin: the face toward the viewer is seen by both cameras,
// each side face by the camera on its side, and the back, top and bottom by neither.
TEST(Cull, ClosedCubeKeepsOnlyFacesTurnedTowardACameraInAscendingOrder) {
    auto scene = Viewed_Scene();
    const Vector3 normals[] = {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};
    scene->Face_Count = 6;
    for (int f = 1; f <= 6; ++f) {
        scene->Faces[f].Normal = normals[f - 1];
        scene->Faces[f].Plane_Offset = 1;
    }
    Cull_Faces(*scene);
    ASSERT_EQ(scene->Visible_Count, 3);
    EXPECT_EQ(scene->Draw_List[1], 2);  // +x: eye 1 only
    EXPECT_EQ(scene->Draw_List[2], 4);  // +z: both
    EXPECT_EQ(scene->Draw_List[3], 5);  // -x: eye 0 only
}

TEST(Cull, RebuildsTheCountAndLeavesEntriesAboveItAlone) {
    auto scene = Viewed_Scene();
    for (int i = 0; i <= Max_Faces; ++i) scene->Draw_List[i] = 99;
    scene->Visible_Count = 7;
    const std::int16_t no_faces[] = {0, -3};  // no model yet; a negative count read from a file
    for (std::int16_t count : no_faces) {
        scene->Face_Count = count;
        Cull_Faces(*scene);
        EXPECT_EQ(scene->Visible_Count, 0) << count;
    }
    scene->Face_Count = 3;
    for (int f = 1; f <= 3; ++f) scene->Faces[f].Normal = {0, 0, f == 2 ? -1.0f : 1.0f};
    Cull_Faces(*scene);
    EXPECT_EQ(scene->Visible_Count, 2);
    EXPECT_EQ(scene->Draw_List[1], 1);
    EXPECT_EQ(scene->Draw_List[2], 3);
    EXPECT_EQ(scene->Draw_List[0], 99);
    for (int i = 3; i <= Max_Faces; ++i) ASSERT_EQ(scene->Draw_List[i], 99) << i;
}

TEST(Cull, FaultsRaise) {
    auto scene = Viewed_Scene();
    scene->Face_Count = 1;
    scene->Faces[1].Normal = {0, 0, FLT_MAX};  // the camera offset passes the float32 range
    EXPECT_EQ(Fault_Kind_Of([&] { Cull_Faces(*scene); }), Fault_Kind::Overflow);
    scene->Faces[1].Normal = {0, 0, 1};
    scene->Face_Count = Max_Faces + 1;
    EXPECT_EQ(Fault_Kind_Of([&] { Cull_Faces(*scene); }), Fault_Kind::Subscript_Out_Of_Range);
}

}  // namespace
}  // namespace pipeline_test
