#pragma once
// Inside the device layer: what both rasterisers share, so that they paint the same pixels.
//   Triangle set_up[Max_Set_Up];
//   n = Setup_Triangle(target, texture, depth, a, b, c, set_up)
// validates the corners, clips to the guard band, snaps, and sets up the edges and attribute
// planes of each triangle left (none, one, or a few when the guard band cut it); a fill then only
// walks the rows of a set-up triangle and shades its pixels, as often as it likes (the fast device
// fills each band of rows from the same set-up triangle). Every value a fill reads is computed
// here once, in one way; a fill that reproduces the reference's per-pixel arithmetic on them
// reproduces its pixels bit for bit.

#include <cstdint>

#include "model/scene.h"
#include "render/device.h"

namespace raster {

// Where one slanted edge cuts the rows, exactly. On row k, pixel i of the row (counted from the
// first pixel visited) is inside the edge when M + Step_X * i >= 0, with M = Row + Step_Y * k:
//   Step_X > 0: i >= -floor(M / Step_X)    a left bound
//   Step_X < 0: i <= floor(M / -Step_X)    a right bound
// floor(M / d) is carried from row to row as quotient and remainder: a row costs additions.
struct Row_Bound {
    std::int64_t q, r, d;  // floor(M / d) = q, remainder r in 0..d-1
    std::int64_t dq, dr;   // Step_Y = dq * d + dr, 0 <= dr < d

    void Next_Row() {
        q += dq, r += dr;
        const bool carry = r >= d;
        q += carry;
        r -= carry ? d : 0;
    }
};

// a(x, y) over the triangle, in float as the pixel loops use it: at pixel j (0..3) of the first
// row's first four pixels visited, fl(Start + fl(Step1 * j)); 4 * Step1 per four pixels to the
// right (exact); Down per row, added to each of those four lanes row by row.
struct Plane {
    float Start, Step1, Down;
};

// The Gouraud colour in 1/256 of a colour step, channels in texel order (blue, green, red), each
// less 32768 so that a signed saturating pack keeps 0..65535 in 16-bit lanes. Per channel: the
// value at the first pixel visited, its change per row down and per pixel to the right, and the
// change per four pixels rounded to a whole 1/256 step, split into its rise and its fall.
struct Color_Plane {
    float Start[3], Down[3], Dx[3];
    std::uint16_t Step_Up[3], Step_Down[3];
};

// How a texel is found: for power-of-two sides the coordinates are already in texels and the
// index is (floor(v) & (H-1)) << Width_Shift | (floor(u) & (W-1)); otherwise the fraction of
// each coordinate is scaled to the side.
struct Texture_View {
    const std::uint32_t* Texels;
    float Width, Height;  // texels
    bool Power_Of_Two;
    int Width_Shift;
    std::int32_t Mask_U, Mask_V;
};

// The view of a texture that the set-up writes into each of its triangles.
void View_Of(const IDirect3DTexture8& texture, Texture_View& view);

// Texture coordinates are bounded to this after their whole repeats are shifted off.
inline constexpr float Max_Coordinate = 1073741824.0f;  // 2^30

// The colour lanes are started again from the float plane every Anchor_Pixels of a run.
inline constexpr std::int32_t Anchor_Pixels = 64;  // a multiple of eight

// A triangle ready for a fill. It holds everything the fill reads, the texture's view included,
// so it stays valid after the set-up returns, for as long as the texture it was set up with.
struct Triangle {
    std::int32_t X_First, X_Last, Y_First, Y_Last;  // pixels to visit, inside the surface
    Row_Bound Left[2], Right[2];                    // one or two on each side
    int Left_Count, Right_Count;
    bool Gouraud;          // else Flat everywhere
    bool Textured;         // else Q, Uq, Vq and Texture are unset
    std::uint32_t Flat;    // 0xFFRRGGBB of corner 0
    Color_Plane Color;     // when Gouraud
    Plane Q, Uq, Vq;       // when textured: rhw, tu * rhw, tv * rhw (scaled)
    Texture_View Texture;  // when textured
    Depth_Test Depth;      // Func 0: no depth test, and Z unset
    Plane Z;               // sz, linear on the screen
};

// Whether a pixel of depth z passes the test against the stored depth (func a D3DCMP_ value).
inline bool Depth_Passes(std::uint32_t func, float z, float stored) {
    switch (func) {
        case D3DCMP_LESS: return z < stored;
        case D3DCMP_EQUAL: return z == stored;
        case D3DCMP_LESSEQUAL: return z <= stored;
        case D3DCMP_GREATER: return z > stored;
        case D3DCMP_NOTEQUAL: return z != stored;
        case D3DCMP_GREATEREQUAL: return z >= stored;
        case D3DCMP_ALWAYS: return true;
        default: return false;  // D3DCMP_NEVER
    }
}

// A triangle cut by the guard band becomes a fan of at most this many.
inline constexpr int Max_Set_Up = 5;

// An indexed list's corner as the list's cull reads it: checked and snapped once however many
// triangles share it. Code() holds the sides of the surface it lies beyond (a triangle whose three
// corners share one lies off the surface), Refused for a corner the set-up refuses and
// Outside_Guard for one beyond the guard band (its triangle is clipped); X, Y() are the corner in
// 1/256 pixel, as the set-up snaps it, when neither of those two is set. Eight bytes (Y, at most
// 2^22 units, shares a word with the code), so that the cull reads half a corner buffer's worth.
struct alignas(8) Snapped_Corner {
    std::int32_t X;
    std::int32_t Y_Code;  // Y << 8 | Code

    std::int32_t Y() const { return Y_Code >> 8; }
    std::uint32_t Code() const { return std::uint32_t(Y_Code) & 0xFFu; }
};

inline Snapped_Corner Make_Snapped_Corner(std::int32_t x, std::int32_t y, std::uint32_t code) {
    return Snapped_Corner{x, std::int32_t(std::uint32_t(y) << 8 | code)};
}

inline constexpr std::uint32_t Beyond_Left = 1, Beyond_Top = 2, Beyond_Right = 4, Beyond_Bottom = 8;
inline constexpr std::uint32_t Refused = 16, Outside_Guard = 32;

Snapped_Corner Snap_Corner(const Back_Buffer& target, bool textured, bool depth, const Lit_Vertex& v);
// Snap_Corner of v[first..end - 1] into out[first..end - 1].
void Snap_Corners(const Back_Buffer& target, bool textured, bool depth, const Lit_Vertex* v, std::uint64_t first,
                  std::uint64_t end, Snapped_Corner* out);

// What Setup_Triangle does with a triangle, told from its snapped corners alone (the same checks,
// snapping, winding, pixel box and fill rule): Dropped (it returns 0), Inside (inside the guard
// band and possibly drawn: Setup_Inside_Triangle sets it up) or Clipped (Setup_Triangle must
// clip it). Rows: for Inside, the rows of its pixel box (every row it can paint).
enum class Cull { Dropped, Inside, Clipped };
Cull Cull_Triangle(const Back_Buffer& target, const Snapped_Corner& a, const Snapped_Corner& b,
                   const Snapped_Corner& c, std::int32_t& first_row, std::int32_t& last_row);

// A triangle of an indexed list that Cull_Triangle did not drop: which, and the rows of its pixel
// box (Clipped: First_Row -1 and Last_Row 0, any row).
struct Kept_Triangle {
    std::uint32_t Triangle;
    std::int32_t First_Row, Last_Row;
};
// Cull_Triangle of triangles first..end - 1 of the list (corners index[3i..3i+2] of `corners`);
// those not dropped go to out in the list's order. Returns how many.
std::uint32_t Cull_Triangles(const Back_Buffer& target, const Snapped_Corner* corners, const std::uint32_t* index,
                             std::uint32_t first, std::uint32_t end, Kept_Triangle* out);

// Setup_Triangle for a triangle that Cull_Triangle called Inside: 0 or 1 set-up triangle, the
// same as Setup_Triangle's.
int Setup_Inside_Triangle(const Back_Buffer& target, const IDirect3DTexture8* texture, const Depth_Test& depth,
                          const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c, Triangle* out);

// Sets up triangle (a, b, c) with the rules of Draw_Triangle (render/rasterizer.h) and returns
// how many set-up triangles it wrote to `out`: 0 when nothing of it is drawn (counter-clockwise,
// degenerate, refused corners, off the surface), else 1 to Max_Set_Up.
// With a depth test, a triangle with a non-finite sz is not drawn either.
int Setup_Triangle(const Back_Buffer& target, const IDirect3DTexture8* texture, const Depth_Test& depth,
                   const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c, Triangle* out);

}  // namespace raster
