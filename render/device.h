#pragma once
// Inside the device layer: what the device objects hold. Only render/ and its tests include this;
// the rest of the program sees the objects through renderer.h alone.

#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/buffer_memory.h"
#include "render/device_test_hooks.h"
#include "render/draw_queue.h"
#include "render/renderer.h"

class QBackingStore;

struct IDirect3D8 {
    bool Created;
};

struct ID3DX8 {
    bool Created;
};

// A 32-bit image, 0xAARRGGBB per texel, rows top to bottom without padding. The device never
// drops it on Reset: it lives in the managed pool.
struct IDirect3DTexture8 {
    std::int32_t Width, Height;  // texels, both at least 1
    std::vector<std::uint32_t> Texels;
};

// The 32-bit colour target the rasteriser fills: 0xFFRRGGBB per pixel (the unused top byte is kept
// at 0xFF so the memory is a valid QImage::Format_RGB32 and copies straight into the window).
// With a depth surface, Depth holds a float per pixel in the same order; else it is empty.
struct Back_Buffer {
    std::int32_t Width, Height;  // pixels
    std::vector<std::uint32_t> Pixels;
    std::vector<float> Depth;
};

// What the depth render states ask of a triangle drawn now: Func 0 tests and writes nothing (no
// depth surface, or D3DRS_ZENABLE off), else a D3DCMP_ function.
struct Depth_Test {
    std::uint32_t Func;
    bool Write;
};

// A buffer's memory; Locked between Lock and Unlock.
struct IDirect3DVertexBuffer8 {
    Buffer_Records<Lit_Vertex> Vertices;
    bool Locked;
    // A number no other buffer's creation or lock has had, taken anew at each: what a draw's
    // snapped corners are checked against (Share_Buffer_Work).
    std::uint64_t Writes;
};

struct IDirect3DIndexBuffer8 {
    Buffer_Records<std::uint32_t> Indices;
    bool Locked;
    bool Read_Only;                      // the lock was D3DLOCK_READONLY: Unlock finds the same
    std::uint32_t Min_Index, Max_Index;  // of all indices, as the last Unlock found them
};

inline constexpr int Render_State_Count = 256;

struct IDirect3DDevice8 {
    std::int32_t Type;                     // D3DDEVTYPE_HAL: the fast rasteriser; D3DDEVTYPE_REF
    QWindow* Window;                       // nullptr for an offscreen device
    std::unique_ptr<QBackingStore> Store;  // presents the back buffer into Window
    std::unique_ptr<QObject> Repainter;    // shows the last frame again when Window is exposed
    bool Presented;                        // Store holds a presented frame
    D3DPRESENT_PARAMETERS Params;
    Back_Buffer Target;

    std::uint32_t Vertex_Format;  // 0 until SetVertexShader
    std::array<std::uint32_t, Render_State_Count> Render_States;
    IDirect3DTexture8* Stage0;        // not owned
    IDirect3DVertexBuffer8* Stream0;  // not owned
    IDirect3DIndexBuffer8* Indices;   // not owned
    std::uint32_t Base_Vertex_Index;
    bool In_Scene;
    std::uint64_t Drawn;  // Triangles_Drawn

    // The fast device's draws waiting to be done (render/draw_queue.h); none for REF, which
    // draws every call at once.
    Draw_Queue_Ptr Queue;

    bool Forced_Lost;   // Force_Device_Lost
    bool Seen_Exposed;  // the window has been exposed at least once since creation or Reset
    bool Lost;          // exposure was lost since; cleared by Reset

    ~IDirect3DDevice8();
};

// Makes the window show its last presented frame again whenever the window system exposes it
// (a menu or another window moved off it), also while a modal dialog pauses the frame loop.
void Keep_Window_Painted(IDirect3DDevice8& device);

// Whether the device can show anything right now: its window exposed and no forced loss.
bool Device_Exposed(const IDirect3DDevice8& device);

// Does whatever the device has recorded but not yet drawn. Everything that reads or resizes the
// back buffer calls it first.
void Finish_Drawing(const IDirect3DDevice8& device);

// The fast device with its drawing on `threads` threads (1 to Max_Draw_Threads) from now on;
// tests and benchmarks compare counts. Does nothing to the reference device.
void Set_Draw_Threads(IDirect3DDevice8& device, int threads);

// The render states of a fresh or reset device.
void Default_Render_States(IDirect3DDevice8& device);

// The depth test the render states ask for now.
Depth_Test Current_Depth_Test(const IDirect3DDevice8& device);

// One triangle with the device's current texture and depth test: recorded by the fast device,
// drawn at once by the reference one. The draw calls have checked everything else.
void Draw_Device_Triangle(IDirect3DDevice8& device, const Lit_Vertex& a, const Lit_Vertex& b,
                          const Lit_Vertex& c);
