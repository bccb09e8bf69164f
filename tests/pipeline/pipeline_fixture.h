#pragma once
// A scene set up as the window leaves it with the default view on a 672-pixel-wide surface,
// and small hand-made faces to run the pipeline on.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "model/scene.h"
#include "pipeline/pipeline.h"
#include "support/fault_kind.h"

namespace pipeline_test {

// Eyes at x -55 and 55, centres 498 and 174, FOV 20 degrees, Scale 1.
inline constexpr float Default_Focal = 923.15234375f;   // 336 / tan(20 degrees) as float32
inline constexpr float Camera_Z = 100 + Default_Focal;  // exact in float32

inline std::unique_ptr<Scene> Viewed_Scene() {
    auto scene = std::make_unique<Scene>();
    scene->Eye[0] = {-55, 0, 100};
    scene->Eye[1] = {55, 0, 100};
    scene->Image_Center_X[0] = 498;
    scene->Image_Center_X[1] = 174;
    scene->Half_Width = 336;
    scene->Half_Height = 140;
    scene->Focal = Default_Focal;
    scene->Focal_Int = 923;
    scene->Scale = 1;
    Init_Light(*scene);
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
