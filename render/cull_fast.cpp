// The indexed list's cull eight triangles at a time (AVX2): raster::Cull_Triangles's verdicts,
// from the same snapped corners and with the same integer arithmetic, lane for lane.
//
// Built for AVX2 by the target pragma below, as the fast fill is, so the rest of the program
// still runs on any x86-64 processor; only the fast device, which needs AVX2, calls it.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "render/raster_setup.h"
#include "render/rasterizer_fast.h"
#include "render/avx2_code.h"

Begin_AVX2_Code

namespace {

// A 64-bit value per triangle of eight: triangles 0, 2, 4, 6 in the quadwords of Even, triangles
// 1, 3, 5, 7 in those of Odd. Snapped differences fit in 24 bits and a pixel's place in 22, so
// every product and edge value (below 2^48) is exact here, as it is in the set-up's int64.
struct Wide {
    __m256i Even, Odd;
};

inline Wide Product(__m256i a, __m256i b) {
    return Wide{_mm256_mul_epi32(a, b), _mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32))};
}

inline Wide Minus(const Wide& a, const Wide& b) {
    return Wide{_mm256_sub_epi64(a.Even, b.Even), _mm256_sub_epi64(a.Odd, b.Odd)};
}

inline Wide Plus(const Wide& a, const Wide& b) {
    return Wide{_mm256_add_epi64(a.Even, b.Even), _mm256_add_epi64(a.Odd, b.Odd)};
}

// All ones in the 32-bit lane of each triangle whose value is negative.
inline __m256i Negative(const Wide& w) {
    const __m256i even = _mm256_shuffle_epi32(_mm256_srai_epi32(w.Even, 31), _MM_SHUFFLE(3, 3, 1, 1));
    const __m256i odd = _mm256_shuffle_epi32(_mm256_srai_epi32(w.Odd, 31), _MM_SHUFFLE(3, 3, 1, 1));
    return _mm256_blend_epi32(even, odd, 0xAA);
}

inline __m256i Set(std::int32_t v) {
    return _mm256_set1_epi32(v);
}

inline __m256i Not(__m256i m) {
    return _mm256_xor_si256(m, Set(-1));
}

// The snapped corners of eight triangles.
struct Corners {
    __m256i x[3], y[3], code[3];
};

// One edge a -> b of eight triangles: its value with the fill rule's bias at the pixel box's first
// centre, and its change per pixel to the right and per row down, in whole pixels (times 256).
struct Edge {
    Wide Row;
    __m256i Minus_Dy, Dx;
};

inline Edge Edge_Of(__m256i ax, __m256i ay, __m256i bx, __m256i by, __m256i px, __m256i py) {
    const __m256i dx = _mm256_sub_epi32(bx, ax), dy = _mm256_sub_epi32(by, ay);
    const __m256i zero = _mm256_setzero_si256();
    // Top edge (horizontal, running right) or left edge (running up): bias 0, else -1.
    const __m256i top_left = _mm256_or_si256(
        _mm256_cmpgt_epi32(zero, dy), _mm256_and_si256(_mm256_cmpeq_epi32(dy, zero), _mm256_cmpgt_epi32(dx, zero)));
    const Wide bias = Product(Not(top_left), Set(1));
    const Wide row = Minus(Product(dx, _mm256_sub_epi32(py, ay)), Product(dy, _mm256_sub_epi32(px, ax)));
    return Edge{Plus(row, bias), _mm256_sub_epi32(zero, dy), dx};
}

// Whether the centre `step` pixels (in the edge's units, per lane) from the box's first centre
// passes the edge: Row + 256 * step >= 0.
inline __m256i Passes(const Edge& e, __m256i step) {
    return Not(Negative(Plus(e.Row, Product(step, Set(256)))));
}

// The same edges and test in 32-bit lanes, exact for triangles whose corners lie less than
// Near_Units apart on both axes: the box's first centre then lies within that too, and every
// edge value stays below 2^27.
constexpr std::int32_t Near_Units = 4096;  // 16 pixels

struct Near_Edge {
    __m256i Row, Minus_Dy, Dx;
};

inline Near_Edge Near_Edge_Of(__m256i ax, __m256i ay, __m256i bx, __m256i by, __m256i px, __m256i py) {
    const __m256i dx = _mm256_sub_epi32(bx, ax), dy = _mm256_sub_epi32(by, ay);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top_left = _mm256_or_si256(
        _mm256_cmpgt_epi32(zero, dy), _mm256_and_si256(_mm256_cmpeq_epi32(dy, zero), _mm256_cmpgt_epi32(dx, zero)));
    const __m256i row = _mm256_sub_epi32(_mm256_mullo_epi32(dx, _mm256_sub_epi32(py, ay)),
                                         _mm256_mullo_epi32(dy, _mm256_sub_epi32(px, ax)));
    return Near_Edge{_mm256_add_epi32(row, Not(top_left)), _mm256_sub_epi32(zero, dy), dx};  // bias -1 or 0
}

// Passes for a Near_Edge: the same test in 32 bits.
inline __m256i Passes(const Near_Edge& e, __m256i step) {
    const __m256i value = _mm256_add_epi32(e.Row, _mm256_slli_epi32(step, 8));
    return Not(_mm256_cmpgt_epi32(_mm256_setzero_si256(), value));
}

// For the lanes whose pixel box holds at most four centres (w x h: 1 x h, w x 1 or 2 x 2), whether
// a centre passes all three edges. Centre j of the box is, per shape, j down (one column), j to
// the right (one row), or (j & 1) right and (j >> 1) down (two by two).
template <class Edge_Lanes>
__m256i Covers_Few(const Edge_Lanes (&edges)[3], __m256i w, __m256i h) {
    const __m256i one_column = _mm256_cmpeq_epi32(w, Set(1)), one_row = _mm256_cmpeq_epi32(h, Set(1));
    const __m256i count = _mm256_mullo_epi32(w, h);
    __m256i covered = _mm256_setzero_si256();
    for (int j = 0; j < 4; ++j) {
        __m256i inside = _mm256_cmpgt_epi32(count, Set(j));
        for (const Edge_Lanes& e : edges) {
            const __m256i right = _mm256_mullo_epi32(Set(j), e.Minus_Dy), down = _mm256_mullo_epi32(Set(j), e.Dx);
            const __m256i square = _mm256_add_epi32(j & 1 ? e.Minus_Dy : _mm256_setzero_si256(),
                                                    j >> 1 ? e.Dx : _mm256_setzero_si256());
            const __m256i step = _mm256_blendv_epi8(_mm256_blendv_epi8(square, right, one_row), down, one_column);
            inside = _mm256_and_si256(inside, Passes(e, step));
        }
        covered = _mm256_or_si256(covered, inside);
    }
    return covered;
}

inline __m256i Min3(__m256i a, __m256i b, __m256i c) {
    return _mm256_min_epi32(_mm256_min_epi32(a, b), c);
}

inline __m256i Max3(__m256i a, __m256i b, __m256i c) {
    return _mm256_max_epi32(_mm256_max_epi32(a, b), c);
}

// Corner k of eight triangles (index + k, index + 3 + k, ...), as three registers: each corner's
// eight bytes loaded, paired and transposed. A gather instruction does the same in one, but it is
// slower than these loads on some processors.
inline __m128i Corner_Pair(const raster::Snapped_Corner* corners, std::uint32_t a, std::uint32_t b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(corners + a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(corners + b)));
}

inline void Load_Corners(const raster::Snapped_Corner* corners, const std::uint32_t* index, __m256i& x,
                         __m256i& y, __m256i& code) {
    // Corners 0, 1 | 4, 5 and 2, 3 | 6, 7, each as X and Y_Code.
    const __m256 a = _mm256_castsi256_ps(_mm256_set_m128i(Corner_Pair(corners, index[12], index[15]),
                                                          Corner_Pair(corners, index[0], index[3])));
    const __m256 b = _mm256_castsi256_ps(_mm256_set_m128i(Corner_Pair(corners, index[18], index[21]),
                                                          Corner_Pair(corners, index[6], index[9])));
    x = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i y_code = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    y = _mm256_srai_epi32(y_code, 8);
    code = _mm256_and_si256(y_code, _mm256_set1_epi32(0xFF));
}

// Triangles i..i+7: the mask of those kept, and the rows of their pixel boxes.
int Cull_Eight(const Back_Buffer& target, const raster::Snapped_Corner* corners, const std::uint32_t* index,
               __m256i& first_row, __m256i& last_row, __m256i& clipped) {
    Corners c;
    for (int k = 0; k < 3; ++k) Load_Corners(corners, index + k, c.x[k], c.y[k], c.code[k]);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i any = _mm256_or_si256(_mm256_or_si256(c.code[0], c.code[1]), c.code[2]);
    const __m256i all = _mm256_and_si256(_mm256_and_si256(c.code[0], c.code[1]), c.code[2]);
    const std::int32_t beyond = raster::Beyond_Left | raster::Beyond_Top | raster::Beyond_Right | raster::Beyond_Bottom;
    const __m256i refused = Not(_mm256_cmpeq_epi32(_mm256_and_si256(any, Set(raster::Refused)), zero));
    const __m256i off = Not(_mm256_cmpeq_epi32(_mm256_and_si256(all, Set(beyond)), zero));
    const __m256i dropped = _mm256_or_si256(refused, off);
    clipped = _mm256_andnot_si256(
        dropped, Not(_mm256_cmpeq_epi32(_mm256_and_si256(any, Set(raster::Outside_Guard)), zero)));

    // Clockwise with a non-zero area: area - 1 >= 0.
    const Wide area = Minus(Product(_mm256_sub_epi32(c.x[1], c.x[0]), _mm256_sub_epi32(c.y[2], c.y[0])),
                            Product(_mm256_sub_epi32(c.x[2], c.x[0]), _mm256_sub_epi32(c.y[1], c.y[0])));
    const __m256i front = Not(Negative(Minus(area, Product(Set(1), Set(1)))));
    // The pixel box: centres from ceil(lo / 256) to floor(hi / 256), inside the surface.
    const __m256i x_first = _mm256_max_epi32(zero, _mm256_srai_epi32(_mm256_add_epi32(Min3(c.x[0], c.x[1], c.x[2]), Set(255)), 8));
    const __m256i x_last = _mm256_min_epi32(Set(target.Width - 1), _mm256_srai_epi32(Max3(c.x[0], c.x[1], c.x[2]), 8));
    first_row = _mm256_max_epi32(zero, _mm256_srai_epi32(_mm256_add_epi32(Min3(c.y[0], c.y[1], c.y[2]), Set(255)), 8));
    last_row = _mm256_min_epi32(Set(target.Height - 1), _mm256_srai_epi32(Max3(c.y[0], c.y[1], c.y[2]), 8));
    const __m256i empty = _mm256_or_si256(_mm256_cmpgt_epi32(x_first, x_last), _mm256_cmpgt_epi32(first_row, last_row));
    const __m256i candidate =
        _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(dropped, clipped), empty), front);
    const __m256i w = _mm256_add_epi32(_mm256_sub_epi32(x_last, x_first), Set(1));
    const __m256i h = _mm256_add_epi32(_mm256_sub_epi32(last_row, first_row), Set(1));
    // Boxes of more than four centres are kept (the set-up decides them); w and h are at most
    // the surface's sides, so their product fits.
    const __m256i few = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_mullo_epi32(w, h), Set(4)), candidate);
    __m256i kept = _mm256_or_si256(clipped, _mm256_andnot_si256(few, candidate));
    if (!_mm256_testz_si256(few, few)) {
        const __m256i px = _mm256_slli_epi32(x_first, 8), py = _mm256_slli_epi32(first_row, 8);
        const __m256i near = _mm256_and_si256(
            _mm256_cmpgt_epi32(Set(Near_Units), _mm256_sub_epi32(Max3(c.x[0], c.x[1], c.x[2]), Min3(c.x[0], c.x[1], c.x[2]))),
            _mm256_cmpgt_epi32(Set(Near_Units), _mm256_sub_epi32(Max3(c.y[0], c.y[1], c.y[2]), Min3(c.y[0], c.y[1], c.y[2]))));
        if (_mm256_testc_si256(near, few)) {  // every small box's triangle near: 32 bits will do
            const Near_Edge edges[3] = {Near_Edge_Of(c.x[1], c.y[1], c.x[2], c.y[2], px, py),
                                        Near_Edge_Of(c.x[2], c.y[2], c.x[0], c.y[0], px, py),
                                        Near_Edge_Of(c.x[0], c.y[0], c.x[1], c.y[1], px, py)};
            kept = _mm256_or_si256(kept, _mm256_and_si256(few, Covers_Few(edges, w, h)));
        } else {
            const Edge edges[3] = {Edge_Of(c.x[1], c.y[1], c.x[2], c.y[2], px, py),
                                   Edge_Of(c.x[2], c.y[2], c.x[0], c.y[0], px, py),
                                   Edge_Of(c.x[0], c.y[0], c.x[1], c.y[1], px, py)};
            kept = _mm256_or_si256(kept, _mm256_and_si256(few, Covers_Few(edges, w, h)));
        }
    }
    return _mm256_movemask_ps(_mm256_castsi256_ps(kept));
}

// ---- Corners, eight at a time -------------------------------------------------------------------

// All ones where v is neither NaN nor infinite: its exponent is not all ones.
inline __m256i Finite(__m256 v) {
    const __m256i exponent = Set(0x7F800000);
    return Not(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_castps_si256(v), exponent), exponent));
}

inline __m256i Bit_If(__m256 mask, std::uint32_t bit) {
    return _mm256_and_si256(_mm256_castps_si256(mask), Set(std::int32_t(bit)));
}

// Eight corners' fields: field f of corner j in lane j of field[f] (a transpose of the 8 x 8
// floats the corners are).
void Load_Fields(const Lit_Vertex* v, __m256 (&field)[8]) {
    __m256 r[8], t[8];
    for (int j = 0; j < 8; ++j) r[j] = _mm256_loadu_ps(reinterpret_cast<const float*>(v + j));
    for (int j = 0; j < 8; j += 2) t[j] = _mm256_unpacklo_ps(r[j], r[j + 1]), t[j + 1] = _mm256_unpackhi_ps(r[j], r[j + 1]);
    __m256 q[8];
    for (int j = 0; j < 8; j += 4) {
        q[j] = _mm256_shuffle_ps(t[j], t[j + 2], 0x44), q[j + 1] = _mm256_shuffle_ps(t[j], t[j + 2], 0xEE);
        q[j + 2] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0x44), q[j + 3] = _mm256_shuffle_ps(t[j + 1], t[j + 3], 0xEE);
    }
    for (int f = 0; f < 4; ++f) {
        field[f] = _mm256_permute2f128_ps(q[f], q[f + 4], 0x20);
        field[f + 4] = _mm256_permute2f128_ps(q[f], q[f + 4], 0x31);
    }
}

// Corners j..j+7 as raster::Snap_Corner gives them.
void Snap_Eight(const Lit_Vertex* v, bool textured, bool depth, __m256 right, __m256 bottom,
                raster::Snapped_Corner* out) {
    static_assert(offsetof(Lit_Vertex, tu) == 24 && offsetof(Lit_Vertex, tv) == 28);
    __m256 f[8];
    Load_Fields(v, f);
    const __m256 sx = f[0], sy = f[1], sz = f[2], rhw = f[3], tu = f[6], tv = f[7];
    const __m256 zero = _mm256_setzero_ps();
    __m256i drawable = _mm256_and_si256(_mm256_and_si256(Finite(sx), Finite(sy)),
                                        _mm256_and_si256(Finite(rhw), _mm256_castps_si256(_mm256_cmp_ps(rhw, zero, _CMP_GT_OQ))));
    if (depth) drawable = _mm256_and_si256(drawable, Finite(sz));
    if (textured) drawable = _mm256_and_si256(drawable, _mm256_and_si256(Finite(tu), Finite(tv)));
    const __m256 magnitude = _mm256_castsi256_ps(Set(0x7FFFFFFF)), guard = _mm256_set1_ps(16384.0f);
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(sx, magnitude), guard, _CMP_LE_OQ),
                                        _mm256_cmp_ps(_mm256_and_ps(sy, magnitude), guard, _CMP_LE_OQ));
    __m256i code = _mm256_or_si256(Bit_If(_mm256_cmp_ps(sx, zero, _CMP_LT_OQ), raster::Beyond_Left),
                                   Bit_If(_mm256_cmp_ps(sy, zero, _CMP_LT_OQ), raster::Beyond_Top));
    code = _mm256_or_si256(code, Bit_If(_mm256_cmp_ps(sx, right, _CMP_GT_OQ), raster::Beyond_Right));
    code = _mm256_or_si256(code, Bit_If(_mm256_cmp_ps(sy, bottom, _CMP_GT_OQ), raster::Beyond_Bottom));
    code = _mm256_or_si256(code, _mm256_andnot_si256(drawable, Set(raster::Refused)));
    code = _mm256_or_si256(code, _mm256_andnot_si256(_mm256_castps_si256(inside), Set(raster::Outside_Guard)));
    // Scaling by 256 is exact in float, and the conversion rounds to nearest, ties to even, as the
    // set-up's snap of the same value in double does.
    const __m256 scale = _mm256_set1_ps(256.0f);
    const __m256i x = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_and_ps(inside, sx), scale));
    const __m256i y = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_and_ps(inside, sy), scale));
    const __m256i y_code = _mm256_or_si256(_mm256_slli_epi32(y, 8), code);
    const __m256i lo = _mm256_unpacklo_epi32(x, y_code), hi = _mm256_unpackhi_epi32(x, y_code);  // 0, 1 | 4, 5 and 2, 3 | 6, 7
    __m128i* at = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(at + 0, _mm256_castsi256_si128(lo)), _mm_storeu_si128(at + 1, _mm256_castsi256_si128(hi));
    _mm_storeu_si128(at + 2, _mm256_extracti128_si256(lo, 1)), _mm_storeu_si128(at + 3, _mm256_extracti128_si256(hi, 1));
}

}  // namespace

void Snap_Corners_Fast(const Back_Buffer& target, bool textured, bool depth, const Lit_Vertex* v, std::uint64_t first,
                       std::uint64_t end, raster::Snapped_Corner* out) {
    const __m256 right = _mm256_set1_ps(float(target.Width - 1)), bottom = _mm256_set1_ps(float(target.Height - 1));
    std::uint64_t i = first;
    for (; end - i >= 8; i += 8) Snap_Eight(v + i, textured, depth, right, bottom, out + i);
    raster::Snap_Corners(target, textured, depth, v, i, end, out);
}

std::uint32_t Cull_Triangles_Fast(const Back_Buffer& target, const raster::Snapped_Corner* corners,
                                  const std::uint32_t* index, std::uint32_t first, std::uint32_t end,
                                  raster::Kept_Triangle* out) {
    std::uint32_t kept = 0, i = first;
    for (; end - i >= 8; i += 8) {
        __m256i first_row, last_row, clipped;
        int mask = Cull_Eight(target, corners, index + 3 * std::size_t(i), first_row, last_row, clipped);
        if (mask == 0) continue;
        alignas(32) std::int32_t rows_first[8], rows_last[8], clip[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(rows_first), first_row);
        _mm256_store_si256(reinterpret_cast<__m256i*>(rows_last), last_row);
        _mm256_store_si256(reinterpret_cast<__m256i*>(clip), clipped);
        for (; mask != 0; mask &= mask - 1) {
            const int lane = __builtin_ctz(unsigned(mask));
            out[kept++] = raster::Kept_Triangle{i + std::uint32_t(lane), clip[lane] ? -1 : rows_first[lane],
                                                clip[lane] ? 0 : rows_last[lane]};
        }
    }
    return kept + raster::Cull_Triangles(target, corners, index, i, end, out + kept);
}

End_AVX2_Code
