// Runs of triangles an eye sees from behind: bounded once at load, tested once per eye and frame,
// so that the eye's list leaves them out unread (about half a closed mesh faces away).

#include "mesh_view/facing_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "mesh_view/corner_pass.h"

namespace {

struct Vec {
    double x, y, z;
};

Vec Of(const Vector3& p) {
    return {p.x, p.y, p.z};
}
Vec Minus(const Vec& a, const Vec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec& a) {
    return std::sqrt(Dot(a, a));
}

// ---- At load -------------------------------------------------------------------------------------

// Triangles first..end - 1 of `order` (three indices each, as drawn) as one run.
Facing_Run Bound_Run(const Mesh_View& view, const std::uint32_t* order, std::size_t first, std::size_t end) {
    Facing_Run run{};
    Vec lo{HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (std::size_t i = 3 * first; i < 3 * end; ++i) {
        const Vec p = Of(Drawn_Position(view, order[i]));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vec centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    double radius = 0, thin = HUGE_VAL, least = HUGE_VAL;
    Vec sum{0, 0, 0};
    for (std::size_t t = first; t < end; ++t) {
        const std::uint32_t* c = order + 3 * t;
        const Vec p0 = Of(Drawn_Position(view, c[0])), p1 = Of(Drawn_Position(view, c[1])),
                  p2 = Of(Drawn_Position(view, c[2]));
        for (const Vec& p : {p0, p1, p2}) radius = std::max(radius, Length(Minus(p, centre)));
        const Vec e1 = Minus(p1, p0), e2 = Minus(p2, p0), n = Cross(e1, e2);
        const double twice_area = Length(n);
        if (!(twice_area > 0) || !std::isfinite(twice_area)) return run;  // no normal: never skipped
        thin = std::min(thin, twice_area / (Length(e1) + Length(e2)));
        least = std::min(least, twice_area);
        sum = {sum.x + n.x / twice_area, sum.y + n.y / twice_area, sum.z + n.z / twice_area};
    }
    const double sum_length = Length(sum);
    if (!(sum_length > 0)) return run;
    const Vec axis{sum.x / sum_length, sum.y / sum_length, sum.z / sum_length};
    double cos = 1, thickness = 0;
    for (std::size_t t = first; t < end; ++t) {
        const std::uint32_t* c = order + 3 * t;
        const Vec p0 = Of(Drawn_Position(view, c[0]));
        const Vec n = Cross(Minus(Of(Drawn_Position(view, c[1])), p0), Minus(Of(Drawn_Position(view, c[2])), p0));
        cos = std::min(cos, Dot(n, axis) / Length(n));
        for (int k = 0; k < 3; ++k)
            thickness = std::max(thickness, std::fabs(Dot(Minus(Of(Drawn_Position(view, c[k])), centre), axis)));
    }
    // The double rounding of the sums above is far below these allowances (about 1e-16 relative).
    cos -= 1e-12;
    if (!(cos > 0)) return run;  // normals over a half sphere or more: some face every eye
    const double sin = std::sqrt(1 - cos * cos);
    run = Facing_Run{{centre.x, centre.y, centre.z},
                     radius * (1 + 1e-12) + 1e-9,
                     (thickness + radius * sin) * (1 + 1e-12) + 1e-9,
                     {axis.x, axis.y, axis.z},
                     cos,
                     sin,
                     1 / (thin * (1 - 1e-12)),
                     1 / (least * (1 - 1e-12)),
                     true};
    return run;
}

// ---- Each eye --------------------------------------------------------------------------------

constexpr double Float_Unit = 1.0 / (1 << 24);  // float32's relative rounding, 2^-24
constexpr double Snap_Error = 1.0 / 512;        // the device's snap to 1/256 pixel, at most half a step
constexpr double Guard = 16000;                 // pixels; the device clips corners beyond 16384
constexpr double Sqrt2 = 1.4142135623730951, Sqrt3 = 1.7320508075688772;

// What a frame's turn and an eye's camera give every run's test.
struct Eye_Bound {
    double M[3][3];     // the turn, its floats as they are
    double Det;         // det M
    double Norm;        // a bound on |M x| / |x| (the Frobenius norm)
    double Row_Sum;     // the largest sum of |M[r][j]| over a row
    Vec Camera;         // in turned space: the corner pass's x, y and distance Eye_Z + Focal
    Vec Model_Camera;   // M^-1 Camera: the camera among the model's positions
    double F;           // |Focal_Int * Scale|, pixels per unit of lateral offset over distance
    double Centre;      // the larger of |Center_X| and |Half_Height|, pixels
};

bool Eye_Bound_Of(const Mesh_Projection& v, int eye, Eye_Bound& e) {
    double frobenius = 0;
    e.Row_Sum = 0;
    for (int r = 0; r < 3; ++r) {
        double row = 0;
        for (int c = 0; c < 3; ++c) {
            e.M[r][c] = v.Turn.m[r][c];
            frobenius += e.M[r][c] * e.M[r][c], row += std::fabs(e.M[r][c]);
        }
        e.Row_Sum = std::max(e.Row_Sum, row);
    }
    e.Norm = std::sqrt(frobenius);
    const auto& m = e.M;
    const Vec c0{m[0][0], m[1][0], m[2][0]}, c1{m[0][1], m[1][1], m[2][1]}, c2{m[0][2], m[1][2], m[2][2]};
    e.Det = Dot(c0, Cross(c1, c2));
    // A turn far from a rotation (it never is one but for float rounding) is not bounded here.
    if (!(e.Det > 0.5) || !(e.Norm < 3)) return false;
    e.Camera = {v.Eye_X[eye], v.Eye_Y[eye], double(v.Eye_Z) + double(v.Focal)};
    // M^-1 = adj(M) / det: the rows of the inverse are the cross products of M's columns.
    const Vec r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
    e.Model_Camera = {Dot(r0, e.Camera) / e.Det, Dot(r1, e.Camera) / e.Det, Dot(r2, e.Camera) / e.Det};
    e.F = std::fabs(double(v.Focal_Int) * v.Scale);
    e.Centre = std::max(std::fabs(double(v.Center_X[eye])), std::fabs(double(v.Half_Height)));
    return std::isfinite(e.Model_Camera.x + e.Model_Camera.y + e.Model_Camera.z) && e.F > 0;
}

// Whether every triangle of `run` is certainly culled by the device as seen by the eye of `e`:
// from behind, for the mesh's own side (back false), or from the front, for the second side's
// reversed triangles (back true).
//
// The bound. Let q = M p be a turned position, c the camera, r = q - c and D = c.z - q.z > 0 the
// distance the corner pass divides by. Exactly, a corner lands at s = centre + F (c - q)_xy / D,
// and for a triangle p0, p1, p2 with N = (p1 - p0) x (p2 - p0) the screen's signed area is
//     cross(s1 - s0, s2 - s0) = -F^2 det[r0 r1 r2] / (D0 D1 D2) = -F^2 det M ((p0 - m) . N) / (D0 D1 D2)
// with m = M^-1 c (the camera among the model's positions). The device keeps a triangle only when
// that cross product of its snapped corners is at least one step (1/65536 pixel^2), so it is
// culled whenever the exact cross product is below minus the most the errors can add.
// 1. Facing. Every corner lies within R of the run's centre C and every unit normal n within the
//    cone (axis a, cosine cos t); with d = C - m and f the angle between d and a, the least of
//    d . n over the cone is |d| cos(f + t) = (d . a) cos t - |d x a| sin t when f + t <= pi.
//    A corner is p = C + z a + w with w across the axis, |z| <= T (the run's thickness along
//    the axis) and |w| <= R, and w . n is at most |w| times n's part across the axis, sin t, so
//    (p - C) . n >= -(T + R sin t) = -S (the run's Spread), and
//        h = (p0 - m) . n >= H = (d . a) cos t - |d x a| sin t - S
//    (when f + t > pi that expression is no bound, but then it is negative and nothing is
//    skipped). A flat run's S is 0: it is left out as soon as the camera is behind its plane
//    by more than the errors below. With H > 0 and Dmax = D(MC) + |M| R the farthest distance in the ball,
//        -cross >= F^2 det M H |N| / Dmax^3.
// 2. Errors. Each corner the device snaps lies within delta of its exact s on each axis:
//    half a snap step, 1/512 pixel, plus the float rounding of the corner pass: the turn in float
//    (at most 4u |M|row max|p| per coordinate, u = 2^-24, carried to the screen by the
//    projection's slope), and u each for the offset from the eye, the reciprocal distance, the
//    product's rounding to float and the sum with the centre (4u of the offset o and u of |s|).
//    For edges u = s1 - s0, v = s2 - s0 moved by at most 2 delta a coordinate, the cross product
//    moves by at most 2 delta (|u|_1 + |v|_1) + 8 delta^2. In the ball the projection's slope is at
//    most L = |M| F / Dmin sqrt(1 + w^2), w the largest lateral offset over the distance, so
//    |u|_1 <= sqrt2 L |p1 - p0| and the error is at most 2 sqrt2 delta L (|e1| + |e2|) + 8 delta^2.
// 3. Per run. With |N| >= Thin (|e1| + |e2|) and |N| >= Least for each triangle, the triangle is
//    culled when X |N| > P (|e1| + |e2|) + Q, X = F^2 det M H / Dmax^3, P = 2 sqrt2 delta L,
//    Q = 8 delta^2; it suffices that X > P / Thin + Q / Least (the run holds their reciprocals). The test asks for twice that
//    (the margin covers the double arithmetic of the load and of this test, some 1e-15 relative).
// The ball must also lie in front of the camera and its corners inside the guard band, where
// the device decides from the snapped corners alone (a corner beyond the band is clipped and
// the set-up decides).
bool Certainly_Hidden(const Facing_Run& run, const Eye_Bound& e, bool back) {
    const Vec c{run.Centre[0], run.Centre[1], run.Centre[2]};
    // Facing first, without a root: it turns away half the runs of each side. h > 0 is
    // along cos - R > across sin, both sides positive.
    const Vec d = Minus(c, e.Model_Camera);
    const double along = (back ? -1 : 1) * Dot(d, Vec{run.Axis[0], run.Axis[1], run.Axis[2]});
    const double ahead = along * run.Cos - run.Spread;
    const double across_squared = std::max(0.0, Dot(d, d) - along * along);
    if (!(ahead > 0) || !(ahead * ahead > across_squared * run.Sin * run.Sin)) return false;
    const double h = ahead - std::sqrt(across_squared) * run.Sin;
    if (!(h > 0)) return false;
    const auto& m = e.M;
    const Vec q{m[0][0] * c.x + m[0][1] * c.y + m[0][2] * c.z, m[1][0] * c.x + m[1][1] * c.y + m[1][2] * c.z,
                m[2][0] * c.x + m[2][1] * c.y + m[2][2] * c.z};
    const double turned_radius = e.Norm * run.Radius;
    const double d_centre = e.Camera.z - q.z;
    const double d_min = d_centre - turned_radius, d_max = d_centre + turned_radius;
    if (!(d_min > 1e-3 * d_max)) return false;  // the ball reaches the camera
    const double to_x = e.Camera.x - q.x, to_y = e.Camera.y - q.y;
    const double lateral = std::sqrt(to_x * to_x + to_y * to_y) + turned_radius;
    const double near = 1 / d_min;
    const double w = lateral * near;
    const double offset = e.F * w;  // pixels, the most any corner lies from the centre
    const double screen = e.Centre + offset;
    if (!(screen < Guard)) return false;
    const double slope = e.F * near * std::sqrt(1 + w * w);  // pixels per turned unit
    const double largest = std::max(std::max(std::fabs(c.x), std::fabs(c.y)), std::fabs(c.z)) + run.Radius;
    const double turn_error = 4 * Float_Unit * e.Row_Sum * largest;
    const double delta = Snap_Error + Sqrt3 * slope * turn_error + 4 * Float_Unit * offset + Float_Unit * screen;
    const double x = e.F * e.F * e.Det * h / (d_max * d_max * d_max);
    const double p = 2 * Sqrt2 * delta * e.Norm * slope, qq = 8 * delta * delta;
    return x > 2 * (p * run.Inverse_Thin + qq * run.Inverse_Least);
}

// The bit of view.Hidden that says eye k leaves a run out on one side.
constexpr std::uint8_t Hidden_Bit(int eye, std::uint32_t side) {
    return std::uint8_t(1u << (2 * eye + int(side)));
}

// Appends triangles first..first + count - 1 to the ranges, joined to the last when they follow it.
void Add_Range(Triangle_Range* ranges, std::uint32_t& n, std::uint32_t first, std::uint32_t count) {
    if (n > 0 && ranges[n - 1].First + ranges[n - 1].Count == first)
        ranges[n - 1].Count += count;
    else
        ranges[n++] = Triangle_Range{first, count};
}

// Which runs use a corner of each block of Facing_Block_Vertices of the view's own vertices (a
// copy's corner counts for its original, whose block writes it): each block's runs once, in order.
void Make_Vertex_Blocks(Mesh_View& view, const std::uint32_t* order, std::size_t count) {
    const std::size_t own = view.Positions.size();
    const std::size_t blocks = (own + Facing_Block_Vertices - 1) / Facing_Block_Vertices;
    const auto block_of = [&](std::uint32_t i) {
        return std::uint32_t((i < own ? i : view.Copy_Of[i - own]) / Facing_Block_Vertices);
    };
    // Each run's blocks, once each: a run's 96 corners touch a few blocks.
    std::vector<std::uint32_t> last_run(blocks, std::numeric_limits<std::uint32_t>::max());
    std::vector<std::uint32_t> start(blocks + 1, 0);
    const auto each_pair = [&](auto&& use) {
        std::fill(last_run.begin(), last_run.end(), std::numeric_limits<std::uint32_t>::max());
        for (std::size_t i = 0; i < count; ++i) {
            const auto run = std::uint32_t(i / 3 / Facing_Run_Triangles);
            const std::uint32_t block = block_of(order[i]);
            if (last_run[block] == run) continue;
            last_run[block] = run;
            use(block, run);
        }
    };
    each_pair([&](std::uint32_t block, std::uint32_t) { ++start[block + 1]; });
    for (std::size_t b = 0; b < blocks; ++b) start[b + 1] += start[b];
    view.Block_Runs.resize(start[blocks]);
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    each_pair([&](std::uint32_t block, std::uint32_t run) { view.Block_Runs[next[block]++] = run; });
    view.Block_Start = std::move(start);
}

}  // namespace

void Make_Facing_Runs(Mesh_View& view, const std::uint32_t* order, std::size_t count) {
    const std::size_t triangles = count / 3;
    const std::size_t runs = (triangles + Facing_Run_Triangles - 1) / Facing_Run_Triangles;
    view.Runs.resize(runs);
    for (std::size_t r = 0; r < runs; ++r)
        view.Runs[r] = Bound_Run(view, order, r * Facing_Run_Triangles,
                                 std::min(triangles, (r + 1) * Facing_Run_Triangles));
    view.Hidden.assign(runs, 0);
    view.Ranges.resize(runs * (view.Two_Sided ? 2 : 1));
    Make_Vertex_Blocks(view, order, count);
}

bool Block_Needed(const Mesh_View& view, std::uint32_t block, int eye) {
    const std::uint8_t all = view.Two_Sided ? std::uint8_t(Hidden_Bit(eye, 0) | Hidden_Bit(eye, 1)) : Hidden_Bit(eye, 0);
    for (std::uint32_t j = view.Block_Start[block]; j < view.Block_Start[block + 1]; ++j)
        if ((view.Hidden[view.Block_Runs[j]] & all) != all) return true;
    return false;
}

bool Mark_Hidden_Runs(Mesh_View& view, IDirect3DDevice8& device, const Mesh_Projection& v, int first_eye,
                      int last_eye) {
    Eye_Bound bounds[Eye_Count];
    bool bounded[Eye_Count] = {};
    bool any = false;
    for (int k = first_eye; k <= last_eye; ++k) any = (bounded[k] = Eye_Bound_Of(v, k, bounds[k])) || any;
    if (!view.Skip_Hidden_Runs || !any) {
        std::fill(view.Hidden.begin(), view.Hidden.end(), std::uint8_t{0});
        return false;
    }
    const std::uint32_t sides = view.Two_Sided ? 2 : 1;
    auto mark = [&](std::uint64_t first, std::uint64_t end) {
        for (std::uint64_t r = first; r < end; ++r) {
            const Facing_Run& run = view.Runs[r];
            std::uint8_t bits = 0;
            if (run.Bounded)
                for (int k = first_eye; k <= last_eye; ++k)
                    for (std::uint32_t side = 0; side < sides && bounded[k]; ++side)
                        if (Certainly_Hidden(run, bounds[k], side == 1)) bits |= Hidden_Bit(k, side);
            view.Hidden[r] = bits;
        }
    };
    Share_Work(device, view.Runs.size(), mark);
    return true;
}

std::uint32_t Kept_Ranges(Mesh_View& view, int eye) {
    const auto triangles = std::uint32_t(view.Triangles);
    const std::uint32_t sides = view.Two_Sided ? 2 : 1;
    Triangle_Range* ranges = view.Ranges.data();
    std::uint32_t n = 0;
    std::uint64_t skipped = 0;
    for (std::uint32_t side = 0; side < sides; ++side) {
        const std::uint8_t bit = Hidden_Bit(eye, side);
        for (std::size_t r = 0; r < view.Runs.size(); ++r) {
            const auto first = std::uint32_t(r * Facing_Run_Triangles);
            const std::uint32_t count = std::min(Facing_Run_Triangles, triangles - first);
            if (view.Hidden[r] & bit)
                skipped += count;
            else
                Add_Range(ranges, n, side * triangles + first, count);
        }
    }
    view.Eye_Skipped[eye] = skipped;
    return n;
}
