#pragma once
// A scene as the window's start-up leaves it (the default view on the 673 x 281 drawing surface
// of a 1152-pixel screen), and small hand-made faces to run the pipeline on.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "model/scene.h"
#include "pipeline/pipeline.h"
#include "support/fault_kind.h"
#include "view/view.h"

namespace pipeline_test {

// Eyes at x -55 and 55, z 100; centres 498 and 174, Half_Height 140; FOV 20 degrees, Focal_Int
// 923 (336 / tan 20 degrees), Scale 1; the light set.
inline constexpr float Default_Focal = 924.526123046875f;  // 336.5 / tan(20 degrees) as float32
inline constexpr float Camera_Z = 100 + Default_Focal;     // exact in float32, and so is 3 * Camera_Z

inline std::unique_ptr<Scene> Viewed_Scene() {
    auto scene = std::make_unique<Scene>();
    Start_Up_View(*scene, Window_Surface);
    return scene;
}

// Face f with the given corners, face normal and colour; every corner normal equals the face
// normal, and the plane offset is taken from corner 0.
inline void Set_Face(Scene& scene, int f, std::initializer_list<Vector3> corners, Vector3 normal,
                     std::int32_t color = 0xC08040) {
    Face_Record& face = scene.Faces[f];
    int j = 0;
    for (const Vector3& c : corners) face.Vertex[j++] = c;
    for (j = 0; j < Corner_Count; ++j) face.Vertex_Normal[j] = normal;
    face.Normal = normal;
    face.Color = color;
    face.Plane_Offset =
        normal.x * face.Vertex[0].x + normal.y * face.Vertex[0].y + normal.z * face.Vertex[0].z;
}

// A unit square facing the viewer (+z) in the plane at depth z, corner 0 at (x, y), the corners
// running so that (c1 - c0) x (c2 - c1) points toward the viewer.
inline void Set_Square(Scene& scene, int f, float x, float y, float z, std::int32_t color = 0xC08040) {
    Set_Face(scene, f, {{x, y, z}, {x + 1, y, z}, {x + 1, y + 1, z}, {x, y + 1, z}}, {0, 0, 1}, color);
}

inline void Set_List(Scene& scene, std::initializer_list<int> faces) {
    int i = 0;
    for (int f : faces) scene.Draw_List[++i] = static_cast<std::int16_t>(f);
    scene.Visible_Count = static_cast<std::int16_t>(i);
}

}  // namespace pipeline_test
