// The corner pass: every vertex turned, lit and projected for one eye into the corner buffer,
// eight vertices at a time where the processor can.

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "mesh_view/corner_light.h"
#include "mesh_view/corner_pass.h"
#include "render/avx2_code.h"

namespace {

// The unit normal of a triangle wound as a model file's faces, or the first corner's own normal
// for a triangle with no area, from the model-space positions: worked out at each flat frame
// rather than held, 12 bytes a triangle that a big mesh would otherwise keep.
Vector3 Face_Normal(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& fallback) {
    const double ax = double(p1.x) - p0.x, ay = double(p1.y) - p0.y, az = double(p1.z) - p0.z;
    const double bx = double(p2.x) - p0.x, by = double(p2.y) - p0.y, bz = double(p2.z) - p0.z;
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0.0) || !std::isfinite(length)) return fallback;
    return {float(nx / length), float(ny / length), float(nz / length)};
}

// What every piece of one pass reads: the view values, the light and the buffer, once a pass.
struct Corner_Job {
    const Mesh_View& view;
    const Mesh_Projection& v;
    Corner_Light light;
    int eye;
    // Lit: each vertex with its own normal; shaded flat, each triangle's first corner is lit again
    // after with the triangle's face normal. Null when unlit.
    const Vector3* normals;
    std::uint32_t back;  // where the back side's corners start; 0: one side
    Lit_Vertex* out;
    bool vectors = true;  // eight vertices at a time where the processor can
    std::uint32_t own = std::uint32_t(view.Positions.size());  // where the copies start
};

std::uint32_t Original(const Mesh_View& view, std::uint32_t i) {
    const auto own = std::uint32_t(view.Positions.size());
    return i < own ? i : view.Copy_Of[i - own];
}

std::uint32_t Own_Color(const Mesh_View& view, std::uint32_t i) {
    return view.Colors.empty() ? 0xFFFFFFu : view.Colors[i];
}

// Vertex i's corner goes to its own place and to its copies', on each side; the back's differs
// from the front's in its colour alone.
void Put_Corner(const Corner_Job& job, std::uint32_t i, Lit_Vertex c, std::uint32_t back_color) {
    const Mesh_View& view = job.view;
    const auto own = std::uint32_t(view.Positions.size());
    const std::uint32_t copies = view.First_Copy.empty() ? 0 : view.First_Copy[i + 1] - view.First_Copy[i];
    const std::uint32_t first_copy = copies == 0 ? 0 : own + view.First_Copy[i];
    job.out[i] = c;
    for (std::uint32_t j = 0; j < copies; ++j) job.out[first_copy + j] = c;
    if (job.back == 0) return;
    c.color = back_color;
    job.out[job.back + i] = c;
    for (std::uint32_t j = 0; j < copies; ++j) job.out[job.back + first_copy + j] = c;
}

// Every field of vertex i's corners: unlit, the vertex's own colour, else lit with job.normals.
void Write_Own_Corner(const Corner_Job& job, std::uint32_t i) {
    const Mesh_View& view = job.view;
    const Mesh_Projection& v = job.v;
    const Vector3 p = Turned(v.Turn, view.Positions[i]);
    const float inv = Inverse_Distance(v, p);
    Lit_Vertex c;
    c.sx = Screen_X(v, job.eye, p.x, inv);
    c.sy = Screen_Y(v, job.eye, p.y, inv);
    c.sz = inv;
    c.rhw = inv * v.Focal;
    c.specular = 0;
    const bool textured = !view.Tex_Coords.empty();
    c.tu = textured ? view.Tex_Coords[2 * std::size_t(i)] : 0.0f;
    c.tv = textured ? view.Tex_Coords[2 * std::size_t(i) + 1] : 0.0f;
    const std::uint32_t own = Own_Color(view, i);
    c.color = own;
    std::uint32_t back_color = own;
    if (job.normals) {
        const float d = Light_Dot(job.light, Turned(v.Turn, job.normals[i]));
        c.color = Lit_By(own, Light_Share(d));
        back_color = Lit_By(own, Light_Share(-d));  // the back seen is lit from its own side
    }
    Put_Corner(job, i, c, back_color);
}

// The screen position alone of vertex i's corners, over corners that hold another eye's.
void Put_Place(const Corner_Job& job, std::uint32_t i, float sx, float sy) {
    const Mesh_View& view = job.view;
    const auto own = std::uint32_t(view.Positions.size());
    const std::uint32_t copies = view.First_Copy.empty() ? 0 : view.First_Copy[i + 1] - view.First_Copy[i];
    const std::uint32_t first_copy = copies == 0 ? 0 : own + view.First_Copy[i];
    for (const std::uint32_t side : {0u, job.back}) {
        job.out[side + i].sx = sx, job.out[side + i].sy = sy;
        for (std::uint32_t j = 0; j < copies; ++j)
            job.out[side + first_copy + j].sx = sx, job.out[side + first_copy + j].sy = sy;
        if (job.back == 0) break;
    }
}

// The reciprocal distance is the same for both eyes and already in the corner's depth.
void Place_Own_Corner(const Corner_Job& job, std::uint32_t i) {
    const Mesh_Projection& v = job.v;
    const Vector3& q = job.view.Positions[i];
    const float px = v.Turn.m[0][0] * q.x + v.Turn.m[0][1] * q.y + v.Turn.m[0][2] * q.z;
    const float py = v.Turn.m[1][0] * q.x + v.Turn.m[1][1] * q.y + v.Turn.m[1][2] * q.z;
    const float inv = job.out[i].sz;
    Put_Place(job, i, Screen_X(v, job.eye, px, inv), Screen_Y(v, job.eye, py, inv));
}

// ---- The same, eight vertices at a time with AVX2 -------------------------------------------
// Each lane takes the scalar code's steps in its order (float turn without fused multiply-adds,
// the double reciprocal and products, the same conversions), so a lane's corner is the scalar
// one bit for bit; a lane whose light or colour leaves the usual case is done again by the
// scalar code, which raises for a value that cannot be stored.

Begin_AVX2_Code

struct Lanes_XYZ {
    __m256 x, y, z;
};

// Eight x, y, z triples into one register per coordinate.
inline Lanes_XYZ Load_XYZ(const Vector3* p) {
    const auto* f = reinterpret_cast<const float*>(p);
    const __m256 m03 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f)), _mm_loadu_ps(f + 12), 1);
    const __m256 m14 =
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 4)), _mm_loadu_ps(f + 16), 1);
    const __m256 m25 =
        _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 8)), _mm_loadu_ps(f + 20), 1);
    const __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2));
    const __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1));
    return {_mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0)),
            _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0)),
            _mm256_shuffle_ps(yz, m25, _MM_SHUFFLE(3, 0, 3, 1))};
}

inline __m256 Row(const Matrix3& M, int r, const Lanes_XYZ& v) {
    const __m256 a = _mm256_mul_ps(_mm256_set1_ps(M.m[r][0]), v.x);
    const __m256 b = _mm256_mul_ps(_mm256_set1_ps(M.m[r][1]), v.y);
    const __m256 c = _mm256_mul_ps(_mm256_set1_ps(M.m[r][2]), v.z);
    return _mm256_add_ps(_mm256_add_ps(a, b), c);
}

inline __m256d Low_Half(__m256 a) {
    return _mm256_cvtps_pd(_mm256_castps256_ps128(a));
}

inline __m256d High_Half(__m256 a) {
    return _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1));
}

inline __m256 Joined(__m256d low, __m256d high) {
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

inline __m256 Inverse_Distances(const Mesh_Projection& v, __m256 pz) {
    const __m256d eye_z = _mm256_set1_pd(v.Eye_Z), focal = _mm256_set1_pd(v.Focal), one = _mm256_set1_pd(1.0);
    const auto half = [&](__m256d z) {
        return _mm256_div_pd(one, _mm256_add_pd(_mm256_sub_pd(eye_z, z), focal));
    };
    return Joined(half(Low_Half(pz)), half(High_Half(pz)));
}

// centre + float(focal_int * (eye - p) * inv * scale), as Screen_X and Screen_Y.
inline __m256 Screen(const Mesh_Projection& v, float centre, float eye, __m256 p, __m256 inv) {
    const __m256 d = _mm256_sub_ps(_mm256_set1_ps(eye), p);
    const __m256d focal = _mm256_set1_pd(v.Focal_Int), scale = _mm256_set1_pd(v.Scale);
    const auto half = [&](__m256d dh, __m256d ih) {
        return _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(focal, dh), ih), scale);
    };
    const __m256 product = Joined(half(Low_Half(d), Low_Half(inv)), half(High_Half(d), High_Half(inv)));
    return _mm256_add_ps(_mm256_set1_ps(centre), product);
}

// Whether every lane of two double registers could be stored with F32.
inline bool Storable(__m256d a, __m256d b) {
    const __m256d sign = _mm256_set1_pd(-0.0), limit = _mm256_set1_pd(F32_Overflow_Threshold);
    const __m256d a_ok = _mm256_cmp_pd(_mm256_andnot_pd(sign, a), limit, _CMP_LT_OQ);
    const __m256d b_ok = _mm256_cmp_pd(_mm256_andnot_pd(sign, b), limit, _CMP_LT_OQ);
    return _mm256_movemask_pd(_mm256_and_pd(a_ok, b_ok)) == 0xF;
}

// Light_Dot over eight turned normals; false when a lane would raise.
inline bool Light_Dots(const Corner_Light& l, const Lanes_XYZ& n, __m256& d) {
    const __m256d lx = _mm256_set1_pd(l.x), ly = _mm256_set1_pd(l.y), lz = _mm256_set1_pd(l.z);
    const auto half = [&](__m256d x, __m256d y, __m256d z) {
        return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(y, ly), _mm256_mul_pd(x, lx)), _mm256_mul_pd(z, lz));
    };
    const __m256d low = half(Low_Half(n.x), Low_Half(n.y), Low_Half(n.z));
    const __m256d high = half(High_Half(n.x), High_Half(n.y), High_Half(n.z));
    d = Joined(low, high);
    return Storable(low, high);
}

// Light_Share over eight storable products. Its F32 cannot raise for those: (d + 0.4) * 0.714...
// is smaller in size than any float d of size 1 or more, and below 1 for the others.
inline void Light_Shares(__m256 d, __m256& share) {
    const __m256d ambient = _mm256_set1_pd(0.4), gain = _mm256_set1_pd(0.7142857142857143);
    const __m256d low = _mm256_mul_pd(_mm256_add_pd(Low_Half(d), ambient), gain);
    const __m256d high = _mm256_mul_pd(_mm256_add_pd(High_Half(d), ambient), gain);
    const __m256 I = Joined(low, high), zero = _mm256_setzero_ps();
    share = _mm256_blendv_ps(I, zero, _mm256_cmp_ps(I, zero, _CMP_LT_OQ));
}

// Lit_By over eight lanes: the usual case here, any other lane by Lit_By itself. In the usual
// case a share I in [0, 1] is m * 2^-s exactly (m its 24-bit significand, s from 23 up; a share
// below 2^-126 has s of 32 or more and gives 0, as its products with a byte do), so the floor of
// a byte c times I is (c * m) >> s, whose product fits in 32 bits: integer steps in place of
// double ones, with the same result.
inline __m256i Lit_Colors(__m256i color, __m256 I) {
    const __m256i bits = _mm256_castps_si256(I);
    const __m256i m =
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)), _mm256_set1_epi32(0x800000));
    const __m256i s = _mm256_sub_epi32(_mm256_set1_epi32(150), _mm256_srli_epi32(bits, 23));
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i red =
        _mm256_srlv_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(color, 16), byte), m), s);
    const __m256i green =
        _mm256_srlv_epi32(_mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(color, 8), byte), m), s);
    const __m256i blue = _mm256_srlv_epi32(_mm256_mullo_epi32(_mm256_and_si256(color, byte), m), s);
    const __m256i lit =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(red, 16), _mm256_slli_epi32(green, 8)), blue);
    const __m256 usual_share = _mm256_and_ps(_mm256_cmp_ps(I, _mm256_setzero_ps(), _CMP_GE_OQ),
                                             _mm256_cmp_ps(I, _mm256_set1_ps(1.0f), _CMP_LE_OQ));
    const __m256i usual_color = _mm256_cmpeq_epi32(_mm256_srli_epi32(color, 24), _mm256_setzero_si256());
    const int usual = _mm256_movemask_ps(_mm256_and_ps(usual_share, _mm256_castsi256_ps(usual_color)));
    if (usual == 0xFF) return lit;
    alignas(32) std::uint32_t lanes[8], colors[8];
    alignas(32) float shares[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), lit);
    _mm256_store_si256(reinterpret_cast<__m256i*>(colors), color);
    _mm256_store_ps(shares, I);
    for (int j = 0; j < 8; ++j)
        if (!(usual >> j & 1)) lanes[j] = Lit_By(colors[j], shares[j]);
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

// The records of eight vertices from their fields: sx, sy, sz, rhw | colour, 0, tu, tv each.
struct Records {
    __m256 r[8];
};

inline Records Interleave(__m256 sx, __m256 sy, __m256 inv, __m256 rhw, __m256i color, __m256 tex_low,
                          __m256 tex_high) {
    const __m256 t0 = _mm256_unpacklo_ps(sx, sy), t1 = _mm256_unpackhi_ps(sx, sy);
    const __m256 t2 = _mm256_unpacklo_ps(inv, rhw), t3 = _mm256_unpackhi_ps(inv, rhw);
    const __m256 a[4] = {_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)),
                         _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)),
                         _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)),
                         _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2))};  // vertices j | j + 4
    const __m256 c = _mm256_castsi256_ps(color), zero = _mm256_setzero_ps();
    const __m256d c_low = _mm256_castps_pd(_mm256_unpacklo_ps(c, zero));                    // 0, 1 | 4, 5
    const __m256d c_high = _mm256_castps_pd(_mm256_unpackhi_ps(c, zero));                   // 2, 3 | 6, 7
    const __m256d t04 = _mm256_castps_pd(_mm256_permute2f128_ps(tex_low, tex_high, 0x20));  // 0, 1 | 4, 5
    const __m256d t26 = _mm256_castps_pd(_mm256_permute2f128_ps(tex_low, tex_high, 0x31));  // 2, 3 | 6, 7
    const __m256 b[4] = {
        _mm256_castpd_ps(_mm256_unpacklo_pd(c_low, t04)), _mm256_castpd_ps(_mm256_unpackhi_pd(c_low, t04)),
        _mm256_castpd_ps(_mm256_unpacklo_pd(c_high, t26)), _mm256_castpd_ps(_mm256_unpackhi_pd(c_high, t26))};
    Records out;
    for (int j = 0; j < 4; ++j) {
        out.r[j] = _mm256_permute2f128_ps(a[j], b[j], 0x20);
        out.r[j + 4] = _mm256_permute2f128_ps(a[j], b[j], 0x31);
    }
    return out;
}

inline void Store_Record(Lit_Vertex& to, __m256 record) {
    _mm256_storeu_ps(reinterpret_cast<float*>(&to), record);
}

// Eight vertices' records to their places on one side and to their copies'. A vertex without a
// copy writes its own place again rather than branch, which the copies' counts would mispredict.
inline void Put_Eight(const Corner_Job& job, std::uint32_t i, const Records& r, std::uint32_t side) {
    for (std::uint32_t j = 0; j < 8; ++j) Store_Record(job.out[side + i + j], r.r[j]);
    if (job.view.First_Copy.empty()) return;
    for (std::uint32_t j = 0; j < 8; ++j) {
        const std::uint32_t first = job.view.First_Copy[i + j], end = job.view.First_Copy[i + j + 1];
        const std::uint32_t to = first < end ? job.own + first : i + j;
        Store_Record(job.out[side + to], r.r[j]);
        for (std::uint32_t c = first + 1; c < end; ++c) Store_Record(job.out[side + job.own + c], r.r[j]);
    }
}

// Vertices i..i + 7 whole; false (nothing written) when a lane's light leaves the vector path.
bool Write_Eight_Corners(const Corner_Job& job, std::uint32_t i) {
    const Mesh_View& view = job.view;
    const Mesh_Projection& v = job.v;
    const Lanes_XYZ p = Load_XYZ(&view.Positions[i]);
    const __m256 px = Row(v.Turn, 0, p), py = Row(v.Turn, 1, p), pz = Row(v.Turn, 2, p);
    const __m256 inv = Inverse_Distances(v, pz);
    const __m256 sx = Screen(v, v.Center_X[job.eye], v.Eye_X[job.eye], px, inv);
    const __m256 sy = Screen(v, v.Half_Height, v.Eye_Y[job.eye], py, inv);
    const __m256 rhw = _mm256_mul_ps(inv, _mm256_set1_ps(v.Focal));
    const __m256i own = view.Colors.empty()
                            ? _mm256_set1_epi32(0xFFFFFF)
                            : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&view.Colors[i]));
    __m256i front = own, back = own;
    if (job.normals) {
        const Lanes_XYZ m = Load_XYZ(&job.normals[i]);
        const Lanes_XYZ n{Row(v.Turn, 0, m), Row(v.Turn, 1, m), Row(v.Turn, 2, m)};
        __m256 d, front_share, back_share = _mm256_setzero_ps();
        if (!Light_Dots(job.light, n, d)) return false;
        Light_Shares(d, front_share);
        if (job.back != 0) {
            Light_Shares(_mm256_xor_ps(d, _mm256_set1_ps(-0.0f)), back_share);
            back = Lit_Colors(own, back_share);
        }
        front = Lit_Colors(own, front_share);
    }
    __m256 tex_low = _mm256_setzero_ps(), tex_high = _mm256_setzero_ps();
    if (!view.Tex_Coords.empty()) {
        tex_low = _mm256_loadu_ps(&view.Tex_Coords[2 * std::size_t(i)]);
        tex_high = _mm256_loadu_ps(&view.Tex_Coords[2 * std::size_t(i) + 8]);
    }
    const Records records = Interleave(sx, sy, inv, rhw, front, tex_low, tex_high);
    Put_Eight(job, i, records, 0);
    if (job.back != 0) Put_Eight(job, i, Interleave(sx, sy, inv, rhw, back, tex_low, tex_high), job.back);
    return true;
}

void Place_Eight_Corners(const Corner_Job& job, std::uint32_t i) {
    const Mesh_Projection& v = job.v;
    const Lanes_XYZ p = Load_XYZ(&job.view.Positions[i]);
    const __m256 px = Row(v.Turn, 0, p), py = Row(v.Turn, 1, p);
    const Lit_Vertex* c = job.out + i;
    const __m256 inv = _mm256_set_ps(c[7].sz, c[6].sz, c[5].sz, c[4].sz, c[3].sz, c[2].sz, c[1].sz, c[0].sz);
    const __m256 sx = Screen(v, v.Center_X[job.eye], v.Eye_X[job.eye], px, inv);
    const __m256 sy = Screen(v, v.Half_Height, v.Eye_Y[job.eye], py, inv);
    alignas(32) std::uint64_t places[8];  // sx, sy of vertices 0, 1, 4, 5, then 2, 3, 6, 7
    _mm256_store_ps(reinterpret_cast<float*>(places), _mm256_unpacklo_ps(sx, sy));
    _mm256_store_ps(reinterpret_cast<float*>(places + 4), _mm256_unpackhi_ps(sx, sy));
    constexpr int lane[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    for (const std::uint32_t side : {0u, job.back}) {
        for (std::uint32_t j = 0; j < 8; ++j) std::memcpy(&job.out[side + i + j].sx, &places[lane[j]], 8);
        if (!job.view.First_Copy.empty())
            for (std::uint32_t j = 0; j < 8; ++j) {
                const std::uint32_t first = job.view.First_Copy[i + j], end = job.view.First_Copy[i + j + 1];
                const std::uint32_t to = first < end ? job.own + first : i + j;
                std::memcpy(&job.out[side + to].sx, &places[lane[j]], 8);
                for (std::uint32_t c = first + 1; c < end; ++c)
                    std::memcpy(&job.out[side + job.own + c].sx, &places[lane[j]], 8);
            }
        if (job.back == 0) break;
    }
}

// Both eyes' places of vertices i..i + 7 for the figures (Place_Both_Eyes).
void Place_Eight_Both_Eyes(const Mesh_View& view, const Mesh_Projection& v, Lit_Vertex* places, std::uint32_t i) {
    const Lanes_XYZ p = Load_XYZ(&view.Positions[i]);
    const __m256 px = Row(v.Turn, 0, p), py = Row(v.Turn, 1, p), pz = Row(v.Turn, 2, p);
    const __m256 inv = Inverse_Distances(v, pz);
    alignas(32) float field[5][8];
    _mm256_store_ps(field[0], Screen(v, v.Center_X[Right_Eye], v.Eye_X[Right_Eye], px, inv));
    _mm256_store_ps(field[1], Screen(v, v.Half_Height, v.Eye_Y[Right_Eye], py, inv));
    _mm256_store_ps(field[2], Screen(v, v.Center_X[Left_Eye], v.Eye_X[Left_Eye], px, inv));
    _mm256_store_ps(field[3], Screen(v, v.Half_Height, v.Eye_Y[Left_Eye], py, inv));
    _mm256_store_ps(field[4], _mm256_mul_ps(inv, _mm256_set1_ps(v.Focal)));
    for (std::uint32_t j = 0; j < 8; ++j) {
        Lit_Vertex& c = places[i + j];
        c.sx = field[0][j], c.sy = field[1][j], c.tu = field[2][j], c.tv = field[3][j], c.rhw = field[4][j];
    }
}

End_AVX2_Code

// Asked once, at start-up; the detection is run first in case this runs before its own start-up.
const bool Has_AVX2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// Vertices first..end - 1, eight at a time where the processor can.
void Write_Own_Corners(const Corner_Job& job, std::uint32_t first, std::uint32_t end, bool whole) {
    std::uint32_t i = first;
    if (Has_AVX2 && job.vectors)
        for (; i + 8 <= end; i += 8) {
            if (!whole) {
                Place_Eight_Corners(job, i);
                continue;
            }
            if (Write_Eight_Corners(job, i)) continue;
            for (std::uint32_t j = i; j < i + 8; ++j) Write_Own_Corner(job, j);
        }
    for (; i < end; ++i) whole ? Write_Own_Corner(job, i) : Place_Own_Corner(job, i);
}

// Shaded flat, a triangle's colour is its first corner's, which no other triangle starts at: lit
// with the face normal, front and back. So the triangles' pieces write apart.
void Write_Face_Color(const Corner_Job& job, const std::uint32_t* c) {
    const Mesh_View& view = job.view;
    const std::uint32_t start = Original(view, c[0]);
    const Vector3 n = Face_Normal(view.Positions[start], Drawn_Position(view, c[1]), Drawn_Position(view, c[2]),
                                  view.Normals[start]);
    const float d = Light_Dot(job.light, Turned(job.v.Turn, n));
    const std::uint32_t own = Own_Color(view, start);
    job.out[c[0]].color = Lit_By(own, Light_Share(d));
    if (job.back != 0) job.out[job.back + c[0]].color = Lit_By(own, Light_Share(-d));
}

Begin_AVX2_Code

// Face_Normal over four triangles in double lanes: each coordinate's differences, the cross
// product and its length in the scalar code's order, then each component divided and rounded to
// float. A triangle without area comes out NaN, which Light_Dots refuses, so its block is done
// again by the scalar code, fallback normal and all.
inline void Four_Face_Normals(const float (&p)[3][3][8], int h, __m128 (&n)[3]) {
    const auto at = [&](int corner, int axis) { return _mm256_cvtps_pd(_mm_load_ps(&p[corner][axis][4 * h])); };
    __m256d a[3], b[3];
    for (int axis = 0; axis < 3; ++axis) {
        const __m256d base = at(0, axis);
        a[axis] = _mm256_sub_pd(at(1, axis), base), b[axis] = _mm256_sub_pd(at(2, axis), base);
    }
    const __m256d nx = _mm256_sub_pd(_mm256_mul_pd(a[1], b[2]), _mm256_mul_pd(a[2], b[1]));
    const __m256d ny = _mm256_sub_pd(_mm256_mul_pd(a[2], b[0]), _mm256_mul_pd(a[0], b[2]));
    const __m256d nz = _mm256_sub_pd(_mm256_mul_pd(a[0], b[1]), _mm256_mul_pd(a[1], b[0]));
    const __m256d length = _mm256_sqrt_pd(
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, nx), _mm256_mul_pd(ny, ny)), _mm256_mul_pd(nz, nz)));
    n[0] = _mm256_cvtpd_ps(_mm256_div_pd(nx, length));
    n[1] = _mm256_cvtpd_ps(_mm256_div_pd(ny, length));
    n[2] = _mm256_cvtpd_ps(_mm256_div_pd(nz, length));
}

// Eight triangles (c: their 24 indices) as Write_Face_Color; false (nothing written) when a lane's
// light leaves the vector path.
bool Write_Eight_Face_Colors(const Corner_Job& job, const std::uint32_t* c) {
    const Mesh_View& view = job.view;
    alignas(32) float p[3][3][8];  // corner, axis, triangle
    alignas(32) float normal[3][8];
    alignas(32) std::uint32_t own[8], lit[8];
    for (int j = 0; j < 8; ++j) {
        const std::uint32_t start = Original(view, c[3 * j]);
        const Vector3* q[3] = {&view.Positions[start], &Drawn_Position(view, c[3 * j + 1]),
                               &Drawn_Position(view, c[3 * j + 2])};
        for (int k = 0; k < 3; ++k) p[k][0][j] = q[k]->x, p[k][1][j] = q[k]->y, p[k][2][j] = q[k]->z;
        own[j] = Own_Color(view, start);
    }
    for (int h = 0; h < 2; ++h) {
        __m128 n[3];
        Four_Face_Normals(p, h, n);
        for (int axis = 0; axis < 3; ++axis) _mm_store_ps(&normal[axis][4 * h], n[axis]);
    }
    const Lanes_XYZ m{_mm256_load_ps(normal[0]), _mm256_load_ps(normal[1]), _mm256_load_ps(normal[2])};
    const Lanes_XYZ n{Row(job.v.Turn, 0, m), Row(job.v.Turn, 1, m), Row(job.v.Turn, 2, m)};
    __m256 d, share;
    if (!Light_Dots(job.light, n, d)) return false;
    const __m256i colors = _mm256_load_si256(reinterpret_cast<const __m256i*>(own));
    Light_Shares(d, share);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lit), Lit_Colors(colors, share));
    for (int j = 0; j < 8; ++j) job.out[c[3 * j]].color = lit[j];
    if (job.back == 0) return true;
    Light_Shares(_mm256_xor_ps(d, _mm256_set1_ps(-0.0f)), share);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lit), Lit_Colors(colors, share));
    for (int j = 0; j < 8; ++j) job.out[job.back + c[3 * j]].color = lit[j];
    return true;
}

End_AVX2_Code

void Write_Face_Colors(const Corner_Job& job, const std::uint32_t* indices, std::uint64_t first,
                       std::uint64_t end) {
    std::uint64_t t = first;
    if (Has_AVX2 && job.vectors)
        for (; t + 8 <= end; t += 8)
            if (!Write_Eight_Face_Colors(job, indices + 3 * t))
                for (std::uint64_t k = t; k < t + 8; ++k) Write_Face_Color(job, indices + 3 * k);
    for (; t < end; ++t) Write_Face_Color(job, indices + 3 * t);
}

}  // namespace

void Place_Both_Eyes(const Mesh_View& view, const Mesh_Projection& v, Lit_Vertex* places, bool vectors) {
    const auto own = std::uint32_t(view.Positions.size());
    std::uint32_t i = 0;
    if (Has_AVX2 && vectors)
        for (; i + 8 <= own; i += 8) Place_Eight_Both_Eyes(view, v, places, i);
    for (; i < own; ++i) {
        const Vector3 p = Turned(v.Turn, view.Positions[i]);
        const float inv = Inverse_Distance(v, p);
        Lit_Vertex& c = places[i];
        c.sx = Screen_X(v, Right_Eye, p.x, inv), c.sy = Screen_Y(v, Right_Eye, p.y, inv);
        c.tu = Screen_X(v, Left_Eye, p.x, inv), c.tv = Screen_Y(v, Left_Eye, p.y, inv);
        c.rhw = inv * v.Focal;
    }
    for (std::uint32_t j = 0; j < view.Copy_Of.size(); ++j) places[own + j] = places[view.Copy_Of[j]];
}

Mesh_Projection Projection_Of(const Scene& scene, const Matrix3& turn) {
    Mesh_Projection v;
    v.Eye_Z = scene.Eye[0].z;
    v.Focal = scene.Focal;
    v.Half_Height = scene.Half_Height;
    v.Focal_Int = scene.Focal_Int;
    v.Scale = scene.Scale;
    for (int k = 0; k < Eye_Count; ++k) {
        v.Center_X[k] = scene.Image_Center_X[k];
        v.Eye_X[k] = scene.Eye[k].x;
        v.Eye_Y[k] = scene.Eye[k].y;
    }
    v.Turn = turn;
    return v;
}

// The records vertices first..end - 1 have just been written to: their own, their copies' (which
// lie together in the vertices' order) and the back side's of both.
void Report_Written(const Corner_Job& job, std::uint32_t first, std::uint32_t end, Buffer_Writes& writes) {
    const Mesh_View& view = job.view;
    const std::uint64_t copies_first = view.First_Copy.empty() ? 0 : job.own + std::uint64_t(view.First_Copy[first]);
    const std::uint64_t copies_end = view.First_Copy.empty() ? 0 : job.own + std::uint64_t(view.First_Copy[end]);
    for (const std::uint64_t side : {std::uint64_t{0}, std::uint64_t{job.back}}) {
        Wrote(writes, side + first, side + end);
        Wrote(writes, side + copies_first, side + copies_end);
        if (job.back == 0) break;
    }
}

// Vertices in a block of a piece write about this many kilobytes of corners (with their copies),
// which the device snaps while they are still in the cache.
constexpr std::uint32_t Snap_Block = 1024;  // vertices

void Write_Eye_Corners(const Scene& scene, const Mesh_View& view, IDirect3DDevice8& device,
                       const Mesh_Projection& v, int eye, Lit_Vertex* out, bool whole, bool vectors,
                       IDirect3DVertexBuffer8* draw_buffer) {
    const bool flat = scene.Lighting_On && !scene.Gouraud_Selected;
    const Vector3* normals = scene.Lighting_On ? view.Normals.data() : nullptr;
    Corner_Job job{view, v,      Corner_Light_Of(scene), eye, normals, view.Two_Sided ? view.Vertices : 0,
                   out,  vectors};
    // The flat pass below writes colours after the corners: the device then snaps at the draw.
    if (draw_buffer != nullptr && !(whole && flat)) {
        auto snapped = [&job, whole](std::uint64_t first, std::uint64_t end, Buffer_Writes& writes) {
            for (std::uint64_t a = first; a < end; a += Snap_Block) {
                const auto b = std::uint32_t(std::min<std::uint64_t>(a + Snap_Block, end));
                Write_Own_Corners(job, std::uint32_t(a), b, whole);
                Report_Written(job, std::uint32_t(a), b, writes);
            }
        };
        Share_Buffer_Work(device, *draw_buffer, view.Positions.size(), snapped);
        return;
    }
    auto own = [&job, whole](std::uint64_t first, std::uint64_t end) {
        Write_Own_Corners(job, std::uint32_t(first), std::uint32_t(end), whole);
    };
    Share_Work(device, view.Positions.size(), own);
    if (!whole || !flat) return;
    void* indices = nullptr;
    if (Lock(*view.Indices, 0, 0, &indices, D3DLOCK_READONLY) != D3D_OK) return;
    auto faces = [&job, indices](std::uint64_t first, std::uint64_t end) {
        Write_Face_Colors(job, static_cast<const std::uint32_t*>(indices), first, end);
    };
    Share_Work(device, view.Triangles, faces);
    Unlock(*view.Indices);
}
