#pragma once
// Inside mesh_view/: runs of a view's triangles that an eye certainly sees from behind, so that
// the eye's list skips them without the device reading a corner of them.
//   Make_Facing_Runs(view, order, count)    at load, from the index order as drawn (one side,
//                                           `count` indices): each run's bounding ball and
//                                           cone of normals; the room of the two below
//   Mark_Hidden_Runs(view, device, v, first_eye, last_eye)   each frame, before its lists: for
//                                           those eyes, which runs each side may leave out
//                                           (view.Hidden), on the device's threads
//   Kept_Ranges(view, eye)                  each eye: view.Ranges filled with the runs to draw,
//                                           both sides, in the list's order; returns how many
//   Block_Needed(view, block, eye)          in the corner pass: whether a block of vertices has
//                                           a corner of a run the eye draws (else its corners
//                                           need not be written for that eye)
// A run is left out only when every triangle in it is certain to come out clockwise-culled from
// the device's own snapped corners (the bound is written above Certainly_Hidden in
// facing_runs.cpp); where in doubt a run is drawn, so the pixels are those of the whole list.
// Nothing here allocates per frame. Errors: none; a run the load cannot bound (a triangle
// without area, normals spread over a half sphere) is always drawn.

#include <cstdint>

#include "mesh_view/mesh_view.h"

inline constexpr std::uint32_t Facing_Run_Triangles = 32;
inline constexpr std::uint32_t Facing_Block_Vertices = 64;

void Make_Facing_Runs(Mesh_View& view, const std::uint32_t* order, std::size_t count);
// False when nothing is left out this frame (every bit clear).
bool Mark_Hidden_Runs(Mesh_View& view, IDirect3DDevice8& device, const Mesh_Projection& v, int first_eye,
                      int last_eye);
std::uint32_t Kept_Ranges(Mesh_View& view, int eye);
// Whether eye `eye`'s list, as marked, uses a corner of block `block` of the view's own vertices
// (Facing_Block_Vertices of them and their copies, both sides).
bool Block_Needed(const Mesh_View& view, std::uint32_t block, int eye);
