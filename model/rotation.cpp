#include "rotation.h"

#include <cmath>

namespace {

struct Sine_Cosine {
    float s, c;
};

// From the float32 angle, each stored as float32; a non-finite angle raises.
Sine_Cosine Sine_Cosine_Of(float a) {
    return {F32(std::sin(double{a})), F32(std::cos(double{a}))};
}

}  // namespace

void Matrix_Identity(Matrix3& M) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) M.m[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix_Rotate_X(Matrix3& M, float a) {
    const auto [s, c] = Sine_Cosine_Of(a);
    M.m[1][1] = c;
    M.m[1][2] = -s;
    M.m[2][1] = s;
    M.m[2][2] = c;
}

void Matrix_Rotate_Y(Matrix3& M, float a) {
    const auto [s, c] = Sine_Cosine_Of(a);
    M.m[0][0] = c;
    M.m[0][2] = s;
    M.m[2][0] = -s;
    M.m[2][2] = c;
}

void Matrix_Rotate_Z(Matrix3& M, float a) {
    const auto [s, c] = Sine_Cosine_Of(a);
    M.m[0][0] = c;
    M.m[0][1] = -s;
    M.m[1][0] = s;
    M.m[1][1] = c;
}

// Formed in double: this runs once or twice per call, so the extra precision is free.
void Matrix_Multiply(const Matrix3& P, const Matrix3& Q, Matrix3& R) {
    Matrix3 product;  // R may be P or Q
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            product.m[i][j] = F32(double{Q.m[i][0]} * P.m[0][j] + double{Q.m[i][1]} * P.m[1][j] +
                                  double{Q.m[i][2]} * P.m[2][j]);
    R = product;
}

namespace {

// In float32 throughout: every product and sum is a float32 operation. A step beyond the
// range comes out infinite (or NaN, should infinities meet), which the store test refuses.
// Forced inline: a drag step turns 330 x 9 vectors, and a call each costs a third more.
[[gnu::always_inline]] inline void Turn(const Vector3& v, const Matrix3& M, Vector3& out) {
    const float x = v.x, y = v.y, z = v.z;  // out may be v
    out.x = F32(M.m[0][0] * x + M.m[0][1] * y + M.m[0][2] * z);
    out.y = F32(M.m[1][0] * x + M.m[1][1] * y + M.m[1][2] * z);
    out.z = F32(M.m[2][0] * x + M.m[2][1] * y + M.m[2][2] * z);
}

}  // namespace

void Transform_Vector(const Vector3& v, const Matrix3& M, Vector3& out) {
    Turn(v, M, out);
}

// An angle of exactly 0 (or -0) costs nothing and contributes nothing.
Matrix3 Rotation_Matrix(float ax, float ay, float az) {
    Matrix3 M, T;
    Matrix_Identity(M);
    Matrix_Identity(T);
    if (ax != 0) {
        Matrix_Rotate_X(T, ax);
        M = T;
    }
    if (ay != 0) {
        Matrix_Identity(T);
        Matrix_Rotate_Y(T, ay);
        Matrix_Multiply(M, T, M);
    }
    if (az != 0) {
        Matrix_Identity(T);
        Matrix_Rotate_Z(T, az);
        Matrix_Multiply(M, T, M);
    }
    return M;
}

void Rotate_Model(Scene& scene, float ax, float ay, float az) {
    const Matrix3 M = Rotation_Matrix(ax, ay, az);
    for (int j = 1; j <= scene.Face_Count; ++j) {
        Face_Record& face = scene.Faces[j];
        Turn(face.Normal, M, face.Normal);
        for (int i = 0; i < Corner_Count; ++i) {
            Turn(face.Vertex[i], M, face.Vertex[i]);
            Turn(face.Vertex_Normal[i], M, face.Vertex_Normal[i]);
        }
    }
}
