// Triangles into the back buffer: validation, guard-band clipping, fixed-point edge functions with
// the top-left fill rule, attribute planes, and the span loops.
//
// Pixel centres lie at integer coordinates: pixel (x, y) is painted when the point (x, y) is inside
// the triangle, or on an edge that the top-left rule gives to it. Corners snap to 1/256 pixel.
//
// The pixel loops use SSE2, which every x86-64 processor has, and nothing wider, so that every
// machine computes the same pixels: the golden snapshots compare them bit for bit.

#include "render/rasterizer.h"

#include <emmintrin.h>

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

// ---- Corners ---------------------------------------------------------------------------------

// A corner as the rasteriser works with it. Everything but x, y is linear in screen space:
// q = rhw / (largest rhw of the triangle), uq = tu * q, vq = tv * q, and the colour channels.
struct Corner {
    double x, y;  // pixels
    float q, uq, vq;
    float r, g, b;  // 0..255
};

// Texture coordinates only matter modulo 1 (wrap addressing): shift them by a whole number so
// the values stay small and none is negative, and bound what is left. A triangle spanning more
// than 2^30 repeats of its texture shows noise.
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

bool Finite(float v) {
    return std::isfinite(v);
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

// ---- Guard-band clipping ---------------------------------------------------------------------

constexpr int Max_Clipped = 3 + 4;  // each of the four guard planes adds at most one corner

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

// a(x, y) = base + ddx * (x - x0) + ddy * (y - y0): one attribute as a plane over the triangle,
// with what the pixel loop needs of it: per-lane values at the four pixels x, x+1, x+2, x+3 of a
// row start, and their steps per row down, per pixel and per four pixels.
struct Plane {
    double base, ddx, ddy;
    __m128 row;          // lanes at the first pixel visited (and the three after it) of the current row
    __m128 down, step4;  // ddy on each lane; 4 ddx on each lane
    float step1;         // ddx
};

// The one determinant of the triangle scales every gradient; coordinates are relative to corner 0.
Plane Setup_Plane(float a0, float a1, float a2, double x1, double y1, double x2, double y2, double inv_det,
                  double px, double py) {
    const double d1 = double(a1) - a0, d2 = double(a2) - a0;
    Plane p{a0, (d1 * y2 - d2 * y1) * inv_det, (d2 * x1 - d1 * x2) * inv_det, {}, {}, {}, 0};
    p.step1 = float(p.ddx);
    const float start = float(p.base + p.ddx * px + p.ddy * py);
    p.row = _mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(_mm_set1_ps(p.step1), _mm_set_ps(3, 2, 1, 0)));
    p.down = _mm_set1_ps(float(p.ddy));
    p.step4 = _mm_set1_ps(p.step1 * 4.0f);
    return p;
}

// The Gouraud colour as one plane per channel in 1/256 of a colour step, laid out the way a
// texel unpacks into 16-bit lanes (blue, green, red, alpha), for two pixels per register. A run
// starts it in float and then steps it in 16 bits with saturating additions, so it can neither
// wrap nor drift far: the step is rounded to 1/256 (at most 1/512 off per four pixels) and the
// lanes are started afresh from the float plane every Anchor_Pixels.
struct Color_Plane {
    __m128 row;                  // channels at the first pixel visited of the current row, 1/256 steps
    __m128 down, dx, dx2;        // per row down, per pixel and per two pixels to the right
    __m128i step_up, step_down;  // per four pixels, the rise and the fall of each 16-bit lane
};

constexpr std::int32_t Anchor_Pixels = 64;  // a multiple of four

// bias is added to every channel (in 1/256 steps) before the lanes are taken.
Color_Plane Setup_Color(const Plane& r, const Plane& g, const Plane& b, double px, double py, double bias) {
    const auto start = [&](const Plane& p) {
        return float((p.base + p.ddx * px + p.ddy * py) * 256.0 + bias);
    };
    Color_Plane c{};
    // -32768 so that the signed saturating pack takes 0..65535 in the lanes (sign bit flipped back).
    c.row = _mm_set_ps(-32768.0f, start(r) - 32768.0f, start(g) - 32768.0f, start(b) - 32768.0f);
    c.down = _mm_set_ps(0.0f, float(r.ddy * 256.0), float(g.ddy * 256.0), float(b.ddy * 256.0));
    c.dx = _mm_set_ps(0.0f, float(r.ddx * 256.0), float(g.ddx * 256.0), float(b.ddx * 256.0));
    c.dx2 = _mm_add_ps(c.dx, c.dx);
    // A run long enough to step spans at most 255 on every channel, so a larger step is never taken.
    const auto step4 = [](const Plane& p) {
        return std::lround(std::clamp(p.ddx * 1024.0, -65535.0, 65535.0));
    };
    const long sr = step4(r), sg = step4(g), sb = step4(b);
    const auto up = [](long v) { return std::int16_t(std::uint16_t(std::max(v, 0L))); };
    const auto fall = [](long v) { return std::int16_t(std::uint16_t(std::max(-v, 0L))); };
    c.step_up = _mm_set_epi16(0, up(sr), up(sg), up(sb), 0, up(sr), up(sg), up(sb));
    c.step_down = _mm_set_epi16(0, fall(sr), fall(sg), fall(sb), 0, fall(sr), fall(sg), fall(sb));
    return c;
}

// The lanes at the pixel `offset` to the right of the row's first pixel visited.
inline __m128 At_Offset(const Plane& p, __m128 offset) {
    return _mm_add_ps(p.row, _mm_mul_ps(offset, _mm_set1_ps(p.step1)));
}

struct Texture_View {
    const std::uint32_t* texels;
    float width, height;  // texels
    // Both sides powers of two: the texel is floor(t * size) & (size - 1), in fewer steps.
    bool power_of_two;
    int width_shift;
    __m128i mask_u, mask_v;
};

int Log2_If_Power_Of_Two(std::int32_t n) {
    if (n <= 0 || (n & (n - 1)) != 0) return -1;
    return __builtin_ctz(static_cast<unsigned>(n));
}

Texture_View View_Of(const IDirect3DTexture8& t) {
    Texture_View v{t.Texels.data(), float(t.Width), float(t.Height), false, 0, {}, {}};
    const int log_w = Log2_If_Power_Of_Two(t.Width), log_h = Log2_If_Power_Of_Two(t.Height);
    v.power_of_two = log_w >= 0 && log_h >= 0;
    v.width_shift = log_w;
    v.mask_u = _mm_set1_epi32(t.Width - 1), v.mask_v = _mm_set1_epi32(t.Height - 1);
    return v;
}

struct Setup {
    std::int32_t x_first, x_last, y_first, y_last;  // pixels to visit, inside the surface
    Row_Bound left[3], right[3];
    int left_count, right_count;
    Plane q, uq, vq;
    Color_Plane color;
    std::uint32_t flat;  // 0xFFRRGGBB when the colour is the same at every corner
};

// ---- Pixels, four at a time --------------------------------------------------------------------

struct Lanes {
    __m128 q, uq, vq;
    __m128i color_lo, color_hi;  // 16-bit channels in 1/256 steps: pixels 0, 1 and pixels 2, 3
};

// The colour lanes at the pixel `offset` to the right of the row's first pixel visited. NaN
// converts to 0x80000000, which the pack saturates to lane value 0.
inline void Start_Color(Lanes& l, const Color_Plane& c, std::int32_t offset) {
    const __m128 p0 = _mm_add_ps(c.row, _mm_mul_ps(_mm_set1_ps(float(offset)), c.dx));
    const __m128 p1 = _mm_add_ps(p0, c.dx);
    const __m128i flip = _mm_set1_epi16(std::int16_t(0x8000));
    l.color_lo = _mm_xor_si128(_mm_packs_epi32(_mm_cvtps_epi32(p0), _mm_cvtps_epi32(p1)), flip);
    l.color_hi = _mm_xor_si128(
        _mm_packs_epi32(_mm_cvtps_epi32(_mm_add_ps(p0, c.dx2)), _mm_cvtps_epi32(_mm_add_ps(p1, c.dx2))),
        flip);
}

inline void Step_Color(Lanes& l, const Color_Plane& c) {
    l.color_lo = _mm_subs_epu16(_mm_adds_epu16(l.color_lo, c.step_up), c.step_down);
    l.color_hi = _mm_subs_epu16(_mm_adds_epu16(l.color_hi, c.step_up), c.step_down);
}

// 0xFF000000 | r << 16 | g << 8 | b from the colour lanes (rounding is in their bias).
inline __m128i Pack_Color(const Lanes& l) {
    const __m128i rgb = _mm_packus_epi16(_mm_srli_epi16(l.color_lo, 8), _mm_srli_epi16(l.color_hi, 8));
    return _mm_or_si128(rgb, _mm_set1_epi32(int(0xFF000000u)));
}

// The texel index for wrap addressing: the coordinate's fraction (t - trunc(t), after bounding t
// so the conversion to int32 is exact; t is not negative but for rounding) scaled to 0..size-1,
// as a whole number in a float.
inline __m128 Wrapped_Texel(__m128 t, float size) {
    t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(Max_Coordinate));  // NaN to 0
    const __m128 fraction = _mm_sub_ps(t, _mm_cvtepi32_ps(_mm_cvttps_epi32(t)));
    const __m128 scaled = _mm_min_ps(_mm_mul_ps(fraction, _mm_set1_ps(size)), _mm_set1_ps(size - 1));
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(scaled));
}

// floor(t) & (size - 1), for t already in texels. The coordinates of a triangle are shifted to be
// non-negative, so truncation is the floor. A value beyond int32 (or NaN, from a degenerate q)
// converts to 0x80000000 on every x86 processor, which the mask turns into texel 0.
inline __m128i Wrapped_Texel_Pow2(__m128 t, __m128i mask) {
    return _mm_and_si128(_mm_cvttps_epi32(t), mask);
}

inline __m128i Sample(const Texture_View& tex, const Lanes& l) {
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), l.q);  // perspective: u = uq / q, v = vq / q
    const __m128 u = _mm_mul_ps(l.uq, inv), v = _mm_mul_ps(l.vq, inv);
    alignas(16) std::int32_t index[4];
    if (tex.power_of_two) {
        const __m128i column = Wrapped_Texel_Pow2(u, tex.mask_u), row = Wrapped_Texel_Pow2(v, tex.mask_v);
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_or_si128(_mm_slli_epi32(row, tex.width_shift), column));
    } else {  // index below 2^24 (Max_Texture_Side): exact in float
        const __m128 column = Wrapped_Texel(u, tex.width), row = Wrapped_Texel(v, tex.height);
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(row, _mm_set1_ps(tex.width)), column)));
    }
    return _mm_set_epi32(int(tex.texels[index[3]]), int(tex.texels[index[2]]), int(tex.texels[index[1]]),
                         int(tex.texels[index[0]]));
}

// Per channel round(t * c / 255) for a texel channel t and a colour c in 1/256 steps (lanes as in
// Lanes): x = floor(t * c) from the high half of (t * 256) * (c * 256), then with y = x + 128,
// (y + (y >> 8)) >> 8 is round(x / 255) exactly for every x in 0..65279 (at most 256, which the
// pack saturates). For a whole-number colour, as flat shading gives, x = t * c exactly.
inline __m128i Modulate(__m128i texels, __m128i color_lo, __m128i color_hi) {
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
    const auto half = [&](__m128i t, __m128i c) {
        const __m128i y = _mm_add_epi16(_mm_mulhi_epu16(t, c), bias);
        return _mm_srli_epi16(_mm_add_epi16(y, _mm_srli_epi16(y, 8)), 8);
    };
    const __m128i lo = half(_mm_unpacklo_epi8(zero, texels), color_lo);
    const __m128i hi = half(_mm_unpackhi_epi8(zero, texels), color_hi);
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(0xFF000000u)));
}

// The first n (1..3) of four pixels, without reading the target: the three stores go to pixels
// min(k, n - 1), so a short tail writes its last pixel more than once instead of branching on n.
// (Reading the pixels around the run to blend them back would wait on the stores of the
// neighbouring triangle, which has just written them.)
inline void Store_Part(std::uint32_t* at, std::int32_t n, __m128i pixels) {
    alignas(16) std::uint32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), pixels);
    const std::int32_t second = std::min(1, n - 1), third = std::min(2, n - 1);
    at[0] = lane[0];
    at[second] = lane[second];
    at[third] = lane[third];
}

template <bool Textured, bool Gouraud>
inline __m128i Shade(const Lanes& l, const Setup& s, const Texture_View& tex) {
    if constexpr (Textured) {
        if constexpr (Gouraud) return Modulate(Sample(tex, l), l.color_lo, l.color_hi);
        const __m128i flat =
            _mm_slli_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(int(s.flat)), _mm_setzero_si128()), 8);
        return Modulate(Sample(tex, l), flat, flat);
    }
    if constexpr (Gouraud) return Pack_Color(l);
    return _mm_set1_epi32(int(s.flat));
}

template <bool Textured, bool Gouraud>
inline void Advance(Lanes& l, const Setup& s) {
    if constexpr (Textured) {
        l.q = _mm_add_ps(l.q, s.q.step4), l.uq = _mm_add_ps(l.uq, s.uq.step4),
        l.vq = _mm_add_ps(l.vq, s.vq.step4);
    }
    if constexpr (Gouraud) Step_Color(l, s.color);
}

// One run: pixels first..last of a row, all inside the triangle. The interpolated values (q, uq,
// vq and the colour, all linear on the screen) start from the row's lanes moved to the run's first
// pixel; then only additions carry them from four pixels to the next four (the colour is started
// again every Anchor_Pixels). Sample divides by q for perspective-correct texture coordinates.
// Inlined into the row loop: a run is only seven pixels on average, and a call would spill and
// reload the attribute planes around every one.
template <bool Textured, bool Gouraud>
[[gnu::always_inline]] inline void Fill_Run(std::uint32_t* row, std::int32_t first, std::int32_t last,
                                            std::int32_t offset, const Setup& s, const Texture_View& tex) {
    const __m128 o = _mm_set1_ps(float(offset));
    Lanes l{};
    if constexpr (Textured) l.q = At_Offset(s.q, o), l.uq = At_Offset(s.uq, o), l.vq = At_Offset(s.vq, o);
    std::int32_t x = first;
    for (;;) {
        if constexpr (Gouraud) Start_Color(l, s.color, offset + (x - first));
        const std::int32_t end = Gouraud ? std::min(last, x + Anchor_Pixels - 1) : last;
        for (; x + 3 <= end; x += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), Shade<Textured, Gouraud>(l, s, tex));
            Advance<Textured, Gouraud>(l, s);
        }
        if (end < last) continue;  // a whole anchor span done: x == end + 1
        if (x <= last) Store_Part(row + x, last - x + 1, Shade<Textured, Gouraud>(l, s, tex));
        return;
    }
}

inline void Next_Row(Plane& p) {
    p.row = _mm_add_ps(p.row, p.down);
}

// Row by row: the slanted edges give the row's run of inside pixels, exactly those whose centre
// passes E + bias >= 0 on all three edges (the top-left rule; a triangle is convex, so it is one
// run, and horizontal edges only limit the rows). Then the run is shaded.
// A triangle has one or two slanted edges on each side, three in all: Lefts and Rights are
// those counts, fixed per instantiation so the bounds stay in registers across the rows.
template <bool Textured, bool Gouraud, int Lefts, int Rights>
void Fill(Back_Buffer& target, Setup& s, const Texture_View& tex) {
    const std::int64_t last_index = s.x_last - s.x_first;
    Row_Bound left[Lefts], right[Rights];
    std::copy_n(s.left, Lefts, left);
    std::copy_n(s.right, Rights, right);
    std::uint32_t* row = target.Pixels.data() + std::size_t(s.y_first) * std::size_t(target.Width);
    for (std::int32_t y = s.y_first; y <= s.y_last; ++y, row += target.Width) {
        std::int64_t lo = 0, hi = last_index;
        for (Row_Bound& b : left) lo = std::max(lo, -b.q), b.Next_Row();
        for (Row_Bound& b : right) hi = std::min(hi, b.q), b.Next_Row();
        if (lo <= hi)
            Fill_Run<Textured, Gouraud>(row, s.x_first + std::int32_t(lo), s.x_first + std::int32_t(hi),
                                        std::int32_t(lo), s, tex);
        if constexpr (Textured) Next_Row(s.q), Next_Row(s.uq), Next_Row(s.vq);
        if constexpr (Gouraud) s.color.row = _mm_add_ps(s.color.row, s.color.down);
    }
}

template <bool Textured, bool Gouraud>
void Fill(Back_Buffer& target, Setup& s, const Texture_View& tex) {
    if (s.left_count == 2)
        Fill<Textured, Gouraud, 2, 1>(target, s, tex);
    else if (s.right_count == 2)
        Fill<Textured, Gouraud, 1, 2>(target, s, tex);
    else
        Fill<Textured, Gouraud, 1, 1>(target, s, tex);
}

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
bool Setup_Edges(Setup& s, const Edge (&edges)[3]) {
    std::int64_t k_first = 0, k_last = s.y_last - s.y_first;
    for (const Edge& e : edges) {
        if (e.Step_X > 0)
            s.left[s.left_count++] = Setup_Bound(e, e.Step_X);
        else if (e.Step_X < 0)
            s.right[s.right_count++] = Setup_Bound(e, -e.Step_X);
        else
            Limit_Rows(e, k_first, k_last);
    }
    // A clockwise triangle of non-zero area has edges running up and down, so one or two on
    // each side; Fill relies on that.
    if (k_first > k_last || s.left_count == 0 || s.right_count == 0) return false;
    // Rows above a horizontal top edge: none in practice, the box starts at that edge's row.
    for (std::int64_t k = 0; k < k_first; ++k) {
        for (int i = 0; i < s.left_count; ++i) s.left[i].Next_Row();
        for (int i = 0; i < s.right_count; ++i) s.right[i].Next_Row();
    }
    s.y_last = s.y_first + std::int32_t(k_last);
    s.y_first += std::int32_t(k_first);
    return true;
}

void Rasterise(Back_Buffer& target, const IDirect3DTexture8* texture, const Corner& c0, const Corner& c1,
               const Corner& c2) {
    const std::int64_t x0 = Snap(c0.x), y0 = Snap(c0.y), x1 = Snap(c1.x), y1 = Snap(c1.y);
    const std::int64_t x2 = Snap(c2.x), y2 = Snap(c2.y);
    const std::int64_t area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area <= 0) return;  // counter-clockwise on screen (culled) or degenerate: not drawn

    Setup s;  // filled below as needed: zeroing all of it costs more than a small triangle
    s.left_count = s.right_count = 0;
    Pixel_Range(std::min({x0, x1, x2}), std::max({x0, x1, x2}), target.Width, s.x_first, s.x_last);
    Pixel_Range(std::min({y0, y1, y2}), std::max({y0, y1, y2}), target.Height, s.y_first, s.y_last);
    if (s.x_first > s.x_last || s.y_first > s.y_last) return;  // entirely off the surface

    const std::int64_t px = std::int64_t(s.x_first) << Sub_Bits, py = std::int64_t(s.y_first) << Sub_Bits;
    const Edge edges[3] = {Setup_Edge(x1, y1, x2, y2, px, py), Setup_Edge(x2, y2, x0, y0, px, py),
                           Setup_Edge(x0, y0, x1, y1, px, py)};
    if (!Setup_Edges(s, edges)) return;

    // Attribute planes relative to corner 0, their lanes starting at the first pixel visited.
    const double ox = double(x0) / Sub_Scale, oy = double(y0) / Sub_Scale;
    const double ax = double(x1 - x0) / Sub_Scale, ay = double(y1 - y0) / Sub_Scale;
    const double bx = double(x2 - x0) / Sub_Scale, by = double(y2 - y0) / Sub_Scale;
    const double inv_det = (Sub_Scale * Sub_Scale) / double(area);  // 1 / (twice the area in pixels^2)
    const double sx = s.x_first - ox, sy = s.y_first - oy;
    const auto plane = [&](float a0, float a1, float a2) {
        return Setup_Plane(a0, a1, a2, ax, ay, bx, by, inv_det, sx, sy);
    };
    const bool gouraud =
        c0.r != c1.r || c0.r != c2.r || c0.g != c1.g || c0.g != c2.g || c0.b != c1.b || c0.b != c2.b;
    // Untextured, the lanes are shown as they are: half a step of bias rounds them.
    if (gouraud)
        s.color = Setup_Color(plane(c0.r, c1.r, c2.r), plane(c0.g, c1.g, c2.g), plane(c0.b, c1.b, c2.b), sx,
                              sy, texture == nullptr ? 128.0 : 0.0);
    s.flat = 0xFF000000u | std::uint32_t(c0.r) << 16 | std::uint32_t(c0.g) << 8 | std::uint32_t(c0.b);
    if (texture == nullptr) {
        const Texture_View none{};
        gouraud ? Fill<false, true>(target, s, none) : Fill<false, false>(target, s, none);
        return;
    }
    // For a power-of-two texture the coordinates are taken in texels right away: scaling by a
    // power of two is exact, so this changes no sample, it only saves a step per pixel.
    const Texture_View view = View_Of(*texture);
    const float su = view.power_of_two ? view.width : 1.0f, sv = view.power_of_two ? view.height : 1.0f;
    s.q = plane(c0.q, c1.q, c2.q);
    s.uq = plane(c0.uq * su, c1.uq * su, c2.uq * su), s.vq = plane(c0.vq * sv, c1.vq * sv, c2.vq * sv);
    gouraud ? Fill<true, true>(target, s, view) : Fill<true, false>(target, s, view);
}

}  // namespace

void Draw_Triangle(Back_Buffer& target, const IDirect3DTexture8* texture, const Lit_Vertex& a,
                   const Lit_Vertex& b, const Lit_Vertex& c) {
    const bool textured = texture != nullptr;
    if (!Drawable(a, textured) || !Drawable(b, textured) || !Drawable(c, textured))
        return;  // behind the camera
    if (Off_Surface(target, a, b, c)) return;
    const double max_rhw = std::max({a.rhw, b.rhw, c.rhw});
    // Whole repeats off the texture coordinates, so that the smallest is in 0..1.
    const double shift_u = textured ? std::floor(double(std::min({a.tu, b.tu, c.tu}))) : 0.0;
    const double shift_v = textured ? std::floor(double(std::min({a.tv, b.tv, c.tv}))) : 0.0;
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
