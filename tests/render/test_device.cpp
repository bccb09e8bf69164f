// The device calls on their own: creation, presenting into a window, loss and reset, states.

#include <gtest/gtest.h>
#include <QImage>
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
}

TEST_F(Window_Device, CreationFailsWithoutAWindow) {
    EXPECT_EQ(CreateDevice(*d3d, D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, params, device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
}

}  // namespace
