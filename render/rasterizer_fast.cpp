// The fast fill: the rows of a set-up triangle (render/raster_setup.h) eight pixels at a time.
//
// It repeats the reference fill's float and 16-bit arithmetic lane for lane, only twice as wide:
// the low half of every register holds the reference's four pixels of one step, the high half its
// four pixels of the next step, and a step of eight pixels adds the reference's four-pixel step
// twice, so every rounding happens exactly as there. Only this file is built for AVX2, by the
// target pragma below, so the rest of the program still runs on any x86-64 processor; the device
// asks Fast_Rasteriser_Supported before it offers this fill.

#include "render/rasterizer_fast.h"

#include <immintrin.h>

#include <algorithm>

#include "render/raster_lanes.h"
#include "render/raster_setup.h"
#include "render/avx2_code.h"

bool Fast_Rasteriser_Supported() {
    return __builtin_cpu_supports("avx2");
}

// Everything below, and nothing above or in the headers, may use AVX2.
Begin_AVX2_Code

namespace {

using raster::Anchor_Pixels;
using raster::Max_Coordinate;
using raster::Row_Bound;
using raster::Texture_View;

// One attribute: its four reference lanes on the current row, and the steps.
struct Plane {
    __m128 row;    // pixels 0..3 from the first pixel visited of the current row
    __m128 down;   // per row down
    __m128 step1;  // per pixel to the right
    __m256 step4;  // four pixels to the right, on all eight lanes
};

Plane Lanes_Of(const raster::Plane& p) {
    Plane l;
    l.row = raster::First_Row_Lanes(p);
    l.down = _mm_set1_ps(p.Down);
    l.step1 = _mm_set1_ps(p.Step1);
    l.step4 = _mm256_set1_ps(p.Step1 * 4.0f);
    return l;
}

// Pixels offset..offset+7 of the row: the reference's lanes at offset, and one step on.
inline __m256 At_Offset(const Plane& p, __m128 offset) {
    const __m128 lo = _mm_add_ps(p.row, _mm_mul_ps(offset, p.step1));
    const __m128 hi = _mm_add_ps(lo, _mm256_castps256_ps128(p.step4));
    return _mm256_set_m128(hi, lo);
}

inline __m256 Advance(__m256 lanes, const Plane& p) {
    return _mm256_add_ps(_mm256_add_ps(lanes, p.step4), p.step4);
}

// The Gouraud colour: the reference's lanes, and its four-pixel steps on both halves.
struct Color_Plane : raster::Color_Lanes {
    __m256i step_up8, step_down8;
};

Color_Plane Lanes_Of(const raster::Color_Plane& p) {
    Color_Plane c;
    static_cast<raster::Color_Lanes&>(c) = raster::Color_Lanes_Of(p);
    c.step_up8 = _mm256_broadcastsi128_si256(c.step_up);
    c.step_down8 = _mm256_broadcastsi128_si256(c.step_down);
    return c;
}

// The fill's lanes of a set-up triangle, the values it steps row by row and the triangle's
// constants widened to eight lanes; everything else it reads from the triangle itself.
struct Setup {
    Plane q, uq, vq, z;
    Color_Plane color;
    __m256i flat;        // 0xFFRRGGBB on every lane
    __m256i flat_color;  // the flat colour as modulation lanes (c * 256 per 16-bit channel)
    __m256i mask_u, mask_v;
};

// Colour lanes, as the reference holds them: pixels 0, 1 | 4, 5 and pixels 2, 3 | 6, 7.
struct Lanes {
    __m256 q, uq, vq, z;
    __m256i color_lo, color_hi;
};

inline __m128i Step_Color4(__m128i v, const Color_Plane& c) {
    return _mm_subs_epu16(_mm_adds_epu16(v, c.step_up), c.step_down);
}

inline __m256i Step_Color8(__m256i v, const Color_Plane& c) {
    return _mm256_subs_epu16(_mm256_adds_epu16(v, c.step_up8), c.step_down8);
}

// The colour at the pixel `offset` to the right of the row's first pixel visited, and one
// reference step on for the high halves. NaN converts to 0x80000000, which the pack saturates.
inline void Start_Color(Lanes& l, const Color_Plane& c, std::int32_t offset) {
    const __m128 p0 = _mm_add_ps(c.row, _mm_mul_ps(_mm_set1_ps(float(offset)), c.dx));
    const __m128 p1 = _mm_add_ps(p0, c.dx);
    const __m128i flip = _mm_set1_epi16(std::int16_t(0x8000));
    const __m128i lo = _mm_xor_si128(_mm_packs_epi32(_mm_cvtps_epi32(p0), _mm_cvtps_epi32(p1)), flip);
    const __m128i hi = _mm_xor_si128(
        _mm_packs_epi32(_mm_cvtps_epi32(_mm_add_ps(p0, c.dx2)), _mm_cvtps_epi32(_mm_add_ps(p1, c.dx2))),
        flip);
    l.color_lo = _mm256_set_m128i(Step_Color4(lo, c), lo);
    l.color_hi = _mm256_set_m128i(Step_Color4(hi, c), hi);
}

inline __m256i Pack_Color(const Lanes& l) {
    const __m256i rgb =
        _mm256_packus_epi16(_mm256_srli_epi16(l.color_lo, 8), _mm256_srli_epi16(l.color_hi, 8));
    return _mm256_or_si256(rgb, _mm256_set1_epi32(int(0xFF000000u)));
}

inline __m256 Wrapped_Texel(__m256 t, float size) {
    t = _mm256_min_ps(_mm256_max_ps(t, _mm256_setzero_ps()), _mm256_set1_ps(Max_Coordinate));  // NaN to 0
    const __m256 fraction = _mm256_sub_ps(t, _mm256_cvtepi32_ps(_mm256_cvttps_epi32(t)));
    const __m256 scaled =
        _mm256_min_ps(_mm256_mul_ps(fraction, _mm256_set1_ps(size)), _mm256_set1_ps(size - 1));
    return _mm256_cvtepi32_ps(_mm256_cvttps_epi32(scaled));
}

// The texels of the first `Lanes` (4 or 8) pixels; with 4, the other lanes are 0.
template <int Lanes_Used>
inline __m256i Sample(const Setup& s, const Texture_View& tex, const Lanes& l) {
    const __m256 inv = Lanes_Used == 8 ? _mm256_div_ps(_mm256_set1_ps(1.0f), l.q)
                                       : _mm256_castps128_ps256(_mm_div_ps(_mm_set1_ps(1.0f), _mm256_castps256_ps128(l.q)));
    const __m256 u = _mm256_mul_ps(l.uq, inv), v = _mm256_mul_ps(l.vq, inv);
    __m256i index;
    if (tex.Power_Of_Two) {
        const __m256i column = _mm256_and_si256(_mm256_cvttps_epi32(u), s.mask_u);
        const __m256i row = _mm256_and_si256(_mm256_cvttps_epi32(v), s.mask_v);
        index = _mm256_or_si256(_mm256_slli_epi32(row, tex.Width_Shift), column);
    } else {
        const __m256 column = Wrapped_Texel(u, tex.Width), row = Wrapped_Texel(v, tex.Height);
        index = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(row, _mm256_set1_ps(tex.Width)), column));
    }
    // Loads rather than a gather instruction, which is slower on some processors.
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    const std::uint32_t* texels = tex.Texels;
    if constexpr (Lanes_Used == 4)
        return _mm256_castsi128_si256(
            _mm_setr_epi32(int(texels[at[0]]), int(texels[at[1]]), int(texels[at[2]]), int(texels[at[3]])));
    return _mm256_setr_epi32(int(texels[at[0]]), int(texels[at[1]]), int(texels[at[2]]), int(texels[at[3]]),
                             int(texels[at[4]]), int(texels[at[5]]), int(texels[at[6]]), int(texels[at[7]]));
}

// round(t * c / 255) per channel, exactly as the reference's Modulate.
inline __m256i Modulate_Half(__m256i t, __m256i c) {
    const __m256i y = _mm256_add_epi16(_mm256_mulhi_epu16(t, c), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(y, _mm256_srli_epi16(y, 8)), 8);
}

inline __m256i Modulate(__m256i texels, __m256i color_lo, __m256i color_hi) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Modulate_Half(_mm256_unpacklo_epi8(zero, texels), color_lo);
    const __m256i hi = Modulate_Half(_mm256_unpackhi_epi8(zero, texels), color_hi);
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(int(0xFF000000u)));
}

// The first Lanes_Used (4 or 8) pixels' colours; a run's last four pixels or fewer take half the
// texels and the division of the other four.
template <bool Textured, bool Gouraud, int Lanes_Used = 8>
inline __m256i Shade(const Lanes& l, const Setup& s, const raster::Triangle& t) {
    if constexpr (Textured) {
        if constexpr (Gouraud) return Modulate(Sample<Lanes_Used>(s, t.Texture, l), l.color_lo, l.color_hi);
        return Modulate(Sample<Lanes_Used>(s, t.Texture, l), s.flat_color, s.flat_color);
    }
    if constexpr (Gouraud) return Pack_Color(l);
    return s.flat;
}

template <bool Textured, bool Gouraud, bool Depth>
inline void Advance(Lanes& l, const Setup& s) {
    if constexpr (Textured) l.q = Advance(l.q, s.q), l.uq = Advance(l.uq, s.uq), l.vq = Advance(l.vq, s.vq);
    if constexpr (Depth) l.z = Advance(l.z, s.z);
    if constexpr (Gouraud) {
        l.color_lo = Step_Color8(Step_Color8(l.color_lo, s.color), s.color);
        l.color_hi = Step_Color8(Step_Color8(l.color_hi, s.color), s.color);
    }
}

// Runs of at most this many pixels are stored pixel by pixel.
constexpr std::int32_t Few_Pixels = 3;

// The first n (1..7) of eight pixels, as four, two and one of them; the others are neither read
// nor written. (A masked store would do it in one instruction, but it is slow on some processors.)
inline void Store_Part(std::uint32_t* at, std::int32_t n, __m256i pixels) {
    __m128i part = _mm256_castsi256_si128(pixels);
    if (n & 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), part);
        part = _mm256_extracti128_si256(pixels, 1);
        at += 4;
    }
    if (n & 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), part);
        part = _mm_srli_si128(part, 8);
        at += 2;
    }
    if (n & 1) *at = std::uint32_t(_mm_cvtsi128_si32(part));
}

// The first n (1..7) of eight pixels at row[x]. Where the eight fit in the row, in one store of
// the new pixels blended over the old, without a branch on n (short runs end at every length);
// the pixels past the run are written back as they were, and no other thread touches this row.
inline void Store_Tail(std::uint32_t* row, std::int32_t x, std::int32_t n, std::int32_t width,
                       __m256i pixels) {
    if (x + 8 > width || n <= Few_Pixels) return Store_Part(row + x, n, pixels);
    __m256i* at = reinterpret_cast<__m256i*>(row + x);
    const __m256i wanted =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), pixels, wanted));
}

// All ones in the lanes whose depth passes the test against the stored one, with the
// comparisons of raster::Depth_Passes.
inline __m256 Depth_Pass_Mask(std::uint32_t func, __m256 z, __m256 stored) {
    switch (func) {
        case D3DCMP_LESS: return _mm256_cmp_ps(z, stored, _CMP_LT_OQ);
        case D3DCMP_EQUAL: return _mm256_cmp_ps(z, stored, _CMP_EQ_OQ);
        case D3DCMP_LESSEQUAL: return _mm256_cmp_ps(z, stored, _CMP_LE_OQ);
        case D3DCMP_GREATER: return _mm256_cmp_ps(z, stored, _CMP_GT_OQ);
        case D3DCMP_NOTEQUAL: return _mm256_cmp_ps(z, stored, _CMP_NEQ_UQ);
        case D3DCMP_GREATEREQUAL: return _mm256_cmp_ps(z, stored, _CMP_GE_OQ);
        case D3DCMP_ALWAYS: return _mm256_castsi256_ps(_mm256_set1_epi32(-1));
        default: return _mm256_setzero_ps();  // D3DCMP_NEVER
    }
}

// The first n (1..8) of eight pixels at row[x], each where its depth passes the triangle's test,
// the depth replaced too when the test writes. Where the eight fit in the row, in one blended
// store each (the pixels past the run are written back as they were, and no other thread touches
// this row); at the row's end, one pixel at a time.
inline void Store_Tested(std::uint32_t* row, float* depth_row, std::int32_t x, std::int32_t n,
                         std::int32_t width, __m256i pixels, __m256 z, const Depth_Test& test) {
    // A run of a few pixels, as a dense mesh's tiny triangles make, one pixel at a time too: a
    // wide load of the eight would wait on the neighbouring triangle's stores, just made.
    if (x + 8 > width || n <= Few_Pixels) {
        alignas(32) std::uint32_t lane[8];
        alignas(32) float depth[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lane), pixels);
        _mm256_store_ps(depth, z);
        for (std::int32_t j = 0; j < n; ++j) {
            if (!raster::Depth_Passes(test.Func, depth[j], depth_row[x + j])) continue;
            row[x + j] = lane[j];
            if (test.Write) depth_row[x + j] = depth[j];
        }
        return;
    }
    float* at_depth = depth_row + x;
    const __m256 stored = _mm256_loadu_ps(at_depth);
    const __m256i wanted =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 pass = _mm256_and_ps(Depth_Pass_Mask(test.Func, z, stored), _mm256_castsi256_ps(wanted));
    __m256i* at = reinterpret_cast<__m256i*>(row + x);
    _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), pixels, _mm256_castps_si256(pass)));
    if (test.Write) _mm256_storeu_ps(at_depth, _mm256_blendv_ps(stored, z, pass));
}

template <bool Textured, bool Gouraud, bool Depth>
[[gnu::always_inline]] inline void Fill_Run(std::uint32_t* row, float* depth_row, std::int32_t first,
                                            std::int32_t last, std::int32_t offset, const Setup& s,
                                            const raster::Triangle& t, std::int32_t width) {
    Lanes l;
    if constexpr (Textured || Depth) {
        const __m128 o = _mm_set1_ps(float(offset));
        if constexpr (Textured) l.q = At_Offset(s.q, o), l.uq = At_Offset(s.uq, o), l.vq = At_Offset(s.vq, o);
        if constexpr (Depth) l.z = At_Offset(s.z, o);
    }
    std::int32_t x = first;
    for (;;) {
        if constexpr (Gouraud) Start_Color(l, s.color, offset + (x - first));
        const std::int32_t end = Gouraud ? std::min(last, x + Anchor_Pixels - 1) : last;
        for (; x + 7 <= end; x += 8) {
            if constexpr (Depth)
                Store_Tested(row, depth_row, x, 8, width, Shade<Textured, Gouraud>(l, s, t), l.z, t.Depth);
            else
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), Shade<Textured, Gouraud>(l, s, t));
            Advance<Textured, Gouraud, Depth>(l, s);
        }
        if (end < last) continue;  // a whole anchor span done: x == end + 1
        if (x > last) return;
        const std::int32_t n = last - x + 1;
        const __m256i pixels = n <= 4 ? Shade<Textured, Gouraud, 4>(l, s, t) : Shade<Textured, Gouraud>(l, s, t);
        if constexpr (Depth)
            Store_Tested(row, depth_row, x, n, width, pixels, l.z, t.Depth);
        else
            Store_Tail(row, x, n, width, pixels);
        return;
    }
}

// The row bounds of render/raster_setup.h, all of a triangle's in one register: lanes 0 to
// Lefts - 1 are its left bounds, the next Rights lanes its right bounds, an unused lane stays 0.
// A row steps every lane at once, with exactly Row_Bound::Next_Row's integer arithmetic.
struct Bounds {
    __m256i q, r, d_less_1, d, dq, dr;

    void Next_Row() {
        q = _mm256_add_epi64(q, dq);
        r = _mm256_add_epi64(r, dr);
        const __m256i carry = _mm256_cmpgt_epi64(r, d_less_1);  // all ones where r >= d
        q = _mm256_sub_epi64(q, carry);
        r = _mm256_sub_epi64(r, _mm256_and_si256(carry, d));
    }
};

// One left and one right bound of divisor 1, as a small triangle's are (Lefts = Rights = 0
// below): the remainder then stays 0 and Row_Bound::Next_Row only adds the steps, which
// scalar registers do without the round trip through a vector.
struct Unit_Bounds {
    std::int64_t left_q, left_dq, right_q, right_dq;

    void Next_Row() { left_q += left_dq, right_q += right_dq; }
};

inline bool Unit_Divisors(const raster::Triangle& t) {
    return t.Left_Count == 1 && t.Right_Count == 1 && t.Left[0].d == 1 && t.Right[0].d == 1;
}

// Each lane set from the triangle's own fields: through an array stored lane by lane and loaded
// whole, every triangle would wait on its narrow stores.
template <int Lefts, int Rights>
Bounds Vector_Bounds_Of(const raster::Triangle& t) {
    const Row_Bound none{0, 0, 1, 0, 0};
    const Row_Bound& b0 = t.Left[0];
    const Row_Bound& b1 = Lefts == 2 ? t.Left[1] : t.Right[0];
    const Row_Bound& b2 = Lefts == 2 ? t.Right[0] : Rights == 2 ? t.Right[1] : none;
    const auto lanes = [&](auto field) { return _mm256_set_epi64x(0, field(b2), field(b1), field(b0)); };
    const __m256i d = _mm256_set_epi64x(1, b2.d, b1.d, b0.d);
    return Bounds{lanes([](const Row_Bound& b) { return b.q; }),
                  lanes([](const Row_Bound& b) { return b.r; }),
                  _mm256_sub_epi64(d, _mm256_set1_epi64x(1)),
                  d,
                  lanes([](const Row_Bound& b) { return b.dq; }),
                  lanes([](const Row_Bound& b) { return b.dr; })};
}

template <int Lefts, int Rights>
auto Bounds_Of(const raster::Triangle& t) {
    if constexpr (Lefts == 0)
        return Unit_Bounds{t.Left[0].q, t.Left[0].dq, t.Right[0].q, t.Right[0].dq};
    else
        return Vector_Bounds_Of<Lefts, Rights>(t);
}

// The row's run, as offsets from the first pixel visited: lo = max of -q over the left bounds,
// hi = min of q over the right bounds (and of the last pixel).
template <int Lefts, int Rights>
inline void Run_Of(const Bounds& b, std::int64_t last_index, std::int64_t& lo, std::int64_t& hi) {
    alignas(32) std::int64_t q[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(q), b.q);
    lo = std::max<std::int64_t>(0, -q[0]);
    if constexpr (Lefts == 2) lo = std::max(lo, -q[1]);
    hi = std::min(last_index, q[Lefts]);
    if constexpr (Rights == 2) hi = std::min(hi, q[Lefts + 1]);
}

template <int Lefts, int Rights>
inline void Run_Of(const Unit_Bounds& b, std::int64_t last_index, std::int64_t& lo, std::int64_t& hi) {
    lo = std::max<std::int64_t>(0, -b.left_q);
    hi = std::min(last_index, b.right_q);
}

template <bool Textured, bool Gouraud, bool Depth>
inline void Next_Row(Setup& s) {
    if constexpr (Depth) s.z.row = _mm_add_ps(s.z.row, s.z.down);
    if constexpr (Textured) {
        s.q.row = _mm_add_ps(s.q.row, s.q.down);
        s.uq.row = _mm_add_ps(s.uq.row, s.uq.down);
        s.vq.row = _mm_add_ps(s.vq.row, s.vq.down);
    }
    if constexpr (Gouraud) s.color.row = _mm_add_ps(s.color.row, s.color.down);
}

// Which rows of a triangle a fill paints: those from First to Last (a band of the surface).
struct Row_Pick {
    std::int32_t First, Last;
};

// The triangle's picked rows. Rows above the first are stepped through without drawing, so that
// every value reaches a painted row by the same additions as in the reference's walk from the
// triangle's first row.
template <bool Textured, bool Gouraud, bool Depth, int Lefts, int Rights>
[[gnu::noinline]] void Fill(Back_Buffer& target, Setup& s, const raster::Triangle& t, const Row_Pick& pick) {
    const std::int64_t last_index = t.X_Last - t.X_First;
    auto bounds = Bounds_Of<Lefts, Rights>(t);
    const std::int32_t y_stop = std::min(t.Y_Last, pick.Last);
    std::int32_t y = t.Y_First;
    for (; y < pick.First && y <= y_stop; ++y) bounds.Next_Row(), Next_Row<Textured, Gouraud, Depth>(s);
    const std::size_t width = std::size_t(target.Width);
    std::uint32_t* row = target.Pixels.data() + std::size_t(y) * width;
    float* depth_row = Depth ? target.Depth.data() + std::size_t(y) * width : nullptr;
    for (; y <= y_stop; ++y, row += width) {
        std::int64_t lo, hi;
        Run_Of<Lefts, Rights>(bounds, last_index, lo, hi);
        bounds.Next_Row();
        if (lo <= hi)
            Fill_Run<Textured, Gouraud, Depth>(row, depth_row, t.X_First + std::int32_t(lo),
                                               t.X_First + std::int32_t(hi), std::int32_t(lo), s, t,
                                               target.Width);
        Next_Row<Textured, Gouraud, Depth>(s);
        if constexpr (Depth) depth_row += width;
    }
}

template <bool Textured, bool Gouraud, bool Depth>
void Fill(Back_Buffer& target, Setup& s, const raster::Triangle& t, const Row_Pick& pick) {
    if (Unit_Divisors(t))
        Fill<Textured, Gouraud, Depth, 0, 0>(target, s, t, pick);
    else if (t.Left_Count == 2)
        Fill<Textured, Gouraud, Depth, 2, 1>(target, s, t, pick);
    else if (t.Right_Count == 2)
        Fill<Textured, Gouraud, Depth, 1, 2>(target, s, t, pick);
    else
        Fill<Textured, Gouraud, Depth, 1, 1>(target, s, t, pick);
}

template <bool Textured, bool Gouraud>
void Fill(Back_Buffer& target, Setup& s, const raster::Triangle& t, const Row_Pick& pick) {
    if (t.Depth.Func != 0 && !target.Depth.empty())
        Fill<Textured, Gouraud, true>(target, s, t, pick);
    else
        Fill<Textured, Gouraud, false>(target, s, t, pick);
}

void Fill_Picked_Rows(Back_Buffer& target, const raster::Triangle& t, const Row_Pick& pick) {
    if (t.Y_First > pick.Last || t.Y_Last < pick.First) return;  // no row picked
    Setup s;
    s.flat = _mm256_set1_epi32(int(t.Flat));
    s.color = t.Gouraud ? Lanes_Of(t.Color) : Color_Plane{};
    if (t.Depth.Func != 0) s.z = Lanes_Of(t.Z);
    if (!t.Textured) {
        t.Gouraud ? Fill<false, true>(target, s, t, pick) : Fill<false, false>(target, s, t, pick);
        return;
    }
    s.mask_u = _mm256_set1_epi32(t.Texture.Mask_U), s.mask_v = _mm256_set1_epi32(t.Texture.Mask_V);
    s.flat_color = _mm256_slli_epi16(_mm256_unpacklo_epi8(s.flat, _mm256_setzero_si256()), 8);
    s.q = Lanes_Of(t.Q), s.uq = Lanes_Of(t.Uq), s.vq = Lanes_Of(t.Vq);
    t.Gouraud ? Fill<true, true>(target, s, t, pick) : Fill<true, false>(target, s, t, pick);
}

}  // namespace

void Fill_Triangle_In_Rows(Back_Buffer& target, const raster::Triangle& t, std::int32_t first_row,
                           std::int32_t last_row) {
    Fill_Picked_Rows(target, t, Row_Pick{first_row, last_row});
}

End_AVX2_Code
