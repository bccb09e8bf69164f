#pragma once
// The four shipped models and their textures, generated rather than drawn by hand.
//   Shipped_Shapes()           Cube, Sphere, BoxFrame and Doughnut, in the model list's order
//   Def_Text(shape)            the model definition file of a shape
//   Make_Texture(shape)        the procedural texture image the shape names
//   Write_Shipped_Data(dir)    writes dir/Models/<name>.def and dir/Textures/<texture name>
//
// Model space as the viewer sees it: x to the viewer's left, y up, z toward the viewer.
// Every face has four corners wound so that (c1 - c0) x (c2 - c1) points out of the solid;
// a triangle (a sphere's pole) repeats its last corner. Shapes are centred on the origin with
// a bounding radius of about 100 model units, which fills each image of the default view.

#include <QImage>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model/scene.h"

// One corner as it is written to the file: float32 values, exactly what the loader reads.
struct Shape_Corner {
    Vector3 Position;
    Vector3 Normal;  // unit length: the face normal on flat shapes, the surface normal on curved
    float tu, tv;
};

struct Shape_Face {
    std::array<Shape_Corner, Corner_Count> Corners;
    std::int32_t Color;  // 0x00RRGGBB
};

enum class Texture_Pattern { Stone_Tile, Marble, Wood, Sprinkles };

struct Shape {
    std::string Name;          // the model list's entry; the file is Name + ".def"
    std::string Texture_Name;  // relative to the Textures folder
    Texture_Pattern Pattern;
    bool Curved;  // corner normals follow the surface rather than the face
    std::vector<Shape_Face> Faces;
};

inline constexpr int Texture_Size = 256;  // pixels, square

Shape Make_Cube();
Shape Make_Sphere();
Shape Make_Box_Frame();
Shape Make_Doughnut();
std::vector<Shape> Shipped_Shapes();

std::string Def_Text(const Shape& shape);

QImage Make_Texture(Texture_Pattern pattern);

// Raises std::runtime_error naming the file that could not be written.
void Write_Shipped_Data(const std::filesystem::path& data_dir);
