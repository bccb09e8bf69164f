// The depth surface, the buffers and the indexed draw: the depth test decides which surface is
// seen where two cross, both devices paint the same pixels for depth-tested triangle lists, and
// every draw outside its buffers is refused whole.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "random_triangles.h"
#include "render/rasterizer_fast.h"
#include "render_test_support.h"

namespace {

std::unique_ptr<IDirect3DDevice8> Make_Depth_Device(int width, int height, std::int32_t type) {
    std::unique_ptr<IDirect3D8> d3d;
    Direct3DCreate8(d3d);
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferWidth = std::uint32_t(width), params.BackBufferHeight = std::uint32_t(height);
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D24X8;
    std::unique_ptr<IDirect3DDevice8> device;
    if (Create_Offscreen_Device(*d3d, params, device, type) != D3D_OK) return nullptr;
    SetVertexShader(*device, Lit_Vertex_Format);
    return device;
}

// A triangle list in buffers of the device's, as the program keeps a model.
struct Buffers {
    Vertex_Buffer_Ptr vertices;
    Index_Buffer_Ptr indices;
};

Buffers Make_Buffers(IDirect3DDevice8& device, const std::vector<Lit_Vertex>& vertices,
                     const std::vector<std::uint32_t>& indices) {
    Buffers b;
    const auto vertex_bytes = std::uint32_t(vertices.size() * sizeof(Lit_Vertex));
    const auto index_bytes = std::uint32_t(indices.size() * 4);
    EXPECT_EQ(CreateVertexBuffer(device, vertex_bytes, D3DUSAGE_WRITEONLY, Lit_Vertex_Format, D3DPOOL_MANAGED,
                                 b.vertices),
              D3D_OK);
    EXPECT_EQ(CreateIndexBuffer(device, index_bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_MANAGED,
                                b.indices),
              D3D_OK);
    void* data = nullptr;
    EXPECT_EQ(Lock(*b.vertices, 0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), vertex_bytes);
    Unlock(*b.vertices);
    EXPECT_EQ(Lock(*b.indices, 0, 0, &data, 0), D3D_OK);
    std::memcpy(data, indices.data(), index_bytes);
    Unlock(*b.indices);
    return b;
}

// Clears colour and depth, then draws the whole list with the given depth function.
std::int32_t Draw_List(IDirect3DDevice8& device, const Buffers& b, std::uint32_t func, float clear_z,
                       IDirect3DTexture8* texture = nullptr) {
    Clear(device, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, clear_z, 0);
    SetRenderState(device, D3DRS_ZFUNC, func);
    SetTexture(device, 0, texture);
    SetStreamSource(device, 0, b.vertices.get(), sizeof(Lit_Vertex));
    SetIndices(device, b.indices.get(), 0);
    BeginScene(device);
    const std::int32_t r =
        DrawIndexedPrimitive(device, D3DPT_TRIANGLELIST, 0, std::uint32_t(b.vertices->Vertices.size()), 0,
                             std::uint32_t(b.indices->Indices.size() / 3));
    EndScene(device);
    return r;
}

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

}  // namespace
