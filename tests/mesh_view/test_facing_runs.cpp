// Runs of triangles an eye sees from behind are left out of its list unread: every triangle of a
// run left out is one the device would cull from its own snapped corners, so the frame's pixels
// and depths are those of the whole list, for dense spheres, thin slivers at the silhouette,
// both sides, every shading, levels, and a plane turned through the point where runs start to be
// left out.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "mesh_view/corner_pass.h"
#include "mesh_view/facing_runs.h"
#include "mesh_view/mesh_view.h"
#include "render/device.h"
#include "render/rasterizer_fast.h"
#include "support/fake_host.h"
#include "view/view.h"

namespace {

constexpr int W = 673, H = 281;

// rows x 2 rows quads of a sphere of radius about 110 with bumps, so that normals spread within
// a run; at 200 rows (160,000 triangles) most triangles cover about a pixel.
Mesh Bumpy_Sphere(int rows) {
    const int columns = 2 * rows;
    Mesh m;
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            const double theta = std::numbers::pi * i / rows, phi = 2.0 * std::numbers::pi * j / columns;
            const double r = 110.0 * (1.0 + 0.04 * std::sin(9 * theta) * std::cos(9 * phi));
            m.Positions.insert(m.Positions.end(), {float(r * std::sin(theta) * std::cos(phi)),
                                                   float(r * std::cos(theta)), float(r * std::sin(theta) * std::sin(phi))});
            m.Normals.insert(m.Normals.end(), {float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                                               float(std::sin(theta) * std::sin(phi))});
            m.Colors.push_back(0x00101010u * std::uint32_t(1 + (i + j) % 15));
        }
    const auto at = [columns](int i, int j) { return std::uint32_t(i * (columns + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // The poles' quads are one triangle each: the other has no area.
            if (i != 0) m.Indices.insert(m.Indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            if (i != rows - 1) m.Indices.insert(m.Indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return m;
}

// A cylinder about the y axis of `around` long slivers a turn (two to each strip), a third of a
// pixel wide and the picture's height long: seen from the side, hundreds of them lie within a
// degree of edge-on.
Mesh Sliver_Cylinder(int around) {
    Mesh m;
    for (int j = 0; j <= around; ++j) {
        const double phi = 2.0 * std::numbers::pi * j / around;
        for (const float y : {-100.0f, 100.0f}) {
            m.Positions.insert(m.Positions.end(), {float(80 * std::cos(phi)), y, float(80 * std::sin(phi))});
            m.Normals.insert(m.Normals.end(), {float(std::cos(phi)), 0.0f, float(std::sin(phi))});
        }
    }
    for (std::uint32_t j = 0; j < std::uint32_t(around); ++j) {
        const std::uint32_t a = 2 * j, b = a + 1, c = a + 2, d = a + 3;
        m.Indices.insert(m.Indices.end(), {a, c, b, b, c, d});
    }
    return m;
}

// An n x n grid of cells of `cell` units in a plane through the origin, tipped by `tip` about
// the x axis from z = 0, so that seen edge-on it lies along a slanting line of the screen.
Mesh Flat_Grid(int n, float cell, double tip) {
    Mesh m;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            const double x = cell * (j - n / 2.0), y = cell * (i - n / 2.0);
            m.Positions.insert(m.Positions.end(), {float(x), float(y * std::cos(tip)), float(y * std::sin(tip))});
            m.Normals.insert(m.Normals.end(), {0.0f, float(-std::sin(tip)), float(std::cos(tip))});
        }
    const auto at = [n](int i, int j) { return std::uint32_t(i * (n + 1) + j); };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m.Indices.insert(m.Indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1),
                                               at(i + 1, j)});
    return m;
}

struct Frame {
    Fake_Host host{DUOMIRA_PROGRAM_DIR};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    View_Controls controls;
    Renderer renderer{};
    Mesh_View view;

    Frame(const Mesh& mesh, std::int32_t type, int threads) {
        controls = Start_Up_View(*scene, Window_Surface);
        Init_Direct3D_Offscreen(renderer, W, H, type);
        if (type == D3DDEVTYPE_HAL) Set_Draw_Threads(*renderer.Device, threads);
        EXPECT_EQ(Load_Mesh_View(view, mesh, renderer), D3D_OK);
    }
};

struct Picture {
    std::vector<std::uint32_t> pixels;
    std::vector<float> depth;
    std::uint64_t drawn;
};

Picture Taken(const Frame& f, const Mesh_View& drawn) {
    return {f.renderer.Device->Target.Pixels, f.renderer.Device->Target.Depth, drawn.Drawn};
}

// The snapped corner as the device snaps it: to 1/256 pixel, to nearest, ties to even.
std::int64_t Snapped(float s) {
    return std::int64_t(std::nearbyint(double(s) * 256.0));
}

// Over the runs eye `eye` left out of the frame just drawn, with the eye's corners: the
// largest snapped signed area of their triangles (in 1/65536 pixel^2; the device draws only
// areas of 1 or more), and how many triangles they hold.
struct Left_Out {
    std::int64_t largest_area = std::numeric_limits<std::int64_t>::min();
    std::uint64_t triangles = 0;
};

Left_Out Areas_Left_Out(const Frame& f, int eye) {
    Left_Out out;
    const Mesh_View& view = f.view;
    // The eye's corners of every vertex, as the pass writes them when it leaves nothing alone.
    std::vector<Lit_Vertex> corners(view.Corners->Vertices.size());
    Write_Eye_Corners(*f.scene, view, *f.renderer.Device, Projection_Of(*f.scene, view.Turn), eye, corners.data(), true);
    const auto& index = view.Indices->Indices;
    const std::uint32_t sides = view.Two_Sided ? 2 : 1;
    for (std::uint32_t side = 0; side < sides; ++side)
        for (std::size_t r = 0; r < view.Runs.size(); ++r) {
            if (!(view.Hidden[r] & (1u << (2 * eye + int(side))))) continue;
            const std::size_t first = side * view.Triangles + r * Facing_Run_Triangles;
            const std::size_t end = std::min<std::size_t>(first + Facing_Run_Triangles, (side + 1) * view.Triangles);
            for (std::size_t t = first; t < end; ++t) {
                const Lit_Vertex& a = corners[index[3 * t]];
                const Lit_Vertex& b = corners[index[3 * t + 1]];
                const Lit_Vertex& c = corners[index[3 * t + 2]];
                const std::int64_t ax = Snapped(a.sx), ay = Snapped(a.sy), bx = Snapped(b.sx), by = Snapped(b.sy),
                                   cx = Snapped(c.sx), cy = Snapped(c.sy);
                out.largest_area = std::max(out.largest_area, (bx - ax) * (cy - ay) - (cx - ax) * (by - ay));
                ++out.triangles;
            }
        }
    return out;
}

// Each eye alone (checking what it left out against its own corners), then the pair, with the
// runs left out and then with every run drawn: the pictures must be the same.
struct Compared {
    std::uint64_t left_out = 0;    // triangles, both eyes
    std::int64_t largest_area = std::numeric_limits<std::int64_t>::min();
};

Compared Compare_With_And_Without(Frame& f, const std::string& what) {
    Compared result;
    Picture with[Eye_Count + 1], without[Eye_Count + 1];
    for (const bool skip : {true, false}) {
        f.view.Skip_Hidden_Runs = skip;
        Picture* out = skip ? with : without;
        for (int k = 0; k < Eye_Count; ++k) {
            EXPECT_TRUE(Draw_Mesh_Eye(*f.scene, f.view, f.renderer, k)) << what;
            out[k] = Taken(f, f.view);
            if (!skip) {
                EXPECT_EQ(f.view.Eye_Skipped[k], 0u) << what;
                continue;
            }
            const Left_Out left = Areas_Left_Out(f, k);
            EXPECT_EQ(left.triangles, f.view.Eye_Skipped[k]) << what;
            EXPECT_LT(left.largest_area, 1) << what << ", eye " << k << ": a triangle left out would be drawn";
            result.left_out += left.triangles;
            result.largest_area = std::max(result.largest_area, left.largest_area);
        }
        // The pair over a buffer that holds another turn's corners: what a pass leaves alone is
        // then no copy of what it would have written.
        const Matrix3 turn = f.view.Turn;
        Turn_Mesh(f.view, 0.7f, 1.3f, 0.0f);
        Draw_Mesh_Scene(*f.scene, f.view, f.renderer);
        f.view.Turn = turn;
        Draw_Mesh_Scene(*f.scene, f.view, f.renderer);
        const std::size_t level = f.view.Drawn_Level;
        out[Eye_Count] = Taken(f, level == 0 ? f.view : f.view.Levels[level - 1]);
    }
    f.view.Skip_Hidden_Runs = true;
    for (int k = 0; k <= Eye_Count; ++k) {
        EXPECT_TRUE(with[k].pixels == without[k].pixels) << what << ", picture " << k;
        EXPECT_TRUE(with[k].depth == without[k].depth) << what << ", depths of picture " << k;
        EXPECT_EQ(with[k].drawn, without[k].drawn) << what << ", picture " << k;
    }
    return result;
}

std::vector<std::int32_t> Device_Types() {
    std::vector<std::int32_t> types = {D3DDEVTYPE_REF};
    if (Fast_Rasteriser_Supported()) types.push_back(D3DDEVTYPE_HAL);
    return types;
}

}  // namespace

// A table of turns and views of a dense bumpy sphere and of a cylinder of slivers, on both
// devices: the same pictures with runs left out as without, and a good share left out.
TEST(Facing_Runs, LeftOutRunsHoldOnlyTrianglesTheDeviceCulls) {
    struct Case {
        const char* name;
        int rows;           // of the sphere; 0: the sliver cylinder
        float ax, ay, az;   // the turn
        int depth, scale;   // sliders
        bool lit, gouraud, two_sided;
    };
    const Case cases[] = {
        {"sphere, turned", 200, 0.35f, 0.6f, 0.0f, 55, 100, true, true, false},
        {"sphere, pole on", 200, 1.5707964f, 0.0f, 0.0f, 55, 100, true, true, false},
        {"sphere, near and large", 200, -0.8f, 2.1f, 0.3f, 5, 200, true, true, false},
        {"sphere, far and small", 120, 0.1f, -1.2f, 0.7f, 200, 20, true, false, false},
        {"sphere, flat shaded", 120, 2.0f, 0.4f, -0.5f, 55, 100, true, false, false},
        {"sphere, unlit, both sides", 120, 0.9f, -0.3f, 1.1f, 55, 100, false, true, true},
        {"slivers, side on", 0, 0.0f, 0.0f, 0.0f, 55, 100, true, true, false},
        {"slivers, tipped", 0, 0.3f, 0.05f, 0.0f, 55, 100, true, true, false},
        {"slivers, both sides", 0, -0.2f, 0.4f, 0.1f, 55, 100, true, false, true},
    };
    for (const Case& c : cases) {
        Mesh mesh = c.rows != 0 ? Bumpy_Sphere(c.rows) : Sliver_Cylinder(3000);
        mesh.Two_Sided = c.two_sided;
        for (const std::int32_t type : Device_Types())
            for (const int threads : {1, 3}) {
                if (type == D3DDEVTYPE_REF && threads != 1) continue;
                Frame f(mesh, type, threads);
                Set_Lighting(*f.scene, f.controls, c.lit);
                Set_Gouraud(*f.scene, f.controls, c.gouraud);
                Set_Depth(*f.scene, f.controls, c.depth);
                Set_Scale(*f.scene, f.controls, c.scale);
                Turn_Mesh(f.view, c.ax, c.ay, c.az);
                const std::string what = std::string(c.name) + ", type " + std::to_string(type) + ", " +
                                         std::to_string(threads) + " threads";
                const Compared r = Compare_With_And_Without(f, what);
                // Both eyes together submit two (four, both sides) lists of the triangles; of a
                // closed shape about half face away: most of those should be left out.
                const double share = double(r.left_out) / double(2 * f.view.Triangles * (c.two_sided ? 2 : 1));
                EXPECT_GT(share, 0.1) << what;
            }
    }
}

// A plane of small cells turned about an axis in it, so that each eye's camera passes through
// it: for each eye, the turn where runs start to be left out is found by halving, and the turns
// on either side of it, the bound's closest calls, draw the same pictures as every run does.
TEST(Facing_Runs, APlaneAtTheBoundIsLeftOutOnlyWhileProvenHidden) {
    const Mesh grid = Flat_Grid(60, 3.0f, 0.45);  // 7,200 triangles, cells of about 4 pixels
    const std::int32_t type = Fast_Rasteriser_Supported() ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF;
    Frame f(grid, type, 3);
    const auto turn_to = [&f](double angle) {
        Matrix_Identity(f.view.Turn);
        Turn_Mesh(f.view, 0.0f, float(angle), 0.0f);
    };
    const auto left_out = [&](double angle, int eye) {
        turn_to(angle);
        EXPECT_TRUE(Draw_Mesh_Eye(*f.scene, f.view, f.renderer, eye));
        return f.view.Eye_Skipped[eye] > 0;
    };
    for (int eye = 0; eye < Eye_Count; ++eye) {
        // A whole turn in steps: a step where runs are left out followed by one where none is.
        double hidden = -1, shown = -1;
        const double step = 2 * std::numbers::pi / 64;
        for (int i = 0; i < 64 && shown < 0; ++i)
            if (left_out(i * step, eye) && !left_out((i + 1) * step, eye)) hidden = i * step, shown = (i + 1) * step;
        ASSERT_GE(shown, 0) << "eye " << eye << ": no turn leaves runs out";
        for (int i = 0; i < 40; ++i) {
            const double middle = (hidden + shown) / 2;
            (left_out(middle, eye) ? hidden : shown) = middle;
        }
        std::int64_t closest = std::numeric_limits<std::int64_t>::min();
        for (const double angle : {hidden, shown, hidden - 1e-6, shown + 1e-6, hidden - 1e-3}) {
            turn_to(angle);
            const Compared r = Compare_With_And_Without(f, "eye " + std::to_string(eye) + ", turned " + std::to_string(angle));
            closest = std::max(closest, r.largest_area);
        }
        EXPECT_LT(closest, 1) << "eye " << eye;
    }
}
