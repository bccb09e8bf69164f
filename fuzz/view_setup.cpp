#include "view_setup.h"

#include <cmath>

#include "app/view_adjust.h"
#include "model/numeric.h"
#include "pipeline/pipeline.h"

void Set_Up_View(Scene& scene, int width, int height, bool lighting, bool gouraud, bool texture, bool cross) {
    scene.Pi = F32(std::atan(1.0) * 4.0);
    scene.Half_Width = Round_I16(width / 2.0);
    scene.Half_Height = Round_I16(height / 2.0);
    scene.Screen_Factor = 1.0f;
    View_Controls controls{};
    controls.Picture_Width = width;
    Start_Up_Ranges(scene, controls);
    Set_Default_View(scene, controls);
    Set_Cross(scene, controls, cross);
    Set_Lighting(scene, controls, lighting);
    Set_Gouraud(scene, controls, gouraud);
    Set_Texture(scene, controls, texture);
    Init_Light(scene);
}
