#pragma once
// Large model files made at test time rather than committed:
//   Write_Sphere_Obj(path, stacks, slices, radii)   a UV sphere (or ellipsoid) with normals and texture
//                                                   coordinates,
//                                                   2 * stacks * slices - 2 * slices triangles
//   Write_Ellipsoid_Stl(path, stacks, slices, radii) a binary STL of an ellipsoid with facet normals,
//                                                   as many triangles
//   Write_Sphere_Ply(path, stacks, slices, binary)  the sphere of Write_Sphere_Obj as a PLY, ASCII or
//                                                   binary little-endian, with normals and texture
//                                                   coordinates, as many triangles
// Both are wound counter-clockwise seen from outside, the files' own convention.

#include <string>

struct Radii {
    double x = 1, y = 1, z = 1;
};

void Write_Sphere_Obj(const std::string& path, int stacks, int slices, Radii radii = {});
void Write_Ellipsoid_Stl(const std::string& path, int stacks, int slices, Radii radii);
void Write_Sphere_Ply(const std::string& path, int stacks, int slices, bool binary, Radii radii = {});

inline long Sphere_Triangles(int stacks, int slices) {
    return 2L * stacks * slices - 2L * slices;
}
