// The device calls on their own: creation, presenting into a window, loss and reset, states.

#include <gtest/gtest.h>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "render_test_support.h"

namespace {

D3DPRESENT_PARAMETERS Window_Params() {
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    return p;
}

struct Window_Device : ::testing::Test {
    void SetUp() override {
        window.setSurfaceType(QSurface::RasterSurface);
        window.resize(673, 281);
        window.show();
        ASSERT_TRUE(Wait_Exposed(window));
        ASSERT_EQ(Direct3DCreate8(d3d), D3D_OK);
    }
    Gui_Application gui;
    Fault_Guard faults;
    QWindow window;
    std::unique_ptr<IDirect3D8> d3d;
    D3DPRESENT_PARAMETERS params = Window_Params();
    std::unique_ptr<IDirect3DDevice8> device;
};

TEST_F(Window_Device, BackBufferTakesTheWindowSizeAndPresents) {
    ASSERT_EQ(CreateDevice(*d3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &window,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, params, device),
              D3D_OK);
    EXPECT_EQ(device->Target.Width, 673);
    EXPECT_EQ(device->Target.Height, 281);
    EXPECT_EQ(Clear(*device, 0, nullptr, D3DCLEAR_TARGET, 0x00123456, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Pixel(*device, 672, 280), 0x123456u);
    EXPECT_EQ(Present(*device, nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFFu, 0x123456u);
    EXPECT_EQ(shown.pixel(672, 280) & 0xFFFFFFu, 0x123456u);
}

TEST_F(Window_Device, CreationFailsWithoutAWindow) {
    EXPECT_EQ(CreateDevice(*d3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, params, device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
}

}  // namespace

namespace {

TEST_F(Window_Device, LossWhileHiddenThenResetWhenShown) {
    ASSERT_EQ(CreateDevice(*d3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &window,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, params, device),
              D3D_OK);
    SetVertexShader(*device, Lit_Vertex_Format);
    SetRenderState(*device, D3DRS_LIGHTING, 0);
    EXPECT_EQ(TestCooperativeLevel(*device), D3D_OK);

    window.hide();
    ASSERT_TRUE(Wait_Exposed(window, false));
    EXPECT_EQ(TestCooperativeLevel(*device), D3DERR_DEVICELOST);
    EXPECT_EQ(Present(*device, nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(Reset(*device, params), D3DERR_DEVICELOST);

    window.show();
    ASSERT_TRUE(Wait_Exposed(window));
    EXPECT_EQ(TestCooperativeLevel(*device), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(TestCooperativeLevel(*device), D3DERR_DEVICENOTRESET);  // until Reset
    EXPECT_EQ(Present(*device, nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(Reset(*device, params), D3D_OK);
    EXPECT_EQ(TestCooperativeLevel(*device), D3D_OK);
    // Reset returns every state to its default: the caller sets them again.
    EXPECT_EQ(device->Vertex_Format, 0u);
    EXPECT_EQ(device->Render_States[D3DRS_LIGHTING], 1u);
    EXPECT_EQ(Present(*device, nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// Picture1 is a native child of the main window: hiding the main window loses the device although
// the child itself stays shown.
TEST(Device_Loss, HidingTheTopLevelWindowLosesTheDevice) {
    Gui_Application gui;
    QWindow top;
    top.resize(100, 100);
    QWindow picture(&top);
    picture.setSurfaceType(QSurface::RasterSurface);
    picture.resize(40, 30);
    top.show();
    picture.show();
    ASSERT_TRUE(Wait_Exposed(picture));
    std::unique_ptr<IDirect3D8> d3d;
    Direct3DCreate8(d3d);
    D3DPRESENT_PARAMETERS params = Window_Params();
    std::unique_ptr<IDirect3DDevice8> device;
    ASSERT_EQ(
        CreateDevice(*d3d, 0, D3DDEVTYPE_HAL, &picture, D3DCREATE_SOFTWARE_VERTEXPROCESSING, params, device),
        D3D_OK);
    EXPECT_EQ(TestCooperativeLevel(*device), D3D_OK);
    top.hide();
    ASSERT_TRUE(Wait_Exposed(top, false));
    EXPECT_EQ(TestCooperativeLevel(*device), D3DERR_DEVICELOST);
    top.show();
    ASSERT_TRUE(Wait_Exposed(top));
    ASSERT_TRUE(Wait_Exposed(picture));
    EXPECT_EQ(TestCooperativeLevel(*device), D3DERR_DEVICENOTRESET);
}

// A window that has never been exposed is not a lost device: there is nothing to reset.
TEST(Device_Loss, NotYetExposedIsNoLoss) {
    Gui_Application gui;
    QWindow window;
    window.setSurfaceType(QSurface::RasterSurface);
    window.resize(10, 10);
    std::unique_ptr<IDirect3D8> d3d;
    Direct3DCreate8(d3d);
    D3DPRESENT_PARAMETERS params = Window_Params();
    std::unique_ptr<IDirect3DDevice8> device;
    ASSERT_EQ(
        CreateDevice(*d3d, 0, D3DDEVTYPE_REF, &window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, params, device),
        D3D_OK);
    EXPECT_EQ(TestCooperativeLevel(*device), D3DERR_DEVICELOST);
    window.show();
    ASSERT_TRUE(Wait_Exposed(window));
    EXPECT_EQ(TestCooperativeLevel(*device), D3D_OK);
}

TEST(Device_Loss, ForcedOnAnOffscreenDevice) {
    auto device = Make_Test_Device(8, 8);
    Force_Device_Lost(*device, true);
    EXPECT_EQ(TestCooperativeLevel(*device), D3DERR_DEVICELOST);
    Force_Device_Lost(*device, false);
    EXPECT_EQ(TestCooperativeLevel(*device), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS params = device->Params;
    EXPECT_EQ(Reset(*device, params), D3D_OK);
    EXPECT_EQ(TestCooperativeLevel(*device), D3D_OK);
}

TEST(Device_Calls, RefuseWhatTheyCannotHonour) {
    auto device = Make_Test_Device(8, 8);
    const Lit_Vertex fan[4] = {};
    struct Case {
        const char* name;
        std::int32_t result, expected;
    };
    const Case cases[] = {
        {"lighting on is kept", SetRenderState(*device, D3DRS_LIGHTING, 1), D3D_OK},
        {"lighting 2", SetRenderState(*device, D3DRS_LIGHTING, 2), D3DERR_INVALIDCALL},
        {"blend factor 0", SetRenderState(*device, D3DRS_SRCBLEND, 0), D3DERR_INVALIDCALL},
        {"blend factor 14", SetRenderState(*device, D3DRS_DESTBLEND, 14), D3DERR_INVALIDCALL},
        {"a state this device lacks (alpha blending)", SetRenderState(*device, 27, 1), D3DERR_INVALIDCALL},
        {"another vertex format", SetVertexShader(*device, 0x142), D3DERR_INVALIDCALL},
        {"draw outside a scene", DrawPrimitiveUP(*device, D3DPT_TRIANGLEFAN, 2, fan, 32), D3DERR_INVALIDCALL},
        {"end without a scene", EndScene(*device), D3DERR_INVALIDCALL},
        {"clear of the depth buffer", Clear(*device, 0, nullptr, 2, 0, 1.0f, 0), D3DERR_INVALIDCALL},
        {"texture stage 1", SetTexture(*device, 1, nullptr), D3DERR_INVALIDCALL},
        {"present into another window",
         Present(*device, nullptr, nullptr, reinterpret_cast<QWindow*>(8), nullptr), D3DERR_INVALIDCALL},
        {"begin", BeginScene(*device), D3D_OK},
        {"begin twice", BeginScene(*device), D3DERR_INVALIDCALL},
        {"triangle list", DrawPrimitiveUP(*device, 4, 1, fan, 32), D3DERR_INVALIDCALL},
        {"stride 28", DrawPrimitiveUP(*device, D3DPT_TRIANGLEFAN, 2, fan, 28), D3DERR_INVALIDCALL},
        {"no vertices", DrawPrimitiveUP(*device, D3DPT_TRIANGLEFAN, 2, nullptr, 32), D3DERR_INVALIDCALL},
        {"the fan", DrawPrimitiveUP(*device, D3DPT_TRIANGLEFAN, 2, fan, 32), D3D_OK},
        {"reset inside a scene", Reset(*device, device->Params), D3DERR_INVALIDCALL},
    };
    for (const Case& k : cases) EXPECT_EQ(k.result, k.expected) << k.name;
    EXPECT_EQ(device->Render_States[D3DRS_LIGHTING], 1u);
}

TEST(Device_Calls, CreationRefusesWhatItCannotMake) {
    Gui_Application gui;
    QWindow window;
    window.setSurfaceType(QSurface::RasterSurface);
    window.resize(10, 10);
    std::unique_ptr<IDirect3D8> d3d;
    Direct3DCreate8(d3d);
    const auto attempt = [&](auto change, std::int32_t type = D3DDEVTYPE_HAL, QWindow* w = nullptr) {
        D3DPRESENT_PARAMETERS p = Window_Params();
        change(p);
        std::unique_ptr<IDirect3DDevice8> device;
        return CreateDevice(*d3d, 0, type, w ? w : &window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, p, device);
    };
    const auto none = [](D3DPRESENT_PARAMETERS&) {};
    EXPECT_EQ(attempt(none), D3D_OK);
    EXPECT_EQ(attempt([](auto& p) { p.Windowed = 0; }), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(attempt([](auto& p) { p.EnableAutoDepthStencil = 1; }), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(attempt([](auto& p) { p.BackBufferFormat = 23; }), D3DERR_INVALIDCALL);
    EXPECT_EQ(attempt([](auto& p) { p.BackBufferWidth = 100000; }), Err_Out_Of_Memory);
    EXPECT_EQ(attempt(none, 3), D3DERR_NOTAVAILABLE);  // a software device type of another kind
    QWindow empty;                                     // no size yet
    empty.setSurfaceType(QSurface::RasterSurface);
    EXPECT_EQ(attempt(none, D3DDEVTYPE_HAL, &empty), Err_Out_Of_Memory);
    QWindow opengl;
    opengl.setSurfaceType(QSurface::OpenGLSurface);
    opengl.resize(10, 10);
    EXPECT_EQ(attempt(none, D3DDEVTYPE_HAL, &opengl), D3DERR_NOTAVAILABLE);
}

}  // namespace
