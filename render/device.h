#pragma once
// Inside the device layer: what the device objects hold. Only render/ and its tests include this;
// the rest of the program sees the objects through renderer.h alone.

#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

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
struct Back_Buffer {
    std::int32_t Width, Height;  // pixels
    std::vector<std::uint32_t> Pixels;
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
    IDirect3DTexture8* Stage0;  // not owned
    bool In_Scene;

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

// The fast device with its drawing on `threads` threads (1 or 2) from now on; tests and benchmarks
// compare the two. Does nothing to the reference device.
void Set_Draw_Threads(IDirect3DDevice8& device, int threads);

// The render states of a fresh or reset device.
void Default_Render_States(IDirect3DDevice8& device);
