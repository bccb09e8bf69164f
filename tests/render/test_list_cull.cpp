// The indexed list's own path: its corners snapped once, the cull eight triangles at a time, and
// the set-up of small triangles without divisions, four at a time. The cull must keep exactly
// what the scalar cull keeps, the set-up of four must write the scalar set-up's values bit for
// bit, and a small triangle must paint exactly the pixel centres the fill rule gives it, worked
// out here on its own from the snapped corners.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "random_triangles.h"
#include "render/raster_setup.h"
#include "render/rasterizer_fast.h"
#include "render_test_support.h"

namespace {

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A coordinate near a surface of `size` pixels: on the 1/256 grid, on a centre, half way between
// centres, a little off the surface, or (rarely) beyond the guard band or not a number at all.
float Coordinate(std::mt19937& rng, float size) {
    std::uniform_int_distribution<int> kind(0, 19);
    std::uniform_real_distribution<float> near(-3.0f, size + 3.0f);
    const float v = near(rng);
    switch (kind(rng)) {
        case 0: return std::round(v);
        case 1: return std::round(v * 2) / 2;
        case 2: return Pick(rng, {-20000.0f, 20000.0f, 16384.0f, -16384.0f, 1e9f});
        case 3: return Pick(rng, {NaN, Infinity, -Infinity, 16384.004f});
        default: return std::round(v * 256) / 256;
    }
}

// Corners around a surface, and triangles over them: most of three corners within a pixel or two
// of each other (as a dense mesh's), some of any three.
struct List {
    std::vector<Lit_Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

List Random_List(std::mt19937& rng, int triangles, float width, float height) {
    List l;
    std::uniform_real_distribution<float> step(-1.6f, 1.6f);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int t = 0; t < triangles; ++t) {
        const std::uint32_t first = std::uint32_t(l.vertices.size());
        const float x = Coordinate(rng, width), y = Coordinate(rng, height);
        // Corners on centres, on half pixels or on the 1/256 grid: edges through centres too.
        const float grid = Pick(rng, {1.0f, 2.0f, 256.0f});
        for (int k = 0; k < 3; ++k) {
            Lit_Vertex v = Corner_At(std::round((x + step(rng)) * grid) / grid, std::round((y + step(rng)) * grid) / grid);
            if (kind(rng) == 0) v.rhw = Pick(rng, {0.0f, -1.0f, NaN, 2.0f});
            if (kind(rng) == 0) v.sz = Pick(rng, {NaN, Infinity, 0.5f});
            if (kind(rng) == 0) v.tu = Pick(rng, {NaN, 3.5f});
            l.vertices.push_back(v);
        }
        if (kind(rng) < 2) {  // any three corners made so far
            std::uniform_int_distribution<std::uint32_t> any(0, first + 2);
            l.indices.insert(l.indices.end(), {any(rng), any(rng), any(rng)});
        } else {
            l.indices.insert(l.indices.end(), {first, first + 1, first + 2});
        }
    }
    return l;
}

std::string Kept_Text(const std::vector<raster::Kept_Triangle>& kept) {
    std::string s;
    for (const raster::Kept_Triangle& k : kept)
        s += std::to_string(k.Triangle) + ":" + std::to_string(k.First_Row) + "-" + std::to_string(k.Last_Row) + " ";
    return s;
}

// Every combination of texture and depth test (each refuses corners of its own), ranges that start
// and end anywhere in a group of eight: the vector cull keeps the scalar cull's triangles, in order,
// with the same rows; the corners snapped in bulk, eight at a time or one by one, are those snapped
// one at a time.
TEST(List_Cull, VectorCullKeepsWhatTheScalarCullKeeps) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 rng(5);
    struct Case {
        int width, height;
        bool textured, depth;
    };
    for (const Case c : {Case{40, 24, false, false}, Case{40, 24, true, true}, Case{7, 5, true, false},
                         Case{1346, 562, false, true}}) {
        Back_Buffer target;
        target.Width = c.width, target.Height = c.height;
        List l = Random_List(rng, 3000, float(c.width), float(c.height));
        // First in the list, a triangle 1000 pixels across of which the surface's top left
        // corner holds 2 x 2 centres: its top edge lies 950 pixels above them, so its edge values
        // there leave 32 bits.
        const auto far = std::uint32_t(l.vertices.size());
        l.vertices.insert(l.vertices.end(), {Corner_At(-1000, -950), Corner_At(1.9f, -950), Corner_At(1.9f, 1.9f)});
        l.indices.insert(l.indices.begin(), {far, far + 1, far + 2});
        std::vector<raster::Snapped_Corner> corners(l.vertices.size()), scalar(l.vertices.size());
        Snap_Corners_Fast(target, c.textured, c.depth, l.vertices.data(), 0, l.vertices.size(), corners.data());
        raster::Snap_Corners(target, c.textured, c.depth, l.vertices.data(), 0, l.vertices.size(), scalar.data());
        std::size_t dropped = 0, kept_any = 0;
        for (std::size_t i = 0; i < l.vertices.size(); ++i) {
            const raster::Snapped_Corner one = raster::Snap_Corner(target, c.textured, c.depth, l.vertices[i]);
            // Refused corners carry no coordinates that matter, and their other codes are never read.
            const bool refused = one.Code() & raster::Refused;
            for (const raster::Snapped_Corner& bulk : {corners[i], scalar[i]}) {
                ASSERT_EQ(refused, bool(bulk.Code() & raster::Refused)) << i;
                if (refused) continue;
                ASSERT_EQ(one.Code(), bulk.Code()) << i;
                if (!(one.Code() & raster::Outside_Guard)) {
                    ASSERT_TRUE(one.X == bulk.X && one.Y() == bulk.Y()) << i;
                }
            }
        }
        for (const auto& [first, end] : {std::pair{0u, 3000u}, std::pair{3u, 2990u}, std::pair{5u, 12u}, std::pair{8u, 9u}}) {
            std::vector<raster::Kept_Triangle> scalar(end - first), vector(end - first);
            scalar.resize(raster::Cull_Triangles(target, corners.data(), l.indices.data(), first, end, scalar.data()));
            vector.resize(Cull_Triangles_Fast(target, corners.data(), l.indices.data(), first, end, vector.data()));
            EXPECT_EQ(Kept_Text(vector), Kept_Text(scalar)) << c.width << " x " << c.height << ", " << first;
            dropped += (end - first) - scalar.size();
            kept_any += scalar.size();
        }
        // The mix is one that exercises both verdicts.
        EXPECT_GT(dropped, 1000u);
        EXPECT_GT(kept_any, 500u);
    }
}

// The fields a fill reads of a set-up triangle, as text: floats by their bits, so that a value one
// rounding away (or a zero of the other sign) shows.
std::string Fill_Fields(const raster::Triangle& t) {
    std::string s;
    const auto add = [&s](const char* name, auto v) { s += std::string(name) + "=" + std::to_string(v) + " "; };
    const auto bits = [&](const char* name, float v) { add(name, std::bit_cast<std::uint32_t>(v)); };
    const auto plane = [&](const char* name, const raster::Plane& p) {
        s += name, bits(".start", p.Start), bits(".step", p.Step1), bits(".down", p.Down);
    };
    add("x", t.X_First), add("x_last", t.X_Last), add("y", t.Y_First), add("y_last", t.Y_Last);
    for (const raster::Row_Bound& b : {t.Left[0], t.Right[0]})
        add("q", b.q), add("r", b.r), add("d", b.d), add("dq", b.dq), add("dr", b.dr);
    add("lefts", t.Left_Count), add("rights", t.Right_Count), add("flat", t.Flat), add("gouraud", t.Gouraud);
    if (t.Gouraud)
        for (int i = 0; i < 3; ++i) {
            bits("start", t.Color.Start[i]), bits("down", t.Color.Down[i]), bits("dx", t.Color.Dx[i]);
            add("up", t.Color.Step_Up[i]), add("fall", t.Color.Step_Down[i]);
        }
    add("func", t.Depth.Func), add("write", t.Depth.Write);
    if (t.Depth.Func != 0) plane("z", t.Z);
    add("textured", t.Textured);
    if (t.Textured) {
        plane("q", t.Q), plane("uq", t.Uq), plane("vq", t.Vq);
        add("texels", t.Texture.Texels == nullptr), add("shift", t.Texture.Width_Shift), add("pow2", t.Texture.Power_Of_Two);
    }
    return s;
}

std::int64_t Snapped(float v);

// "" when the two surfaces hold the same pixels, else the first that differs.
std::string First_Pixel_Difference(const Back_Buffer& a, const Back_Buffer& b) {
    for (std::size_t i = 0; i < a.Pixels.size(); ++i)
        if (a.Pixels[i] != b.Pixels[i])
            return "pixel " + std::to_string(i % std::size_t(a.Width)) + ", " + std::to_string(i / std::size_t(a.Width)) +
                   ": " + std::to_string(a.Pixels[i]) + " against " + std::to_string(b.Pixels[i]);
    return "";
}

// Small triangles (and some of larger boxes) inside the guard band, with corners of every kind of
// colour, depth, reciprocal distance and texture coordinate, in groups of four with lanes left
// out: every lane set up four at a time holds the scalar set-up's values bit for bit, and only the
// lanes of boxes of more than four centres are left to the scalar set-up.
TEST(List_Cull, FourSmallTrianglesSetUpAsOneByOne) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), far(-7.0f, 9.0f);
    std::uniform_int_distribution<std::uint32_t> color(0, 0xFFFFFFFF);
    auto square = Noise_Texture(64, 32, 1), odd = Noise_Texture(37, 53, 2);
    struct Case {
        const char* what;
        IDirect3DTexture8* texture;
        Depth_Test depth;
        bool flat;  // every corner the first's colour
    };
    for (const Case c : {Case{"plain, Gouraud", nullptr, {0, false}, false},
                         Case{"texture of power-of-two sides, depth", square.get(), {D3DCMP_LESS, true}, false},
                         Case{"texture of other sides, flat", odd.get(), {D3DCMP_GREATEREQUAL, false}, true},
                         Case{"plain, flat, depth", nullptr, {D3DCMP_LESSEQUAL, true}, true}}) {
        Back_Buffer target;
        target.Width = 40, target.Height = 24;
        const List l = Random_List(rng, 4000, 40, 24);
        // A 2 x 2 box whose blue rises (falls) 380.5 / 1024 a pixel to the right: the step per four
        // pixels is rounded at exactly a half.
        std::vector<std::array<Lit_Vertex, 3>> inside;
        for (const std::uint32_t rise : {0u, 1u}) {
            const std::uint32_t fall = 1 - rise;
            inside.push_back({Corner_At(260 / 256.0f, 260 / 256.0f, fall), Corner_At(949 / 256.0f, 261 / 256.0f, rise),
                              Corner_At(301 / 256.0f, 1021 / 256.0f, fall)});
        }
        // A sliver from far off the top left corner whose box the sides cut to 2 x 2 centres.
        inside.push_back({Corner_At(-200, -200, 0x102030), Corner_At(1.4f, 0.3f, 0x405060), Corner_At(0.2f, 1.6f, 0x708090)});
        // And a triangle 1000 pixels across of which the same corner of the surface holds 2 x 2
        // centres: its top edge lies 950 pixels above them.
        inside.push_back({Corner_At(-1000, -950, 0x102030), Corner_At(1.9f, -950, 0x405060), Corner_At(1.9f, 1.9f, 0x708090)});
        // And tiny ones about a centre anywhere on the surface, its last column and row among
        // them: most paint that one centre.
        std::vector<Lit_Vertex> around;
        std::uniform_int_distribution<int> column(0, 39), row(0, 23), offset(-180, 180);
        for (int t = 0; t < 1500; ++t) {
            const int x = column(rng), y = row(rng);
            for (int k = 0; k < 3; ++k)
                around.push_back(Corner_At(float(x) + float(offset(rng)) / 256.0f, float(y) + float(offset(rng)) / 256.0f));
        }
        const auto corner_of = [&](std::size_t t, int k) {
            return t < l.indices.size() ? l.vertices[l.indices[t + std::size_t(k)]] : around[t - l.indices.size() + std::size_t(k)];
        };
        for (std::size_t t = 0; t < l.indices.size() + around.size(); t += 3) {
            std::array<Lit_Vertex, 3> corners;
            for (int k = 0; k < 3; ++k) {
                Lit_Vertex v = corner_of(t, k);
                v.color = c.flat && k > 0 ? corners[0].color : Pick(rng, {0, 1}) ? color(rng) : 0xFF808080u;
                v.sz = unit(rng), v.rhw = 0.25f + unit(rng), v.tu = far(rng), v.tv = far(rng);
                corners[std::size_t(k)] = v;
            }
            raster::Snapped_Corner s[3];
            for (int k = 0; k < 3; ++k) s[k] = raster::Snap_Corner(target, c.texture != nullptr, c.depth.Func != 0, corners[std::size_t(k)]);
            std::int32_t first_row, last_row;
            if (raster::Cull_Triangle(target, s[0], s[1], s[2], first_row, last_row) == raster::Cull::Inside)
                inside.push_back(corners);
        }
        raster::Texture_View view{};
        if (c.texture != nullptr) raster::View_Of(*c.texture, view);
        std::size_t answered_any = 0, left_any = 0, far_any = 0, one_pixel_any = 0, changed_any = 0;
        // What the one-pixel answers are painted over: colours and depths of every kind, so that
        // every depth test passes on some pixels and fails on others.
        Back_Buffer canvas = target;
        canvas.Pixels.resize(40 * 24), canvas.Depth.resize(40 * 24);
        for (std::uint32_t& p : canvas.Pixels) p = color(rng);
        for (float& d : canvas.Depth) d = unit(rng);
        // The vertex buffer the set-up reads, triangle t's corners numbered 3t..3t + 2; a flat
        // list's second and third corners keep colours of their own there, which it must ignore.
        std::vector<Lit_Vertex> buffer;
        for (auto& t : inside)
            for (int k = 0; k < 3; ++k) {
                if (c.flat) t[std::size_t(k)].color = t[0].color;
                buffer.push_back(t[std::size_t(k)]);
                if (c.flat && k > 0) buffer.back().color = color(rng);
            }
        std::vector<std::uint32_t> numbers(buffer.size());
        for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = std::uint32_t(i);
        for (std::size_t g = 0; g + 4 <= inside.size(); g += 4) {
            const unsigned lanes = g % 12 == 0 ? 15u : 1u + unsigned(rng() % 15);
            const std::uint32_t* corners[4];
            for (int j = 0; j < 4; ++j) corners[j] = numbers.data() + 3 * (g + std::size_t(j));
            raster::Triangle one[raster::Max_Set_Up];
            Small_Set_Up four, pixels;
            const raster::Texture_View* with = c.texture ? &view : nullptr;
            const unsigned answered =
                Setup_Small_Triangles_Fast(target, with, c.depth, buffer.data(), corners, c.flat, lanes, false, four);
            ASSERT_EQ(answered & ~lanes, 0u) << c.what;
            ASSERT_EQ(four.One_Pixel_Lanes, 0u) << c.what;
            ASSERT_EQ(Setup_Small_Triangles_Fast(target, with, c.depth, buffer.data(), corners, c.flat, lanes, true, pixels),
                      answered);
            for (int j = 0; j < 4; ++j) {
                if (!((lanes >> j) & 1)) continue;
                const Lit_Vertex* v = inside[g + std::size_t(j)].data();
                const int n = raster::Setup_Inside_Triangle(target, c.texture, c.depth, v[0], v[1], v[2], one);
                std::int64_t x[3], y[3];
                for (int k = 0; k < 3; ++k) x[k] = Snapped(v[k].sx), y[k] = Snapped(v[k].sy);
                const auto centres = [](std::int64_t lo, std::int64_t hi, std::int64_t size) {
                    return std::min(size - 1, hi >> 8) - std::max<std::int64_t>(0, (lo + 255) >> 8) + 1;
                };
                const std::int64_t box = centres(std::min({x[0], x[1], x[2]}), std::max({x[0], x[1], x[2]}), 40) *
                                         centres(std::min({y[0], y[1], y[2]}), std::max({y[0], y[1], y[2]}), 24);
                const bool far = std::max({x[0], x[1], x[2]}) - std::min({x[0], x[1], x[2]}) >= 16 * 256 ||
                                 std::max({y[0], y[1], y[2]}) - std::min({y[0], y[1], y[2]}) >= 16 * 256;
                const std::string where = std::string(c.what) + ", triangle " + std::to_string(g + std::size_t(j));
                // Left to the scalar set-up: large boxes, and small ones of far corners if drawn.
                if (box > 4) {
                    ASSERT_FALSE((answered >> j) & 1) << where;
                } else if (!far) {
                    ASSERT_TRUE((answered >> j) & 1) << where;
                }
                far_any += box <= 4 && far && n > 0;
                if (!((answered >> j) & 1)) {
                    ++left_any;
                    continue;
                }
                ++answered_any;
                ASSERT_EQ(four.Count[j], n) << where;
                ASSERT_EQ(pixels.Count[j], n) << where;
                if (n == 0) continue;
                EXPECT_EQ(Fill_Fields(four.Triangle[j]), Fill_Fields(one[0])) << where;
                if (!((pixels.One_Pixel_Lanes >> j) & 1)) {
                    EXPECT_EQ(Fill_Fields(pixels.Triangle[j]), Fill_Fields(one[0])) << where;
                    continue;
                }
                // Answered by its one pixel: painted over the canvas, it leaves what the fill of
                // the scalar set-up's triangle leaves, colour and depth.
                ++one_pixel_any;
                Back_Buffer filled = canvas, painted = canvas;
                Fill_Triangle_In_Rows(filled, one[0], 0, canvas.Height - 1);
                if (pixels.Pixel[j].Paints) Paint_One_Pixel(painted, c.depth, pixels.Pixel[j]);
                EXPECT_EQ(First_Pixel_Difference(painted, filled), "") << where;
                EXPECT_EQ(painted.Depth, filled.Depth) << where;
                changed_any += filled.Pixels != canvas.Pixels;
            }
        }
        EXPECT_GT(answered_any, 100u) << c.what;
        EXPECT_GT(left_any, 10u) << c.what;
        EXPECT_GT(far_any, 0u) << c.what;
        EXPECT_GT(one_pixel_any, 150u) << c.what;
        EXPECT_GT(changed_any, 80u) << c.what;
    }
}

// Whether centre (x, y) is inside the clockwise triangle of snapped corners, by the top-left rule:
// inside every edge, or on an edge that is a top edge (horizontal, running right) or a left edge
// (running up).
bool Centre_Inside(const std::int64_t (&x)[3], const std::int64_t (&y)[3], int px, int py) {
    for (int e = 0; e < 3; ++e) {
        const int a = (e + 1) % 3, b = (e + 2) % 3;
        const std::int64_t dx = x[b] - x[a], dy = y[b] - y[a];
        const std::int64_t value = dx * (std::int64_t(py) * 256 - y[a]) - dy * (std::int64_t(px) * 256 - x[a]);
        const bool top_left = dy < 0 || (dy == 0 && dx > 0);
        if (value < 0 || (value == 0 && !top_left)) return false;
    }
    return true;
}

std::int64_t Snapped(float v) {
    return std::int64_t(std::nearbyint(double(v) * 256.0));  // to nearest, ties to even
}

// Small triangles (boxes of one to a few centres, corners on centres, on half pixels and on the
// 1/256 grid, edges through centres) across the rows where strips of rows meet, each alone in an
// indexed list on each device and thread count: exactly the centres the fill rule gives it are
// painted, and the triangle counts as drawn exactly when it paints one.
TEST(List_Cull, SmallTrianglesPaintExactlyTheCentresTheFillRuleGives) {
    std::mt19937 rng(17);
    constexpr int W = 12, H = 20;
    std::uniform_real_distribution<float> place(0.5f, 10.5f), row(5.0f, 12.0f), step(-1.8f, 1.8f);
    std::uniform_int_distribution<int> grid(0, 2);
    std::vector<std::vector<Lit_Vertex>> triangles;
    for (int t = 0; t < 400; ++t) {
        const float x = place(rng), y = row(rng);
        std::vector<Lit_Vertex> corners;
        for (int k = 0; k < 3; ++k) {
            float cx = x + step(rng), cy = y + step(rng);
            const float scale = std::array{1.0f, 2.0f, 256.0f}[std::size_t(grid(rng))];
            cx = std::round(cx * scale) / scale, cy = std::round(cy * scale) / scale;
            corners.push_back(Corner_At(cx, cy));
        }
        triangles.push_back(corners);
    }
    // Edges along a row or a column of centres, which only the fill rule decides.
    triangles.push_back({Corner_At(2, 8), Corner_At(4, 8), Corner_At(2, 10)});
    triangles.push_back({Corner_At(4, 8), Corner_At(4, 10), Corner_At(2, 10)});
    triangles.push_back({Corner_At(5, 7), Corner_At(6, 8), Corner_At(5, 9)});
    triangles.push_back({Corner_At(7, 7.5f), Corner_At(8, 7.5f), Corner_At(7.5f, 8.5f)});

    struct Device_Case {
        std::int32_t type;
        int threads;
    };
    std::vector<Device_Case> devices = {{D3DDEVTYPE_REF, 1}};
    if (Fast_Rasteriser_Supported()) devices.insert(devices.end(), {{D3DDEVTYPE_HAL, 1}, {D3DDEVTYPE_HAL, 3}});
    std::size_t painted_any = 0;
    for (const Device_Case d : devices) {
        auto device = Make_Depth_Device(W, H, d.type);
        if (d.type == D3DDEVTYPE_HAL) Set_Draw_Threads(*device, d.threads);
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const std::vector<Lit_Vertex>& c = triangles[t];
            const Buffers b = Make_Buffers(*device, c, {0, 1, 2});
            Draw_List(*device, b, D3DCMP_ALWAYS, 0.0f);
            Finish_Drawing(*device);
            const std::int64_t x[3] = {Snapped(c[0].sx), Snapped(c[1].sx), Snapped(c[2].sx)};
            const std::int64_t y[3] = {Snapped(c[0].sy), Snapped(c[1].sy), Snapped(c[2].sy)};
            const bool clockwise = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) > 0;
            bool any = false;
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < W; ++px) {
                    const bool wanted = clockwise && Centre_Inside(x, y, px, py);
                    any = any || wanted;
                    EXPECT_EQ(Pixel(*device, px, py) != 0, wanted)
                        << "triangle " << t << " pixel " << px << ", " << py << " type " << d.type << " threads "
                        << d.threads;
                }
            // The scene's count; a box of more than a few centres may be drawn without painting one.
            if (any) {
                EXPECT_EQ(Triangles_Drawn(*device), 1u) << "triangle " << t;
            }
            painted_any += any;
        }
    }
    EXPECT_GT(painted_any, devices.size() * 100);
}

// Triangles that each paint one pixel, in the cases where painting it from the set-up could go
// wrong differently from the fill: centres on edges, several triangles on one pixel (the list's
// order decides), a colour rounded at exactly a half, textures wrapped and clamped, flat and
// Gouraud, the surface's last column and row, the depth test off. The fast device paints what
// the reference does, on one thread and on three, and every triangle here does take that way.
TEST(List_Cull, OnePixelTrianglesPaintAsTheReference) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    constexpr int W = 24, H = 16;
    constexpr std::int64_t Black = 0, Painted = -1;  // Painted: any colour but black
    const auto at = [](float x, float y, std::uint32_t color, float z = 0.5f, float tu = 0, float tv = 0) {
        Lit_Vertex v = Corner_At(x, y, color, tu, tv);
        v.sz = z;
        return v;
    };
    struct Expect {
        int x, y;
        std::int64_t color;
    };
    struct Case {
        const char* what;
        std::vector<Lit_Vertex> corners;  // three a triangle, in the list's order
        std::uint32_t func;               // 0: D3DRS_ZENABLE off
        float clear_z;
        int texture_width = 0, texture_height = 0;
        bool flat = false;
        std::vector<Expect> expect = {};
    };
    // Four triangles about centre (10, 9) at one depth, each of its own colour.
    const auto four_on_one = [&](float z) {
        std::vector<Lit_Vertex> v;
        const std::uint32_t colors[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
        for (int i = 0; i < 4; ++i) {
            const float d = 0.05f * float(i);
            for (const Lit_Vertex& c : {at(9.6f + d, 8.7f, colors[i], z), at(10.5f, 9.1f - d, colors[i], z),
                                        at(9.8f, 9.6f + d, colors[i], z)})
                v.push_back(c);
        }
        return v;
    };
    // Gouraud and textured triangles about a few centres, coordinates far outside 0..1.
    const auto textured = [&](bool gouraud) {
        std::vector<Lit_Vertex> v;
        for (int i = 0; i < 6; ++i) {
            const float x = float(3 + 3 * i), y = float(2 + 2 * i), tu = -3.7f + 1.9f * float(i), tv = 5.2f - 2.3f * float(i);
            v.push_back(at(x - 0.4f, y - 0.3f, 0xFF8040, 0.2f, tu, tv));
            v.push_back(at(x + 0.5f, y - 0.1f, gouraud ? 0x20E090 : 0xFF8040, 0.6f, tu + 0.3f, tv - 0.2f));
            v.push_back(at(x - 0.1f, y + 0.6f, gouraud ? 0x9030C0 : 0xFF8040, 0.9f, tu - 0.1f, tv + 0.4f));
        }
        return v;
    };
    // Blue at (12, 6) 255 / 512 of a step, and at (12, 10) 150 + 3 * 85 / 512: each at a half
    // of 1/256 step, which rounds to the next step (to even) below 128 and above it.
    const float x0 = 12.0f - 1.0f / 256.0f, x1 = 12.0f - 3.0f / 256.0f;
    const std::vector<Case> cases = {
        {"centres on edges: the top-left rule both ways",
         {// (5, 5) on a left edge, running up: painted
          at(5, 5.5f, 0xFFFFFF), at(5, 4.5f, 0xFFFFFF), at(5.9f, 5, 0xFFFFFF),
          // (9, 5) on a right edge, running down: not painted, (8, 5) is
          at(9, 4.5f, 0xFFFFFF), at(9, 5.5f, 0xFFFFFF), at(7.8f, 5, 0xFFFFFF),
          // (13, 5) on a top edge: painted
          at(12.5f, 5, 0xFFFFFF), at(13.5f, 5, 0xFFFFFF), at(13, 5.8f, 0xFFFFFF),
          // (17, 5) on a bottom edge: not painted, (17, 4) is
          at(17.5f, 5, 0xFFFFFF), at(16.5f, 5, 0xFFFFFF), at(17, 3.8f, 0xFFFFFF)},
         D3DCMP_LESS, 1.0f, 0, 0, false,
         {{5, 5, 0xFFFFFF}, {9, 5, Black}, {8, 5, 0xFFFFFF}, {13, 5, 0xFFFFFF}, {17, 5, Black}, {17, 4, 0xFFFFFF}}},
        {"four on one pixel at one depth, GREATEREQUAL: the last wins", four_on_one(0.5f), D3DCMP_GREATEREQUAL, 0.0f,
         0, 0, false, {{10, 9, 0xA0B0C0}}},
        {"four on one pixel at one depth, LESS: the first wins", four_on_one(0.5f), D3DCMP_LESS, 1.0f, 0, 0, false,
         {{10, 9, 0x102030}}},
        {"four on one pixel, the depth test off: the last wins", four_on_one(0.5f), 0, 1.0f, 0, 0, false,
         {{10, 9, 0xA0B0C0}}},
        {"a colour at exactly a half of 1/256, rounded to even",
         {at(x0, 5.75f, 0), at(x0 + 2, 6.25f, 0x0000FF), at(x0, 6.25f, 0),
          at(x1, 9.75f, 150), at(x1 + 2, 10.25f, 235), at(x1, 10.25f, 150)},
         D3DCMP_LESSEQUAL, 1.0f, 0, 0, false, {{12, 6, 0x000001}, {13, 6, Black}, {12, 10, 151}, {13, 10, Black}}},
        {"textured, power-of-two sides (wrapped), Gouraud", textured(true), D3DCMP_LESS, 1.0f, 16, 16},
        {"textured, other sides (clamped to the last texel), Gouraud", textured(true), D3DCMP_GREATER, 0.0f, 13, 7},
        {"textured, other sides, flat", textured(false), D3DCMP_LESSEQUAL, 1.0f, 13, 7},
        {"textured, power-of-two sides, shaded flat", textured(true), D3DCMP_LESS, 1.0f, 16, 8, true},
        {"the surface's last column and row",
         {at(22.7f, 14.6f, 0x3060FF, 0.3f), at(24.5f, 15.3f, 0xFF6030, 0.4f), at(22.8f, 16.4f, 0x30FF60, 0.5f),
          at(22.6f, 2.7f, 0x3060FF), at(24.4f, 3.1f, 0xFF6030), at(22.9f, 3.6f, 0x30FF60),
          at(5.7f, 14.6f, 0x3060FF), at(6.5f, 15.2f, 0xFF6030), at(5.8f, 16.3f, 0x30FF60)},
         D3DCMP_LESS, 1.0f, 0, 0, false, {{23, 15, Painted}, {23, 3, Painted}, {6, 15, Painted}}},
    };
    for (const Case& c : cases) {
        auto texture = c.texture_width ? Noise_Texture(c.texture_width, c.texture_height, 5) : nullptr;
        std::vector<std::uint32_t> indices(c.corners.size());
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = std::uint32_t(i);
        // Each triangle alone is answered by its one pixel.
        {
            Back_Buffer target;
            target.Width = W, target.Height = H;
            raster::Texture_View view{};
            if (texture) raster::View_Of(*texture, view);
            for (std::size_t t = 0; t < c.corners.size(); t += 3) {
                const std::uint32_t* corners[4] = {&indices[t], &indices[t], &indices[t], &indices[t]};
                Small_Set_Up set_up;
                const Depth_Test depth{c.func, true};
                ASSERT_EQ(Setup_Small_Triangles_Fast(target, texture ? &view : nullptr, depth, c.corners.data(), corners,
                                                     false, 1, true, set_up),
                          1u)
                    << c.what << ", triangle " << t / 3;
                EXPECT_EQ(set_up.One_Pixel_Lanes, 1u) << c.what << ", triangle " << t / 3;
                EXPECT_TRUE(set_up.Pixel[0].Paints) << c.what << ", triangle " << t / 3;
            }
        }
        const auto draw = [&](IDirect3DDevice8& device) {
            const Buffers b = Make_Buffers(device, c.corners, indices);
            SetRenderState(device, D3DRS_SHADEMODE, c.flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
            SetRenderState(device, D3DRS_ZENABLE, c.func != 0 ? D3DZB_TRUE : D3DZB_FALSE);
            Draw_List(device, b, c.func != 0 ? c.func : D3DCMP_LESS, c.clear_z, texture.get());
            Finish_Drawing(device);
        };
        auto reference = Make_Depth_Device(W, H, D3DDEVTYPE_REF);
        draw(*reference);
        for (const Expect& e : c.expect) {
            const std::uint32_t p = Pixel(*reference, e.x, e.y);
            if (e.color == Painted)
                EXPECT_NE(p, 0u) << c.what << ", pixel " << e.x << ", " << e.y;
            else
                EXPECT_EQ(p, std::uint32_t(e.color)) << c.what << ", pixel " << e.x << ", " << e.y;
        }
        for (const int threads : {1, 3}) {
            auto fast = Make_Depth_Device(W, H, D3DDEVTYPE_HAL);
            Set_Draw_Threads(*fast, threads);
            draw(*fast);
            EXPECT_EQ(First_Difference(*fast, *reference), "") << c.what << ", " << threads << " threads";
            EXPECT_EQ(fast->Target.Depth, reference->Target.Depth) << c.what << ", " << threads << " threads";
            EXPECT_EQ(Triangles_Drawn(*fast), Triangles_Drawn(*reference)) << c.what << ", " << threads << " threads";
        }
    }
}

// The one-pixel answer's modulation, for every texel byte and every colour the lanes hold for
// corners of 0 to 255 (in 1/256 steps): round(x / 255), halves up, with x = floor(t * c / 256),
// each channel on its own (a carry into the next channel or a wrap of the 16-bit sums fails).
TEST(List_Cull, OnePixelModulationRoundsEveryTexelAndColour) {
    long wrong = 0;
    for (std::uint32_t t = 0; t < 256; ++t) {
        for (std::uint32_t c = 0; c <= 255u * 256u; ++c) {
            const std::uint32_t want = (2 * ((t * c) >> 8) + 255) / 510;
            const std::uint32_t texel = t << 8 | (255 - t) << 16;
            const std::uint64_t modulation = std::uint64_t(c) << 16 | std::uint64_t(255u * 256u - c) << 32;
            const std::uint32_t got = Modulated(texel, modulation);
            const std::uint32_t other = (2 * (((255 - t) * (255u * 256u - c)) >> 8) + 255) / 510;
            if (got != (0xFF000000u | other << 16 | want << 8)) {
                if (++wrong <= 3) ADD_FAILURE() << "texel " << t << ", colour " << c << ": " << std::hex << got;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
