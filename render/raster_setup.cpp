// Triangles made ready for a fill: validation, guard-band clipping, fixed-point edge functions with
// the top-left fill rule, and the attribute planes.
//
// Pixel centres lie at integer coordinates: pixel (x, y) is painted when the point (x, y) is inside
// the triangle, or on an edge that the top-left rule gives to it. Corners snap to 1/256 pixel.

#include "render/raster_setup.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>

#include "render/small_box.h"

namespace raster {
namespace {

constexpr int Sub_Bits = 8;  // corners are held in 1/256 pixel
constexpr double Sub_Scale = 1 << Sub_Bits;
constexpr std::int64_t Sub_One = 1 << Sub_Bits;

// Every corner that reaches the edge functions lies within +-Guard pixels on both axes; larger
// coordinates are clipped to that square first (Clip_To_Guard_Band). With 8 sub-pixel bits a
// coordinate is then at most 2^22 units, a difference 2^23, and an edge function value, a
// difference of two products, below 2^48: far inside int64, also after stepping across the
// surface, which Max_Surface_Side keeps inside the guard band.
constexpr double Guard = 16384.0;  // pixels
static_assert(Guard >= 2.0 * Max_Surface_Side);

// ---- Corners ---------------------------------------------------------------------------------

// A corner as the rasteriser works with it. Everything but x, y is linear in screen space:
// q = rhw / (largest rhw of the triangle), uq = tu * q, vq = tv * q, and the colour channels.
struct Corner {
    double x, y;  // pixels
    float q, uq, vq;
    float r, g, b;  // 0..255
    float z;        // sz as given
};

// Texture coordinates only matter modulo 1 (wrap addressing): shift them by a whole number so
// the values stay small and none is negative, and bound what is left. A triangle spanning more
// than 2^30 repeats of its texture shows noise.
float Shifted(float t, double shift) {
    return static_cast<float>(std::clamp(t - shift, -double(Max_Coordinate), double(Max_Coordinate)));
}

// Written in place: a corner built elsewhere and copied would be read back wide from narrow stores.
void Make_Corner(const Lit_Vertex& v, double max_rhw, double shift_u, double shift_v, Corner& c) {
    const float q = static_cast<float>(v.rhw / max_rhw);
    c.x = v.sx, c.y = v.sy;
    c.q = q;
    c.uq = Shifted(v.tu, shift_u) * q;
    c.vq = Shifted(v.tv, shift_v) * q;
    c.r = float((v.color >> 16) & 0xFF), c.g = float((v.color >> 8) & 0xFF), c.b = float(v.color & 0xFF);
    c.z = v.sz;
}

bool Finite(float v) {
    return std::isfinite(v);
}

bool Drawable(const Lit_Vertex& v, bool textured, bool depth) {
    if (!Finite(v.sx) || !Finite(v.sy) || !Finite(v.rhw) || !(v.rhw > 0.0f)) return false;
    if (depth && !Finite(v.sz)) return false;
    return !textured || (Finite(v.tu) && Finite(v.tv));
}

// No pixel centre can be covered when all corners lie beyond one side of the surface.
bool Off_Surface(const Back_Buffer& t, const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c) {
    const float right = float(t.Width - 1), bottom = float(t.Height - 1);
    return (a.sx < 0 && b.sx < 0 && c.sx < 0) || (a.sy < 0 && b.sy < 0 && c.sy < 0) ||
           (a.sx > right && b.sx > right && c.sx > right) ||
           (a.sy > bottom && b.sy > bottom && c.sy > bottom);
}

// ---- Guard-band clipping ---------------------------------------------------------------------

constexpr int Max_Clipped = 3 + 4;  // each of the four guard planes adds at most one corner
static_assert(Max_Set_Up == Max_Clipped - 2);

Corner Lerp(const Corner& a, const Corner& b, double t) {
    const auto mix = [t](float p, float q) { return static_cast<float>(p + (q - p) * t); };
    return Corner{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, mix(a.q, b.q),
                  mix(a.uq, b.uq),       mix(a.vq, b.vq),       mix(a.r, b.r),
                  mix(a.g, b.g),         mix(a.b, b.b),         mix(a.z, b.z)};
}

// One Sutherland-Hodgman pass against the plane coord(c) * sign <= Guard. The new corner is
// always computed from the inside end toward the outside end, so two triangles sharing an edge
// get bit-identical corners on it.
int Clip_Pass(const Corner* in, int n, Corner* out, bool use_y, double sign) {
    const auto coord = [use_y](const Corner& c) { return use_y ? c.y : c.x; };
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Corner& a = in[i];
        const Corner& b = in[(i + 1) % n];
        const bool a_in = coord(a) * sign <= Guard;
        const bool b_in = coord(b) * sign <= Guard;
        if (a_in) out[m++] = a;
        if (a_in == b_in) continue;
        const Corner& inside = a_in ? a : b;
        const Corner& outside = a_in ? b : a;
        const double t = (Guard * sign - coord(inside)) / (coord(outside) - coord(inside));
        Corner c = Lerp(inside, outside, t);
        (use_y ? c.y : c.x) = Guard * sign;  // exactly on the plane, whatever the rounding
        out[m++] = c;
    }
    return m;
}

int Clip_To_Guard_Band(Corner (&poly)[Max_Clipped], int n) {
    Corner scratch[Max_Clipped];
    n = Clip_Pass(poly, n, scratch, false, -1.0);
    n = Clip_Pass(scratch, n, poly, false, +1.0);
    n = Clip_Pass(poly, n, scratch, true, -1.0);
    return Clip_Pass(scratch, n, poly, true, +1.0);
}

// ---- Edges -----------------------------------------------------------------------------------

// Edge function of the directed edge a -> b at point p, all in 1/256 pixel:
//   E(p) = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)
// positive on the inside of a clockwise (on screen) triangle. Bias folds the top-left rule in:
// pixels exactly on a top edge (horizontal, running right) or a left edge (running up) belong to
// the triangle, those on other edges do not, so "E + bias >= 0" is the whole test.
struct Edge {
    std::int64_t Row;             // E + bias at the first pixel of the first row
    std::int64_t Step_X, Step_Y;  // change per pixel to the right, per row down
};

Edge Setup_Edge(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t px,
                std::int64_t py) {
    const std::int64_t dx = bx - ax, dy = by - ay;
    const bool top_left = dy < 0 || (dy == 0 && dx > 0);
    return Edge{dx * (py - ay) - dy * (px - ax) + (top_left ? 0 : -1), -dy * Sub_One, dx * Sub_One};
}

// floor(m / d) and its remainder, for d > 0.
void Floor_Divide(std::int64_t m, std::int64_t d, std::int64_t& q, std::int64_t& r) {
    q = m / d, r = m % d;
    if (r < 0) r += d, --q;
}

Row_Bound Setup_Bound(const Edge& e, std::int64_t d) {
    Row_Bound b{};
    b.d = d;
    Floor_Divide(e.Row, d, b.q, b.r);
    Floor_Divide(e.Step_Y, d, b.dq, b.dr);
    return b;
}

// The rows a horizontal edge leaves inside: those with Row + Step_Y * k >= 0.
void Limit_Rows(const Edge& e, std::int64_t& k_first, std::int64_t& k_last) {
    std::int64_t q = 0, r = 0;
    if (e.Step_Y > 0) {  // k >= ceil(-Row / Step_Y)
        Floor_Divide(e.Row, e.Step_Y, q, r);
        k_first = std::max(k_first, -q);
    } else if (e.Step_Y < 0) {  // k <= floor(Row / -Step_Y)
        Floor_Divide(e.Row, -e.Step_Y, q, r);
        k_last = std::min(k_last, q);
    } else if (e.Row < 0) {
        k_last = -1;
    }
}

// ---- Attributes ------------------------------------------------------------------------------

// a(x, y) = base + ddx * (x - x0) + ddy * (y - y0) in double, as a plane over the triangle. The
// one determinant of the triangle scales every gradient; coordinates are relative to corner 0.
struct Plane_Double {
    double base, ddx, ddy;
};

Plane_Double Solve_Plane(float a0, float a1, float a2, double x1, double y1, double x2, double y2,
                         double inv_det) {
    const double d1 = double(a1) - a0, d2 = double(a2) - a0;
    return Plane_Double{a0, (d1 * y2 - d2 * y1) * inv_det, (d2 * x1 - d1 * x2) * inv_det};
}

Plane Float_Plane(const Plane_Double& p, double px, double py) {
    return Plane{float(p.base + p.ddx * px + p.ddy * py), float(p.ddx), float(p.ddy)};
}

// bias is added to every channel (in 1/256 steps) before the lanes are taken. A run long enough
// to step spans at most 255 on every channel, so a larger step than 65535 is never taken.
// std::lround (halves away from zero) without the library call, for |x| <= 65535: x - trunc(x)
// is exact there.
long Round_Half_Away(double x) {
    if (!(std::fabs(x) <= 65535.0)) return std::lround(x);
    const double whole = std::trunc(x);
    const double rest = x - whole;
    return long(whole) + (rest >= 0.5) - (rest <= -0.5);
}

// Written straight into the triangle: a copy through a temporary costs more than the set-up of a
// small triangle (narrow stores read back wide).
void Setup_Color(const Plane_Double (&rgb)[3], double px, double py, double bias, Color_Plane& c) {
    for (int i = 0; i < 3; ++i) {
        const Plane_Double& p = rgb[2 - i];  // blue, green, red
        c.Start[i] = float((p.base + p.ddx * px + p.ddy * py) * 256.0 + bias) - 32768.0f;
        c.Down[i] = float(p.ddy * 256.0);
        c.Dx[i] = float(p.ddx * 256.0);
        const long step4 = Round_Half_Away(std::clamp(p.ddx * 1024.0, -65535.0, 65535.0));
        c.Step_Up[i] = std::uint16_t(std::max(step4, 0L));
        c.Step_Down[i] = std::uint16_t(std::max(-step4, 0L));
    }
}

int Log2_If_Power_Of_Two(std::int32_t n) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    return __builtin_ctz(static_cast<unsigned>(n));
}

}  // namespace

// Written straight into the triangle, as the colour is.
void View_Of(const IDirect3DTexture8& t, Texture_View& v) {
    const int log_w = Log2_If_Power_Of_Two(t.Width), log_h = Log2_If_Power_Of_Two(t.Height);
    v.Texels = t.Texels.data();
    v.Width = float(t.Width), v.Height = float(t.Height);
    v.Power_Of_Two = log_w >= 0 && log_h >= 0;
    v.Width_Shift = log_w;
    v.Mask_U = t.Width - 1, v.Mask_V = t.Height - 1;
}

namespace {

// ---- One triangle --------------------------------------------------------------------------------

// To 1/256 pixel, rounded to nearest (the default rounding mode). |v| <= Guard: fits easily.
std::int64_t Snap(double v) {
    return _mm_cvtsd_si64(_mm_set_sd(v * Sub_Scale));
}

// Pixel range covered by [lo, hi] in 1/256 pixel, clamped to 0..size-1 (centres at integers).
void Pixel_Range(std::int64_t lo, std::int64_t hi, std::int32_t size, std::int32_t& first,
                 std::int32_t& last) {
    first = static_cast<std::int32_t>(std::max<std::int64_t>(0, (lo + Sub_One - 1) >> Sub_Bits));
    last = static_cast<std::int32_t>(std::min<std::int64_t>(size - 1, hi >> Sub_Bits));
}

// Sorts the three edges into left bounds, right bounds and limits on the rows. False when no row
// is left.
// Edges of a clockwise triangle of non-zero area run up and down, never all three one way, so at
// most two land on each side.
bool Setup_Edges(Triangle& t, const Edge (&edges)[3]) {
    std::int64_t k_first = 0, k_last = t.Y_Last - t.Y_First;
    for (const Edge& e : edges) {
        if (e.Step_X > 0)
            t.Left[t.Left_Count++] = Setup_Bound(e, e.Step_X);
        else if (e.Step_X < 0)
            t.Right[t.Right_Count++] = Setup_Bound(e, -e.Step_X);
        else
            Limit_Rows(e, k_first, k_last);
    }
    // A clockwise triangle of non-zero area has edges running up and down, so one or two on
    // each side; the fills rely on that.
    if (k_first > k_last || t.Left_Count == 0 || t.Right_Count == 0) return false;
    // Rows above a horizontal top edge: none in practice, the box starts at that edge's row.
    for (std::int64_t k = 0; k < k_first; ++k) {
        for (int i = 0; i < t.Left_Count; ++i) t.Left[i].Next_Row();
        for (int i = 0; i < t.Right_Count; ++i) t.Right[i].Next_Row();
    }
    t.Y_Last = t.Y_First + std::int32_t(k_last);
    t.Y_First += std::int32_t(k_first);
    return true;
}

// Setup_Edges for a pixel box of at most Few_Centres centres, without a division: the rows left
// by the horizontal edges are found by testing them, and each row's run by testing its few
// centres (Set_Small_Bounds writes the bounds).
bool Setup_Small_Edges(Triangle& t, const Edge (&edges)[3]) {
    const std::int32_t rows = t.Y_Last - t.Y_First + 1, columns = t.X_Last - t.X_First + 1;
    int lefts = 0, rights = 0;
    for (const Edge& e : edges) lefts += e.Step_X > 0, rights += e.Step_X < 0;
    // Per row, a bit for each centre inside all three edges; and a bit for each row that the
    // horizontal edges leave.
    unsigned inside[Few_Centres] = {}, allowed = 0;
    for (std::int32_t k = 0; k < rows; ++k) {
        bool row_left = true;
        for (const Edge& e : edges) row_left &= e.Step_X != 0 || e.Row + e.Step_Y * k >= 0;
        allowed |= unsigned(row_left) << k;
        for (std::int32_t i = 0; i < columns; ++i) {
            bool in = true;
            for (const Edge& e : edges) in &= e.Row + e.Step_X * i + e.Step_Y * k >= 0;
            inside[k] |= unsigned(in) << i;
        }
    }
    if (lefts == 0 || rights == 0) return false;
    return Set_Small_Bounds(t, inside, allowed, columns);
}

// Sets up one snapped, guard-band-clipped triangle into t; false when it covers no pixel centre.
bool Set_Up(const Back_Buffer& target, const IDirect3DTexture8* texture, const Depth_Test& depth,
            const Corner& c0, const Corner& c1, const Corner& c2, Triangle& t) {
    const std::int64_t x0 = Snap(c0.x), y0 = Snap(c0.y), x1 = Snap(c1.x), y1 = Snap(c1.y);
    const std::int64_t x2 = Snap(c2.x), y2 = Snap(c2.y);
    const std::int64_t area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area <= 0) return false;  // counter-clockwise on screen (culled) or degenerate: not drawn

    // t is filled below as needed: zeroing all of it costs more than a small triangle.
    t.Left_Count = t.Right_Count = 0;
    Pixel_Range(std::min({x0, x1, x2}), std::max({x0, x1, x2}), target.Width, t.X_First, t.X_Last);
    Pixel_Range(std::min({y0, y1, y2}), std::max({y0, y1, y2}), target.Height, t.Y_First, t.Y_Last);
    if (t.X_First > t.X_Last || t.Y_First > t.Y_Last) return false;  // entirely off the surface

    const std::int64_t px = std::int64_t(t.X_First) << Sub_Bits, py = std::int64_t(t.Y_First) << Sub_Bits;
    const Edge edges[3] = {Setup_Edge(x1, y1, x2, y2, px, py), Setup_Edge(x2, y2, x0, y0, px, py),
                           Setup_Edge(x0, y0, x1, y1, px, py)};
    const bool small =
        std::int64_t(t.X_Last - t.X_First + 1) * (t.Y_Last - t.Y_First + 1) <= Few_Centres;
    if (!(small ? Setup_Small_Edges(t, edges) : Setup_Edges(t, edges))) return false;

    // Attribute planes relative to corner 0, their values taken at the first pixel visited.
    const double ox = double(x0) / Sub_Scale, oy = double(y0) / Sub_Scale;
    const double ax = double(x1 - x0) / Sub_Scale, ay = double(y1 - y0) / Sub_Scale;
    const double bx = double(x2 - x0) / Sub_Scale, by = double(y2 - y0) / Sub_Scale;
    const double inv_det = (Sub_Scale * Sub_Scale) / double(area);  // 1 / (twice the area in pixels^2)
    const double sx = t.X_First - ox, sy = t.Y_First - oy;
    const auto plane = [&](float a0, float a1, float a2) {
        return Solve_Plane(a0, a1, a2, ax, ay, bx, by, inv_det);
    };
    t.Gouraud = c0.r != c1.r || c0.r != c2.r || c0.g != c1.g || c0.g != c2.g || c0.b != c1.b || c0.b != c2.b;
    // Untextured, the lanes are shown as they are: half a step of bias rounds them.
    if (t.Gouraud) {
        const Plane_Double rgb[3] = {plane(c0.r, c1.r, c2.r), plane(c0.g, c1.g, c2.g),
                                     plane(c0.b, c1.b, c2.b)};
        Setup_Color(rgb, sx, sy, texture == nullptr ? 128.0 : 0.0, t.Color);
    }
    t.Flat = 0xFF000000u | std::uint32_t(c0.r) << 16 | std::uint32_t(c0.g) << 8 | std::uint32_t(c0.b);
    t.Depth = depth;
    if (depth.Func != 0) t.Z = Float_Plane(plane(c0.z, c1.z, c2.z), sx, sy);
    t.Textured = texture != nullptr;
    if (!t.Textured) return true;
    // For a power-of-two texture the coordinates are taken in texels right away: scaling by a
    // power of two is exact, so this changes no sample, it only saves a step per pixel.
    View_Of(*texture, t.Texture);
    const float su = t.Texture.Power_Of_Two ? t.Texture.Width : 1.0f;
    const float sv = t.Texture.Power_Of_Two ? t.Texture.Height : 1.0f;
    t.Q = Float_Plane(plane(c0.q, c1.q, c2.q), sx, sy);
    t.Uq = Float_Plane(plane(c0.uq * su, c1.uq * su, c2.uq * su), sx, sy);
    t.Vq = Float_Plane(plane(c0.vq * sv, c1.vq * sv, c2.vq * sv), sx, sy);
    return true;
}

// Whether a triangle inside the guard band covers a pixel centre, decided from its snapped corners
// alone with the very arithmetic Set_Up uses (the same winding, pixel box and edge functions with
// the fill rule's bias), so that the many triangles of a dense mesh that are culled, or so small
// that they fall between pixel centres, are dropped before their corners are set up. A box of
// more than Few_Centres centres is taken to cover one; Set_Up decides those. The rows of the
// pixel box go to first_row..last_row.

bool Covers_Snapped(const Back_Buffer& target, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                    std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int32_t& first_row,
                    std::int32_t& last_row) {
    if ((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0) <= 0) return false;
    std::int32_t x_first, x_last;
    Pixel_Range(std::min({y0, y1, y2}), std::max({y0, y1, y2}), target.Height, first_row, last_row);
    if (first_row > last_row) return false;
    Pixel_Range(std::min({x0, x1, x2}), std::max({x0, x1, x2}), target.Width, x_first, x_last);
    if (x_first > x_last) return false;
    if (std::int64_t(x_last - x_first + 1) * (last_row - first_row + 1) > Few_Centres) return true;
    const std::int64_t px = std::int64_t(x_first) << Sub_Bits, py = std::int64_t(first_row) << Sub_Bits;
    const Edge edges[3] = {Setup_Edge(x1, y1, x2, y2, px, py), Setup_Edge(x2, y2, x0, y0, px, py),
                           Setup_Edge(x0, y0, x1, y1, px, py)};
    for (std::int32_t k = 0; k <= last_row - first_row; ++k)
        for (std::int32_t i = 0; i <= x_last - x_first; ++i) {
            bool inside = true;
            for (const Edge& e : edges) inside = inside && e.Row + e.Step_X * i + e.Step_Y * k >= 0;
            if (inside) return true;
        }
    return false;
}

bool Covers_Pixel_Centre(const Back_Buffer& target, const Lit_Vertex& a, const Lit_Vertex& b,
                         const Lit_Vertex& c) {
    std::int32_t first_row, last_row;
    return Covers_Snapped(target, Snap(a.sx), Snap(a.sy), Snap(b.sx), Snap(b.sy), Snap(c.sx), Snap(c.sy),
                          first_row, last_row);
}

bool Inside_Guard_Band(const Lit_Vertex& v) {
    return std::fabs(double(v.sx)) <= Guard && std::fabs(double(v.sy)) <= Guard;
}

}  // namespace

namespace {

// No NaN and no infinity: the exponent is not all ones.
inline bool Finite_Bits(float v) {
    return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u;
}

}  // namespace

Snapped_Corner Snap_Corner(const Back_Buffer& target, bool textured, bool depth, const Lit_Vertex& v) {
    if (!Drawable(v, textured, depth)) return Make_Snapped_Corner(0, 0, Refused);
    const float right = float(target.Width - 1), bottom = float(target.Height - 1);
    const std::uint32_t code = (v.sx < 0 ? Beyond_Left : 0) | (v.sy < 0 ? Beyond_Top : 0) |
                               (v.sx > right ? Beyond_Right : 0) | (v.sy > bottom ? Beyond_Bottom : 0);
    if (!Inside_Guard_Band(v)) return Make_Snapped_Corner(0, 0, code | Outside_Guard);
    // Inside the guard band a snapped coordinate is at most 2^22 units.
    return Make_Snapped_Corner(std::int32_t(Snap(v.sx)), std::int32_t(Snap(v.sy)), code);
}

void Snap_Corners(const Back_Buffer& target, bool textured, bool depth, const Lit_Vertex* v, std::uint64_t first,
                  std::uint64_t end, Snapped_Corner* out) {
    const float right = float(target.Width - 1), bottom = float(target.Height - 1);
    const float guard = float(Guard);  // a whole number: exact in float
    for (std::uint64_t i = first; i < end; ++i) {
        const Lit_Vertex& c = v[i];
        // Drawable's checks, without a branch: finite, rhw > 0 (which NaN fails too).
        unsigned drawable = unsigned(Finite_Bits(c.sx)) & unsigned(Finite_Bits(c.sy)) & unsigned(Finite_Bits(c.rhw)) &
                            unsigned(c.rhw > 0.0f);
        if (depth) drawable &= unsigned(Finite_Bits(c.sz));
        if (textured) drawable &= unsigned(Finite_Bits(c.tu)) & unsigned(Finite_Bits(c.tv));
        const std::uint32_t code = (c.sx < 0 ? Beyond_Left : 0) | (c.sy < 0 ? Beyond_Top : 0) |
                                   (c.sx > right ? Beyond_Right : 0) | (c.sy > bottom ? Beyond_Bottom : 0) |
                                   (drawable ? 0 : Refused);
        const bool inside = std::fabs(c.sx) <= guard && std::fabs(c.sy) <= guard;
        // Outside the guard band or refused, the snapped values are never read: zero keeps them small.
        const float x = inside ? c.sx : 0.0f, y = inside ? c.sy : 0.0f;
        out[i] = Make_Snapped_Corner(std::int32_t(Snap(x)), std::int32_t(Snap(y)), code | (inside ? 0 : Outside_Guard));
    }
}

Cull Cull_Triangle(const Back_Buffer& target, const Snapped_Corner& a, const Snapped_Corner& b,
                   const Snapped_Corner& c, std::int32_t& first_row, std::int32_t& last_row) {
    const std::uint32_t any = a.Code() | b.Code() | c.Code();
    if (any & Refused) return Cull::Dropped;
    if (a.Code() & b.Code() & c.Code() & (Beyond_Left | Beyond_Top | Beyond_Right | Beyond_Bottom)) return Cull::Dropped;
    if (any & Outside_Guard) return Cull::Clipped;
    return Covers_Snapped(target, a.X, a.Y(), b.X, b.Y(), c.X, c.Y(), first_row, last_row) ? Cull::Inside
                                                                                     : Cull::Dropped;
}

std::uint32_t Cull_Triangles(const Back_Buffer& target, const Snapped_Corner* corners, const std::uint32_t* index,
                             std::uint32_t first, std::uint32_t end, Kept_Triangle* out) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = first; i < end; ++i) {
        const std::uint32_t* corner = index + 3 * std::size_t(i);
        std::int32_t first_row = 0, last_row = 0;
        const Cull cull = Cull_Triangle(target, corners[corner[0]], corners[corner[1]], corners[corner[2]],
                                        first_row, last_row);
        if (cull == Cull::Dropped) continue;
        out[kept++] = cull == Cull::Clipped ? Kept_Triangle{i, -1, 0} : Kept_Triangle{i, first_row, last_row};
    }
    return kept;
}

namespace {

// Setup_Triangle's corners of a drawable triangle.
void Make_Corners(const IDirect3DTexture8* texture, const Lit_Vertex& a, const Lit_Vertex& b,
                  const Lit_Vertex& c, Corner (&poly)[Max_Clipped]) {
    const double max_rhw = std::max({a.rhw, b.rhw, c.rhw});
    // Whole repeats off the texture coordinates, so that the smallest is in 0..1.
    const bool textured = texture != nullptr;
    const double shift_u = textured ? std::floor(double(std::min({a.tu, b.tu, c.tu}))) : 0.0;
    const double shift_v = textured ? std::floor(double(std::min({a.tv, b.tv, c.tv}))) : 0.0;
    Make_Corner(a, max_rhw, shift_u, shift_v, poly[0]);
    Make_Corner(b, max_rhw, shift_u, shift_v, poly[1]);
    Make_Corner(c, max_rhw, shift_u, shift_v, poly[2]);
}

}  // namespace

int Setup_Inside_Triangle(const Back_Buffer& target, const IDirect3DTexture8* texture, const Depth_Test& depth,
                          const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c, Triangle* out) {
    Corner poly[Max_Clipped];
    Make_Corners(texture, a, b, c, poly);
    return Set_Up(target, texture, depth, poly[0], poly[1], poly[2], out[0]) ? 1 : 0;
}

int Setup_Triangle(const Back_Buffer& target, const IDirect3DTexture8* texture, const Depth_Test& depth,
                   const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c, Triangle* out) {
    const bool textured = texture != nullptr, tested = depth.Func != 0;
    if (!Drawable(a, textured, tested) || !Drawable(b, textured, tested) || !Drawable(c, textured, tested))
        return 0;  // behind the camera
    if (Off_Surface(target, a, b, c)) return 0;
    const bool inside = Inside_Guard_Band(a) && Inside_Guard_Band(b) && Inside_Guard_Band(c);
    if (inside && !Covers_Pixel_Centre(target, a, b, c)) return 0;
    if (inside) return Setup_Inside_Triangle(target, texture, depth, a, b, c, out);
    Corner poly[Max_Clipped];
    Make_Corners(texture, a, b, c, poly);
    const int n = Clip_To_Guard_Band(poly, 3);
    int count = 0;
    for (int i = 1; i + 1 < n; ++i)
        count += Set_Up(target, texture, depth, poly[0], poly[i], poly[i + 1], out[count]);
    return count;
}

}  // namespace raster
