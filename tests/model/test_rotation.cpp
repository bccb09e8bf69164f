// Rotation matrices and turning the model's stored data in place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "model/rotation.h"

namespace {

constexpr float Quarter = static_cast<float>(std::numbers::pi / 2);

void Expect_Near(const Vector3& got, const Vector3& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

Matrix3 Filled(float value) {
    Matrix3 M;
    for (auto& row : M.m)
        for (float& x : row) x = value;
    return M;
}

TEST(Rotation_Matrix, SettersTouchOnlyTheirFourEntries) {
    struct Case {
        void (*Set)(Matrix3&, float);
        int Rows[2];  // the entries [r][c] for r, c in Rows are set; the rest keep 7
    };
    const Case cases[] = {{Matrix_Rotate_X, {1, 2}}, {Matrix_Rotate_Y, {0, 2}}, {Matrix_Rotate_Z, {0, 1}}};
    for (const Case& c : cases) {
        Matrix3 M = Filled(7);
        c.Set(M, 0.5f);
        const int a = c.Rows[0], b = c.Rows[1];
        const float cosine = static_cast<float>(std::cos(0.5)), sine = static_cast<float>(std::sin(0.5));
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                const bool set = (r == a || r == b) && (col == a || col == b);
                if (!set) {
                    EXPECT_EQ(M.m[r][col], 7) << r << col;
                }
            }
        EXPECT_EQ(M.m[a][a], cosine);
        EXPECT_EQ(M.m[b][b], cosine);
        // The sine below the diagonal is positive for x and z, above it for y.
        const float sign = c.Set == Matrix_Rotate_Y ? -1 : 1;
        EXPECT_EQ(M.m[b][a], sign * sine);
        EXPECT_EQ(M.m[a][b], -sign * sine);
    }
}

TEST(Rotation_Matrix, MultiplyAppliesItsFirstArgumentFirst) {
    Matrix3 P, Q, R;
    Matrix_Identity(P);
    Matrix_Rotate_X(P, Quarter);
    Matrix_Identity(Q);
    Matrix_Rotate_Z(Q, Quarter);
    Matrix_Multiply(P, Q, R);  // R = Q.P
    const Vector3 v{0, 1, 0};
    Vector3 first, then, at_once;
    Transform_Vector(v, P, first);
    Transform_Vector(first, Q, then);
    Transform_Vector(v, R, at_once);
    Expect_Near(at_once, then, 1e-6f, "Q.P v = Q (P v)");
    Expect_Near(at_once, {0, 0, 1}, 1e-6f, "x turns y to z, then z leaves z");
    // The other order gives another result: y -> -x by Rz, then x stays under Rx.
    Matrix_Multiply(Q, P, R);
    Transform_Vector(v, R, at_once);
    Expect_Near(at_once, {-1, 0, 0}, 1e-6f, "P.Q v");
}

TEST(Rotation_Matrix, TransformMayWriteOverItsInput) {
    Matrix3 M;
    Matrix_Identity(M);
    Matrix_Rotate_Z(M, Quarter);
    Vector3 v{1, 2, 3};
    Transform_Vector(v, M, v);
    Expect_Near(v, {-2, 1, 3}, 1e-6f, "in place");
}

// A scene with one face whose corners, corner normals and normal all hold `v`.
std::unique_ptr<Scene> One_Face(const Vector3& v) {
    auto scene = std::make_unique<Scene>();
    scene->Face_Count = 1;
    Face_Record& f = scene->Faces[1];
    for (int i = 0; i < Corner_Count; ++i) f.Vertex[i] = f.Vertex_Normal[i] = v;
    f.Normal = v;
    f.Vertex[4] = {9, 9, 9};
    f.Color = 0x123456;
    f.Distance = 55;
    f.Plane_Offset = 66;
    return scene;
}

TEST(Rotate_Model, QuarterTurns) {
    struct Case {
        float ax, ay, az;
        Vector3 In, Out;
    };
    const Case cases[] = {
        {Quarter, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {Quarter, 0, 0, {0, 0, 1}, {0, -1, 0}},
        {0, Quarter, 0, {1, 0, 0}, {0, 0, -1}},
        {0, 0, Quarter, {1, 0, 0}, {0, 1, 0}},
        {-Quarter, 0, 0, {0, 1, 0}, {0, 0, -1}},
        // x first, then y: y -> z -> x. The other order would give z.
        {Quarter, Quarter, 0, {0, 1, 0}, {1, 0, 0}},
        // then z: x -> y.
        {Quarter, Quarter, Quarter, {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        auto scene = One_Face(c.In);
        Rotate_Model(*scene, c.ax, c.ay, c.az);
        const Face_Record& f = scene->Faces[1];
        Expect_Near(f.Normal, c.Out, 1e-6f, "normal");
        for (int i = 0; i < Corner_Count; ++i) {
            Expect_Near(f.Vertex[i], c.Out, 1e-6f, "corner");
            Expect_Near(f.Vertex_Normal[i], c.Out, 1e-6f, "corner normal");
        }
        // Left alone: the fifth slot, the plane offset, the colour and the distance.
        EXPECT_EQ(f.Vertex[4].x, 9);
        EXPECT_EQ(f.Plane_Offset, 66);
        EXPECT_EQ(f.Color, 0x123456);
        EXPECT_EQ(f.Distance, 55);
    }
}

TEST(Rotate_Model, ZeroAnglesChangeNothing) {
    auto scene = One_Face({0.1f, -73.25f, 3e30f});
    const Face_Record before = scene->Faces[1];
    Rotate_Model(*scene, 0, -0.0f, 0);
    EXPECT_EQ(std::memcmp(&scene->Faces[1], &before, sizeof before), 0);
}

TEST(Rotate_Model, TwoAnglesAtOnceEqualOneAfterTheOther) {
    const float ax = 0.3f, ay = -1.1f;
    auto together = One_Face({12.5f, -80, 33});
    auto apart = One_Face({12.5f, -80, 33});
    Rotate_Model(*together, ax, ay, 0);
    Rotate_Model(*apart, ax, 0, 0);
    Rotate_Model(*apart, 0, ay, 0);
    Expect_Near(together->Faces[1].Vertex[2], apart->Faces[1].Vertex[2], 1e-4f, "within float32 rounding");
    Expect_Near(together->Faces[1].Normal, apart->Faces[1].Normal, 1e-4f, "within float32 rounding");
}

TEST(Rotate_Model, NothingHappensWithoutAModel) {
    for (std::int16_t count : {0, -2}) {
        auto scene = One_Face({1, 2, 3});
        scene->Face_Count = count;
        const Face_Record before = scene->Faces[1];
        Rotate_Model(*scene, 0.5f, 0.5f, 0);
        EXPECT_EQ(std::memcmp(&scene->Faces[1], &before, sizeof before), 0);
    }
}

// Nothing here catches a fault: it reaches whoever called.
TEST(Rotate_Model, FaultsPassUp) {
    auto scene = One_Face({3e38f, 3e38f, 0});
    EXPECT_THROW(Rotate_Model(*scene, 0, 0, 0.5f), Fault);  // 3e38 (sin + cos) exceeds float32
    auto other = One_Face({1, 0, 0});
    EXPECT_THROW(Rotate_Model(*other, std::nanf(""), 0, 0), Fault);
    EXPECT_THROW(Rotate_Model(*other, 0, INFINITY, 0), Fault);
}

}  // namespace
