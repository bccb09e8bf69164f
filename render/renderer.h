#pragma once
// The graphics device and the frame drawing, in the order the program calls them:
//   Renderer renderer{};                       the window holds one, value-initialised
//   Init_Direct3D(renderer, picture_window)    start-up: device presenting into the QWindow
//   Load_Texture(renderer, root, name)         the model loader's texture callback
//   Try_Load_Texture(renderer, root, name)     the same for a file the user opened: not fatal
//   Draw_Scene(scene, renderer)                every frame: clear, both eyes far to near, present;
//                                              calls Init_Device(renderer, false) after a loss
//   Draw_Eye(scene, renderer, k)               on demand: eye k's draws alone, not presented
// Without a window (snapshot tool, benchmarks):
//   Init_Direct3D_Offscreen(renderer, 673, 281)   the same device, drawing into memory only
//   Back_Buffer_Image(*renderer.Device)           the last frame as a QImage
// For a full-detail frame's per-vertex work:
//   Share_Work(device, count, body)               body(first, end) over [0, count) on the fast
//                                                 device's threads
//   Share_Buffer_Work(device, buffer, count, body)  the same for a pass that writes a locked vertex
//                                                 buffer for the draw that follows: body(first,
//                                                 end, writes) calls Wrote(writes, a, b) for each
//                                                 run of records a..b - 1 it has just written
//
// Below them, the device layer: a software rasteriser of our own behind the device calls the rest
// of the program makes.
//
// Errors: int32 result codes. Every device call returns one: 0 on success, otherwise a negative
// code of the 0x8876xxxx family (the image reader's codes among them), shown to the user as a
// signed decimal number. The program's calls above keep the last one in Renderer::Current_Error;
// where a failure is fatal (Init_Direct3D, Init_Device, Load_Texture) they show its one message
// through the host's Fail, which ends the process. Try_Load_Texture returns the code instead.
// Nothing here throws but the numeric rules' Fault (model/numeric.h): Draw_Eye for an eye that
// does not exist, and a face number out of range, which the frame skips.

#include <cstdint>
#include <memory>
#include <string>

#include "image/image.h"
#include "model/scene.h"

class QImage;
class QWindow;

// ---- Result codes --------------------------------------------------------------------------

inline constexpr std::int32_t D3D_OK = 0;
// The window is hidden or minimised: nothing can be shown. Draws are accepted and discarded.
inline constexpr std::int32_t D3DERR_DEVICELOST = static_cast<std::int32_t>(0x88760868u);
// The window is visible again, but the device must be Reset before it presents.
inline constexpr std::int32_t D3DERR_DEVICENOTRESET = static_cast<std::int32_t>(0x88760869u);
// A feature this device does not offer: full screen, a depth format other than D16, D24X8 and
// D32, multisampling, a device type other than HAL or REF, an adapter other than the default, or
// no window to present into.
inline constexpr std::int32_t D3DERR_NOTAVAILABLE = static_cast<std::int32_t>(0x8876086Au);
// Arguments, or a moment (a draw outside BeginScene/EndScene...), that the device does not accept.
inline constexpr std::int32_t D3DERR_INVALIDCALL = static_cast<std::int32_t>(0x8876086Cu);
// Our own codes, same family, are the image reader's (image/image.h): Err_Out_Of_Memory (a
// surface or texture too large), Err_File_Not_Found, Err_Name_Refused, Err_Invalid_Data.
static_assert(D3D_OK == Image_Ok);

// ---- Constants of the calls ----------------------------------------------------------------

inline constexpr std::uint32_t D3DADAPTER_DEFAULT = 0;
inline constexpr std::int32_t D3DDEVTYPE_HAL = 1;
inline constexpr std::int32_t D3DDEVTYPE_REF = 2;
inline constexpr std::uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr std::uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
inline constexpr std::uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;
inline constexpr std::int32_t D3DSWAPEFFECT_DISCARD = 1;
inline constexpr std::int32_t D3DFMT_UNKNOWN = 0;
inline constexpr std::int32_t D3DFMT_A8R8G8B8 = 21;
inline constexpr std::int32_t D3DFMT_X8R8G8B8 = 22;  // the desktop format this device reports
inline constexpr std::int32_t D3DFMT_D32 = 71;       // depth formats: every one is held as a float per pixel
inline constexpr std::int32_t D3DFMT_D24X8 = 77;
inline constexpr std::int32_t D3DFMT_D16 = 80;
inline constexpr std::int32_t D3DFMT_INDEX32 = 102;  // 32-bit indices, the only index format
inline constexpr std::int32_t D3DRS_ZENABLE = 7;
inline constexpr std::int32_t D3DRS_SHADEMODE = 9;
inline constexpr std::int32_t D3DRS_ZWRITEENABLE = 14;
inline constexpr std::int32_t D3DRS_ZFUNC = 23;
inline constexpr std::int32_t D3DRS_SRCBLEND = 19;
inline constexpr std::int32_t D3DRS_DESTBLEND = 20;
inline constexpr std::int32_t D3DRS_LIGHTING = 137;
inline constexpr std::uint32_t D3DBLEND_SRCALPHA = 5;
inline constexpr std::uint32_t D3DBLEND_INVSRCALPHA = 6;
inline constexpr std::uint32_t D3DSHADE_FLAT = 1;     // a triangle takes its first corner's colour
inline constexpr std::uint32_t D3DSHADE_GOURAUD = 2;  // the corners' colours blended (the default)
inline constexpr std::uint32_t D3DZB_FALSE = 0;
inline constexpr std::uint32_t D3DZB_TRUE = 1;
// The depth test: a pixel is drawn when (its depth FUNC the stored depth) holds.
inline constexpr std::uint32_t D3DCMP_NEVER = 1;
inline constexpr std::uint32_t D3DCMP_LESS = 2;
inline constexpr std::uint32_t D3DCMP_EQUAL = 3;
inline constexpr std::uint32_t D3DCMP_LESSEQUAL = 4;
inline constexpr std::uint32_t D3DCMP_GREATER = 5;
inline constexpr std::uint32_t D3DCMP_NOTEQUAL = 6;
inline constexpr std::uint32_t D3DCMP_GREATEREQUAL = 7;
inline constexpr std::uint32_t D3DCMP_ALWAYS = 8;
inline constexpr std::uint32_t D3DCLEAR_TARGET = 1;
inline constexpr std::uint32_t D3DCLEAR_ZBUFFER = 2;
inline constexpr std::int32_t D3DPT_TRIANGLELIST = 4;
inline constexpr std::int32_t D3DPT_TRIANGLEFAN = 6;
inline constexpr std::int32_t D3DPOOL_DEFAULT = 0;
inline constexpr std::int32_t D3DPOOL_MANAGED = 1;
inline constexpr std::uint32_t D3DUSAGE_WRITEONLY = 0x8;
inline constexpr std::uint32_t D3DUSAGE_DYNAMIC = 0x200;
inline constexpr std::uint32_t D3DLOCK_READONLY = 0x10;
inline constexpr std::uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
inline constexpr std::uint32_t D3DLOCK_DISCARD = 0x2000;
inline constexpr std::int32_t D3DX_DEFAULT = -1;
inline constexpr std::uint32_t D3DX_FILTER_NONE = 1;
inline constexpr std::uint32_t D3DX_FILTER_POINT = 2;

// Largest back buffer side, pixels; larger requests fail with Err_Out_Of_Memory. The texture side
// is the image reader's Max_Texture_Side.
inline constexpr std::int32_t Max_Surface_Side = 8192;

struct D3DDISPLAYMODE {
    std::uint32_t Width, Height;  // pixels of the primary screen, 0 when there is none
    std::uint32_t RefreshRate;    // 0: unknown
    std::int32_t Format;          // always D3DFMT_X8R8G8B8
};

// All fields 0 except Windowed = 1, SwapEffect = D3DSWAPEFFECT_DISCARD and BackBufferFormat =
// the desktop's: a back buffer the size of the window, no depth buffer, no multisampling. With
// EnableAutoDepthStencil = 1 and a depth format the device has a depth surface of the back
// buffer's size too (D3DRS_ZENABLE then starts on).
struct D3DPRESENT_PARAMETERS {
    std::uint32_t BackBufferWidth, BackBufferHeight;  // 0: take the window's size
    std::int32_t BackBufferFormat;                    // X8R8G8B8, A8R8G8B8 or UNKNOWN
    std::uint32_t BackBufferCount;                    // 0 or 1
    std::int32_t MultiSampleType;                     // must be 0
    std::int32_t SwapEffect;                          // DISCARD (1), FLIP (2) or COPY (3)
    QWindow* hDeviceWindow;                           // unused: the window given to CreateDevice serves
    std::int32_t Windowed;                            // must be 1
    std::int32_t EnableAutoDepthStencil;              // 0, or 1 for a depth surface
    std::int32_t AutoDepthStencilFormat;              // with it: D3DFMT_D16, D24X8 or D32
    std::uint32_t Flags;
    std::uint32_t FullScreen_RefreshRateInHz;
    std::uint32_t FullScreen_PresentationInterval;
};

// The device objects; their insides are the device layer's own business (render/device.h).
struct IDirect3D8;
struct IDirect3DDevice8;
struct IDirect3DTexture8;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;
struct ID3DX8;

// ---- The device calls, in the order a run uses them ---------------------------------------

std::int32_t Direct3DCreate8(std::unique_ptr<IDirect3D8>& d3d);
std::int32_t GetAdapterDisplayMode(IDirect3D8& d3d, std::uint32_t adapter, D3DDISPLAYMODE& mode);
// The device presents into `window` (a QWindow with QSurface::RasterSurface, already sized) through
// a QBackingStore of its own. HAL is a fast software rasteriser that needs AVX2, REF the plain
// reference one; both paint the same pixels. Fails with D3DERR_NOTAVAILABLE for HAL on a processor
// without AVX2, without a window, and Err_Out_Of_Memory when the back buffer cannot be had.
std::int32_t CreateDevice(IDirect3D8& d3d, std::uint32_t adapter, std::int32_t device_type, QWindow* window,
                          std::uint32_t behavior_flags, D3DPRESENT_PARAMETERS& params,
                          std::unique_ptr<IDirect3DDevice8>& device);
// The same device without any window: the back buffer has the size the parameters give
// (both non-zero), Present shows nothing, and the device is lost only when a test forces it
// (render/device_test_hooks.h). HAL fails as CreateDevice's does (D3DERR_NOTAVAILABLE without
// AVX2, or the hardware-device fault a test sets).
std::int32_t Create_Offscreen_Device(IDirect3D8& d3d, D3DPRESENT_PARAMETERS& params,
                                     std::unique_ptr<IDirect3DDevice8>& device,
                                     std::int32_t device_type = D3DDEVTYPE_REF);

// 0; D3DERR_DEVICELOST while the window is not exposed (hidden, or its top-level window hidden or
// minimised); once it is exposed again, D3DERR_DEVICENOTRESET until Reset.
std::int32_t TestCooperativeLevel(IDirect3DDevice8& device);
// Takes the window's size again and returns every state to its default (no vertex format, the
// default render states, no texture). D3DERR_DEVICELOST while the window is still not exposed.
std::int32_t Reset(IDirect3DDevice8& device, D3DPRESENT_PARAMETERS& params);
std::int32_t SetVertexShader(IDirect3DDevice8& device, std::uint32_t vertex_format);  // only 452
// Accepts D3DRS_LIGHTING (0 or 1) and the two blend factors (1..13) and keeps them. They change
// nothing drawn: pre-transformed corners are never lit, and blending is always off. The depth
// states: D3DRS_ZENABLE (D3DZB_FALSE or TRUE), D3DRS_ZWRITEENABLE (0 or 1) and D3DRS_ZFUNC
// (D3DCMP_NEVER..ALWAYS; LESSEQUAL by default); without a depth surface they test nothing.
// D3DRS_SHADEMODE: D3DSHADE_GOURAUD (the default) or D3DSHADE_FLAT.
std::int32_t SetRenderState(IDirect3DDevice8& device, std::int32_t state, std::uint32_t value);
// Whole surfaces only: rect_count 0 and no rectangles. Flags D3DCLEAR_TARGET and/or
// D3DCLEAR_ZBUFFER (only with a depth surface): the colour, and the depth to z (finite).
std::int32_t Clear(IDirect3DDevice8& device, std::uint32_t rect_count, const void* rects, std::uint32_t flags,
                   std::uint32_t color, float z, std::uint32_t stencil);
std::int32_t BeginScene(IDirect3DDevice8& device);
std::int32_t EndScene(IDirect3DDevice8& device);
// Stage 0 only; nullptr for none. The device does not own the texture: release it only after
// binding another (Load_Texture does).
std::int32_t SetTexture(IDirect3DDevice8& device, std::uint32_t stage, IDirect3DTexture8* texture);
// D3DPT_TRIANGLEFAN with stride 32 over Lit_Vertex records (format 452, set by SetVertexShader):
// primitive_count triangles (0,1,2), (0,2,3)...; vertex_data must hold primitive_count + 2 records.
// Pixel centres lie at integer coordinates, corners snap to 1/256 pixel, and the top-left rule
// gives each pixel on a shared edge to exactly one triangle. Not drawn, whole: counter-clockwise
// triangles (culled), zero-area ones, and any with a non-finite sx, sy or rhw, an rhw <= 0 (a
// corner behind the camera) or, with a texture set, a non-finite tu or tv. Huge coordinates are
// clipped; nothing is written outside the back buffer.
std::int32_t DrawPrimitiveUP(IDirect3DDevice8& device, std::int32_t primitive_type,
                             std::uint32_t primitive_count, const void* vertex_data, std::uint32_t stride);
// Vertex and index buffers: memory the caller writes between Lock and Unlock and the device then
// draws from. Length in bytes, at most Max_Buffer_Bytes; usage 0, D3DUSAGE_WRITEONLY and/or
// D3DUSAGE_DYNAMIC; pool D3DPOOL_DEFAULT or MANAGED (either keeps its contents across a Reset).
// A vertex buffer holds Lit_Vertex records (fvf 452), an index buffer D3DFMT_INDEX32 indices.
// Lock: offset and size in bytes (size 0: to the end), flags 0, D3DLOCK_DISCARD, NOOVERWRITE or
// READONLY (to read back what was written);
// *data points at the offset. A locked buffer cannot be drawn from, nor locked again. The device
// does not own the buffers bound to it: release one only after binding another (or none).
inline constexpr std::uint32_t Max_Buffer_Bytes = 0xFFFFFFF0u;
// Frees a buffer where its insides are known, so that any file may hold one.
struct Buffer_Release {
    void operator()(IDirect3DVertexBuffer8* buffer) const;
    void operator()(IDirect3DIndexBuffer8* buffer) const;
};
using Vertex_Buffer_Ptr = std::unique_ptr<IDirect3DVertexBuffer8, Buffer_Release>;
using Index_Buffer_Ptr = std::unique_ptr<IDirect3DIndexBuffer8, Buffer_Release>;
std::int32_t CreateVertexBuffer(IDirect3DDevice8& device, std::uint32_t length, std::uint32_t usage,
                                std::uint32_t fvf, std::int32_t pool, Vertex_Buffer_Ptr& buffer);
std::int32_t CreateIndexBuffer(IDirect3DDevice8& device, std::uint32_t length, std::uint32_t usage,
                               std::int32_t format, std::int32_t pool, Index_Buffer_Ptr& buffer);
std::int32_t Lock(IDirect3DVertexBuffer8& buffer, std::uint32_t offset, std::uint32_t size, void** data,
                  std::uint32_t flags);
std::int32_t Lock(IDirect3DIndexBuffer8& buffer, std::uint32_t offset, std::uint32_t size, void** data,
                  std::uint32_t flags);
std::int32_t Unlock(IDirect3DVertexBuffer8& buffer);
// Also finds the smallest and largest index written, so that a draw checks its range at once.
std::int32_t Unlock(IDirect3DIndexBuffer8& buffer);
// Stream 0 only, stride 32 (a Lit_Vertex); nullptr for none.
std::int32_t SetStreamSource(IDirect3DDevice8& device, std::uint32_t stream, IDirect3DVertexBuffer8* buffer,
                             std::uint32_t stride);
// Index i of a draw names vertex base_vertex_index + i of the stream; nullptr for none.
std::int32_t SetIndices(IDirect3DDevice8& device, IDirect3DIndexBuffer8* buffer,
                        std::uint32_t base_vertex_index);
// D3DPT_TRIANGLELIST: triangles (start_index + 3j, + 1, + 2) of the index buffer, j below
// primitive_count, with the rules of DrawPrimitiveUP; with a depth surface and D3DRS_ZENABLE,
// a pixel is drawn only where its depth (sz, interpolated linearly on the screen, compared as
// given; a triangle with a non-finite sz is not drawn) passes D3DRS_ZFUNC against the stored one,
// which it replaces when D3DRS_ZWRITEENABLE. DrawPrimitiveUP tests depth the same way.
// On the fast device the list is set up and filled on all its threads, with the pixels of one
// thread drawing it triangle by triangle (render/draw_queue.h).
// Every index used must lie in min_index..min_index + num_vertices - 1 and name a vertex inside
// the stream's buffer; the range is checked once for the whole draw, and a draw that breaks it
// draws nothing and returns D3DERR_INVALIDCALL, as does a locked or missing buffer.
std::int32_t DrawIndexedPrimitive(IDirect3DDevice8& device, std::int32_t primitive_type,
                                  std::uint32_t min_index, std::uint32_t num_vertices,
                                  std::uint32_t start_index, std::uint32_t primitive_count);
// Work shared out on the device's drawing threads, for a frame's per-vertex work: piece(context,
// first, end) over pieces of [0, count) that cover it once, on the fast device's threads (on the
// calling thread alone, in one piece, for the reference device); returns when every piece is done,
// and a Fault raised in a piece is raised here. Share_Work(device, count, body) takes any
// callable body(first, end).
void Share_Device_Work(IDirect3DDevice8& device, std::uint64_t count,
                       void (*piece)(void* context, std::uint64_t first, std::uint64_t end), void* context);
template <class Body>
void Share_Work(IDirect3DDevice8& device, std::uint64_t count, Body& body) {
    Share_Device_Work(device, count,
                      [](void* context, std::uint64_t first, std::uint64_t end) {
                          (*static_cast<Body*>(context))(first, end);
                      },
                      &body);
}
// Share_Device_Work for a pass that writes the locked vertex buffer `buffer` for an indexed draw
// of it that follows with the device's present texture, depth states and surface: each piece
// tells Wrote of every run of records it has finished writing, and the fast device checks and
// snaps those corners at once, on the piece's thread while they are still in its cache, so that
// the draw need not read the whole buffer again. The draw takes those snaps only when the runs
// of all the pieces cover the buffer's records exactly once, no piece raised, the buffer has not
// been locked again, no other shared work or indexed draw has run since, and the surface's size,
// whether a texture is set and whether depth is tested are what they were in the pass; else it
// snaps the corners itself, as always, with the same checks. A piece writes no record outside
// the runs it reports, and nothing writes the buffer between the pass and the draw but through
// a new Lock. With the buffer unlocked, or on the reference device, it is Share_Device_Work.
struct Buffer_Writes;
void Wrote(Buffer_Writes& writes, std::uint64_t first, std::uint64_t end);
void Share_Buffer_Device_Work(IDirect3DDevice8& device, IDirect3DVertexBuffer8& buffer, std::uint64_t count,
                              void (*piece)(void* context, std::uint64_t first, std::uint64_t end,
                                            Buffer_Writes& writes),
                              void* context);
template <class Body>
void Share_Buffer_Work(IDirect3DDevice8& device, IDirect3DVertexBuffer8& buffer, std::uint64_t count, Body& body) {
    Share_Buffer_Device_Work(device, buffer, count,
                             [](void* context, std::uint64_t first, std::uint64_t end, Buffer_Writes& writes) {
                                 (*static_cast<Body*>(context))(first, end, writes);
                             },
                             &body);
}
// Triangles of the scene since the last BeginScene that were set up for drawing: those not culled,
// refused or off the surface (whether the depth test then kept a pixel of them or not). 64-bit.
std::uint64_t Triangles_Drawn(const IDirect3DDevice8& device);
// Copies the back buffer into the window now, without waiting for a vertical blank. All
// rectangles, the override window and the dirty region must be null.
std::int32_t Present(IDirect3DDevice8& device, const void* source_rect, const void* dest_rect,
                     QWindow* override_window, const void* dirty_region);

std::int32_t D3DXCreate(std::unique_ptr<ID3DX8>& d3dx);
// Reads an image (PNG, JPEG, BMP, GIF... whatever QImageReader decodes) into a 32-bit texture of
// the image's own size. Accepts the arguments the program passes: sizes and mip levels
// D3DX_DEFAULT, usage 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE and any mip filter,
// colour key 0, no source info and no palette. Err_File_Not_Found, Err_Invalid_Data for an empty,
// corrupt or truncated file, Err_Out_Of_Memory beyond Max_Texture_Side.
std::int32_t D3DXCreateTextureFromFileEx(IDirect3DDevice8& device, const std::string& path,
                                         std::int32_t width, std::int32_t height, std::int32_t mip_levels,
                                         std::uint32_t usage, std::int32_t format, std::int32_t pool,
                                         std::uint32_t filter, std::uint32_t mip_filter,
                                         std::uint32_t color_key, void* src_info, void* palette,
                                         std::unique_ptr<IDirect3DTexture8>& texture);

// The back buffer as it stands, a copy in QImage::Format_RGB32.
QImage Back_Buffer_Image(const IDirect3DDevice8& device);
// Puts `image` into the back buffer in place of the frame (its top-left corner at the buffer's,
// whatever falls outside cut off, whatever it leaves uncovered black) and presents it: the
// window's stereo modes show a picture made from the eyes' frames this way. Present's codes.
std::int32_t Present_Image(IDirect3DDevice8& device, const QImage& image);

// ---- The renderer state and what the program calls ------------------------------------------

// Everything starts empty: no objects, zero parameters, no current error. The constructor and
// destructor live where the device objects are complete, so any file may hold a Renderer.
struct Renderer {
    std::unique_ptr<IDirect3D8> Direct3D;
    std::unique_ptr<IDirect3DDevice8> Device;
    std::unique_ptr<ID3DX8> D3DX;
    std::unique_ptr<IDirect3DTexture8> Texture;  // the current model's, none at start
    D3DDISPLAYMODE Display_Mode{};               // read once at start-up
    D3DPRESENT_PARAMETERS Present_Params{};      // kept for Reset
    // The code of the last failing call since the current error was cleared; 0 for none.
    std::int32_t Current_Error = 0;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
};

// Messages exactly as the user sees them (the question's CR LF shows as a line break).
inline constexpr const char* Direct3D_Missing_Message =
    "Problem Initalizing Direct3D. Make sure you have DirectX 8.0 or later installed.";
inline constexpr const char* No_Hardware_Question =
    "Unable to find compatable hardware acceleration.\r\nPress OK for software rasterization or Cancel to "
    "quit";
inline constexpr const char* Device_Creation_Message =
    "Error creating Direct3D divice.  Make sure your hardware is working properly.";
std::string Reset_Failure_Message(std::int32_t code);         // "Direct3D Error-2005530516"
std::string Device_State_Failure_Message(std::int32_t code);  // "Direct3D Error -2005530516"
std::string Texture_Failure_Message(std::int32_t code);       // "Error -2005529776 while loading texture."

// Start-up: creates the Direct3D object, the device presenting into `picture_window` (offering the
// reference device when the first attempt fails), the D3DX object, then Init_Device(true). Returns
// only with a device; every failure shows its message and ends the process.
void Init_Direct3D(Renderer& renderer, QWindow* picture_window);
// The same without a window: a back buffer of width x height pixels, drawn by the fast device where
// the processor has what it needs, else by the reference device (or by the reference device
// alone when asked for D3DDEVTYPE_REF). No question is asked; a device that cannot be made ends
// the process after the device message.
void Init_Direct3D_Offscreen(Renderer& renderer, std::int32_t width, std::int32_t height,
                             std::int32_t device_type = D3DDEVTYPE_HAL);
// first = false resets the device with the kept parameters ("Direct3D Error" + code on failure);
// then the vertex format and the render states ("Direct3D Error " + code on failure).
void Init_Device(Renderer& renderer, bool first);

// Replaces the current texture with <root>/Textures/<name>; root is the folder the model was read
// from (the program's directory for the window's entries), no trailing '/'. A '\' in the name
// separates folders; an empty or absolute name, or one with a ".." component, is refused, so the
// name never leaves Textures/. Any failure ends the process after Texture_Failure_Message.
void Load_Texture(Renderer& renderer, const std::string& root, const std::string& texture_name);
// The same image for a model the user opened: D3D_OK with the new texture in place, or the
// failing code with the current texture kept, so a bad file leaves the picture as it was.
std::int32_t Try_Load_Texture(Renderer& renderer, const std::string& root, const std::string& texture_name);
// No texture from now on, for a model that names none: unbound from the device, then freed.
void Release_Texture(Renderer& renderer);

// One frame: skipped while the device is lost, reset once it can be, then clear to black, the
// texture on stage 0 when scene.Texture_On (else none), every listed face for eye 0 then eye 1,
// and one Present. Errors of the device calls are ignored; a face number out of range is skipped.
void Draw_Scene(const Scene& scene, Renderer& renderer);
// The same frame with the draws of one eye only (0 or 1; another number raises), so that each
// eye's image exists without the other painting over it. Nothing is presented: the window keeps
// showing the pair, and the eye's frame waits in the back buffer (Back_Buffer_Image). False
// when nothing was drawn: no device, or a lost one.
bool Draw_Eye(const Scene& scene, Renderer& renderer, int eye);
