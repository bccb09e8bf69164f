#pragma once
// Shared by the render tests: a Qt application for the tests that need windows (offscreen
// platform), devices with hand-made corners, and reading back what was drawn.

#include <QByteArray>
#include <QImage>
#include <QWindow>
#include <cstdint>
#include <string>
#include <vector>

#include "render/device.h"
#include "render/device_test_hooks.h"
#include "render/renderer.h"

// The one QGuiApplication of the test program, made on first use.
void Ensure_Gui_Application();

// Make this the first member of a fixture that holds windows.
struct Gui_Application {
    Gui_Application() { Ensure_Gui_Application(); }
};

// Clears every injected fault when it goes out of scope.
struct Fault_Guard {
    Fault_Guard() { The_Device_Faults() = {}; }
    ~Fault_Guard() { The_Device_Faults() = {}; }
};

// Processes events until the window's exposure is `exposed`, for at most a second.
bool Wait_Exposed(QWindow& window, bool exposed = true);

// A corner at (x, y) with rhw 1, the given colour and texture coordinates.
Lit_Vertex Corner_At(float x, float y, std::uint32_t color = 0xFFFFFF, float tu = 0, float tv = 0,
                     float rhw = 1);

// A ready offscreen device of width x height pixels, cleared to black; the reference device unless
// asked for another.
std::unique_ptr<IDirect3DDevice8> Make_Test_Device(int width, int height,
                                                   std::int32_t device_type = D3DDEVTYPE_REF);

// The same with a depth surface (24 bits), the corner format set.
std::unique_ptr<IDirect3DDevice8> Make_Depth_Device(int width, int height, std::int32_t type);

// A triangle list in buffers of the device's, as the program keeps a model.
struct Buffers {
    Vertex_Buffer_Ptr vertices;
    Index_Buffer_Ptr indices;
};
Buffers Make_Buffers(IDirect3DDevice8& device, const std::vector<Lit_Vertex>& vertices,
                     const std::vector<std::uint32_t>& indices);
// Clears colour and depth, then draws the whole list with the given depth function.
std::int32_t Draw_List(IDirect3DDevice8& device, const Buffers& b, std::uint32_t func, float clear_z,
                       IDirect3DTexture8* texture = nullptr);

// Draws a fan of corners inside one scene.
std::int32_t Draw_Fan(IDirect3DDevice8& device, const std::vector<Lit_Vertex>& fan);

// Pixel (x, y) of the back buffer without the unused top byte.
std::uint32_t Pixel(const IDirect3DDevice8& device, int x, int y);

// Number of pixels that are not black.
int Painted_Count(const IDirect3DDevice8& device);
// "" when the two devices' back buffers hold the same pixels, else the first that differs and
// its two colours.
std::string First_Difference(const IDirect3DDevice8& a, const IDirect3DDevice8& b);

// The image as an image file of `format` ("png", "bmp", "jpg") would hold it.
QByteArray Encoded(const QImage& image, const char* format);
