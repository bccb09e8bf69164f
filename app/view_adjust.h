#pragma once
// The view adjustments: what the four sliders and the check boxes of the window set in the
// Scene. Each handler only recomputes Scene fields; the next frame uses them.
//   Image_Separation_Changed   Image_Separation and the two image centres
//   Depth_Changed              the eyes' x positions
//   FOV_Changed                View_Angle, Focal and Focal_Int
//   Scale_Changed              Scale, then the image centres again
//   Lighting_Clicked, Texture_Clicked   the two switches
// View_Controls mirrors the controls' values for code without a window (the snapshot tool):
// its setters behave like the scroll bars and check boxes, firing a handler only on a change.

#include "model/scene.h"

struct Slider_Range {
    int Min, Max, Small_Step, Large_Step, Default;
};

// Image Separation: pixels of a 1152-pixel-wide screen at Scale 100 between the two centres.
inline constexpr Slider_Range Img_Sep_Range{32, 512, 1, 5, 325};
// Depth: half the distance between the eyes, model units.
inline constexpr Slider_Range Depth_Range{0, 200, 1, 5, 55};
// FOV: degrees subtended by half the drawing surface's width.
inline constexpr Slider_Range FOV_Range{5, 75, 1, 5, 20};
// Scale: percent.
inline constexpr Slider_Range Scale_Range{1, 200, 1, 10, 100};

// How far cross-eyed viewing brings the two centres together, in Image Separation units.
inline constexpr int Cross_Eyed_Offset = 213;

void Image_Separation_Changed(Scene& scene, int slider_value, bool cross_checked);
void Depth_Changed(Scene& scene, int slider_value);
void FOV_Changed(Scene& scene, int slider_value, int picture_inner_width);
void Scale_Changed(Scene& scene, int slider_value, int img_sep_slider_value, bool cross_checked);
void Lighting_Clicked(Scene& scene, bool checked);  // the window enables the shading options
void Texture_Clicked(Scene& scene, bool checked);

// The values the window's controls would hold. Value-initialise it: sliders at 0, boxes clear,
// flat shading selected; Picture_Width is the drawing surface's inner width in pixels.
struct View_Controls {
    int Img_Sep, Depth, FOV, Scale;
    bool Cross, Lighting, Texture, Gouraud;
    int Picture_Width;
};

// Slider setters: clamp to the slider's range, and fire its handler only when the value
// changes, as a scroll bar does.
void Set_Img_Sep(Scene& scene, View_Controls& controls, int value);
void Set_Depth(Scene& scene, View_Controls& controls, int value);
void Set_FOV(Scene& scene, View_Controls& controls, int value);
void Set_Scale(Scene& scene, View_Controls& controls, int value);
// Check boxes and the shading option: fire their handler only when the value changes.
void Set_Cross(Scene& scene, View_Controls& controls, bool checked);
void Set_Lighting(Scene& scene, View_Controls& controls, bool checked);
void Set_Texture(Scene& scene, View_Controls& controls, bool checked);
void Set_Gouraud(Scene& scene, View_Controls& controls, bool selected);

// Start-up: each slider holds 0 until its range is set; raising a minimum above the value
// moves the value there and fires the handler. The eyes get z = 100 between Depth and FOV.
void Start_Up_Ranges(Scene& scene, View_Controls& controls);
// The Default button: Scale, Image Separation, Depth, FOV, in this order; the check boxes stay.
void Set_Default_View(Scene& scene, View_Controls& controls);
