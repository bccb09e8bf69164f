// The geometry of the four shipped models. Shapes are built in double precision, turned to
// the pose they are first shown in, and only then rounded to float32.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "model_generator.h"

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Unit(Vec3 a) {
    return a * (1.0 / std::sqrt(Dot(a, a)));
}

constexpr double Pi = std::numbers::pi;
constexpr double Degree = Pi / 180;

struct Draft_Corner {
    Vec3 Position, Normal;
    double tu, tv;
};

struct Draft_Face {
    std::array<Draft_Corner, Corner_Count> Corners;
    std::int32_t Color;
};

using Draft = std::vector<Draft_Face>;

Vec3 Winding_Normal(const std::array<Draft_Corner, Corner_Count>& c) {
    return Cross(c[1].Position - c[0].Position, c[2].Position - c[1].Position);
}

// Adds a face whose corners run around it in either direction, reversing them when needed
// so that the winding normal points along `outward`.
void Add_Quad(Draft& draft, std::array<Draft_Corner, Corner_Count> c, Vec3 outward, std::int32_t color) {
    if (Dot(Winding_Normal(c), outward) < 0) std::swap(c[1], c[3]);
    draft.push_back({c, color});
}

// A triangle as a four-cornered face: the repeated corner goes last, so corners 0 to 2 are
// distinct and give the face its normal.
void Add_Triangle(Draft& draft, Draft_Corner a, Draft_Corner b, Draft_Corner c, Vec3 outward,
                  std::int32_t color) {
    std::array<Draft_Corner, Corner_Count> corners{a, b, c, c};
    if (Dot(Winding_Normal(corners), outward) < 0) std::swap(corners[0], corners[1]);
    draft.push_back({corners, color});
}

// Orientation of a flat rectangle as its viewer sees it: `Right` is the viewer's right when
// looking at the outside with `Up` up. With x to the viewer's left, Right = Normal x Up; a
// texture mapped along Right and Up then reads unmirrored.
struct Face_Frame {
    Vec3 Normal, Right, Up;
};

Face_Frame Frame_With_Up(Vec3 normal, Vec3 up) {
    return {normal, Cross(normal, up), up};
}

// Side faces stand upright; the top is seen with its far edge up, the bottom its near edge.
Face_Frame Default_Frame(Vec3 normal) {
    return Frame_With_Up(normal, normal.y != 0 ? Vec3{0, 0, -normal.y} : Vec3{0, 1, 0});
}

struct Texture_Span {
    double u0, u1, v0, v1;  // u grows to the viewer's right, v downwards
};

// A flat rectangle of half sizes half_right x half_up around `centre`, its texture span
// mapped upright, every corner normal equal to the face normal.
void Add_Rectangle(Draft& draft, Vec3 centre, const Face_Frame& f, double half_right, double half_up,
                   Texture_Span span, std::int32_t color) {
    std::array<Draft_Corner, Corner_Count> c;
    const int s[Corner_Count] = {-1, 1, 1, -1}, t[Corner_Count] = {-1, -1, 1, 1};
    for (int k = 0; k < Corner_Count; ++k) {
        c[k].Position = centre + f.Right * (s[k] * half_right) + f.Up * (t[k] * half_up);
        c[k].Normal = f.Normal;
        c[k].tu = s[k] < 0 ? span.u0 : span.u1;
        c[k].tv = t[k] > 0 ? span.v0 : span.v1;
    }
    Add_Quad(draft, c, f.Normal, color);
}

const Vec3 Axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The pose a model is first shown in: turned by `yaw` about y, then tipped by `pitch` about
// x so that its top comes toward the viewer. Radians.
Vec3 Posed(Vec3 p, double yaw, double pitch) {
    const Vec3 q{p.x * std::cos(yaw) + p.z * std::sin(yaw), p.y, -p.x * std::sin(yaw) + p.z * std::cos(yaw)};
    return {q.x, q.y * std::cos(pitch) - q.z * std::sin(pitch),
            q.y * std::sin(pitch) + q.z * std::cos(pitch)};
}

// Rounds to float32; the dust that sines and cosines leave where an exact 0 belongs (1e-15
// and the like) becomes 0 so that the file reads cleanly.
float Stored(double x) {
    return std::fabs(x) < 1e-9 ? 0.0f : static_cast<float>(x);
}

Vector3 Stored(Vec3 v) {
    return {Stored(v.x), Stored(v.y), Stored(v.z)};
}

Shape Finish(std::string name, std::string texture, Texture_Pattern pattern, bool curved, const Draft& draft,
             double yaw, double pitch) {
    Shape shape{std::move(name), std::move(texture), pattern, curved, {}};
    for (const Draft_Face& d : draft) {
        Shape_Face face{};
        face.Color = d.Color;
        for (int k = 0; k < Corner_Count; ++k) {
            const Draft_Corner& c = d.Corners[k];
            face.Corners[k] = {Stored(Posed(c.Position, yaw, pitch)),
                               Stored(Unit(Posed(c.Normal, yaw, pitch))), Stored(c.tu), Stored(c.tv)};
        }
        shape.Faces.push_back(face);
    }
    return shape;
}

// A colour a little lighter or darker: alternating faces of a curved model differ by a few
// percent, so that it reads as round and shows its turning even with lighting off.
std::int32_t Shaded(std::int32_t rgb, double factor) {
    const auto part = [&](int shift) {
        const long v = std::lround(((rgb >> shift) & 0xFF) * factor);
        return static_cast<std::int32_t>(std::clamp(v, 0L, 255L)) << shift;
    };
    return part(16) | part(8) | part(0);
}

}  // namespace

// Six faces, each its own colour so that the edges show with lighting off.
Shape Make_Cube() {
    constexpr double half = 57.5;  // bounding radius half * sqrt(3), about 99.6
    struct Side {
        Vec3 Normal;
        std::int32_t Color;
    };
    const Side sides[] = {
        {{0, 0, 1}, 0xE4572E},   // front: vermilion
        {{0, 0, -1}, 0x3F88C5},  // back: blue
        {{0, 1, 0}, 0xFFBA49},   // top: amber
        {{0, -1, 0}, 0x7768AE},  // bottom: violet
        {{-1, 0, 0}, 0x20A39E},  // viewer's right: teal
        {{1, 0, 0}, 0x8CC084},   // viewer's left: sage
    };
    Draft draft;
    for (const Side& s : sides)
        Add_Rectangle(draft, s.Normal * half, Default_Frame(s.Normal), half, half, {0, 1, 0, 1}, s.Color);
    return Finish("Cube", "Cube.png", Texture_Pattern::Stone_Tile, false, draft, 35 * Degree, 25 * Degree);
}

// A latitude-longitude sphere of 15 stacks by 22 slices: the 330 faces of the limit, with
// quads close to square at the equator. A checker of two colours shows the turning.
Shape Make_Sphere() {
    constexpr double radius = 100;
    constexpr int stacks = 15, slices = 22;
    const std::int32_t colors[2] = {0xE8553F, 0xF3EBDD};  // coral, ivory
    // Ring i = 0 is the north pole (+y); slice 0 lies at the back (-z), so the texture's seam
    // faces away and its u grows to the viewer's right across the front.
    const auto corner = [&](int i, double j) {
        const double lat = Pi / 2 - Pi * i / stacks, lon = 2 * Pi * j / slices;
        const Vec3 n{std::cos(lat) * std::sin(lon), std::sin(lat), -std::cos(lat) * std::cos(lon)};
        return Draft_Corner{n * radius, n, j / slices, static_cast<double>(i) / stacks};
    };
    Draft draft;
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const std::int32_t color = colors[(i + j) % 2];
            const Vec3 outward = corner(i, j + 0.5).Normal + corner(i + 1, j + 0.5).Normal;
            if (i == 0)
                Add_Triangle(draft, corner(1, j), corner(1, j + 1), corner(0, j + 0.5), outward, color);
            else if (i == stacks - 1)
                Add_Triangle(draft, corner(i, j), corner(i, j + 1), corner(stacks, j + 0.5), outward, color);
            else
                Add_Quad(draft, {corner(i, j), corner(i, j + 1), corner(i + 1, j + 1), corner(i + 1, j)},
                         outward, color);
        }
    }
    return Finish("Sphere", "Sphere.png", Texture_Pattern::Marble, true, draft, 0, 20 * Degree);
}

// The box frame as a 3 x 3 x 3 split of its box, finer along the bars: a cell is solid when it
// lies at the ends of at least two axes, so the solid cells are the eight corners and the
// twelve bars, each bar cut into Segments cells.
struct Frame_Grid {
    static constexpr double Outer = 58;  // half size: bounding radius 58 * sqrt(3), about 100.5
    static constexpr double Bar = 14;    // bar thickness
    static constexpr double Bar_Length = 2 * (Outer - Bar);
    static constexpr int Segments = 6;
    static constexpr int Cells = Segments + 2;  // along each axis: corner, segments, corner

    static bool Is_End(int i) { return i == 0 || i == Cells - 1; }

    static double Bound(int i) {  // the boundary below cell i along any axis
        if (i == 0) return -Outer;
        if (i == Cells) return Outer;
        return -(Outer - Bar) + Bar_Length * (i - 1) / Segments;
    }

    static bool Solid(const std::array<int, 3>& c) {
        for (int i : c)
            if (i < 0 || i >= Cells) return false;
        return Is_End(c[0]) + Is_End(c[1]) + Is_End(c[2]) >= 2;
    }

    static int Bar_Axis(const std::array<int, 3>& c) {  // or -1 for a corner cell
        for (int a = 0; a < 3; ++a)
            if (!Is_End(c[a])) return a;
        return -1;
    }
};

// Where a face of a frame cell takes its wood from. The texture spans one bar length each
// way, so the grain keeps its proportions on the thin faces; each bar and corner takes its
// own strip of it, so neighbours do not repeat one another.
Texture_Span Frame_Span(const std::array<int, 3>& cell, int along) {
    constexpr double width = Frame_Grid::Bar / Frame_Grid::Bar_Length;
    int key = 0;  // which bar or corner: the ends it lies at
    for (int a = 0; a < 3; ++a)
        if (a != along) key = key * 2 + (cell[a] == 0 ? 0 : 1);
    const double v0 = std::fmod(0.23 * key + 0.31 * (along + 1), 1 - width);
    if (along < 0) {
        const double u0 = std::fmod(0.37 * key, 1 - width);
        return {u0, u0 + width, v0, v0 + width};
    }
    // Along a bar, u runs over its whole length, segment after segment.
    const int s = cell[along] - 1;
    return {static_cast<double>(s) / Frame_Grid::Segments, static_cast<double>(s + 1) / Frame_Grid::Segments,
            v0, v0 + width};
}

// Every side of a solid cell that no solid neighbour covers is surface.
void Add_Frame_Cell(Draft& draft, const std::array<int, 3>& cell) {
    const std::int32_t bar_colors[3] = {0xE07A5F, 0x4AA596, 0xF2CC8F};  // along x, y, z
    const std::int32_t corner_color = 0x7C7FB0;
    const int along = Frame_Grid::Bar_Axis(cell);
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = Frame_Grid::Bound(cell[a]), hi[a] = Frame_Grid::Bound(cell[a] + 1);
    const Vec3 centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const auto half_extent = [&](Vec3 dir) {
        double h = 0;
        for (int b = 0; b < 3; ++b) h += std::fabs(Dot(dir, Axis[b])) * (hi[b] - lo[b]) / 2;
        return h;
    };
    for (int a = 0; a < 3; ++a)
        for (int side = -1; side <= 1; side += 2) {
            std::array<int, 3> next = cell;
            next[a] += side;
            if (Frame_Grid::Solid(next)) continue;
            const Vec3 normal = Axis[a] * side;
            // The grain runs along the bar: the texture's u follows the bar's axis.
            const Face_Frame f =
                along < 0 ? Default_Frame(normal) : Frame_With_Up(normal, Cross(Axis[along], normal));
            Add_Rectangle(draft, centre + normal * half_extent(normal), f, half_extent(f.Right),
                          half_extent(f.Up), Frame_Span(cell, along),
                          along < 0 ? corner_color : bar_colors[along]);
        }
}

// The twelve edges of a box as square bars, an open frame. Each bar is cut into six
// segments so that the far-to-near ordering of faces stays right where bars pass in front
// of one another. 312 faces.
Shape Make_Box_Frame() {
    Draft draft;
    for (int i = 0; i < Frame_Grid::Cells; ++i)
        for (int j = 0; j < Frame_Grid::Cells; ++j)
            for (int k = 0; k < Frame_Grid::Cells; ++k)
                if (Frame_Grid::Solid({i, j, k})) Add_Frame_Cell(draft, {i, j, k});
    return Finish("BoxFrame", "BoxFrame.png", Texture_Pattern::Wood, false, draft, 30 * Degree, 20 * Degree);
}

// A torus lying flat, tipped toward the viewer so that the hole shows: 24 segments around the
// ring by 13 around the tube, 312 faces. Icing on the upper half of the tube, baked dough
// below, alternate segments a shade apart.
Shape Make_Doughnut() {
    constexpr double ring = 66, tube = 34;  // bounding radius ring + tube = 100
    constexpr int around = 24, across = 13;
    constexpr int icing_rows = 7;  // tube rows from the outer equator over the top to the inner one
    const std::int32_t icing = 0xF6A5C0, dough = 0xDDA15E;
    const auto corner = [&](double u, double v) {
        const double a = 2 * Pi * u / around, b = 2 * Pi * v / across;  // b = 0 at the outer equator
        const Vec3 n{std::cos(b) * std::sin(a), std::sin(b), -std::cos(b) * std::cos(a)};
        const Vec3 centre{ring * std::sin(a), 0, -ring * std::cos(a)};
        return Draft_Corner{centre + n * tube, n, u / around, v / across};
    };
    Draft draft;
    for (int u = 0; u < around; ++u)
        for (int v = 0; v < across; ++v) {
            const std::int32_t base = v < icing_rows ? icing : dough;
            const std::int32_t color = u % 2 == 0 ? base : Shaded(base, 0.94);
            Add_Quad(draft, {corner(u, v), corner(u + 1, v), corner(u + 1, v + 1), corner(u, v + 1)},
                     corner(u + 0.5, v + 0.5).Normal, color);
        }
    return Finish("Doughnut", "Doughnut.png", Texture_Pattern::Sprinkles, true, draft, 10 * Degree,
                  35 * Degree);
}

std::vector<Shape> Shipped_Shapes() {
    return {Make_Cube(), Make_Sphere(), Make_Box_Frame(), Make_Doughnut()};
}
