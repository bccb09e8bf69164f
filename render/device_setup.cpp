// Start-up of the device and its recovery after a loss. Both routines follow one error model:
// a failing call does not stop the routine, it records its code as the current error, and the
// routine tests the current error at fixed points.

#include <string>

#include "model/host.h"
#include "render/device.h"

namespace {

void Record(Renderer& renderer, std::int32_t code) {
    if (code != D3D_OK) renderer.Current_Error = code;
}

void Clear_Error(Renderer& renderer) {
    renderer.Current_Error = D3D_OK;
}

bool Error_Recorded(const Renderer& renderer) {
    return renderer.Current_Error != D3D_OK;
}

// A windowed device with one back buffer in the desktop's format, no depth buffer, no
// multisampling; the size is the window's unless given.
void Fill_Present_Params(Renderer& renderer, std::uint32_t width, std::uint32_t height) {
    renderer.Present_Params = D3DPRESENT_PARAMETERS{};
    renderer.Present_Params.Windowed = 1;
    renderer.Present_Params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    renderer.Present_Params.BackBufferFormat = renderer.Display_Mode.Format;
    renderer.Present_Params.BackBufferWidth = width;
    renderer.Present_Params.BackBufferHeight = height;
}

// Steps shared by both start-ups: the Direct3D object, then the display mode and parameters.
void Create_Direct3D(Renderer& renderer, std::uint32_t width, std::uint32_t height) {
    Clear_Error(renderer);
    Record(renderer, Direct3DCreate8(renderer.Direct3D));
    if (Error_Recorded(renderer)) Fail(Direct3D_Missing_Message);
    Record(renderer, GetAdapterDisplayMode(*renderer.Direct3D, D3DADAPTER_DEFAULT, renderer.Display_Mode));
    Fill_Present_Params(renderer, width, height);
}

void Create_Window_Device(Renderer& renderer, std::int32_t device_type, QWindow* window) {
    Record(renderer,
           CreateDevice(*renderer.Direct3D, D3DADAPTER_DEFAULT, device_type, window,
                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, renderer.Present_Params, renderer.Device));
}

// Runs a device call, or records an invalid call when there is no device to call.
template <class Call>
void Record_Call(Renderer& renderer, Call call) {
    Record(renderer, renderer.Device ? call(*renderer.Device) : D3DERR_INVALIDCALL);
}

}  // namespace

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

std::string Reset_Failure_Message(std::int32_t code) {
    return "Direct3D Error" + std::to_string(code);
}
std::string Device_State_Failure_Message(std::int32_t code) {
    return "Direct3D Error " + std::to_string(code);
}
std::string Texture_Failure_Message(std::int32_t code) {
    return "Error " + std::to_string(code) + " while loading texture.";
}

void Init_Direct3D(Renderer& renderer, QWindow* picture_window) {
    Create_Direct3D(renderer, 0, 0);
    Clear_Error(renderer);  // a display mode that could not be read goes unreported
    Create_Window_Device(renderer, D3DDEVTYPE_HAL, picture_window);
    if (Error_Recorded(renderer)) {
        if (Show_Message(No_Hardware_Question, Message_Buttons::Ok_Cancel) != Message_Answer::Ok)
            End_Process(1);
        Clear_Error(renderer);
        Create_Window_Device(renderer, D3DDEVTYPE_REF, picture_window);
        if (Error_Recorded(renderer)) Fail(Device_Creation_Message);
    }
    D3DXCreate(renderer.D3DX);  // not tested, as ever: it cannot fail
    Init_Device(renderer, true);
}

// There is no other kind of device to fall back to without a window, so no question.
void Init_Direct3D_Offscreen(Renderer& renderer, std::int32_t width, std::int32_t height,
                             std::int32_t device_type) {
    Create_Direct3D(renderer, static_cast<std::uint32_t>(width > 0 ? width : 0),
                    static_cast<std::uint32_t>(height > 0 ? height : 0));
    Clear_Error(renderer);
    if (device_type == D3DDEVTYPE_HAL)
        Record(renderer, Create_Offscreen_Device(*renderer.Direct3D, renderer.Present_Params, renderer.Device,
                                                 D3DDEVTYPE_HAL));
    if (device_type != D3DDEVTYPE_HAL || Error_Recorded(renderer)) {
        Clear_Error(renderer);
        Record(renderer, Create_Offscreen_Device(*renderer.Direct3D, renderer.Present_Params, renderer.Device,
                                                 D3DDEVTYPE_REF));
    }
    if (Error_Recorded(renderer)) Fail(Device_Creation_Message);
    D3DXCreate(renderer.D3DX);
    Init_Device(renderer, true);
}

void Init_Device(Renderer& renderer, bool first) {
    if (!first) {
        Clear_Error(renderer);
        Record_Call(renderer, [&](IDirect3DDevice8& d) { return Reset(d, renderer.Present_Params); });
        if (Error_Recorded(renderer)) Fail(Reset_Failure_Message(renderer.Current_Error));
    }
    Clear_Error(renderer);
    // Each is attempted even when an earlier one failed.
    Record_Call(renderer, [](IDirect3DDevice8& d) { return SetVertexShader(d, Lit_Vertex_Format); });
    Record_Call(renderer, [](IDirect3DDevice8& d) { return SetRenderState(d, D3DRS_LIGHTING, 0); });
    Record_Call(renderer,
                [](IDirect3DDevice8& d) { return SetRenderState(d, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA); });
    Record_Call(renderer,
                [](IDirect3DDevice8& d) { return SetRenderState(d, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA); });
    if (Error_Recorded(renderer)) Fail(Device_State_Failure_Message(renderer.Current_Error));
}
