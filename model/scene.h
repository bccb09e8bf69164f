#pragma once
// The one record of model, view and screen-space state. The main window owns a single
// Scene for the whole run; every subsystem reads and writes its fields directly.
//   Scene            the record itself, all zero at start (value-initialise it: Scene s{})
//   Face_Record      one four-cornered face of the model
//   Lit_Vertex       the 32-byte screen-space corner handed to the graphics device
// Faces and the draw list are numbered from 1; element 0 is never used. Every index into
// Faces, Draw_List and Lit_Vertices is range-checked (see numeric.h).
// Errors in model/: an arithmetic or indexing fault is a thrown Fault (numeric.h), left to the
// program's top level. The loader's own failures end the process through the host (Fail:
// one message box, then End_Process), and its Try_ forms return that message as a
// std::string instead ("" when it loaded); Field_Error never leaves the loader.

#include <cstddef>
#include <cstdint>

#include "numeric.h"

inline constexpr int Max_Faces = 330;
inline constexpr int Eye_Count = 2;
inline constexpr int Corner_Count = 4;

struct Vector3 {
    float x, y, z;
};

struct Point {
    std::int32_t x, y;  // screen pixels
};

struct Face_Record {
    Checked_Array<Vector3, 5> Vertex;  // model space; slot 4 only ever receives a fifth corner, which fails
    Checked_Array<Vector3, 4> Vertex_Normal;  // as read, never normalised; used by Gouraud shading
    Vector3 Normal;                           // unit face normal, computed after loading
    std::int32_t Color;                       // 0x00RRGGBB
    float Distance;                           // mean camera distance of corners 0-3: the sort key
    float Plane_Offset;                       // Normal . Vertex[0]
};

// Device vertex format 452 = XYZRHW | DIFFUSE | SPECULAR | TEX1.
inline constexpr std::uint32_t Lit_Vertex_Format = 452;

struct Lit_Vertex {
    float sx;                // pixels of the drawing surface, growing right
    float sy;                // pixels, growing down
    float sz;                // always 0: no depth buffer
    float rhw;               // Focal / camera distance
    std::uint32_t color;     // diffuse 0xAARRGGBB
    std::uint32_t specular;  // always 0
    float tu, tv;            // texture coordinates from the model file
};

static_assert(sizeof(Lit_Vertex) == 32);
static_assert(offsetof(Lit_Vertex, sx) == 0 && offsetof(Lit_Vertex, sy) == 4);
static_assert(offsetof(Lit_Vertex, sz) == 8 && offsetof(Lit_Vertex, rhw) == 12);
static_assert(offsetof(Lit_Vertex, color) == 16 && offsetof(Lit_Vertex, specular) == 20);
static_assert(offsetof(Lit_Vertex, tu) == 24 && offsetof(Lit_Vertex, tv) == 28);

using Face_Corners = Checked_Array<Lit_Vertex, Corner_Count>;

struct Scene {
    std::int16_t Face_Count;  // at most 330; a negative count read from a file means no faces
    Checked_Array<Face_Record, Max_Faces + 1> Faces;
    std::int16_t Visible_Count;
    Checked_Array<std::int16_t, Max_Faces + 1> Draw_List;
    Checked_Array<Vector3, Eye_Count> Eye;                  // model units
    Checked_Array<std::int16_t, Eye_Count> Image_Center_X;  // pixels of the drawing surface
    std::int16_t Half_Width, Half_Height;  // pixels: the drawing surface's inner size / 2, rounded
    float Pi;
    float View_Angle;  // radians
    float Focal;       // projection distance, pixels
    // Pixels per model unit at camera distance 1, before Scale: Half_Width / tan(View_Angle),
    // rounded; the projection's multiplier.
    std::int16_t Focal_Int;
    float Screen_Factor;  // screen width in pixels / 1152
    float Scale;          // image scale, a ratio: Scale slider (percent) / 100 * Screen_Factor
    // Image Separation slider: pixels between the image centres at Scale 1, before cross-eyed
    // viewing brings them together.
    std::int32_t Image_Separation;
    Vector3 Light_Dir;  // unit vector toward the light
    bool Lighting_On;
    bool Texture_On;
    // Mirrors the selection of the "Gouraud Shading" option button, which the projection
    // reads every frame; the window keeps it current so the pipeline needs no widget.
    bool Gouraud_Selected;
    bool Dragging;
    Point Drag_Anchor, Cursor_Now;
    Checked_Array<Checked_Array<Face_Corners, Max_Faces + 1>, Eye_Count> Lit_Vertices;
};

// &Lit_Vertices[k][f][0] must be a ready four-vertex fan, and the nested checked arrays add
// no padding of their own.
static_assert(sizeof(Face_Corners) == Corner_Count * sizeof(Lit_Vertex));
static_assert(sizeof(Scene::Lit_Vertices) == Eye_Count * (Max_Faces + 1) * sizeof(Face_Corners));
static_assert(sizeof(Face_Record) == (5 + 4 + 1) * sizeof(Vector3) + 3 * 4);
