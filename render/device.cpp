// The device calls: creation, loss and reset, state, clearing and the scene bracket. Drawing is in
// rasterizer.cpp, presenting in present.cpp, texture files in texture_file.cpp.

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <new>

#include "render/device.h"
#include "render/rasterizer.h"
#include "render/rasterizer_fast.h"

namespace {

constexpr std::int32_t D3DSWAPEFFECT_COPY = 3;
constexpr std::int32_t D3DBLEND_ZERO = 1;
constexpr std::int32_t D3DBLEND_ONE = 2;
constexpr std::uint32_t D3DBLEND_LAST = 13;  // D3DBLEND_BOTHINVSRCALPHA
constexpr std::uint32_t Opaque = 0xFF000000u;

bool Valid_Behavior(std::uint32_t flags) {
    const std::uint32_t processing =
        flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                 D3DCREATE_MIXED_VERTEXPROCESSING);
    return processing == D3DCREATE_SOFTWARE_VERTEXPROCESSING ||
           processing == D3DCREATE_HARDWARE_VERTEXPROCESSING ||
           processing == D3DCREATE_MIXED_VERTEXPROCESSING;
}

// What this device can honour of the presentation parameters.
bool Depth_Format(std::int32_t format) {
    return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D32;
}

std::int32_t Check_Params(const D3DPRESENT_PARAMETERS& params) {
    if (params.Windowed != 1 || params.MultiSampleType != 0) return D3DERR_NOTAVAILABLE;
    if (params.EnableAutoDepthStencil != 0 &&
        (params.EnableAutoDepthStencil != 1 || !Depth_Format(params.AutoDepthStencilFormat)))
        return D3DERR_NOTAVAILABLE;
    if (params.SwapEffect < D3DSWAPEFFECT_DISCARD || params.SwapEffect > D3DSWAPEFFECT_COPY)
        return D3DERR_INVALIDCALL;
    if (params.BackBufferCount > 1) return D3DERR_INVALIDCALL;
    if (params.BackBufferFormat != D3DFMT_X8R8G8B8 && params.BackBufferFormat != D3DFMT_A8R8G8B8 &&
        params.BackBufferFormat != D3DFMT_UNKNOWN)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The size the back buffer takes: the parameters' when given, otherwise the window's in physical
// pixels, so that a screen of device pixel ratio 2 gets a frame of its own resolution rather than
// one scaled up.
void Wanted_Size(const IDirect3DDevice8& device, std::int64_t& width, std::int64_t& height) {
    width = device.Params.BackBufferWidth;
    height = device.Params.BackBufferHeight;
    if (device.Window != nullptr) {
        const QSize physical = device.Window->size() * device.Window->devicePixelRatio();
        if (width == 0) width = physical.width();
        if (height == 0) height = physical.height();
    }
}

// The depth surface, when the parameters ask for one, the back buffer's size and all at the
// far end (1) to start with; none otherwise.
std::int32_t Allocate_Depth(IDirect3DDevice8& device) {
    Back_Buffer& t = device.Target;
    const std::size_t pixels = t.Pixels.size();
    if (device.Params.EnableAutoDepthStencil == 0) {
        t.Depth = {};
        return D3D_OK;
    }
    if (t.Depth.size() == pixels) return D3D_OK;
    try {
        t.Depth.assign(pixels, 1.0f);
    } catch (const std::bad_alloc&) {
        device.Target = {};
        return Err_Out_Of_Memory;
    }
    return D3D_OK;
}

std::int32_t Allocate_Back_Buffer(IDirect3DDevice8& device) {
    std::int64_t width = 0, height = 0;
    Wanted_Size(device, width, height);
    if (width < 1 || height < 1 || width > Max_Surface_Side || height > Max_Surface_Side)
        return Err_Out_Of_Memory;
    if (device.Target.Width == width && device.Target.Height == height) return Allocate_Depth(device);
    try {
        device.Target.Pixels.assign(static_cast<std::size_t>(width * height), Opaque);
    } catch (const std::bad_alloc&) {
        device.Target = {};
        return Err_Out_Of_Memory;
    }
    if (const std::int32_t r = Allocate_Depth(device); r != D3D_OK) return r;
    device.Target.Width = static_cast<std::int32_t>(width);
    device.Target.Height = static_cast<std::int32_t>(height);
    // The store is sized in the window's own (device-independent) units.
    if (device.Store)
        device.Store->resize(QSize(device.Target.Width, device.Target.Height) /
                             device.Window->devicePixelRatio());
    return D3D_OK;
}

void Reset_States(IDirect3DDevice8& device) {
    device.Vertex_Format = 0;
    Default_Render_States(device);
    device.Stage0 = nullptr;
    device.Stream0 = nullptr;
    device.Indices = nullptr;
    device.Base_Vertex_Index = 0;
    device.In_Scene = false;
}

// HAL is the fast rasteriser, which needs AVX2; REF the reference one, which any x86-64 runs.
std::int32_t Check_Device_Type(std::int32_t device_type) {
    if (device_type == D3DDEVTYPE_REF) return D3D_OK;
    if (device_type == D3DDEVTYPE_HAL) return Fast_Rasteriser_Supported() ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
}

std::int32_t Make_Device(std::int32_t device_type, QWindow* window, D3DPRESENT_PARAMETERS& params,
                         std::unique_ptr<IDirect3DDevice8>& out) {
    if (const std::int32_t r = Check_Params(params); r != D3D_OK) return r;
    auto device = std::make_unique<IDirect3DDevice8>();
    device->Type = device_type;
    if (device_type == D3DDEVTYPE_HAL) device->Queue = Make_Draw_Queue(Fast_Device_Threads());
    device->Window = window;
    device->Params = params;
    if (window != nullptr) {
        device->Store = std::make_unique<QBackingStore>(window);
        Keep_Window_Painted(*device);
    }
    if (const std::int32_t r = Allocate_Back_Buffer(*device); r != D3D_OK) return r;
    Reset_States(*device);
    device->Seen_Exposed = Device_Exposed(*device);
    out = std::move(device);
    return D3D_OK;
}

}  // namespace

IDirect3DDevice8::~IDirect3DDevice8() = default;

void Draw_Device_Triangle(IDirect3DDevice8& device, const Lit_Vertex& a, const Lit_Vertex& b_in,
                          const Lit_Vertex& c_in) {
    const Depth_Test depth = Current_Depth_Test(device);
    // Flat shading is the first corner's colour at every corner: the set-up then fills it flat.
    Lit_Vertex b = b_in, c = c_in;
    if (device.Render_States[D3DRS_SHADEMODE] == D3DSHADE_FLAT) b.color = c.color = a.color;
    if (device.Queue)
        device.Drawn += Queue_Triangle(*device.Queue, device.Target, device.Stage0, depth, a, b, c) > 0;
    else
        device.Drawn += Draw_Triangle(device.Target, device.Stage0, depth, a, b, c) > 0;
}

std::uint64_t Triangles_Drawn(const IDirect3DDevice8& device) {
    return device.Drawn;
}

void Set_Draw_Threads(IDirect3DDevice8& device, int threads) {
    if (!device.Queue) return;
    Finish_Drawing(device);
    device.Queue = Make_Draw_Queue(threads);
}

Device_Faults& The_Device_Faults() {
    static Device_Faults faults{};
    return faults;
}

void Default_Render_States(IDirect3DDevice8& device) {
    device.Render_States.fill(0);
    device.Render_States[D3DRS_LIGHTING] = 1;
    device.Render_States[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    device.Render_States[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    device.Render_States[D3DRS_ZENABLE] =
        device.Params.EnableAutoDepthStencil != 0 ? D3DZB_TRUE : D3DZB_FALSE;
    device.Render_States[D3DRS_ZWRITEENABLE] = 1;
    device.Render_States[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    device.Render_States[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
}

Depth_Test Current_Depth_Test(const IDirect3DDevice8& device) {
    if (device.Target.Depth.empty() || device.Render_States[D3DRS_ZENABLE] == D3DZB_FALSE) return {0, false};
    return {device.Render_States[D3DRS_ZFUNC], device.Render_States[D3DRS_ZWRITEENABLE] != 0};
}

std::int32_t Direct3DCreate8(std::unique_ptr<IDirect3D8>& d3d) {
    if (const std::int32_t fault = The_Device_Faults().Create_Direct3D) return fault;
    d3d = std::make_unique<IDirect3D8>(IDirect3D8{true});
    return D3D_OK;
}

std::int32_t GetAdapterDisplayMode(IDirect3D8&, std::uint32_t adapter, D3DDISPLAYMODE& mode) {
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    mode = D3DDISPLAYMODE{0, 0, 0, D3DFMT_X8R8G8B8};
    // Without a Qt Gui application (the snapshot tool runs a core one) there is no screen to ask.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
        QGuiApplication::primaryScreen() != nullptr) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        mode.Width = static_cast<std::uint32_t>(std::max(0, screen->geometry().width()));
        mode.Height = static_cast<std::uint32_t>(std::max(0, screen->geometry().height()));
    }
    return D3D_OK;
}

std::int32_t CreateDevice(IDirect3D8&, std::uint32_t adapter, std::int32_t device_type, QWindow* window,
                          std::uint32_t behavior_flags, D3DPRESENT_PARAMETERS& params,
                          std::unique_ptr<IDirect3DDevice8>& device) {
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_NOTAVAILABLE;
    if (device_type != D3DDEVTYPE_HAL && device_type != D3DDEVTYPE_REF) return D3DERR_NOTAVAILABLE;
    if (!Valid_Behavior(behavior_flags)) return D3DERR_INVALIDCALL;
    const Device_Faults& faults = The_Device_Faults();
    if (device_type == D3DDEVTYPE_HAL && faults.Create_Hal_Device != 0) return faults.Create_Hal_Device;
    if (device_type == D3DDEVTYPE_REF && faults.Create_Ref_Device != 0) return faults.Create_Ref_Device;
    if (const std::int32_t r = Check_Device_Type(device_type); r != D3D_OK) return r;
    if (window == nullptr || window->surfaceType() != QSurface::RasterSurface) return D3DERR_NOTAVAILABLE;
    return Make_Device(device_type, window, params, device);
}

std::int32_t Create_Offscreen_Device(IDirect3D8&, D3DPRESENT_PARAMETERS& params,
                                     std::unique_ptr<IDirect3DDevice8>& device, std::int32_t device_type) {
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    // A test can make the fast device fail here as in CreateDevice, as on a processor without AVX2.
    const std::int32_t hal_fault = The_Device_Faults().Create_Hal_Device;
    if (device_type == D3DDEVTYPE_HAL && hal_fault != 0) return hal_fault;
    if (const std::int32_t r = Check_Device_Type(device_type); r != D3D_OK) return r;
    return Make_Device(device_type, nullptr, params, device);
}

// A device lost only counts once it has been seen: the window of a fresh device may not have been
// exposed yet, and that is no loss to recover from.
std::int32_t TestCooperativeLevel(IDirect3DDevice8& device) {
    if (!Device_Exposed(device)) {
        if (device.Seen_Exposed) device.Lost = true;
        return D3DERR_DEVICELOST;
    }
    device.Seen_Exposed = true;
    return device.Lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

std::int32_t Reset(IDirect3DDevice8& device, D3DPRESENT_PARAMETERS& params) {
    if (const std::int32_t fault = The_Device_Faults().Reset) return fault;
    if (device.In_Scene) return D3DERR_INVALIDCALL;
    if (!Device_Exposed(device)) return D3DERR_DEVICELOST;
    if (const std::int32_t r = Check_Params(params); r != D3D_OK) return r;
    Finish_Drawing(device);
    device.Params = params;
    if (const std::int32_t r = Allocate_Back_Buffer(device); r != D3D_OK) return r;
    Reset_States(device);
    device.Lost = false;
    device.Seen_Exposed = true;
    return D3D_OK;
}

std::int32_t SetVertexShader(IDirect3DDevice8& device, std::uint32_t vertex_format) {
    if (const std::int32_t fault = The_Device_Faults().Set_Vertex_Shader) return fault;
    if (vertex_format != Lit_Vertex_Format) return D3DERR_INVALIDCALL;
    device.Vertex_Format = vertex_format;
    return D3D_OK;
}

std::int32_t SetRenderState(IDirect3DDevice8& device, std::int32_t state, std::uint32_t value) {
    if (const std::int32_t fault = The_Device_Faults().Set_Render_State) return fault;
    switch (state) {
        case D3DRS_LIGHTING:
            if (value > 1) return D3DERR_INVALIDCALL;
            break;
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
            if (value < 1 || value > D3DBLEND_LAST) return D3DERR_INVALIDCALL;
            break;
        case D3DRS_ZENABLE:
        case D3DRS_ZWRITEENABLE:
            if (value > 1) return D3DERR_INVALIDCALL;  // D3DZB_USEW: no w-buffer here
            break;
        case D3DRS_ZFUNC:
            if (value < D3DCMP_NEVER || value > D3DCMP_ALWAYS) return D3DERR_INVALIDCALL;
            break;
        case D3DRS_SHADEMODE:
            if (value != D3DSHADE_FLAT && value != D3DSHADE_GOURAUD) return D3DERR_INVALIDCALL;
            break;
        default: return D3DERR_INVALIDCALL;  // a state this device does not implement
    }
    device.Render_States[state] = value;
    return D3D_OK;
}

std::int32_t Clear(IDirect3DDevice8& device, std::uint32_t rect_count, const void* rects, std::uint32_t flags,
                   std::uint32_t color, float z, std::uint32_t) {
    if (rect_count != 0 || rects != nullptr) return D3DERR_INVALIDCALL;
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) != 0) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && (device.Target.Depth.empty() || !std::isfinite(z)))
        return D3DERR_INVALIDCALL;
    if (device.Queue) {
        Queue_Clear(*device.Queue, device.Target, flags, color, z);
        return D3D_OK;
    }
    if (flags & D3DCLEAR_TARGET)
        std::fill(device.Target.Pixels.begin(), device.Target.Pixels.end(), color | Opaque);
    if (flags & D3DCLEAR_ZBUFFER) std::fill(device.Target.Depth.begin(), device.Target.Depth.end(), z);
    return D3D_OK;
}

std::int32_t BeginScene(IDirect3DDevice8& device) {
    if (device.In_Scene) return D3DERR_INVALIDCALL;
    device.In_Scene = true;
    device.Drawn = 0;
    return D3D_OK;
}

std::int32_t EndScene(IDirect3DDevice8& device) {
    if (!device.In_Scene) return D3DERR_INVALIDCALL;
    device.In_Scene = false;
    Finish_Drawing(device);
    return D3D_OK;
}

std::int32_t SetTexture(IDirect3DDevice8& device, std::uint32_t stage, IDirect3DTexture8* texture) {
    if (stage != 0) return D3DERR_INVALIDCALL;
    // Recorded draws refer to the texture bound now, which the caller may release once another
    // is bound: they are done first.
    if (device.Queue && texture != device.Stage0 && Triangles_Pending(*device.Queue)) Finish_Drawing(device);
    device.Stage0 = texture;
    return D3D_OK;
}

// The vertex count must come from the caller: like the device it stands in for, this one reads
// primitive_count + 2 records from vertex_data and cannot check the memory behind the pointer.
std::int32_t DrawPrimitiveUP(IDirect3DDevice8& device, std::int32_t primitive_type,
                             std::uint32_t primitive_count, const void* vertex_data, std::uint32_t stride) {
    if (!device.In_Scene || device.Vertex_Format != Lit_Vertex_Format) return D3DERR_INVALIDCALL;
    if (primitive_type != D3DPT_TRIANGLEFAN || stride != sizeof(Lit_Vertex) || vertex_data == nullptr)
        return D3DERR_INVALIDCALL;
    if (primitive_count == 0) return D3D_OK;
    if (!Device_Exposed(device)) return D3D_OK;  // a lost device accepts draws and discards them
    const auto* fan = static_cast<const Lit_Vertex*>(vertex_data);
    for (std::uint32_t i = 1; i <= primitive_count; ++i)
        Draw_Device_Triangle(device, fan[0], fan[i], fan[i + 1]);
    return D3D_OK;
}

QImage Back_Buffer_Image(const IDirect3DDevice8& device) {
    Finish_Drawing(device);
    const Back_Buffer& b = device.Target;
    if (b.Pixels.empty()) return {};
    const QImage view(reinterpret_cast<const uchar*>(b.Pixels.data()), b.Width, b.Height,
                      static_cast<qsizetype>(b.Width) * 4, QImage::Format_RGB32);
    return view.copy();
}

void Force_Device_Lost(IDirect3DDevice8& device, bool lost) {
    device.Forced_Lost = lost;
}

std::int32_t D3DXCreate(std::unique_ptr<ID3DX8>& d3dx) {
    d3dx = std::make_unique<ID3DX8>(ID3DX8{true});
    return D3D_OK;
}

bool Last_Draw_Used_Pass_Snaps(const IDirect3DDevice8& device) {
    return device.Queue && Last_List_Used_Pass_Snaps(*device.Queue);
}
