// The depth surface, the buffers and the indexed draw: the depth test decides which surface is
// seen where two cross, both devices paint the same pixels for depth-tested triangle lists,
// every draw outside its buffers is refused whole, and a new buffer reads as zeros.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "random_triangles.h"
#include "render/rasterizer_fast.h"
#include "render_test_support.h"

namespace {

Lit_Vertex At(float x, float y, float z, std::uint32_t color) {
    Lit_Vertex v = Corner_At(x, y, color);
    v.sz = z;
    return v;
}

// Two quads across a 64 x 32 surface whose depths cross at x = 32: red nearer on the left, blue
// on the right; the red one is listed first, so without the test blue would cover everything.
std::vector<Lit_Vertex> Crossing_Planes() {
    return {At(0, 0, 0.2f, 0xFF0000),   At(64, 0, 0.6f, 0xFF0000), At(64, 32, 0.6f, 0xFF0000),
            At(0, 32, 0.2f, 0xFF0000),  At(0, 0, 0.6f, 0x0000FF),  At(64, 0, 0.2f, 0x0000FF),
            At(64, 32, 0.2f, 0x0000FF), At(0, 32, 0.6f, 0x0000FF)};
}
const std::vector<std::uint32_t> Crossing_Indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

std::vector<std::int32_t> Device_Types() {
    std::vector<std::int32_t> types = {D3DDEVTYPE_REF};
    if (Fast_Rasteriser_Supported()) types.push_back(D3DDEVTYPE_HAL);
    return types;
}

TEST(Depth, IntersectingPlanesShowTheNearerOneOnEachSide) {
    for (const std::int32_t type : Device_Types()) {
        auto device = Make_Depth_Device(64, 32, type);
        ASSERT_NE(device, nullptr);
        const Buffers b = Make_Buffers(*device, Crossing_Planes(), Crossing_Indices);
        ASSERT_EQ(Draw_List(*device, b, D3DCMP_LESSEQUAL, 1.0f), D3D_OK);
        for (const int y : {0, 15, 31}) {
            EXPECT_EQ(Pixel(*device, 2, y), 0xFF0000u) << type;
            EXPECT_EQ(Pixel(*device, 30, y), 0xFF0000u) << type;
            EXPECT_EQ(Pixel(*device, 34, y), 0x0000FFu) << type;
            EXPECT_EQ(Pixel(*device, 63, y), 0x0000FFu) << type;
        }
        // The far side wins everywhere with the test turned round, and the list order without it.
        ASSERT_EQ(Draw_List(*device, b, D3DCMP_GREATER, 0.0f), D3D_OK);
        EXPECT_EQ(Pixel(*device, 2, 5), 0x0000FFu);
        EXPECT_EQ(Pixel(*device, 63, 5), 0xFF0000u);
        SetRenderState(*device, D3DRS_ZENABLE, D3DZB_FALSE);
        ASSERT_EQ(Draw_List(*device, b, D3DCMP_LESSEQUAL, 1.0f), D3D_OK);
        EXPECT_EQ(Pixel(*device, 2, 5), 0x0000FFu);
        EXPECT_EQ(Pixel(*device, 63, 5), 0x0000FFu);
    }
}

// Random triangles at random depths, every depth function, with and without writes, plain and
// textured: the fast device paints what the reference paints, bit for bit.
TEST(Depth, FastDevicePaintsTheReferencePixels) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 rng(20261225);
    struct Case {
        int width, height;
        bool textured;
    };
    for (const Case c : {Case{61, 37, false}, Case{673, 281, true}, Case{9, 300, true}}) {
        std::vector<Lit_Vertex> vertices;
        std::vector<std::uint32_t> indices;
        std::uniform_real_distribution<float> z(0.0f, 1.0f);
        for (const auto& fan : Random_Fans(rng, 400, float(c.width), float(c.height))) {
            const auto first = std::uint32_t(vertices.size());
            for (Lit_Vertex v : fan) v.sz = z(rng), vertices.push_back(v);
            indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
        auto texture = c.textured ? Noise_Texture(33, 64, rng()) : nullptr;
        auto fast = Make_Depth_Device(c.width, c.height, D3DDEVTYPE_HAL);
        auto reference = Make_Depth_Device(c.width, c.height, D3DDEVTYPE_REF);
        const Buffers bf = Make_Buffers(*fast, vertices, indices),
                      br = Make_Buffers(*reference, vertices, indices);
        for (std::uint32_t func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func)
            for (const bool write : {true, false}) {
                SetRenderState(*fast, D3DRS_ZWRITEENABLE, write);
                SetRenderState(*reference, D3DRS_ZWRITEENABLE, write);
                Draw_List(*fast, bf, func, 0.5f, texture.get());
                Draw_List(*reference, br, func, 0.5f, texture.get());
                EXPECT_EQ(First_Difference(*fast, *reference), "")
                    << c.width << " x " << c.height << " func " << func;
                Finish_Drawing(*fast);
                EXPECT_EQ(fast->Target.Depth, reference->Target.Depth) << "func " << func;
            }
        // Several threads, and the queue filled and drawn in parts, change nothing either.
        Set_Draw_Threads(*fast, 3);
        Draw_List(*fast, bf, D3DCMP_LESS, 1.0f, texture.get());
        Draw_List(*reference, br, D3DCMP_LESS, 1.0f, texture.get());
        EXPECT_EQ(First_Difference(*fast, *reference), "");
    }
}

// A dense mesh as the program draws one: a jittered grid of cells from a few pixels down to well
// under one, so that most triangles are culled or fall between pixel centres, with every shared
// edge drawn twice (once per side) and corners on pixel centres and half pixels now and then.
struct Dense_Mesh {
    std::vector<Lit_Vertex> vertices;
    std::vector<std::uint32_t> indices;
};

// crossed: each cell also covered by its other diagonal's two triangles, listed right after its
// own, so that triangles next to each other in the list overlap.
Dense_Mesh Make_Dense_Mesh(std::mt19937& rng, int columns, int rows, float cell, float width, float height,
                           bool crossed = false) {
    Dense_Mesh m;
    std::uniform_real_distribution<float> jitter(-0.35f, 0.35f), z(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> color(0, 0xFFFFFF);
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            float x = j * cell + cell * jitter(rng), y = i * cell + cell * jitter(rng);
            if ((i + j) % 7 == 0) x = std::round(x * 2) / 2, y = std::round(y * 2) / 2;
            Lit_Vertex v = At(x * width / (columns * cell), y * height / (rows * cell), z(rng), color(rng));
            v.tu = float(j) / 8, v.tv = float(i) / 8;
            m.vertices.push_back(v);
        }
    const auto at = [columns](int i, int j) { return std::uint32_t(i * (columns + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            m.indices.insert(m.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1)});
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});  // its back
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j + 1), at(i + 1, j)});
            if (crossed)
                m.indices.insert(m.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1),
                                                   at(i + 1, j)});
        }
    return m;
}

// The fast device's indexed list, set up on every thread and filled tile by tile, paints the
// reference device's pixels and depths, and counts the same triangles, for any thread count and
// for lists of several batches.
TEST(Depth, DenseMeshesDrawAsTheReferenceOnAnyThreads) {
    if (!Fast_Rasteriser_Supported()) GTEST_SKIP() << "this processor lacks AVX2";
    std::mt19937 rng(7);
    struct Case {
        int columns, rows;
        float cell;        // in grid units: the surface is columns * cell wide
        int texture_side;  // 0: untextured
        bool flat;         // flat shading: the first corner's colour
        bool one_depth;    // every corner at one depth: GREATEREQUAL lets each later triangle win
        bool far = false;  // a few corners beyond the guard band: their triangles are clipped
        bool crossed = false;  // neighbours in the list overlap (with one depth, each later one wins)
    };
    for (const Case c : {Case{300, 120, 1.0f, 64, false, false}, Case{160, 60, 1.0f, 0, false, false},
                         Case{40, 20, 1.0f, 64, false, false}, Case{200, 90, 1.0f, 48, true, false},
                         Case{120, 50, 1.0f, 0, true, true}, Case{250, 100, 1.0f, 64, false, true},
                         Case{90, 40, 1.0f, 64, false, false, true}, Case{230, 95, 1.0f, 0, false, true, false, true},
                         Case{150, 60, 1.0f, 64, true, true, false, true}}) {
        Dense_Mesh mesh = Make_Dense_Mesh(rng, c.columns, c.rows, c.cell, 173, 71, c.crossed);
        if (c.one_depth)
            for (Lit_Vertex& v : mesh.vertices) v.sz = 0.5f;
        if (c.far)
            for (const std::size_t k : {std::size_t(40), mesh.vertices.size() / 2, mesh.vertices.size() - 60})
                mesh.vertices[k].sx = k % 2 ? -30000.0f : 30000.0f, mesh.vertices[k].sy = 20000.0f;
        auto texture = c.texture_side != 0 ? Noise_Texture(c.texture_side, c.texture_side, rng()) : nullptr;
        const auto draw = [&](IDirect3DDevice8& device) {
            const Buffers b = Make_Buffers(device, mesh.vertices, mesh.indices);
            SetRenderState(device, D3DRS_SHADEMODE, c.flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
            Draw_List(device, b, D3DCMP_GREATEREQUAL, 0.0f, texture.get());
        };
        auto reference = Make_Depth_Device(173, 71, D3DDEVTYPE_REF);
        draw(*reference);
        const std::uint64_t drawn = Triangles_Drawn(*reference);
        EXPECT_GT(Painted_Count(*reference), 173 * 71 / 2);
        for (const int threads : {1, 2, 3, 5, Fast_Device_Threads() + 2}) {
            auto fast = Make_Depth_Device(173, 71, D3DDEVTYPE_HAL);
            Set_Draw_Threads(*fast, threads);
            draw(*fast);
            EXPECT_EQ(First_Difference(*fast, *reference), "") << threads << " threads, " << c.columns;
            EXPECT_EQ(fast->Target.Depth, reference->Target.Depth) << threads << " threads";
            EXPECT_EQ(Triangles_Drawn(*fast), drawn) << threads << " threads";
        }
    }
}

// Triangles that tile a region paint every pixel centre inside it exactly once, however small:
// those dropped for covering no centre leave no hole, and shared edges are not painted twice.
TEST(Depth, TinyTrianglesTileWithoutGapsOrOverlaps) {
    std::mt19937 rng(11);
    const Dense_Mesh mesh = Make_Dense_Mesh(rng, 40, 24, 1.0f, 22, 14);  // cells of about half a pixel
    for (const std::int32_t type : Device_Types()) {
        auto device = Make_Depth_Device(24, 16, type);
        std::vector<int> painted(24 * 16, 0);
        for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
            if ((t / 3) % 3 == 1) continue;  // the back faces, culled anyway
            const std::vector<std::uint32_t> one(mesh.indices.begin() + std::ptrdiff_t(t),
                                                 mesh.indices.begin() + std::ptrdiff_t(t + 3));
            const Buffers b = Make_Buffers(*device, mesh.vertices, one);
            Draw_List(*device, b, D3DCMP_ALWAYS, 0.0f);
            Finish_Drawing(*device);
            for (std::size_t p = 0; p < painted.size(); ++p) painted[p] += (device->Target.Pixels[p] & 0xFFFFFFu) != 0;
        }
        // The grid spans 0..22 x 0..14 less its jittered border: the centres well inside it.
        for (int y = 1; y <= 13; ++y)
            for (int x = 1; x <= 21; ++x)
                EXPECT_EQ(painted[std::size_t(y * 24 + x)], 1) << "pixel " << x << ", " << y << " type " << type;
    }
}

TEST(Depth, DrawsOutsideTheirBuffersAreRefusedWhole) {
    auto device = Make_Depth_Device(64, 32, D3DDEVTYPE_REF);
    const Buffers b = Make_Buffers(*device, Crossing_Planes(), Crossing_Indices);
    Buffers bad = Make_Buffers(*device, Crossing_Planes(), {0, 1, 2, 0, 2, 8});  // 8: past the end
    const auto draw = [&](const Buffers& with, std::uint32_t min_index, std::uint32_t vertices,
                          std::uint32_t start, std::uint32_t count, std::uint32_t base = 0) {
        Clear(*device, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        SetStreamSource(*device, 0, with.vertices.get(), sizeof(Lit_Vertex));
        SetIndices(*device, with.indices.get(), base);
        BeginScene(*device);
        const std::int32_t r =
            DrawIndexedPrimitive(*device, D3DPT_TRIANGLELIST, min_index, vertices, start, count);
        EndScene(*device);
        return r;
    };
    struct Case {
        const char* what;
        const Buffers& with;
        std::uint32_t min_index, vertices, start, count, base;
        std::int32_t result;
    };
    const Case cases[] = {
        {"the whole list", b, 0, 8, 0, 4, 0, D3D_OK},
        {"the second plane alone", b, 4, 4, 6, 2, 0, D3D_OK},
        {"an index past the vertex buffer", bad, 0, 8, 0, 2, 0, D3DERR_INVALIDCALL},
        {"an index below min_index", b, 1, 7, 0, 2, 0, D3DERR_INVALIDCALL},
        {"an index past min_index + num_vertices", b, 0, 4, 0, 4, 0, D3DERR_INVALIDCALL},
        {"the vertex range past the buffer", b, 0, 9, 0, 4, 0, D3DERR_INVALIDCALL},
        {"the base vertex moving it past the buffer", b, 0, 8, 0, 2, 1, D3DERR_INVALIDCALL},
        {"more triangles than indices", b, 0, 8, 3, 4, 0, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draw(c.with, c.min_index, c.vertices, c.start, c.count, c.base), c.result) << c.what;
        EXPECT_EQ(Painted_Count(*device) > 0, c.result == D3D_OK) << c.what;
    }
    // A locked buffer, a list without buffers and another primitive type are refused too.
    void* data = nullptr;
    ASSERT_EQ(Lock(*b.indices, 0, 12, &data, 0), D3D_OK);
    EXPECT_EQ(Lock(*b.indices, 0, 12, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(b, 0, 8, 0, 4), D3DERR_INVALIDCALL);
    Unlock(*b.indices);
    SetIndices(*device, nullptr, 0);
    BeginScene(*device);
    EXPECT_EQ(DrawIndexedPrimitive(*device, D3DPT_TRIANGLELIST, 0, 8, 0, 4), D3DERR_INVALIDCALL);
    SetIndices(*device, b.indices.get(), 0);
    EXPECT_EQ(DrawIndexedPrimitive(*device, D3DPT_TRIANGLEFAN, 0, 8, 0, 4), D3DERR_INVALIDCALL);
    EndScene(*device);
}

TEST(Depth, CallsRefuseWhatTheyCannotHonour) {
    auto plain = Make_Test_Device(8, 8);
    auto depth = Make_Depth_Device(8, 8, D3DDEVTYPE_REF);
    EXPECT_EQ(plain->Render_States[D3DRS_ZENABLE], D3DZB_FALSE);
    EXPECT_EQ(depth->Render_States[D3DRS_ZENABLE], D3DZB_TRUE);
    EXPECT_EQ(Clear(*plain, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(Clear(*depth, 0, nullptr, D3DCLEAR_ZBUFFER, 0, std::nanf(""), 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(Clear(*depth, 0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(Clear(*depth, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
    EXPECT_EQ(depth->Target.Depth, std::vector<float>(64, 0.25f));
    EXPECT_EQ(SetRenderState(*depth, D3DRS_ZFUNC, 9), D3DERR_INVALIDCALL);
    EXPECT_EQ(SetRenderState(*depth, D3DRS_ZENABLE, 2), D3DERR_INVALIDCALL);  // no w-buffer
    Vertex_Buffer_Ptr vb;
    Index_Buffer_Ptr ib;
    EXPECT_EQ(CreateVertexBuffer(*depth, 33, 0, Lit_Vertex_Format, D3DPOOL_MANAGED, vb), D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateVertexBuffer(*depth, 32, 0, 0x102, D3DPOOL_MANAGED, vb), D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateVertexBuffer(*depth, 0, 0, Lit_Vertex_Format, D3DPOOL_MANAGED, vb), D3DERR_INVALIDCALL);
    EXPECT_EQ(CreateIndexBuffer(*depth, 12, 0, 101, D3DPOOL_MANAGED, ib), D3DERR_INVALIDCALL);  // 16-bit
    ASSERT_EQ(CreateIndexBuffer(*depth, 12, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT, ib), D3D_OK);
    void* data = nullptr;
    EXPECT_EQ(Lock(*ib, 4, 12, &data, 0), D3DERR_INVALIDCALL);  // past the end
    EXPECT_EQ(Lock(*ib, 2, 4, &data, 0), D3DERR_INVALIDCALL);   // not a whole index
    EXPECT_EQ(Unlock(*ib), D3DERR_INVALIDCALL);                 // not locked
    EXPECT_EQ(SetStreamSource(*depth, 1, nullptr, 32), D3DERR_INVALIDCALL);
}

// Buffers read as zeros when made, small ones and those mapped on their own alike (a whole huge
// page and a tail past it among them), and keep what is written; a read-only lock leaves the
// index range as the last writing found it.
TEST(Depth, NewBuffersReadAsZerosAndKeepWhatIsWritten) {
    auto device = Make_Depth_Device(8, 8, D3DDEVTYPE_REF);
    const std::uint32_t sizes[] = {32, std::uint32_t(Big_Buffer_Bytes) - 32, std::uint32_t(Big_Buffer_Bytes),
                                   (6u << 20) + 32};
    for (const std::uint32_t bytes : sizes) {
        Vertex_Buffer_Ptr vb;
        Index_Buffer_Ptr ib;
        ASSERT_EQ(CreateVertexBuffer(*device, bytes, D3DUSAGE_DYNAMIC, Lit_Vertex_Format, D3DPOOL_DEFAULT, vb), D3D_OK);
        ASSERT_EQ(CreateIndexBuffer(*device, bytes, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, ib), D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(Lock(*vb, 0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        const auto* raw = static_cast<const unsigned char*>(data);
        EXPECT_TRUE(std::all_of(raw, raw + bytes, [](unsigned char b) { return b == 0; })) << bytes;
        Unlock(*vb);
        ASSERT_EQ(Lock(*ib, 0, 0, &data, 0), D3D_OK);
        auto* indices = static_cast<std::uint32_t*>(data);
        EXPECT_TRUE(std::all_of(indices, indices + bytes / 4, [](std::uint32_t i) { return i == 0; })) << bytes;
        indices[bytes / 4 - 1] = 77;
        Unlock(*ib);
        EXPECT_EQ(ib->Max_Index, 77u);
        ASSERT_EQ(Lock(*ib, 0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(static_cast<const std::uint32_t*>(data)[bytes / 4 - 1], 77u);
        Unlock(*ib);
        EXPECT_EQ(ib->Max_Index, 77u) << "a read-only lock keeps the range";
        EXPECT_EQ(ib->Min_Index, 0u);
    }
}

}  // namespace
