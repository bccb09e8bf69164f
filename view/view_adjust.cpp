// The view adjustment handlers and the headless mirror of their controls. Exactness matters
// here: the image centres are rounded (halves to even) only at the final sum, and only the
// fields of the Scene are stored as float32.
#include "view/view.h"

#include <algorithm>
#include <cmath>

void Image_Separation_Changed(Scene& scene, int slider_value, bool cross_checked) {
    scene.Image_Separation = slider_value;
    // Cross-eyed viewing swaps the images and brings them 213 units closer together.
    const int offset = cross_checked ? Cross_Eyed_Offset : 0;
    const double sign = cross_checked ? -1.0 : 1.0;
    // Half the separation in pixels, unrounded: all three terms are exact in double.
    const double shift = Sub(slider_value, offset) * 0.5 * scene.Scale * sign;
    scene.Image_Center_X[0] = Round_I16(scene.Half_Width + shift);
    scene.Image_Center_X[1] = Round_I16(scene.Half_Width - shift);
}

void Depth_Changed(Scene& scene, int slider_value) {
    scene.Eye[0].x = F32(-static_cast<double>(slider_value));
    scene.Eye[1].x = F32(slider_value);
}

void FOV_Changed(Scene& scene, int slider_value, int picture_inner_width) {
    scene.View_Angle = F32(slider_value / 180.0 * scene.Pi);
    const double tangent = std::tan(scene.View_Angle);
    scene.Focal = F32(Div(picture_inner_width * 0.5, tangent));
    // The projection's multiplier, from the rounded half width, so it differs from Focal.
    scene.Focal_Int = Round_I16(Div(scene.Half_Width, tangent));
}

void Scale_Changed(Scene& scene, int slider_value, int img_sep_slider_value, bool cross_checked) {
    scene.Scale = F32(slider_value / 100.0 * scene.Screen_Factor);
    Image_Separation_Changed(scene, img_sep_slider_value, cross_checked);
}

void Lighting_Clicked(Scene& scene, bool checked) {
    scene.Lighting_On = checked;
}

void Texture_Clicked(Scene& scene, bool checked) {
    scene.Texture_On = checked;
}

namespace {

// A scroll bar keeps its value inside its range and reports only a change.
bool Move_Slider(int& slider, const Slider_Range& range, int value) {
    value = std::clamp(value, range.Min, range.Max);
    if (value == slider) return false;
    slider = value;
    return true;
}

bool Toggle(bool& box, bool checked) {
    if (box == checked) return false;
    box = checked;
    return true;
}

}  // namespace

void Set_Img_Sep(Scene& scene, View_Controls& controls, int value) {
    if (Move_Slider(controls.Img_Sep, Img_Sep_Range, value))
        Image_Separation_Changed(scene, controls.Img_Sep, controls.Cross);
}

void Set_Depth(Scene& scene, View_Controls& controls, int value) {
    if (Move_Slider(controls.Depth, Depth_Range, value)) Depth_Changed(scene, controls.Depth);
}

void Set_FOV(Scene& scene, View_Controls& controls, int value) {
    if (Move_Slider(controls.FOV, FOV_Range, value)) FOV_Changed(scene, controls.FOV, controls.Picture_Width);
}

void Set_Scale(Scene& scene, View_Controls& controls, int value) {
    if (Move_Slider(controls.Scale, Scale_Range, value))
        Scale_Changed(scene, controls.Scale, controls.Img_Sep, controls.Cross);
}

void Set_Cross(Scene& scene, View_Controls& controls, bool checked) {
    if (Toggle(controls.Cross, checked)) Image_Separation_Changed(scene, controls.Img_Sep, controls.Cross);
}

void Set_Lighting(Scene& scene, View_Controls& controls, bool checked) {
    if (Toggle(controls.Lighting, checked)) Lighting_Clicked(scene, controls.Lighting);
}

void Set_Texture(Scene& scene, View_Controls& controls, bool checked) {
    if (Toggle(controls.Texture, checked)) Texture_Clicked(scene, controls.Texture);
}

// The option buttons have no handler: the projection reads the selection every frame.
void Set_Gouraud(Scene& scene, View_Controls& controls, bool selected) {
    controls.Gouraud = selected;
    scene.Gouraud_Selected = selected;
}

void Set_Slider(Scene& scene, View_Controls& controls, Slider slider, int value) {
    switch (slider) {
        case Slider::Img_Sep: return Set_Img_Sep(scene, controls, value);
        case Slider::Depth: return Set_Depth(scene, controls, value);
        case Slider::FOV: return Set_FOV(scene, controls, value);
        case Slider::Scale: return Set_Scale(scene, controls, value);
    }
}

int Slider_Value(const View_Controls& controls, Slider slider) {
    switch (slider) {
        case Slider::Img_Sep: return controls.Img_Sep;
        case Slider::Depth: return controls.Depth;
        case Slider::FOV: return controls.FOV;
        case Slider::Scale: break;
    }
    return controls.Scale;
}
