#pragma once
// Inside mesh_view/: the corner pass a mesh frame runs before each eye's list, and the projection
// it shares with the figures of the last frame (Mesh_Corners).
//   Mesh_Projection v = Projection_Of(scene, view.Turn);
//   Place_Both_Eyes(view, v, places)          both eyes' screen places at once, for the figures
//   Write_Eye_Corners(scene, view, device, v, eye, out, whole)
//       whole: every field of every corner (the frame's first eye); else only the screen
//       positions, over a buffer that holds another eye's corners of the same frame (their
//       depth, the reciprocal distance, is the same for both eyes and is read back);
//       vectors false: one vertex at a time throughout (the tests hold the two ways together);
//       shaded flat, the whole pass then lights each triangle's first corner with its face
//       normal, made from its three positions in double as a model file's faces are;
//       draw_buffer: the locked buffer `out` is, for the draw that follows: the device snaps
//       the corners block by block as they are written (Share_Buffer_Work)
// The vertices are shared out on the device's threads (Share_Work); each corner is written by one
// piece from the same inputs, so the corners do not depend on the pieces.

#include "mesh_view/mesh_view.h"

Mesh_Projection Projection_Of(const Scene& scene, const Matrix3& turn);

void Write_Eye_Corners(const Scene& scene, const Mesh_View& view, IDirect3DDevice8& device,
                       const Mesh_Projection& v, int eye, Lit_Vertex* out, bool whole, bool vectors = true,
                       IDirect3DVertexBuffer8* draw_buffer = nullptr);
// For the figures: both eyes' places of every vertex as drawn (one side), the right eye's in sx and
// sy, the left eye's in tu and tv, and rhw, each as the corner pass places it; nothing else of a
// record is written.
void Place_Both_Eyes(const Mesh_View& view, const Mesh_Projection& v, Lit_Vertex* places, bool vectors = true);

// A corner's place on eye k's screen, as the design projects a face's corner (Project_Corner):
// the reciprocal camera distance is the depth, nearer larger.
struct Screen_Place {
    float sx, sy, inv;
};

inline Vector3 Turned(const Matrix3& M, const Vector3& v) {
    return {M.m[0][0] * v.x + M.m[0][1] * v.y + M.m[0][2] * v.z,
            M.m[1][0] * v.x + M.m[1][1] * v.y + M.m[1][2] * v.z,
            M.m[2][0] * v.x + M.m[2][1] * v.y + M.m[2][2] * v.z};
}

inline float Inverse_Distance(const Mesh_Projection& v, const Vector3& p) {
    return float(1.0 / (double{v.Eye_Z} - p.z + v.Focal));
}

inline float Screen_X(const Mesh_Projection& v, int k, float px, float inv) {
    const float dx = v.Eye_X[k] - px;
    return float(v.Center_X[k] + float(v.Focal_Int * dx * inv * v.Scale));
}

inline float Screen_Y(const Mesh_Projection& v, int k, float py, float inv) {
    const float dy = v.Eye_Y[k] - py;
    return float(v.Half_Height + float(v.Focal_Int * dy * inv * v.Scale));
}

// The model-space position of a vertex as drawn (a copy's is its original's).
inline const Vector3& Drawn_Position(const Mesh_View& view, std::uint32_t i) {
    const std::size_t own = view.Positions.size();
    return view.Positions[i < own ? i : view.Copy_Of[i - own]];
}
