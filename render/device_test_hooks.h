#pragma once
// What tests can make the device do that the program never asks of it. Only the device layer
// and the tests include this header.
//   Force_Device_Lost(device, true)        behave as if the window were not exposed
//   The_Device_Faults().Reset = code       that call returns the code until set back to 0
//   The_Device_Faults() = {}               no injected failures (tests/render's Fault_Guard)
//   Last_Draw_Used_Pass_Snaps(device)      whether the last indexed draw took its snapped
//                                          corners from the pass that wrote them

#include <cstdint>

struct IDirect3DDevice8;

// While forced, the device behaves as if its window were not exposed; an offscreen device is
// lost only this way.
void Force_Device_Lost(IDirect3DDevice8& device, bool lost);

// Failures a test can make the device report: each non-zero code is returned by that call until
// the test sets it back to 0. The program never sets any.
struct Device_Faults {
    std::int32_t Create_Direct3D;
    std::int32_t Create_Hal_Device;
    std::int32_t Create_Ref_Device;
    std::int32_t Reset;
    std::int32_t Set_Vertex_Shader;
    std::int32_t Set_Render_State;
};
Device_Faults& The_Device_Faults();

// Whether the fast device's last DrawIndexedPrimitive took its corners' snaps from the
// Share_Buffer_Work pass before it rather than snapping them itself; false on the reference device.
bool Last_Draw_Used_Pass_Snaps(const IDirect3DDevice8& device);
