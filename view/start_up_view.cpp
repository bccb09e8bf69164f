// The start-up of the view values, written once: the headless path runs it through the
// controls' mirror, and the window's Start_Up takes the two orders from here for its scroll bars.
// It drives the mirror's setters (view_adjust.cpp); they call nothing back here.
#include <algorithm>
#include <cmath>

#include "model/numeric.h"
#include "pipeline/pipeline.h"
#include "view/view.h"

void Init_Pi(Scene& scene) {
    scene.Pi = F32(std::atan(1.0) * 4.0);
}

void Measure_Surface(Scene& scene, int picture_width, int picture_height) {
    scene.Half_Width = Round_I16(picture_width / 2.0);
    scene.Half_Height = Round_I16(picture_height / 2.0);
}

float Screen_Factor_For(int screen_width_pixels) {
    return F32(screen_width_pixels / static_cast<double>(Reference_Screen_Width));
}

double Layout_Growth(int screen_width_pixels, double device_pixel_ratio) {
    const double factor = Div(double{Screen_Factor_For(screen_width_pixels)}, device_pixel_ratio);
    return std::max(1.0, factor);
}

View_Surface Window_Surface_On(int screen_width_pixels) {
    const double growth = Layout_Growth(screen_width_pixels, 1.0);
    return {Round_I32(Window_Surface.Picture_Width * growth), Round_I32(Window_Surface.Picture_Height * growth),
            screen_width_pixels};
}

void Set_Slider_Ranges(Scene& scene, const Range_Setter& set_range) {
    set_range(Slider::Img_Sep, Img_Sep_Range);
    set_range(Slider::Depth, Depth_Range);
    scene.Eye[0].z = 100.0f;  // both eyes 100 model units in front of the origin
    scene.Eye[1].z = 100.0f;
    set_range(Slider::FOV, FOV_Range);
    set_range(Slider::Scale, Scale_Range);
}

void Move_To_Default_View(const Value_Setter& set_value) {
    for (Slider slider : {Slider::Scale, Slider::Img_Sep, Slider::Depth, Slider::FOV})
        set_value(slider, Range_Of(slider).Default);
}

// A slider given its range keeps its value inside it: the setter's clamp moves a 0 up to the
// new minimum and fires the handler, as a scroll bar does.
void Start_Up_Ranges(Scene& scene, View_Controls& controls) {
    controls.Img_Sep = controls.Depth = controls.FOV = controls.Scale = 0;
    Set_Slider_Ranges(scene, [&](Slider slider, const Slider_Range&) {
        Set_Slider(scene, controls, slider, Slider_Value(controls, slider));
    });
}

void Set_Default_View(Scene& scene, View_Controls& controls) {
    Move_To_Default_View([&](Slider slider, int value) { Set_Slider(scene, controls, slider, value); });
}

// Start-up steps 2 and 5 to 8, then 11; the window's steps in between (caption, help file,
// model list, device) leave the Scene alone.
View_Controls Start_Up_View(Scene& scene, const View_Surface& surface) {
    View_Controls controls{};
    controls.Picture_Width = surface.Picture_Width;
    Init_Pi(scene);
    Measure_Surface(scene, surface.Picture_Width, surface.Picture_Height);
    scene.Screen_Factor = Screen_Factor_For(surface.Screen_Width);
    Start_Up_Ranges(scene, controls);
    Set_Default_View(scene, controls);
    Init_Light(scene);
    return controls;
}
