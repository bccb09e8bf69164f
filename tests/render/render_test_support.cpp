#include "render_test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

void Ensure_Gui_Application() {
    static int argc = 1;
    static char name[] = "render_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down among the static destructors at exit crashes.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

bool Wait_Exposed(QWindow& window, bool exposed) {
    QDeadlineTimer deadline(1000);
    while (window.isExposed() != exposed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return window.isExposed() == exposed;
}

Lit_Vertex Corner_At(float x, float y, std::uint32_t color, float tu, float tv, float rhw) {
    return Lit_Vertex{x, y, 0, rhw, color, 0, tu, tv};
}

std::unique_ptr<IDirect3DDevice8> Make_Test_Device(int width, int height, std::int32_t device_type) {
    std::unique_ptr<IDirect3D8> d3d;
    Direct3DCreate8(d3d);
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferWidth = static_cast<std::uint32_t>(width);
    params.BackBufferHeight = static_cast<std::uint32_t>(height);
    std::unique_ptr<IDirect3DDevice8> device;
    if (Create_Offscreen_Device(*d3d, params, device, device_type) != D3D_OK) return nullptr;
    SetVertexShader(*device, Lit_Vertex_Format);
    Clear(*device, 0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    return device;
}

std::int32_t Draw_Fan(IDirect3DDevice8& device, const std::vector<Lit_Vertex>& fan) {
    BeginScene(device);
    const std::int32_t r =
        DrawPrimitiveUP(device, D3DPT_TRIANGLEFAN, static_cast<std::uint32_t>(fan.size() - 2), fan.data(),
                        sizeof(Lit_Vertex));
    EndScene(device);
    return r;
}

std::uint32_t Pixel(const IDirect3DDevice8& device, int x, int y) {
    Finish_Drawing(device);  // the fast device may still hold recorded draws
    return device.Target.Pixels.at(static_cast<std::size_t>(y) * device.Target.Width + x) & 0xFFFFFFu;
}

std::string First_Difference(const IDirect3DDevice8& a, const IDirect3DDevice8& b) {
    const auto& p = a.Target.Pixels;
    const auto& q = b.Target.Pixels;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i] != q[i]) {
            char text[96];
            std::snprintf(text, sizeof text, "pixel (%d, %d): %08x against %08x", int(i % a.Target.Width),
                          int(i / a.Target.Width), p[i], q[i]);
            return text;
        }
    return "";
}

int Painted_Count(const IDirect3DDevice8& device) {
    Finish_Drawing(device);
    int n = 0;
    for (std::uint32_t p : device.Target.Pixels) n += (p & 0xFFFFFFu) != 0;
    return n;
}

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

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

std::int32_t Draw_List(IDirect3DDevice8& device, const Buffers& b, std::uint32_t func, float clear_z,
                       IDirect3DTexture8* texture) {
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

