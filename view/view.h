#pragma once
// The view values of the Scene without any window: start-up, the view adjustments, the panel.
//   Start_Up_View(scene, surface)        Pi, half sizes, screen factor, slider ranges, the
//                                        default view and the light, as the window's start-up
//   Set_Img_Sep ... Set_Gouraud(scene, controls, value)   a control changes; its handler runs
//   Set_Default_View(scene, controls)    the Default button
//   Count_Statistics(scene)              the Information panel's four counts
// The window runs the same handlers from its own scroll bars and check boxes, and takes the
// order of start-up's ranges and of the defaults from Set_Slider_Ranges and Move_To_Default_View.
// Errors: none of its own; a slider value is clamped to its range, not refused. The arithmetic
// follows numeric.h, so an overflow or a NaN is a thrown Fault that nothing here catches.

#include <cstdint>
#include <functional>

#include "model/scene.h"

// ---- The sliders ----------------------------------------------------------------------------

enum class Slider { Img_Sep, Depth, FOV, Scale };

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

constexpr const Slider_Range& Range_Of(Slider slider) {
    switch (slider) {
        case Slider::Img_Sep: return Img_Sep_Range;
        case Slider::Depth: return Depth_Range;
        case Slider::FOV: return FOV_Range;
        case Slider::Scale: break;
    }
    return Scale_Range;
}

// How far cross-eyed viewing brings the two centres together, in Image Separation units.
inline constexpr int Cross_Eyed_Offset = 213;

// The screen width, pixels, at which Screen_Factor is 1.
inline constexpr int Reference_Screen_Width = 1152;

// ---- The handlers ---------------------------------------------------------------------------
// Each recomputes only Scene fields; the next frame uses them.
//   Image_Separation_Changed   Image_Separation and the two image centres
//   Depth_Changed              the eyes' x positions
//   FOV_Changed                View_Angle, Focal and Focal_Int
//   Scale_Changed              Scale, then the image centres again
//   Lighting_Clicked, Texture_Clicked   the two switches

void Image_Separation_Changed(Scene& scene, int slider_value, bool cross_checked);
void Depth_Changed(Scene& scene, int slider_value);
void FOV_Changed(Scene& scene, int slider_value, int picture_inner_width);
void Scale_Changed(Scene& scene, int slider_value, int img_sep_slider_value, bool cross_checked);
void Lighting_Clicked(Scene& scene, bool checked);  // the window enables the shading options
void Texture_Clicked(Scene& scene, bool checked);

// ---- Start-up, in its order -----------------------------------------------------------------

// Pi = 4 atan 1, stored as float32.
void Init_Pi(Scene& scene);
// Half_Width and Half_Height from the drawing surface's inner size, pixels, rounded half to even.
void Measure_Surface(Scene& scene, int picture_width, int picture_height);
// Screen width in pixels / 1152, as float32.
float Screen_Factor_For(int screen_width_pixels);

// Start-up's slider ranges, in their order: Image Separation, Depth, then both eyes at z = 100,
// then FOV and Scale. Each slider holds 0 until its range is set; setting a minimum above the
// value moves the value there and fires the handler, which Move_To_Default_View later overwrites.
using Range_Setter = std::function<void(Slider slider, const Slider_Range& range)>;
void Set_Slider_Ranges(Scene& scene, const Range_Setter& set_range);

// The default view, in its order: Scale, Image Separation, Depth, FOV. The check boxes stay.
using Value_Setter = std::function<void(Slider slider, int value)>;
void Move_To_Default_View(const Value_Setter& set_value);

// ---- The controls without a window ----------------------------------------------------------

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
void Set_Slider(Scene& scene, View_Controls& controls, Slider slider, int value);
int Slider_Value(const View_Controls& controls, Slider slider);
// Check boxes and the shading option: fire their handler only when the value changes.
void Set_Cross(Scene& scene, View_Controls& controls, bool checked);
void Set_Lighting(Scene& scene, View_Controls& controls, bool checked);
void Set_Texture(Scene& scene, View_Controls& controls, bool checked);
void Set_Gouraud(Scene& scene, View_Controls& controls, bool selected);

// Start-up's slider ranges through the setters (see Set_Slider_Ranges).
void Start_Up_Ranges(Scene& scene, View_Controls& controls);
// The Default button (see Move_To_Default_View).
void Set_Default_View(Scene& scene, View_Controls& controls);

// What a start-up measures: the drawing surface's inner size and the width of the screen the
// window is on, all in pixels.
struct View_Surface {
    int Picture_Width, Picture_Height;
    int Screen_Width;
};

// The window's drawing surface, 673 x 281 inside, on a screen 1152 pixels wide.
inline constexpr View_Surface Window_Surface{673, 281, Reference_Screen_Width};

// The images grow with the screen factor, so the window grows with it too: on a screen wider
// than 1152 physical pixels its layout is Screen_Factor times larger, the device pixel ratio
// included, so that the default pair keeps its share of the picture as it does at a ratio of 2.
// The factor takes a screen N pixels across to be as wide as the 1152-pixel one; on a narrower
// screen the window keeps its own size. Layout_Growth is what the window multiplies its
// device-independent layout by, on top of the ratio Qt already applies: 1 on a 1152-pixel screen
// and whenever the ratio alone makes up the factor.
double Layout_Growth(int screen_width_pixels, double device_pixel_ratio);
// The drawing surface the window has on a screen that wide at a device pixel ratio of 1.
View_Surface Window_Surface_On(int screen_width_pixels);

// Start-up without a window: Pi, the half sizes, the screen factor, the slider ranges, the
// default view and the light, in the window's order, leaving the Scene as the window's
// start-up leaves it. Returns the controls as they then stand; nothing is loaded.
View_Controls Start_Up_View(Scene& scene, const View_Surface& surface);

// ---- The Information panel ------------------------------------------------------------------

// The panel's four counts. The visible ones cover both images, each visible face being drawn
// once per eye as two triangles; a negative face count from a model file is shown as read.
// For a model file every product is int16 and overflow-checked; the fields are wider so that a
// mesh's counts (mesh_view/mesh_view.h) fit too.
struct Panel_Statistics {
    std::int64_t Faces, Triangles, Visible_Faces, Visible_Triangles;
};

Panel_Statistics Count_Statistics(const Scene& scene);

// ---- Turning by a drag ----------------------------------------------------------------------

// One frame's mouse motion during a drag, pixels, as the window turns the model by it.
struct Drag_Motion {
    std::int16_t Dx, Dy;
};

// One frame's mouse motion during a drag, dx = anchor x - pointer x and dy likewise, pixels,
// turned into a rotation of the model's data; a replay of the same steps in the same order gives
// the same model bit for bit.
void Turn_By_Drag(Scene& scene, std::int16_t dx, std::int16_t dy);
// The angles of that turn, radians about x then y, for a model turned by a rotation it keeps.
struct Drag_Angles {
    float X, Y;
};
Drag_Angles Angles_Of_Drag(std::int16_t dx, std::int16_t dy);
