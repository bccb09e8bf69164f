// The reference fill behind DrawPrimitiveUP: the rows of a set-up triangle (render/raster_setup.h)
// and its pixels, four at a time.
//
// The pixel loops use SSE2, which every x86-64 processor has, and nothing wider, so that every
// machine computes the same pixels: the golden snapshots compare them bit for bit.

#include "render/rasterizer.h"

#include <emmintrin.h>

#include <algorithm>

#include "render/raster_lanes.h"
#include "render/raster_setup.h"

namespace {

using raster::Anchor_Pixels;
using raster::Max_Coordinate;
using raster::Row_Bound;
using raster::Texture_View;

// One attribute's lanes: at the four pixels x, x+1, x+2, x+3 of a row start, and their steps
// per row down, per pixel and per four pixels.
struct Plane {
    __m128 row;          // lanes at the first pixel visited (and the three after it) of the current row
    __m128 down, step4;  // ddy on each lane; 4 ddx on each lane
    float step1;         // ddx
};

Plane Lanes_Of(const raster::Plane& p) {
    Plane l{};
    l.step1 = p.Step1;
    l.row = raster::First_Row_Lanes(p);
    l.down = _mm_set1_ps(p.Down);
    l.step4 = _mm_set1_ps(p.Step1 * 4.0f);
    return l;
}

using Color_Plane = raster::Color_Lanes;

// The lanes at the pixel `offset` to the right of the row's first pixel visited.
inline __m128 At_Offset(const Plane& p, __m128 offset) {
    return _mm_add_ps(p.row, _mm_mul_ps(offset, _mm_set1_ps(p.step1)));
}

// The fill's lanes of a set-up triangle, the values it steps row by row; everything else it
// reads from the triangle itself.
struct Setup {
    Plane q, uq, vq, z;
    Color_Plane color;
};

// ---- Pixels, four at a time --------------------------------------------------------------------

struct Lanes {
    __m128 q, uq, vq, z;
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
    if (tex.Power_Of_Two) {
        const __m128i column = Wrapped_Texel_Pow2(u, _mm_set1_epi32(tex.Mask_U)),
                      row = Wrapped_Texel_Pow2(v, _mm_set1_epi32(tex.Mask_V));
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_or_si128(_mm_slli_epi32(row, tex.Width_Shift), column));
    } else {  // index below 2^24 (Max_Texture_Side): exact in float
        const __m128 column = Wrapped_Texel(u, tex.Width), row = Wrapped_Texel(v, tex.Height);
        _mm_store_si128(reinterpret_cast<__m128i*>(index),
                        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(row, _mm_set1_ps(tex.Width)), column)));
    }
    return _mm_set_epi32(int(tex.Texels[index[3]]), int(tex.Texels[index[2]]), int(tex.Texels[index[1]]),
                         int(tex.Texels[index[0]]));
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
inline __m128i Shade(const Lanes& l, const raster::Triangle& t) {
    if constexpr (Textured) {
        if constexpr (Gouraud) return Modulate(Sample(t.Texture, l), l.color_lo, l.color_hi);
        const __m128i flat =
            _mm_slli_epi16(_mm_unpacklo_epi8(_mm_set1_epi32(int(t.Flat)), _mm_setzero_si128()), 8);
        return Modulate(Sample(t.Texture, l), flat, flat);
    }
    if constexpr (Gouraud) return Pack_Color(l);
    return _mm_set1_epi32(int(t.Flat));
}

// The first n (1..4) of four pixels at row[x], each only where its depth passes the triangle's
// test against the stored one, which it then replaces when the test writes.
inline void Store_Tested(std::uint32_t* row, float* depth_row, std::int32_t x, std::int32_t n, __m128i pixels,
                         __m128 z, const Depth_Test& test) {
    alignas(16) std::uint32_t lane[4];
    alignas(16) float depth[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), pixels);
    _mm_store_ps(depth, z);
    for (std::int32_t j = 0; j < n; ++j) {
        if (!raster::Depth_Passes(test.Func, depth[j], depth_row[x + j])) continue;
        row[x + j] = lane[j];
        if (test.Write) depth_row[x + j] = depth[j];
    }
}

template <bool Textured, bool Gouraud, bool Depth>
inline void Advance(Lanes& l, const Setup& s) {
    if constexpr (Textured) {
        l.q = _mm_add_ps(l.q, s.q.step4), l.uq = _mm_add_ps(l.uq, s.uq.step4),
        l.vq = _mm_add_ps(l.vq, s.vq.step4);
    }
    if constexpr (Depth) l.z = _mm_add_ps(l.z, s.z.step4);
    if constexpr (Gouraud) Step_Color(l, s.color);
}

// One run: pixels first..last of a row, all inside the triangle. The interpolated values (q, uq,
// vq and the colour, all linear on the screen) start from the row's lanes moved to the run's first
// pixel; then only additions carry them from four pixels to the next four (the colour is started
// again every Anchor_Pixels). Sample divides by q for perspective-correct texture coordinates.
// Inlined into the row loop: a run is only seven pixels on average, and a call would spill and
// reload the attribute planes around every one.
// With Depth, the depth lanes (linear on the screen like q) step beside the others and each
// pixel is tested on its own.
template <bool Textured, bool Gouraud, bool Depth>
[[gnu::always_inline]] inline void Fill_Run(std::uint32_t* row, float* depth_row, std::int32_t first,
                                            std::int32_t last, std::int32_t offset, const Setup& s,
                                            const raster::Triangle& t) {
    const __m128 o = _mm_set1_ps(float(offset));
    Lanes l{};
    if constexpr (Textured) l.q = At_Offset(s.q, o), l.uq = At_Offset(s.uq, o), l.vq = At_Offset(s.vq, o);
    if constexpr (Depth) l.z = At_Offset(s.z, o);
    std::int32_t x = first;
    for (;;) {
        if constexpr (Gouraud) Start_Color(l, s.color, offset + (x - first));
        const std::int32_t end = Gouraud ? std::min(last, x + Anchor_Pixels - 1) : last;
        for (; x + 3 <= end; x += 4) {
            if constexpr (Depth)
                Store_Tested(row, depth_row, x, 4, Shade<Textured, Gouraud>(l, t), l.z, t.Depth);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), Shade<Textured, Gouraud>(l, t));
            Advance<Textured, Gouraud, Depth>(l, s);
        }
        if (end < last) continue;  // a whole anchor span done: x == end + 1
        if (x > last) return;
        if constexpr (Depth)
            Store_Tested(row, depth_row, x, last - x + 1, Shade<Textured, Gouraud>(l, t), l.z, t.Depth);
        else
            Store_Part(row + x, last - x + 1, Shade<Textured, Gouraud>(l, t));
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
template <bool Textured, bool Gouraud, bool Depth, int Lefts, int Rights>
void Fill(Back_Buffer& target, Setup& s, const raster::Triangle& t) {
    const std::int64_t last_index = t.X_Last - t.X_First;
    Row_Bound left[Lefts], right[Rights];
    std::copy_n(t.Left, Lefts, left);
    std::copy_n(t.Right, Rights, right);
    const std::size_t width = std::size_t(target.Width);
    std::uint32_t* row = target.Pixels.data() + std::size_t(t.Y_First) * width;
    float* depth_row = Depth ? target.Depth.data() + std::size_t(t.Y_First) * width : nullptr;
    for (std::int32_t y = t.Y_First; y <= t.Y_Last; ++y, row += width) {
        std::int64_t lo = 0, hi = last_index;
        for (Row_Bound& b : left) lo = std::max(lo, -b.q), b.Next_Row();
        for (Row_Bound& b : right) hi = std::min(hi, b.q), b.Next_Row();
        if (lo <= hi)
            Fill_Run<Textured, Gouraud, Depth>(row, depth_row, t.X_First + std::int32_t(lo),
                                               t.X_First + std::int32_t(hi), std::int32_t(lo), s, t);
        if constexpr (Textured) Next_Row(s.q), Next_Row(s.uq), Next_Row(s.vq);
        if constexpr (Depth) Next_Row(s.z), depth_row += width;
        if constexpr (Gouraud) s.color.row = _mm_add_ps(s.color.row, s.color.down);
    }
}

template <bool Textured, bool Gouraud, bool Depth>
void Fill(Back_Buffer& target, Setup& s, const raster::Triangle& t) {
    if (t.Left_Count == 2)
        Fill<Textured, Gouraud, Depth, 2, 1>(target, s, t);
    else if (t.Right_Count == 2)
        Fill<Textured, Gouraud, Depth, 1, 2>(target, s, t);
    else
        Fill<Textured, Gouraud, Depth, 1, 1>(target, s, t);
}

template <bool Textured, bool Gouraud>
void Fill(Back_Buffer& target, Setup& s, const raster::Triangle& t) {
    if (t.Depth.Func != 0 && !target.Depth.empty())
        Fill<Textured, Gouraud, true>(target, s, t);
    else
        Fill<Textured, Gouraud, false>(target, s, t);
}

void Fill_Triangle(Back_Buffer& target, const raster::Triangle& t) {
    Setup s;
    s.color = t.Gouraud ? raster::Color_Lanes_Of(t.Color) : Color_Plane{};
    if (t.Depth.Func != 0) s.z = Lanes_Of(t.Z);
    if (!t.Textured) {
        t.Gouraud ? Fill<false, true>(target, s, t) : Fill<false, false>(target, s, t);
        return;
    }
    s.q = Lanes_Of(t.Q), s.uq = Lanes_Of(t.Uq), s.vq = Lanes_Of(t.Vq);
    t.Gouraud ? Fill<true, true>(target, s, t) : Fill<true, false>(target, s, t);
}

}  // namespace

int Draw_Triangle(Back_Buffer& target, const IDirect3DTexture8* texture, const Depth_Test& depth,
                  const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c) {
    raster::Triangle set_up[raster::Max_Set_Up];
    const int n = raster::Setup_Triangle(target, texture, depth, a, b, c, set_up);
    for (int i = 0; i < n; ++i) Fill_Triangle(target, set_up[i]);
    return n;
}
