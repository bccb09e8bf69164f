#pragma once
// Turning the model by rotating its stored data in place.
//   Matrix_Identity, Matrix_Rotate_X/Y/Z   build a matrix (the setters touch only their entries)
//   Matrix_Multiply(P, Q, R)               R = Q.P: P is the matrix applied first
//   Transform_Vector(v, M, out)            out = M.v, v a column
//   Rotation_Matrix(ax, ay, az)            M = Rz.Ry.Rx, radians
//   Rotate_Model(scene, ax, ay, az)        that M applied to every face

#include "scene.h"

struct Matrix3 {
    float m[3][3];  // m[row][column]
};

void Matrix_Identity(Matrix3& M);
void Matrix_Rotate_X(Matrix3& M, float a);
void Matrix_Rotate_Y(Matrix3& M, float a);
void Matrix_Rotate_Z(Matrix3& M, float a);
void Matrix_Multiply(const Matrix3& P, const Matrix3& Q, Matrix3& R);
void Transform_Vector(const Vector3& v, const Matrix3& M, Vector3& out);
// M = Rz.Ry.Rx, the turn Rotate_Model applies; an angle of exactly 0 contributes nothing.
Matrix3 Rotation_Matrix(float ax, float ay, float az);
void Rotate_Model(Scene& scene, float ax, float ay, float az);
