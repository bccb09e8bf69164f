// Triangles into the back buffer: validation, guard-band clipping, fixed-point edge functions with
// the top-left fill rule, attribute planes, and the span loops.
//
// Pixel centres lie at integer coordinates: pixel (x, y) is painted when the point (x, y) is inside
// the triangle, or on an edge that the top-left rule gives to it. Corners snap to 1/256 pixel.

#include "render/rasterizer.h"

#include <algorithm>
#include <cmath>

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

// A corner as the rasteriser works with it. Everything but x, y is linear in screen space:
// q = rhw / (largest rhw of the triangle), uq = tu * q, vq = tv * q, and the colour channels.
struct Corner {
    double x, y;  // pixels
    float q, uq, vq;
    float r, g, b;  // 0..255
};

constexpr int Max_Clipped = 3 + 4;  // each of the four guard planes adds at most one corner

bool Finite(float v) {
    return std::isfinite(v);
}

// Texture coordinates only matter modulo 1 (wrap addressing): shift them by a whole number so
// the values stay small, and bound what is left so that the per-pixel fixed-point conversion
// cannot overflow. A triangle spanning more than 2^30 repeats of its texture shows noise anyway.
constexpr float Max_Coordinate = 1073741824.0f;  // 2^30

float Shifted(float t, double shift) {
    return static_cast<float>(std::clamp(t - shift, -double(Max_Coordinate), double(Max_Coordinate)));
}

Corner Make_Corner(const Lit_Vertex& v, double max_rhw, double shift_u, double shift_v) {
    const float q = static_cast<float>(v.rhw / max_rhw);
    return Corner{v.sx,
                  v.sy,
                  q,
                  Shifted(v.tu, shift_u) * q,
                  Shifted(v.tv, shift_v) * q,
                  float((v.color >> 16) & 0xFF),
                  float((v.color >> 8) & 0xFF),
                  float(v.color & 0xFF)};
}

Corner Lerp(const Corner& a, const Corner& b, double t) {
    const auto mix = [t](float p, float q) { return static_cast<float>(p + (q - p) * t); };
    return Corner{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, mix(a.q, b.q), mix(a.uq, b.uq),
                  mix(a.vq, b.vq),       mix(a.r, b.r),         mix(a.g, b.g), mix(a.b, b.b)};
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

bool Inside_Guard_Band(const Corner& c) {
    return std::fabs(c.x) <= Guard && std::fabs(c.y) <= Guard;
}

// Edge function of the directed edge a -> b at point p, all in 1/256 pixel:
//   E(p) = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)
// positive on the inside of a clockwise (on screen) triangle. Bias folds the top-left rule in:
// pixels exactly on a top edge (horizontal, running right) or a left edge (running up) belong to
// the triangle, those on other edges do not, so "E + bias >= 0" is the whole test.
struct Edge {
    std::int64_t Row;             // E + bias at the first pixel of the current row
    std::int64_t Step_X, Step_Y;  // change per pixel to the right, per row down
};

Edge Setup_Edge(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t px,
                std::int64_t py) {
    const std::int64_t dx = bx - ax, dy = by - ay;
    const bool top_left = dy < 0 || (dy == 0 && dx > 0);
    return Edge{dx * (py - ay) - dy * (px - ax) + (top_left ? 0 : -1), -dy * Sub_One, dx * Sub_One};
}

// a(x, y) = base + ddx * (x - x0) + ddy * (y - y0): one attribute as a plane over the triangle.
struct Plane {
    double base, ddx, ddy;
    double At(double x, double y) const { return base + ddx * x + ddy * y; }
};

// The one determinant of the triangle scales every gradient; coordinates are relative to corner 0.
Plane Setup_Plane(float a0, float a1, float a2, double x1, double y1, double x2, double y2, double det) {
    const double d1 = double(a1) - a0, d2 = double(a2) - a0;
    return Plane{a0, (d1 * y2 - d2 * y1) / det, (d2 * x1 - d1 * x2) / det};
}

struct Setup {
    std::int32_t x_first, x_last, y_first, y_last;  // pixels to visit, inside the surface
    double origin_x, origin_y;                      // corner 0, pixels
    Edge e0, e1, e2;
    Plane q, uq, vq, r, g, b;
};

inline float Clamp(float v, float lo, float hi) {
    v = v > lo ? v : lo;  // also maps NaN to lo
    return v < hi ? v : hi;
}

inline std::uint32_t Channel(float c) {
    return static_cast<std::uint32_t>(Clamp(c, 0.0f, 255.0f) + 0.5f);
}

// round(t * d / 255) for t, d in 0..255, exact.
inline std::uint32_t Modulate(std::uint32_t t, std::uint32_t d) {
    const std::uint32_t x = t * d + 128;
    return (x + (x >> 8)) >> 8;
}

// Texel index for wrap addressing: the coordinate's fraction as 0.32 fixed point (multiplying by
// 2^32 is exact in float, and the int64 conversion keeps the floor-based fraction for negative
// values too), then scaled to 0..size-1 without a division.
inline std::uint32_t Wrap(float t, std::uint64_t size) {
    const auto fraction = static_cast<std::uint32_t>(static_cast<std::int64_t>(t * 4294967296.0f));
    return static_cast<std::uint32_t>((fraction * size) >> 32);
}

struct Texture_View {
    const std::uint32_t* texels;
    std::uint64_t width, height;
};

// The pixel loops. Each row first walks the edge functions to the first inside pixel, then paints
// while all three stay inside: a triangle is convex, so its pixels on a row are one run. In the
// run only additions: the three edge values, and the interpolated q, uq, vq and colour, which
// start from the exact plane value at the run's first pixel. Texture coordinates are
// perspective-correct: uq / q and vq / q.
template <bool Textured, bool Gouraud>
void Fill(Back_Buffer& target, const Setup& s, const Texture_View& tex, std::uint32_t flat_color) {
    std::int64_t r0 = s.e0.Row, r1 = s.e1.Row, r2 = s.e2.Row;
    const float fr = float((flat_color >> 16) & 0xFF), fg = float((flat_color >> 8) & 0xFF),
                fb = float(flat_color & 0xFF);
    const float dq = float(s.q.ddx), duq = float(s.uq.ddx), dvq = float(s.vq.ddx);
    const float dr = float(s.r.ddx), dg = float(s.g.ddx), db = float(s.b.ddx);
    for (std::int32_t y = s.y_first; y <= s.y_last;
         ++y, r0 += s.e0.Step_Y, r1 += s.e1.Step_Y, r2 += s.e2.Step_Y) {
        std::int64_t w0 = r0, w1 = r1, w2 = r2;
        std::int32_t x = s.x_first;
        while (x <= s.x_last && (w0 | w1 | w2) < 0) {
            w0 += s.e0.Step_X, w1 += s.e1.Step_X, w2 += s.e2.Step_X;
            ++x;
        }
        if (x > s.x_last) continue;
        const double px = x - s.origin_x, py = y - s.origin_y;
        float q = 0, uq = 0, vq = 0, r = fr, g = fg, b = fb;
        if constexpr (Textured) {
            q = float(s.q.At(px, py)), uq = float(s.uq.At(px, py)), vq = float(s.vq.At(px, py));
        }
        if constexpr (Gouraud)
            r = float(s.r.At(px, py)), g = float(s.g.At(px, py)), b = float(s.b.At(px, py));
        std::uint32_t* out = target.Pixels.data() + static_cast<std::size_t>(y) * target.Width;
        for (; x <= s.x_last && (w0 | w1 | w2) >= 0; ++x) {
            std::uint32_t cr = Channel(r), cg = Channel(g), cb = Channel(b);
            if constexpr (Textured) {
                const float inv = 1.0f / q;
                const float u = Clamp(uq * inv, -Max_Coordinate, Max_Coordinate);
                const float v = Clamp(vq * inv, -Max_Coordinate, Max_Coordinate);
                const std::uint32_t t = tex.texels[Wrap(v, tex.height) * tex.width + Wrap(u, tex.width)];
                cr = Modulate((t >> 16) & 0xFF, cr), cg = Modulate((t >> 8) & 0xFF, cg),
                cb = Modulate(t & 0xFF, cb);
                q += dq, uq += duq, vq += dvq;
            }
            out[x] = 0xFF000000u | cr << 16 | cg << 8 | cb;
            if constexpr (Gouraud) r += dr, g += dg, b += db;
            w0 += s.e0.Step_X, w1 += s.e1.Step_X, w2 += s.e2.Step_X;
        }
    }
}

std::int64_t Snap(double v) {
    return std::llrint(v * Sub_Scale);
}  // |v| <= Guard: fits easily

// Pixel range covered by [lo, hi] in 1/256 pixel, clamped to 0..size-1 (centres at integers).
void Pixel_Range(std::int64_t lo, std::int64_t hi, std::int32_t size, std::int32_t& first,
                 std::int32_t& last) {
    first = static_cast<std::int32_t>(std::max<std::int64_t>(0, (lo + Sub_One - 1) >> Sub_Bits));
    last = static_cast<std::int32_t>(std::min<std::int64_t>(size - 1, hi >> Sub_Bits));
}

void Rasterise(Back_Buffer& target, const IDirect3DTexture8* texture, const Corner& c0, const Corner& c1,
               const Corner& c2) {
    const std::int64_t x0 = Snap(c0.x), y0 = Snap(c0.y), x1 = Snap(c1.x), y1 = Snap(c1.y);
    const std::int64_t x2 = Snap(c2.x), y2 = Snap(c2.y);
    const std::int64_t area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area <= 0) return;  // counter-clockwise on screen (culled) or degenerate: not drawn

    Setup s{};
    Pixel_Range(std::min({x0, x1, x2}), std::max({x0, x1, x2}), target.Width, s.x_first, s.x_last);
    Pixel_Range(std::min({y0, y1, y2}), std::max({y0, y1, y2}), target.Height, s.y_first, s.y_last);
    if (s.x_first > s.x_last || s.y_first > s.y_last) return;  // entirely off the surface

    const std::int64_t px = std::int64_t(s.x_first) << Sub_Bits, py = std::int64_t(s.y_first) << Sub_Bits;
    s.e0 = Setup_Edge(x1, y1, x2, y2, px, py);
    s.e1 = Setup_Edge(x2, y2, x0, y0, px, py);
    s.e2 = Setup_Edge(x0, y0, x1, y1, px, py);

    s.origin_x = double(x0) / Sub_Scale, s.origin_y = double(y0) / Sub_Scale;
    const double ax = double(x1 - x0) / Sub_Scale, ay = double(y1 - y0) / Sub_Scale;
    const double bx = double(x2 - x0) / Sub_Scale, by = double(y2 - y0) / Sub_Scale;
    const double det = double(area) / (Sub_Scale * Sub_Scale);  // twice the area, pixels^2
    const bool gouraud =
        c0.r != c1.r || c0.r != c2.r || c0.g != c1.g || c0.g != c2.g || c0.b != c1.b || c0.b != c2.b;
    if (gouraud) {
        s.r = Setup_Plane(c0.r, c1.r, c2.r, ax, ay, bx, by, det);
        s.g = Setup_Plane(c0.g, c1.g, c2.g, ax, ay, bx, by, det);
        s.b = Setup_Plane(c0.b, c1.b, c2.b, ax, ay, bx, by, det);
    }
    const std::uint32_t flat = std::uint32_t(c0.r) << 16 | std::uint32_t(c0.g) << 8 | std::uint32_t(c0.b);
    if (texture == nullptr) {
        gouraud ? Fill<false, true>(target, s, {}, flat) : Fill<false, false>(target, s, {}, flat);
        return;
    }
    s.q = Setup_Plane(c0.q, c1.q, c2.q, ax, ay, bx, by, det);
    s.uq = Setup_Plane(c0.uq, c1.uq, c2.uq, ax, ay, bx, by, det);
    s.vq = Setup_Plane(c0.vq, c1.vq, c2.vq, ax, ay, bx, by, det);
    const Texture_View view{texture->Texels.data(), std::uint64_t(texture->Width),
                            std::uint64_t(texture->Height)};
    gouraud ? Fill<true, true>(target, s, view, flat) : Fill<true, false>(target, s, view, flat);
}

bool Drawable(const Lit_Vertex& v, bool textured) {
    if (!Finite(v.sx) || !Finite(v.sy) || !Finite(v.rhw) || !(v.rhw > 0.0f)) return false;
    return !textured || (Finite(v.tu) && Finite(v.tv));
}

// No pixel centre can be covered when all corners lie beyond one side of the surface.
bool Off_Surface(const Back_Buffer& t, const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c) {
    const float right = float(t.Width - 1), bottom = float(t.Height - 1);
    return (a.sx < 0 && b.sx < 0 && c.sx < 0) || (a.sy < 0 && b.sy < 0 && c.sy < 0) ||
           (a.sx > right && b.sx > right && c.sx > right) ||
           (a.sy > bottom && b.sy > bottom && c.sy > bottom);
}

}  // namespace

void Draw_Triangle(Back_Buffer& target, const IDirect3DTexture8* texture, const Lit_Vertex& a,
                   const Lit_Vertex& b, const Lit_Vertex& c) {
    const bool textured = texture != nullptr;
    if (!Drawable(a, textured) || !Drawable(b, textured) || !Drawable(c, textured))
        return;  // behind the camera or broken
    if (Off_Surface(target, a, b, c)) return;
    const double max_rhw = std::max({a.rhw, b.rhw, c.rhw});
    const double shift_u = textured ? std::floor(double(a.tu)) : 0.0;
    const double shift_v = textured ? std::floor(double(a.tv)) : 0.0;
    Corner poly[Max_Clipped] = {Make_Corner(a, max_rhw, shift_u, shift_v),
                                Make_Corner(b, max_rhw, shift_u, shift_v),
                                Make_Corner(c, max_rhw, shift_u, shift_v)};
    if (Inside_Guard_Band(poly[0]) && Inside_Guard_Band(poly[1]) && Inside_Guard_Band(poly[2])) {
        Rasterise(target, texture, poly[0], poly[1], poly[2]);
        return;
    }
    const int n = Clip_To_Guard_Band(poly, 3);
    for (int i = 1; i + 1 < n; ++i) Rasterise(target, texture, poly[0], poly[i], poly[i + 1]);
}
