// Device setup and recovery: the order of the calls, the question on a failed hardware device,
// and every message exactly as the user sees it.

#include <gtest/gtest.h>
#include <QWindow>

#include "render/rasterizer_fast.h"
#include "render_test_support.h"
#include "support/fake_host.h"

namespace {

using Messages = std::vector<std::string>;

struct Setup : ::testing::Test {
    void SetUp() override {
        window.setSurfaceType(QSurface::RasterSurface);
        window.resize(673, 281);
        window.show();
        ASSERT_TRUE(Wait_Exposed(window));
    }
    Gui_Application gui;
    Fault_Guard faults;
    Fake_Host host;
    QWindow window;
    Renderer renderer{};
};

// The fast device where the processor has AVX2; elsewhere the question, answered OK, and the
// reference device.
TEST_F(Setup, MakesAWindowDeviceReadyToDraw) {
    Init_Direct3D(renderer, &window);
    const bool fast = Fast_Rasteriser_Supported();
    EXPECT_EQ(host.Messages(), fast ? Messages{} : Messages{No_Hardware_Question});
    ASSERT_NE(renderer.Device, nullptr);
    EXPECT_EQ(renderer.Device->Type, fast ? D3DDEVTYPE_HAL : D3DDEVTYPE_REF);
    ASSERT_NE(renderer.D3DX, nullptr);
    EXPECT_EQ(renderer.Device->Target.Width, 673);
    EXPECT_EQ(renderer.Present_Params.Windowed, 1);
    EXPECT_EQ(renderer.Present_Params.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(renderer.Present_Params.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(renderer.Present_Params.BackBufferWidth, 0u);  // the window's size
    EXPECT_EQ(renderer.Device->Vertex_Format, Lit_Vertex_Format);
    EXPECT_EQ(renderer.Device->Render_States[D3DRS_LIGHTING], 0u);
    EXPECT_EQ(renderer.Device->Render_States[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
    EXPECT_EQ(renderer.Device->Render_States[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(renderer.Current_Error, D3D_OK);
}

// What happens when devices cannot be made, answer by answer.
TEST_F(Setup, FailedHardwareDeviceAsksOnce) {
    const std::string question =
        "Unable to find compatable hardware acceleration.\r\nPress OK for software rasterization or Cancel "
        "to quit";
    const std::string device_message =
        "Error creating Direct3D divice.  Make sure your hardware is working properly.";
    struct Case {
        const char* name;
        std::int32_t hal_fault, ref_fault;
        bool null_window;
        Message_Answer answer;
        Messages expected;
        bool ends;
    };
    const Case cases[] = {
        {"hardware fails, OK, reference serves",
         D3DERR_NOTAVAILABLE,
         0,
         false,
         Message_Answer::Ok,
         {question},
         false},
        {"hardware fails, Cancel", D3DERR_NOTAVAILABLE, 0, false, Message_Answer::Cancel, {question}, true},
        {"both fail",
         D3DERR_NOTAVAILABLE,
         Err_Out_Of_Memory,
         false,
         Message_Answer::Ok,
         {question, device_message},
         true},
        {"no window at all", 0, 0, true, Message_Answer::Ok, {question, device_message}, true},
    };
    for (const Case& k : cases) {
        Fake_Host local;
        local.Answer = k.answer;
        The_Device_Faults().Create_Hal_Device = k.hal_fault;
        The_Device_Faults().Create_Ref_Device = k.ref_fault;
        Renderer r{};
        bool ended = false;
        try {
            Init_Direct3D(r, k.null_window ? nullptr : &window);
        } catch (const Process_Ended& e) {
            ended = true;
            EXPECT_EQ(e.Exit_Code, 1) << k.name;
        }
        EXPECT_EQ(ended, k.ends) << k.name;
        EXPECT_EQ(local.Messages(), k.expected) << k.name;
        ASSERT_FALSE(local.Shown_Messages.empty()) << k.name;
        EXPECT_EQ(local.Shown_Messages[0].Buttons, Message_Buttons::Ok_Cancel) << k.name;
        if (!k.ends) {
            ASSERT_NE(r.Device, nullptr) << k.name;
            EXPECT_EQ(r.Device->Type, D3DDEVTYPE_REF) << k.name;
        }
    }
}

TEST_F(Setup, NoDirect3DObjectEnds) {
    The_Device_Faults().Create_Direct3D = D3DERR_NOTAVAILABLE;
    EXPECT_THROW(Init_Direct3D(renderer, &window), Process_Ended);
    EXPECT_EQ(host.Messages(),
              Messages{"Problem Initalizing Direct3D. Make sure you have DirectX 8.0 or later installed."});
    EXPECT_EQ(host.Shown_Messages[0].Buttons, Message_Buttons::Ok);
}

TEST_F(Setup, FailuresAfterCreationEndWithTheirCode) {
    struct Case {
        const char* name;
        std::int32_t Device_Faults::*fault;
        bool first;
        std::string expected;
    };
    const Case cases[] = {
        {"reset fails", &Device_Faults::Reset, false, "Direct3D Error-2005530516"},
        {"vertex format refused", &Device_Faults::Set_Vertex_Shader, true, "Direct3D Error -2005530516"},
        {"render state refused", &Device_Faults::Set_Render_State, true, "Direct3D Error -2005530516"},
        {"render state refused after a reset", &Device_Faults::Set_Render_State, false,
         "Direct3D Error -2005530516"},
    };
    for (const Case& k : cases) {
        Fake_Host local;
        Renderer r{};
        Init_Direct3D(r, &window);
        The_Device_Faults().*k.fault = D3DERR_INVALIDCALL;
        EXPECT_THROW(Init_Device(r, k.first), Process_Ended) << k.name;
        EXPECT_EQ(local.Messages(), Messages{k.expected}) << k.name;
        The_Device_Faults() = {};
    }
}

// The current error keeps the code of the last call that failed since it was cleared.
TEST_F(Setup, StateCallsAreAllAttempted) {
    Init_Direct3D(renderer, &window);
    Reset(*renderer.Device, renderer.Present_Params);  // back to the default states
    The_Device_Faults().Set_Vertex_Shader = Err_Out_Of_Memory;
    EXPECT_THROW(Init_Device(renderer, true), Process_Ended);
    EXPECT_EQ(host.Messages(), Messages{"Direct3D Error -2005530515"});
    EXPECT_EQ(renderer.Device->Render_States[D3DRS_LIGHTING], 0u);  // still set after the failure
    EXPECT_EQ(renderer.Device->Render_States[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
}

TEST_F(Setup, OffscreenDeviceNeedsNoWindow) {
    Init_Direct3D_Offscreen(renderer, 673, 281);
    ASSERT_NE(renderer.Device, nullptr);
    EXPECT_EQ(Back_Buffer_Image(*renderer.Device).size(), QSize(673, 281));
    Renderer too_big{};
    EXPECT_THROW(Init_Direct3D_Offscreen(too_big, 100000, 10), Process_Ended);
    EXPECT_EQ(host.Messages(),
              Messages{"Error creating Direct3D divice.  Make sure your hardware is working properly."});
}

}  // namespace
