// Corners snapped by the pass that writes them: a draw that follows such a pass at once takes the
// device's snaps of it, and any change between the pass and the draw (a lock, a write, a resize, a
// texture or depth change, another draw or shared work, a piece that reports too little or raised)
// has the draw snap the corners itself. Either way the fast device paints the reference device's
// pixels and depths, on one thread or several.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/numeric.h"
#include "random_triangles.h"
#include "render/rasterizer_fast.h"
#include "render_test_support.h"

namespace {

constexpr int Width = 120, Height = 52;

// A jittered grid of cells about one and a half pixels wide (so that many triangles lie across
// two strips of rows), each cell's two triangles and the back of one, with a few corners far
// beyond the guard band so that their triangles are clipped.
struct Grid {
    std::vector<Lit_Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

Grid Make_Grid(std::mt19937& rng) {
    constexpr int columns = 80, rows = 34;
    Grid g;
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f), z(0.1f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> color(0, 0xFFFFFF);
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            Lit_Vertex v = Corner_At((j + jitter(rng)) * Width / columns, (i + jitter(rng)) * Height / rows, color(rng));
            v.sz = z(rng);
            v.tu = float(j) / 9, v.tv = float(i) / 9;
            g.vertices.push_back(v);
        }
    for (const std::size_t k : {std::size_t(100), g.vertices.size() / 2 + 7, g.vertices.size() - 90})
        g.vertices[k].sx = k % 2 ? -30000.0f : 30000.0f, g.vertices[k].sy = 20000.0f;
    const auto at = [](int i, int j) { return std::uint32_t(i * (columns + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            g.indices.insert(g.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            g.indices.insert(g.indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});  // its back
            g.indices.insert(g.indices.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
        }
    return g;
}

// How a pass's pieces report what they wrote.
enum class Report { Every_Block, Skip_One_Block, One_Block_Twice, Raise };

// Writes `corners` into the locked buffer on the device's threads, 64 records a block, reporting
// each block as the report says.
void Write_Pass(IDirect3DDevice8& device, IDirect3DVertexBuffer8& buffer, const std::vector<Lit_Vertex>& corners,
                Report report) {
    void* data = nullptr;
    ASSERT_EQ(Lock(buffer, 0, 0, &data, 0), D3D_OK);
    auto* out = static_cast<Lit_Vertex*>(data);
    // The piece with the middle block raises once it has written all its records, so that both
    // devices' buffers end up alike.
    auto body = [&](std::uint64_t first, std::uint64_t end, Buffer_Writes& writes) {
        bool raise = false;
        for (std::uint64_t a = first; a < end; a += 64) {
            const std::uint64_t b = std::min<std::uint64_t>(a + 64, end);
            std::copy(corners.begin() + std::ptrdiff_t(a), corners.begin() + std::ptrdiff_t(b), out + a);
            const bool marked = a <= corners.size() / 2 && corners.size() / 2 < b;  // the middle block
            raise = raise || (marked && report == Report::Raise);
            if (!(marked && report == Report::Skip_One_Block)) Wrote(writes, a, b);
            if (marked && report == Report::One_Block_Twice) Wrote(writes, a, b);
        }
        if (raise) Raise(Fault_Kind::Overflow);
    };
    if (report == Report::Raise)
        EXPECT_ANY_THROW(Share_Buffer_Work(device, buffer, corners.size(), body));
    else
        Share_Buffer_Work(device, buffer, corners.size(), body);
    Unlock(buffer);
}

// The list of `indices` over the records of `vertices` from `base` on.
void Draw_Now(IDirect3DDevice8& device, IDirect3DVertexBuffer8& vertices, IDirect3DIndexBuffer8& indices,
              std::uint32_t base = 0) {
    SetStreamSource(device, 0, &vertices, sizeof(Lit_Vertex));
    SetIndices(device, &indices, base);
    BeginScene(device);
    Clear(device, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
    EXPECT_EQ(DrawIndexedPrimitive(device, D3DPT_TRIANGLELIST, 0, std::uint32_t(vertices.Vertices.size()) - base, 0,
                                   std::uint32_t(indices.Indices.size() / 3)),
              D3D_OK);
    EndScene(device);
    Finish_Drawing(device);
}

struct World {
    IDirect3DDevice8& device;
    Buffers& mesh;
    Buffers& other;  // another list of the same device
    IDirect3DTexture8* texture;
    IDirect3DTexture8* second_texture;
    const std::vector<Lit_Vertex>& moved;  // the mesh's corners moved
};

void Resize(IDirect3DDevice8& device, int width, int height) {
    D3DPRESENT_PARAMETERS params = device.Params;
    params.BackBufferWidth = std::uint32_t(width), params.BackBufferHeight = std::uint32_t(height);
    ASSERT_EQ(Reset(device, params), D3D_OK);
    SetVertexShader(device, Lit_Vertex_Format);
}

TEST(Pass_Snaps, DrawsAsTheReferenceWhateverComesBetweenThePassAndTheDraw) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 rng(23);
    Grid grid = Make_Grid(rng);
    // A corner with no depth is refused only while depth is tested, one with no texture
    // coordinate only while textured, and one behind the camera always.
    grid.vertices[500].sz = std::numeric_limits<float>::quiet_NaN();
    grid.vertices[900].tu = std::numeric_limits<float>::infinity();
    grid.vertices[1300].rhw = -1.0f;
    std::vector<Lit_Vertex> moved = grid.vertices;
    for (Lit_Vertex& v : moved) v.sx += 0.37f, v.sy -= 0.61f;
    const Grid small = Make_Grid(rng);
    auto texture = Noise_Texture(32, 32, 5), second_texture = Noise_Texture(16, 16, 6);

    struct Case {
        const char* name;
        Report report;
        std::function<void(World&)> between;  // after the pass, before the draw
        bool snaps_used;
        std::uint32_t base = 0;  // the draw's base vertex
    };
    const auto nothing = [](World&) {};
    const std::vector<Case> cases = {
        {"nothing", Report::Every_Block, nothing, true},
        {"drawn from a base vertex", Report::Every_Block, nothing, true, 5},
        {"the other texture", Report::Every_Block, [](World& w) { SetTexture(w.device, 0, w.second_texture); }, true},
        {"rewritten under a new lock", Report::Every_Block,
         [](World& w) {
             void* data = nullptr;
             ASSERT_EQ(Lock(*w.mesh.vertices, 0, 0, &data, 0), D3D_OK);
             std::copy(w.moved.begin(), w.moved.end(), static_cast<Lit_Vertex*>(data));
             Unlock(*w.mesh.vertices);
         },
         false},
        {"locked and unlocked", Report::Every_Block,
         [](World& w) {
             void* data = nullptr;
             ASSERT_EQ(Lock(*w.mesh.vertices, 0, 0, &data, 0), D3D_OK);
             Unlock(*w.mesh.vertices);
         },
         false},
        {"resized", Report::Every_Block,
         [](World& w) {
             Resize(w.device, Width - 13, Height - 9);
             SetTexture(w.device, 0, w.texture);
             SetRenderState(w.device, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
         },
         false},
        {"no texture", Report::Every_Block, [](World& w) { SetTexture(w.device, 0, nullptr); }, false},
        {"no depth test", Report::Every_Block,
         [](World& w) { SetRenderState(w.device, D3DRS_ZENABLE, D3DZB_FALSE); }, false},
        {"another list drawn", Report::Every_Block,
         [](World& w) { Draw_Now(w.device, *w.other.vertices, *w.other.indices); }, false},
        {"other shared work", Report::Every_Block,
         [](World& w) {
             auto idle = [](std::uint64_t, std::uint64_t) {};
             Share_Work(w.device, 1000, idle);
         },
         false},
        {"a block not reported", Report::Skip_One_Block, nothing, false},
        {"a block reported twice", Report::One_Block_Twice, nothing, false},
        {"a piece raised", Report::Raise, nothing, false},
    };
    for (const Case& c : cases)
        for (const int threads : {1, 3}) {
            const auto run = [&](std::int32_t type) {
                auto device = Make_Depth_Device(Width, Height, type);
                if (type == D3DDEVTYPE_HAL) Set_Draw_Threads(*device, threads);
                Buffers mesh = Make_Buffers(*device, moved, grid.indices);  // overwritten by the pass
                Buffers other = Make_Buffers(*device, small.vertices, small.indices);
                SetRenderState(*device, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
                SetTexture(*device, 0, texture.get());
                // Drawn from a base vertex, the list's indices count from there.
                std::vector<std::uint32_t> based;
                for (std::size_t t = 0; t < grid.indices.size(); t += 3)
                    if (std::min({grid.indices[t], grid.indices[t + 1], grid.indices[t + 2]}) >= c.base)
                        for (int k = 0; k < 3; ++k) based.push_back(grid.indices[t + std::size_t(k)] - c.base);
                Buffers based_list = Make_Buffers(*device, small.vertices, based);
                Write_Pass(*device, *mesh.vertices, grid.vertices, c.report);
                World world{*device, mesh, other, texture.get(), second_texture.get(), moved};
                c.between(world);
                Draw_Now(*device, *mesh.vertices, *based_list.indices, c.base);
                return device;
            };
            const auto reference = run(D3DDEVTYPE_REF);
            const auto fast = run(D3DDEVTYPE_HAL);
            const std::string at = std::string(c.name) + ", " + std::to_string(threads) + " threads";
            EXPECT_EQ(Last_Draw_Used_Pass_Snaps(*fast), c.snaps_used) << at;
            EXPECT_GT(Painted_Count(*reference), Width * Height / 3) << at;
            EXPECT_EQ(First_Difference(*fast, *reference), "") << at;
            EXPECT_EQ(fast->Target.Depth, reference->Target.Depth) << at;
            EXPECT_EQ(Triangles_Drawn(*fast), Triangles_Drawn(*reference)) << at;
        }
}

// A list drawn twice after one pass takes the pass's snaps both times; a pass over an unlocked
// buffer snaps nothing.
TEST(Pass_Snaps, HoldForEveryDrawUntilTheBufferChanges) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 rng(29);
    const Grid grid = Make_Grid(rng);
    auto device = Make_Depth_Device(Width, Height, D3DDEVTYPE_HAL);
    Set_Draw_Threads(*device, 3);
    Buffers mesh = Make_Buffers(*device, grid.vertices, grid.indices);
    SetRenderState(*device, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
    Write_Pass(*device, *mesh.vertices, grid.vertices, Report::Every_Block);
    Draw_Now(*device, *mesh.vertices, *mesh.indices);
    EXPECT_TRUE(Last_Draw_Used_Pass_Snaps(*device));
    const std::vector<std::uint32_t> first = device->Target.Pixels;
    Draw_Now(*device, *mesh.vertices, *mesh.indices);
    EXPECT_TRUE(Last_Draw_Used_Pass_Snaps(*device));
    EXPECT_EQ(device->Target.Pixels, first);

    auto unlocked = [&](std::uint64_t first_record, std::uint64_t end, Buffer_Writes& writes) {
        Wrote(writes, first_record, end);
    };
    Share_Buffer_Work(*device, *mesh.vertices, grid.vertices.size(), unlocked);
    Draw_Now(*device, *mesh.vertices, *mesh.indices);
    EXPECT_FALSE(Last_Draw_Used_Pass_Snaps(*device));
    EXPECT_EQ(device->Target.Pixels, first);
}

}  // namespace
