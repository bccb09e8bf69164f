// The set-up of small triangles four at a time: raster::Setup_Inside_Triangle's values for four
// triangles whose pixel boxes hold at most four centres, one triangle in each lane of AVX2
// registers of doubles. Every lane takes the scalar set-up's own steps (the same conversions,
// the same operations in the same order, on the same types), and IEEE arithmetic rounds each
// one alike in a lane as in a scalar register, so every plane, start value and step comes out
// bit for bit the scalar set-up's. The build never contracts a multiply and an add (the
// top-level -ffp-contract=off, and the AVX2 target has no FMA), which would round once instead
// of twice. Edge functions are exact in double here: snapped coordinates have at most 23 bits,
// so every product and sum stays below 2^53.
//
// Built for AVX2 by the marks below, as the fast fill is; only the fast device calls it.

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/raster_setup.h"
#include "render/rasterizer_fast.h"
#include "render/small_box.h"
#include "render/avx2_code.h"

Begin_AVX2_Code

namespace {

// Corner k of four triangles, field by field: lane j is triangle j's.
struct Corner4 {
    __m128 sx, sy, sz, rhw, tu, tv;
    __m128i color;
};

// Corner k of the four triangles, read from the vertex buffer by its number, 32 bytes each,
// transposed: fields f and f + 4 land in the two halves.
Corner4 Load_Corner(const Lit_Vertex* base, const std::uint32_t* const (&triangles)[4], int k) {
    const auto row = [&](int j) { return _mm256_loadu_ps(reinterpret_cast<const float*>(base + triangles[j][k])); };
    const __m256 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 f0 = _mm256_shuffle_ps(t0, t2, 0x44), f1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 f2 = _mm256_shuffle_ps(t1, t3, 0x44), f3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    static_assert(offsetof(Lit_Vertex, color) == 16 && offsetof(Lit_Vertex, tu) == 24);
    Corner4 c;
    c.sx = _mm256_castps256_ps128(f0), c.color = _mm_castps_si128(_mm256_extractf128_ps(f0, 1));
    c.sy = _mm256_castps256_ps128(f1);
    c.sz = _mm256_castps256_ps128(f2), c.tu = _mm256_extractf128_ps(f2, 1);
    c.rhw = _mm256_castps256_ps128(f3), c.tv = _mm256_extractf128_ps(f3, 1);
    return c;
}

inline __m256d Wide(__m128 v) {
    return _mm256_cvtps_pd(v);
}

inline __m256d Wide(__m128i v) {
    return _mm256_cvtepi32_pd(v);
}

inline __m256d All(double v) {
    return _mm256_set1_pd(v);
}

// To 1/256 pixel, rounded to nearest, ties to even, as the scalar Snap: inside the guard band a
// snapped coordinate fits 23 bits.
inline __m128i Snap(__m128 v) {
    return _mm256_cvtpd_epi32(_mm256_mul_pd(Wide(v), All(256.0)));
}

// One edge a -> b of four triangles: its value with the fill rule's bias at the box's first
// centre, its change per pixel right and per row down, and all ones where it is not horizontal
// (a horizontal one limits rows instead of bounding runs). In 32-bit lanes, exact for the lanes
// it is used for: corners less than Near_Units apart, so that the box's first centre is too and
// every value stays below 2^27.
struct Edge4 {
    __m128i row, step_x, step_y, slanted;
};

constexpr std::int32_t Near_Units = 4096;  // 16 pixels

Edge4 Edge_Of(__m128i ax, __m128i ay, __m128i bx, __m128i by, __m128i px, __m128i py) {
    const __m128i dx = _mm_sub_epi32(bx, ax), dy = _mm_sub_epi32(by, ay), zero = _mm_setzero_si128();
    // Top edge (horizontal, running right) or left edge (running up): bias 0, else -1.
    const __m128i top_left =
        _mm_or_si128(_mm_cmplt_epi32(dy, zero), _mm_and_si128(_mm_cmpeq_epi32(dy, zero), _mm_cmpgt_epi32(dx, zero)));
    const __m128i bias = _mm_andnot_si128(top_left, _mm_set1_epi32(-1));
    const __m128i row = _mm_sub_epi32(_mm_mullo_epi32(dx, _mm_sub_epi32(py, ay)), _mm_mullo_epi32(dy, _mm_sub_epi32(px, ax)));
    return Edge4{_mm_add_epi32(row, bias), _mm_slli_epi32(_mm_sub_epi32(zero, dy), 8), _mm_slli_epi32(dx, 8),
                 _mm_andnot_si128(_mm_cmpeq_epi32(dy, zero), _mm_set1_epi32(-1))};
}

// Where the four boxes' centres lie inside: per lane, bit j for centre j of the box inside all
// three edges and bit 4 + k for row k left by the horizontal edges, as a key into the table of
// small runs (Small_Runs), and the first row left. A box of at most four centres is one column,
// one row or two by two; its centre j is j down, j to the right, or (j & 1) right and (j >> 1)
// down.
struct Coverage4 {
    __m128i bits;
    __m128i first_row;  // the first row left, from the box's first
};

inline __m128i Pick(__m128i if_not, __m128i if_so, __m128i mask) {
    return _mm_blendv_epi8(if_not, if_so, mask);
}

// Only centres 0..centres - 1 are looked at: those past a box's count add nothing to its bits.
Coverage4 Cover(const Edge4 (&edges)[3], __m128i columns, __m128i rows, int centres) {
    const __m128i one = _mm_set1_epi32(1), zero = _mm_setzero_si128(), none = _mm_set1_epi32(-1);
    const __m128i one_column = _mm_cmpeq_epi32(columns, one), one_row = _mm_cmpeq_epi32(rows, one);
    const __m128i count = _mm_mullo_epi32(columns, rows);
    __m128i inside = zero, allowed = zero;
    for (int j = 0; j < centres; ++j) {
        const auto all = [](int v) { return _mm_set1_epi32(v); };
        const __m128i i = Pick(Pick(all(j & 1), all(j), one_row), zero, one_column);
        const __m128i k = Pick(Pick(all(j >> 1), zero, one_row), all(j), one_column);
        __m128i in = _mm_cmpgt_epi32(count, all(j));
        // Row j of the box, left by every horizontal edge.
        __m128i left = _mm_cmpgt_epi32(rows, all(j));
        for (const Edge4& e : edges) {
            const __m128i value =
                _mm_add_epi32(_mm_add_epi32(e.row, _mm_mullo_epi32(e.step_x, i)), _mm_mullo_epi32(e.step_y, k));
            in = _mm_andnot_si128(_mm_cmpgt_epi32(zero, value), in);
            const __m128i row_value = _mm_add_epi32(e.row, _mm_mullo_epi32(e.step_y, all(j)));
            left = _mm_and_si128(left, _mm_or_si128(e.slanted, _mm_xor_si128(_mm_cmpgt_epi32(zero, row_value), none)));
        }
        inside = _mm_or_si128(inside, _mm_and_si128(in, all(1 << j)));
        allowed = _mm_or_si128(allowed, _mm_and_si128(left, all(1 << j)));
    }
    Coverage4 c;
    c.bits = _mm_or_si128(inside, _mm_slli_epi32(allowed, 4));
    // The lowest row left (the set-up's k_first): rows left are one run of them.
    c.first_row = zero;
    for (int k = 3; k >= 0; --k) {
        const __m128i here = _mm_cmpeq_epi32(_mm_and_si128(allowed, _mm_set1_epi32(1 << k)), zero);
        c.first_row = Pick(_mm_set1_epi32(k), c.first_row, here);
    }
    return c;
}

// Set_Small_Bounds' answer for every small box (columns x rows, at most Few_Centres centres), every
// set of its centres inside and every set of its rows left, worked out once by Set_Small_Bounds
// itself: a look-up in place of its branches, which a dense mesh's boxes, of every shape, send
// either way at random.
struct Small_Run {
    bool drawn;
    std::int8_t first_row, last_row;  // from the box's first
    std::int8_t left_q, left_dq, right_q, right_dq;
    // The pixels the fill paints with these bounds, and where the first lies: its offset in the
    // row from the box's first column and its row down from first_row.
    std::int8_t pixels, pixel_column, pixel_down;
};

struct Small_Runs {
    // [columns - 1][rows - 1][bits]: bits as Coverage4 has them
    Small_Run run[4][4][256];
};

// The centres of a box in the order Cover numbers them, as Set_Small_Bounds takes them: per row,
// a bit for each centre.
void Rows_Of(unsigned centres, std::int32_t columns, std::int32_t rows, unsigned (&inside)[raster::Few_Centres]) {
    for (unsigned& row : inside) row = 0;
    for (int j = 0; j < columns * rows; ++j) {
        if (!((centres >> j) & 1)) continue;
        const int i = columns == 1 ? 0 : rows == 1 ? j : j & 1, k = columns == 1 ? j : rows == 1 ? 0 : j >> 1;
        inside[k] |= 1u << i;
    }
}

// The run the fill finds on each row from these bounds (Run_Of of unit bounds: lo = max(0, -q)
// on the left, hi = min(columns - 1, q) on the right, each q stepped once a row), counted.
void Count_Painted(Small_Run& r, std::int32_t columns) {
    r.pixels = 0, r.pixel_column = 0, r.pixel_down = 0;
    for (std::int32_t k = 0; k <= r.last_row - r.first_row; ++k) {
        const std::int32_t lo = std::max(0, -(r.left_q + k * r.left_dq));
        const std::int32_t hi = std::min(columns - 1, r.right_q + k * r.right_dq);
        if (lo > hi) continue;
        if (r.pixels == 0) r.pixel_column = std::int8_t(lo), r.pixel_down = std::int8_t(k);
        r.pixels = std::int8_t(r.pixels + hi - lo + 1);
    }
}

Small_Runs Make_Small_Runs() {
    Small_Runs runs{};
    for (std::int32_t columns = 1; columns <= 4; ++columns)
        for (std::int32_t rows = 1; columns * rows <= 4; ++rows)
            for (unsigned bits = 0; bits < 256; ++bits) {
                unsigned inside[raster::Few_Centres];
                Rows_Of(bits & 15u, columns, rows, inside);
                raster::Triangle t;
                t.Y_First = 0, t.Y_Last = rows - 1;
                Small_Run& r = runs.run[columns - 1][rows - 1][bits];
                r.drawn = raster::Set_Small_Bounds(t, inside, (bits >> 4) & ((1u << rows) - 1), columns);
                if (!r.drawn) continue;
                r.first_row = std::int8_t(t.Y_First), r.last_row = std::int8_t(t.Y_Last);
                r.left_q = std::int8_t(t.Left[0].q), r.left_dq = std::int8_t(t.Left[0].dq);
                r.right_q = std::int8_t(t.Right[0].q), r.right_dq = std::int8_t(t.Right[0].dq);
                Count_Painted(r, columns);
            }
    return runs;
}

const Small_Runs& The_Small_Runs() {
    static const Small_Runs runs = Make_Small_Runs();
    return runs;
}

// The frame the planes are solved in, as the scalar set-up has it: corner 0's offsets to
// corners 1 and 2 in pixels, the reciprocal of the determinant, and the first pixel visited
// from corner 0.
struct Frame4 {
    __m256d ax, ay, bx, by, inv_det, sx, sy;
};

struct Plane4 {
    __m256d base, ddx, ddy;
};

// Solve_Plane in each lane.
inline Plane4 Solve_Plane(__m128 a0, __m128 a1, __m128 a2, const Frame4& f) {
    const __m256d base = Wide(a0);
    const __m256d d1 = _mm256_sub_pd(Wide(a1), base), d2 = _mm256_sub_pd(Wide(a2), base);
    return Plane4{base,
                  _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d1, f.by), _mm256_mul_pd(d2, f.ay)), f.inv_det),
                  _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(d2, f.ax), _mm256_mul_pd(d1, f.bx)), f.inv_det)};
}

// base + ddx * sx + ddy * sy, added left to right.
inline __m256d At_First_Pixel(const Plane4& p, const Frame4& f) {
    return _mm256_add_pd(_mm256_add_pd(p.base, _mm256_mul_pd(p.ddx, f.sx)), _mm256_mul_pd(p.ddy, f.sy));
}

// A plane's float values in four lanes, as the fill starts from them: at the first pixel
// visited, per pixel to the right and per row down.
struct Floats4 {
    __m128 start, step, down;
};

inline Floats4 Floats_Of(const Plane4& p, const Frame4& f) {
    return Floats4{_mm256_cvtpd_ps(At_First_Pixel(p, f)), _mm256_cvtpd_ps(p.ddx), _mm256_cvtpd_ps(p.ddy)};
}

// Float_Plane of four lanes, stored field by field (start, step, down) for the lanes' triangles.
struct Float_Plane4 {
    alignas(16) float v[3][4];
};

inline void Store_Plane(const Floats4& p, Float_Plane4& out) {
    _mm_store_ps(out.v[0], p.start);
    _mm_store_ps(out.v[1], p.step);
    _mm_store_ps(out.v[2], p.down);
}

inline raster::Plane Plane_Of(const Float_Plane4& p, int j) {
    return raster::Plane{p.v[0][j], p.v[1][j], p.v[2][j]};
}

// One channel of Setup_Color in four lanes: start (less 32768), per row and per pixel, in 1/256
// of a colour step.
inline Floats4 Channel_Floats_Of(const Plane4& p, const Frame4& f, double bias) {
    const __m256d start = _mm256_add_pd(_mm256_mul_pd(At_First_Pixel(p, f), All(256.0)), All(bias));
    return Floats4{_mm_sub_ps(_mm256_cvtpd_ps(start), _mm_set1_ps(32768.0f)),
                   _mm256_cvtpd_ps(_mm256_mul_pd(p.ddx, All(256.0))), _mm256_cvtpd_ps(_mm256_mul_pd(p.ddy, All(256.0)))};
}

// Setup_Color's values of one channel in four lanes: start, per row, per pixel, and the step per
// four pixels rounded half away from zero.
struct Channel4 {
    alignas(16) float start[4], down[4], dx[4];
    alignas(16) std::int32_t up[4], fall[4];
};

inline void Store_Channel(const Plane4& p, const Floats4& floats, Channel4& out) {
    _mm_store_ps(out.start, floats.start);
    _mm_store_ps(out.down, floats.down);
    _mm_store_ps(out.dx, floats.step);
    // Round_Half_Away of the clamped value: trunc, and one more away from zero from a half on.
    const __m256d x = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(p.ddx, All(1024.0)), All(-65535.0)), All(65535.0));
    const __m256d whole = _mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d rest = _mm256_sub_pd(x, whole);
    const __m256d up = _mm256_and_pd(_mm256_cmp_pd(rest, All(0.5), _CMP_GE_OQ), All(1.0));
    const __m256d down = _mm256_and_pd(_mm256_cmp_pd(rest, All(-0.5), _CMP_LE_OQ), All(1.0));
    const __m128i step4 = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_add_pd(whole, up), down));
    const __m128i zero = _mm_setzero_si128();
    _mm_store_si128(reinterpret_cast<__m128i*>(out.up), _mm_max_epi32(step4, zero));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.fall), _mm_max_epi32(_mm_sub_epi32(zero, step4), zero));
}

inline __m128i Channel(__m128i color, int shift) {
    return _mm_and_si128(_mm_srli_epi32(color, shift), _mm_set1_epi32(0xFF));
}

// The four lanes' planes: the colour's (when any lane is Gouraud), the depth's (with a depth
// test) and the texture's (when textured).
struct Planes4 {
    int gouraud = 0;  // a bit per lane
    __m128i flat;     // 0xFFRRGGBB of corner 0
    Plane4 channel[3];
    Floats4 channel_floats[3];  // blue, green, red
    Floats4 z, q, uq, vq;
};

// Make_Corners' q, uq and vq of corner k and the texture planes.
void Texture_Planes(const Corner4 (&c)[3], const raster::Texture_View& texture, const Frame4& f, Planes4& p) {
    const __m128 max_rhw = _mm_max_ps(_mm_max_ps(c[0].rhw, c[1].rhw), c[2].rhw);
    // Whole repeats off the coordinates, so that the smallest is in 0..1, the rest bounded.
    const __m256d shift_u = _mm256_floor_pd(Wide(_mm_min_ps(_mm_min_ps(c[0].tu, c[1].tu), c[2].tu)));
    const __m256d shift_v = _mm256_floor_pd(Wide(_mm_min_ps(_mm_min_ps(c[0].tv, c[1].tv), c[2].tv)));
    const auto shifted = [](__m128 t, __m256d shift) {
        const __m256d bound = All(double(raster::Max_Coordinate));
        return _mm256_cvtpd_ps(
            _mm256_min_pd(_mm256_max_pd(_mm256_sub_pd(Wide(t), shift), _mm256_sub_pd(_mm256_setzero_pd(), bound)), bound));
    };
    const __m128 su = _mm_set1_ps(texture.Power_Of_Two ? texture.Width : 1.0f);
    const __m128 sv = _mm_set1_ps(texture.Power_Of_Two ? texture.Height : 1.0f);
    __m128 q[3], uq[3], vq[3];
    for (int k = 0; k < 3; ++k) {
        // The scalar set-up divides in double and rounds to float: for float operands that is
        // the correctly rounded float quotient (double has more than twice float's 24 bits and
        // two more), which the float division gives at once.
        q[k] = _mm_div_ps(c[k].rhw, max_rhw);
        uq[k] = _mm_mul_ps(_mm_mul_ps(shifted(c[k].tu, shift_u), q[k]), su);
        vq[k] = _mm_mul_ps(_mm_mul_ps(shifted(c[k].tv, shift_v), q[k]), sv);
    }
    p.q = Floats_Of(Solve_Plane(q[0], q[1], q[2], f), f);
    p.uq = Floats_Of(Solve_Plane(uq[0], uq[1], uq[2], f), f);
    p.vq = Floats_Of(Solve_Plane(vq[0], vq[1], vq[2], f), f);
}

void Color_Planes(const Corner4 (&c)[3], const Frame4& f, double bias, Planes4& p) {
    const __m128i low24 = _mm_set1_epi32(0xFFFFFF);
    const __m128i differs = _mm_and_si128(
        _mm_or_si128(_mm_xor_si128(c[0].color, c[1].color), _mm_xor_si128(c[0].color, c[2].color)), low24);
    p.gouraud = 15 & ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(differs, _mm_setzero_si128())));
    p.flat = _mm_or_si128(_mm_and_si128(c[0].color, low24), _mm_set1_epi32(int(0xFF000000u)));
    if (p.gouraud == 0) return;
    for (int i = 0; i < 3; ++i) {  // blue, green, red: bits 0, 8, 16
        const auto value = [&](int k) { return _mm_cvtepi32_ps(Channel(c[k].color, 8 * i)); };
        p.channel[i] = Solve_Plane(value(0), value(1), value(2), f);
        p.channel_floats[i] = Channel_Floats_Of(p.channel[i], f, bias);
    }
}

// Per lane, what the scalar set-up writes into its triangle.
struct Lanes4 {
    alignas(16) std::int32_t x_first[4], x_last[4], y_first[4];
    alignas(16) std::uint32_t flat[4];
    int gouraud = 0;  // a bit per lane
    Channel4 channel[3];  // blue, green, red
    Float_Plane4 z, q, uq, vq;
};

void Store_Lanes(const Planes4& p, const raster::Texture_View* texture, const Depth_Test& depth, Lanes4& l) {
    _mm_store_si128(reinterpret_cast<__m128i*>(l.flat), p.flat);
    l.gouraud = p.gouraud;
    if (p.gouraud != 0)
        for (int i = 0; i < 3; ++i) Store_Channel(p.channel[i], p.channel_floats[i], l.channel[i]);
    if (depth.Func != 0) Store_Plane(p.z, l.z);
    if (texture != nullptr) Store_Plane(p.q, l.q), Store_Plane(p.uq, l.uq), Store_Plane(p.vq, l.vq);
}

// A lane's set-up triangle from the lanes' values; false when no row of it is left.
bool Write_Lane(const Lanes4& l, const Small_Run& r, const raster::Texture_View* texture, const Depth_Test& depth,
                int j, raster::Triangle& t) {
    if (!r.drawn) return false;
    t.X_First = l.x_first[j], t.X_Last = l.x_last[j];
    t.Y_First = l.y_first[j] + r.first_row, t.Y_Last = l.y_first[j] + r.last_row;
    t.Left[0] = raster::Row_Bound{r.left_q, 0, 1, r.left_dq, 0};
    t.Right[0] = raster::Row_Bound{r.right_q, 0, 1, r.right_dq, 0};
    t.Left_Count = t.Right_Count = 1;
    t.Gouraud = (l.gouraud >> j) & 1;
    if (t.Gouraud)
        for (int i = 0; i < 3; ++i) {
            const Channel4& ch = l.channel[i];
            t.Color.Start[i] = ch.start[j], t.Color.Down[i] = ch.down[j], t.Color.Dx[i] = ch.dx[j];
            t.Color.Step_Up[i] = std::uint16_t(ch.up[j]), t.Color.Step_Down[i] = std::uint16_t(ch.fall[j]);
        }
    t.Flat = l.flat[j];
    t.Depth = depth;
    if (depth.Func != 0) t.Z = Plane_Of(l.z, j);
    t.Textured = texture != nullptr;
    if (!t.Textured) return true;
    t.Texture = *texture;
    t.Q = Plane_Of(l.q, j), t.Uq = Plane_Of(l.uq, j), t.Vq = Plane_Of(l.vq, j);
    return true;
}

// Where each lane's one pixel lies from the triangle's first pixel visited, as the fill reaches
// it: its offset in the row, converted as the fill converts it, and all ones in down[r] where it
// lies more than r rows down, for r below rows_down, the most rows any lane steps down (a box
// has at most four rows).
struct Pixel_Place4 {
    __m128 column;
    __m128 down[3];
    int rows_down;
};

// The fill's value of a plane at the pixel: the row's lane 0 started as Start + Step1 * 0, Down
// added once for each row down, then the run's offset times Step1 added (At_Offset).
inline __m128 At_Pixel(const Floats4& p, const Pixel_Place4& at) {
    __m128 row = _mm_add_ps(p.start, _mm_mul_ps(p.step, _mm_setzero_ps()));
    for (int r = 0; r < at.rows_down; ++r) row = _mm_blendv_ps(row, _mm_add_ps(row, p.down), at.down[r]);
    return _mm_add_ps(row, _mm_mul_ps(at.column, p.step));
}

// The fill's 16-bit colour lane of one channel at the pixel: the row started at Start, Down
// added once for each row down, the offset times Dx added (Start_Color), rounded to nearest,
// held to 16 signed bits as the signed pack holds it, and flipped to unsigned.
inline __m128i Channel_At_Pixel(const Floats4& c, const Pixel_Place4& at) {
    __m128 row = c.start;
    for (int r = 0; r < at.rows_down; ++r) row = _mm_blendv_ps(row, _mm_add_ps(row, c.down), at.down[r]);
    const __m128i v = _mm_cvtps_epi32(_mm_add_ps(row, _mm_mul_ps(at.column, c.step)));
    const __m128i held = _mm_min_epi32(_mm_max_epi32(v, _mm_set1_epi32(-32768)), _mm_set1_epi32(32767));
    return _mm_add_epi32(held, _mm_set1_epi32(32768));
}

// The lanes' colours as the fill holds them for four pixels: 16 bits a channel, blue, green,
// red and a zero alpha, pixels 0 and 1 in lo, 2 and 3 in hi.
struct Color16 {
    __m128i lo, hi;
};

Color16 Gouraud_At_Pixel(const Planes4& p, const Pixel_Place4& at) {
    const __m128i bg = _mm_packus_epi32(Channel_At_Pixel(p.channel_floats[0], at), Channel_At_Pixel(p.channel_floats[1], at));
    const __m128i ra = _mm_packus_epi32(Channel_At_Pixel(p.channel_floats[2], at), _mm_setzero_si128());
    const __m128i b_g = _mm_unpacklo_epi16(bg, _mm_srli_si128(bg, 8)), r_a = _mm_unpacklo_epi16(ra, _mm_srli_si128(ra, 8));
    return Color16{_mm_unpacklo_epi32(b_g, r_a), _mm_unpackhi_epi32(b_g, r_a)};
}

// The flat colour as the textured fill's modulation lanes: c * 256 per 16-bit channel.
Color16 Flat_Color16(__m128i flat) {
    const __m128i zero = _mm_setzero_si128();
    return Color16{_mm_slli_epi16(_mm_unpacklo_epi8(flat, zero), 8), _mm_slli_epi16(_mm_unpackhi_epi8(flat, zero), 8)};
}

// The fill's Pack_Color of four pixels.
inline __m128i Pack_Color(const Color16& c) {
    return _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(c.lo, 8), _mm_srli_epi16(c.hi, 8)),
                        _mm_set1_epi32(int(0xFF000000u)));
}

// The fill's Wrapped_Texel in four lanes.
inline __m128 Wrapped_Texel(__m128 t, float size) {
    t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(raster::Max_Coordinate));  // NaN to 0
    const __m128 fraction = _mm_sub_ps(t, _mm_cvtepi32_ps(_mm_cvttps_epi32(t)));
    const __m128 scaled = _mm_min_ps(_mm_mul_ps(fraction, _mm_set1_ps(size)), _mm_set1_ps(size - 1));
    return _mm_cvtepi32_ps(_mm_cvttps_epi32(scaled));
}

// All ones in the lanes of `lanes`' bits.
inline __m128i Lane_Mask(unsigned lanes) {
    return _mm_cmpgt_epi32(_mm_and_si128(_mm_set1_epi32(int(lanes)), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128());
}

// Where the fill's texel of each lane's pixel lies in the texture (Sample's index).
__m128i Texel_Index(const Planes4& p, const raster::Texture_View& tex, const Pixel_Place4& at) {
    const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), At_Pixel(p.q, at));
    const __m128 u = _mm_mul_ps(At_Pixel(p.uq, at), inv), v = _mm_mul_ps(At_Pixel(p.vq, at), inv);
    __m128i index;
    if (tex.Power_Of_Two) {
        const __m128i column = _mm_and_si128(_mm_cvttps_epi32(u), _mm_set1_epi32(tex.Mask_U));
        const __m128i row = _mm_and_si128(_mm_cvttps_epi32(v), _mm_set1_epi32(tex.Mask_V));
        index = _mm_or_si128(_mm_sll_epi32(row, _mm_cvtsi32_si128(tex.Width_Shift)), column);
    } else {
        const __m128 column = Wrapped_Texel(u, tex.Width), row = Wrapped_Texel(v, tex.Height);
        index = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(row, _mm_set1_ps(tex.Width)), column));
    }
    return index;
}

// Per 64-bit lane of a Color16 half (pixels 0 and 1, or 2 and 3), the 32-bit lane mask m's.
inline Color16 Pixel_Masks(__m128i m) {
    return Color16{_mm_unpacklo_epi32(m, m), _mm_unpackhi_epi32(m, m)};
}

// A textured one-pixel answer's texel is not read here: the set-up of four would wait for it.
// It is fetched ahead and read when the pixel is painted, a group later, with the colour it is
// modulated by as the fill holds it (16 bits a channel).
void Textured_Pixels(const Planes4& p, const raster::Texture_View& tex, const Pixel_Place4& at, unsigned paints,
                     const std::uint32_t* (&texel)[4], std::uint64_t (&modulation)[4]) {
    const unsigned gouraud = paints & unsigned(p.gouraud);
    Color16 by = Flat_Color16(p.flat);
    if (gouraud != 0) {
        const Color16 lit = Gouraud_At_Pixel(p, at), pick = Pixel_Masks(Lane_Mask(gouraud));
        by = Color16{_mm_blendv_epi8(by.lo, lit.lo, pick.lo), _mm_blendv_epi8(by.hi, lit.hi, pick.hi)};
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(modulation), by.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(modulation + 2), by.hi);
    alignas(16) std::int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), Texel_Index(p, tex, at));
    for (int j = 0; j < 4; ++j) {
        texel[j] = (paints >> j) & 1 ? tex.Texels + index[j] : nullptr;
        if (texel[j] != nullptr) _mm_prefetch(reinterpret_cast<const char*>(texel[j]), _MM_HINT_T0);
    }
}

// The one pixel of each lane in `lanes` whose run r[j] paints at most one: where it lies, and its
// colour and depth exactly as the fill would shade them there.
void One_Pixels(const Planes4& p, const Small_Run* const (&r)[4], const raster::Texture_View* texture,
                const Depth_Test& depth, const Lanes4& l, unsigned lanes, One_Pixel (&out)[4]) {
    std::int32_t column[4] = {0, 0, 0, 0}, down[4] = {0, 0, 0, 0};
    unsigned paints = 0;
    Pixel_Place4 at;
    at.rows_down = 0;
    // Lanes put into the registers one by one (a lane number known when compiled), not stored
    // and read back whole, which would wait for the stores to drain.
    __m128i d = _mm_setzero_si128(), columns = _mm_setzero_si128();
    const auto place = [&]<int j>() {
        if (!((lanes >> j) & 1)) return;
        column[j] = r[j]->pixel_column, down[j] = r[j]->pixel_down;
        columns = _mm_insert_epi32(columns, column[j], j), d = _mm_insert_epi32(d, down[j], j);
        at.rows_down = std::max<int>(at.rows_down, down[j]);
        paints |= unsigned(r[j]->pixels == 1) << j;
    };
    place.template operator()<0>(), place.template operator()<1>(), place.template operator()<2>(),
        place.template operator()<3>();
    if (paints == 0) {
        for (unsigned m = lanes; m != 0; m &= m - 1) out[__builtin_ctz(m)].Paints = false;
        return;
    }
    at.column = _mm_cvtepi32_ps(columns);
    for (int k = 0; k < 3; ++k) at.down[k] = _mm_castsi128_ps(_mm_cmpgt_epi32(d, _mm_set1_epi32(k)));
    // Each lane's colour, flat or Gouraud; a lit mesh's are all Gouraud, a flat one's all flat.
    const bool any_gouraud = (paints & unsigned(p.gouraud)) != 0;
    __m128i color = p.flat;
    const std::uint32_t* texel[4] = {nullptr, nullptr, nullptr, nullptr};
    std::uint64_t modulation[4] = {0, 0, 0, 0};
    if (texture != nullptr) {
        Textured_Pixels(p, *texture, at, paints, texel, modulation);
    } else if (any_gouraud) {
        color = _mm_blendv_epi8(color, Pack_Color(Gouraud_At_Pixel(p, at)), Lane_Mask(unsigned(p.gouraud)));
    }
    alignas(16) std::uint32_t colors[4];
    alignas(16) float z[4] = {0, 0, 0, 0};
    _mm_store_si128(reinterpret_cast<__m128i*>(colors), color);
    if (depth.Func != 0) _mm_store_ps(z, At_Pixel(p.z, at));
    for (unsigned m = lanes; m != 0; m &= m - 1) {
        const int j = __builtin_ctz(m);
        out[j] = One_Pixel{l.x_first[j] + column[j], l.y_first[j] + r[j]->first_row + down[j], colors[j], z[j],
                           ((paints >> j) & 1) != 0, texel[j], modulation[j]};
    }
}

// The attribute planes relative to corner 0 and their values at the first pixel visited, the
// box's first column (x_first) on its first row left (y_first).
Planes4 Make_Planes(const Corner4 (&c)[3], const __m128i (&x)[3], const __m128i (&y)[3], __m256d area, __m128i x_first,
                    __m128i y_first, const raster::Texture_View* texture, const Depth_Test& depth) {
    const __m256d to_pixels = All(1.0 / 256.0);  // exact: a power of two, as the scalar division
    const auto pixels = [&](__m128i units) { return _mm256_mul_pd(Wide(units), to_pixels); };
    Frame4 f;
    f.ax = pixels(_mm_sub_epi32(x[1], x[0])), f.ay = pixels(_mm_sub_epi32(y[1], y[0]));
    f.bx = pixels(_mm_sub_epi32(x[2], x[0])), f.by = pixels(_mm_sub_epi32(y[2], y[0]));
    f.inv_det = _mm256_div_pd(All(256.0 * 256.0), area);
    f.sx = _mm256_sub_pd(Wide(x_first), pixels(x[0]));
    f.sy = _mm256_sub_pd(Wide(y_first), pixels(y[0]));
    Planes4 p;
    Color_Planes(c, f, texture == nullptr ? 128.0 : 0.0, p);
    if (depth.Func != 0) p.z = Floats_Of(Solve_Plane(c[0].sz, c[1].sz, c[2].sz, f), f);
    if (texture != nullptr) Texture_Planes(c, *texture, f, p);
    return p;
}

// The drawn lanes' answers: those in one_pixel by their pixel, the others by their set-up
// triangles.
void Answer_Drawn(const Planes4& p, const Small_Run* const (&run)[4], const raster::Texture_View* texture,
                  const Depth_Test& depth, unsigned drawn, unsigned one_pixel, Lanes4& l, Small_Set_Up& out) {
    if (one_pixel != 0) {
        One_Pixels(p, run, texture, depth, l, one_pixel, out.Pixel);
        out.One_Pixel_Lanes = one_pixel;
        for (unsigned m = one_pixel; m != 0; m &= m - 1) out.Count[__builtin_ctz(m)] = 1;
    }
    const unsigned general = drawn & ~one_pixel;
    if (general == 0) return;
    Store_Lanes(p, texture, depth, l);
    for (unsigned m = general; m != 0; m &= m - 1) {
        const int j = __builtin_ctz(m);
        out.Count[j] = Write_Lane(l, *run[j], texture, depth, j, out.Triangle[j]) ? 1 : 0;
    }
}

}  // namespace

unsigned Setup_Small_Triangles_Fast(const Back_Buffer& target, const raster::Texture_View* texture,
                                    const Depth_Test& depth, const Lit_Vertex* base,
                                    const std::uint32_t* const (&corners)[4], bool flat, unsigned lanes,
                                    bool one_pixels, Small_Set_Up& out) {
    const Small_Runs& runs = The_Small_Runs();
    Corner4 c[3];
    __m128i x[3], y[3];
    for (int k = 0; k < 3; ++k) c[k] = Load_Corner(base, corners, k), x[k] = Snap(c[k].sx), y[k] = Snap(c[k].sy);
    // A flat list draws each triangle in its first corner's colour.
    if (flat) c[1].color = c[2].color = c[0].color;
    // Clockwise with a non-zero area, exact in double (products below 2^47).
    const __m128i ax = _mm_sub_epi32(x[1], x[0]), ay = _mm_sub_epi32(y[1], y[0]);
    const __m128i bx = _mm_sub_epi32(x[2], x[0]), by = _mm_sub_epi32(y[2], y[0]);
    const __m256d area = _mm256_sub_pd(_mm256_mul_pd(Wide(ax), Wide(by)), _mm256_mul_pd(Wide(bx), Wide(ay)));
    const int front = _mm256_movemask_pd(_mm256_cmp_pd(area, _mm256_setzero_pd(), _CMP_GT_OQ));
    // The pixel box: centres from ceil(lo / 256) to floor(hi / 256), inside the surface.
    const __m128i zero = _mm_setzero_si128(), round_up = _mm_set1_epi32(255);
    const auto min3 = [](const __m128i (&v)[3]) { return _mm_min_epi32(_mm_min_epi32(v[0], v[1]), v[2]); };
    const auto max3 = [](const __m128i (&v)[3]) { return _mm_max_epi32(_mm_max_epi32(v[0], v[1]), v[2]); };
    const __m128i x_first = _mm_max_epi32(zero, _mm_srai_epi32(_mm_add_epi32(min3(x), round_up), 8));
    const __m128i x_last = _mm_min_epi32(_mm_set1_epi32(target.Width - 1), _mm_srai_epi32(max3(x), 8));
    const __m128i y_first = _mm_max_epi32(zero, _mm_srai_epi32(_mm_add_epi32(min3(y), round_up), 8));
    const __m128i y_last = _mm_min_epi32(_mm_set1_epi32(target.Height - 1), _mm_srai_epi32(max3(y), 8));
    const __m128i empty = _mm_or_si128(_mm_cmpgt_epi32(x_first, x_last), _mm_cmpgt_epi32(y_first, y_last));
    const __m128i columns = _mm_add_epi32(_mm_sub_epi32(x_last, x_first), _mm_set1_epi32(1));
    const __m128i rows = _mm_add_epi32(_mm_sub_epi32(y_last, y_first), _mm_set1_epi32(1));
    const __m128i large = _mm_cmpgt_epi32(_mm_mullo_epi32(columns, rows), _mm_set1_epi32(int(raster::Few_Centres)));
    const int drawable = front & ~_mm_movemask_ps(_mm_castsi128_ps(empty));
    // Boxes of more centres are the scalar set-up's; every other lane is answered here.
    unsigned answered = lanes & ~unsigned(drawable & _mm_movemask_ps(_mm_castsi128_ps(large)));
    unsigned small = lanes & unsigned(drawable & ~_mm_movemask_ps(_mm_castsi128_ps(large)));
    for (int j = 0; j < 4; ++j) out.Count[j] = 0;
    out.One_Pixel_Lanes = 0;
    if (small == 0) return answered;

    const __m128i px = _mm_slli_epi32(x_first, 8), py = _mm_slli_epi32(y_first, 8);
    const Edge4 edges[3] = {Edge_Of(x[1], y[1], x[2], y[2], px, py), Edge_Of(x[2], y[2], x[0], y[0], px, py),
                            Edge_Of(x[0], y[0], x[1], y[1], px, py)};
    // Edges run up and down, one at least each way (always so for a non-zero area).
    const __m128i dy[3] = {_mm_sub_epi32(y[2], y[1]), _mm_sub_epi32(y[0], y[2]), _mm_sub_epi32(y[1], y[0])};
    const auto any = [&](auto test) {
        return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(test(dy[0]), test(dy[1])), test(dy[2]))));
    };
    small &= unsigned(any([&](__m128i d) { return _mm_cmplt_epi32(d, zero); }) &
                      any([&](__m128i d) { return _mm_cmpgt_epi32(d, zero); }));
    // Corners far apart (a long sliver whose box the surface's side cuts small) are the scalar
    // set-up's: the edge values could leave 32 bits.
    const __m128i near_units = _mm_set1_epi32(Near_Units);
    const __m128i near = _mm_and_si128(_mm_cmpgt_epi32(near_units, _mm_sub_epi32(max3(x), min3(x))),
                                       _mm_cmpgt_epi32(near_units, _mm_sub_epi32(max3(y), min3(y))));
    const unsigned far = small & ~unsigned(_mm_movemask_ps(_mm_castsi128_ps(near)));
    small &= ~far, answered &= ~far;
    alignas(16) std::int32_t box_columns[4], box_rows[4], bits[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(box_columns), columns);
    _mm_store_si128(reinterpret_cast<__m128i*>(box_rows), rows);
    // The most centres of a box answered here: a dense mesh's boxes mostly hold one.
    int centres = 0;
    for (unsigned m = small; m != 0; m &= m - 1) {
        const int j = __builtin_ctz(m);
        centres = std::max(centres, box_columns[j] * box_rows[j]);
    }
    const Coverage4 cover = Cover(edges, columns, rows, centres);

    Lanes4 l;
    _mm_store_si128(reinterpret_cast<__m128i*>(l.x_first), x_first);
    _mm_store_si128(reinterpret_cast<__m128i*>(l.x_last), x_last);
    _mm_store_si128(reinterpret_cast<__m128i*>(l.y_first), y_first);
    _mm_store_si128(reinterpret_cast<__m128i*>(bits), cover.bits);
    // Each lane's runs; a drawn triangle whose runs paint one pixel or none is answered by that
    // pixel alone, when asked, and the rest by their set-up triangles.
    const Small_Run* run[4];
    unsigned one_pixel = 0, drawn = 0;
    for (unsigned m = small; m != 0; m &= m - 1) {
        const int j = __builtin_ctz(m);
        run[j] = &runs.run[box_columns[j] - 1][box_rows[j] - 1][bits[j]];
        drawn |= unsigned(run[j]->drawn) << j;
        one_pixel |= unsigned(run[j]->drawn && run[j]->pixels <= 1) << j;
    }
    if (!one_pixels) one_pixel = 0;
    if (drawn == 0) return answered;

    const Planes4 p = Make_Planes(c, x, y, area, x_first, _mm_add_epi32(y_first, cover.first_row), texture, depth);
    Answer_Drawn(p, run, texture, depth, drawn, one_pixel, l, out);
    return answered;
}

End_AVX2_Code
