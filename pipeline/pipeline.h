#pragma once
// The per-frame geometry, in the order a frame runs it:
//   Init_Light(scene)       once at start-up: the unit vector toward the light
//   Cull_Faces(scene)       Draw_List[1..Visible_Count] = faces either camera sees from the front
//   Project_Faces(scene)    screen corners of both eyes, mean distances, then shading when
//                           lighting is on, then Sort_Faces(1, Visible_Count)
//   Shade_Flat / Shade_Gouraud(scene)   lit corner colours of the listed faces
//   Sort_Faces(scene, lo, hi)           Draw_List[lo..hi] farthest first
// Errors: none of its own. Every stored value follows numeric.h: a fault is a thrown Fault and
// nothing here catches it.

#include <cstdint>

#include "model/scene.h"

void Init_Light(Scene& scene);
void Cull_Faces(Scene& scene);
void Project_Faces(Scene& scene);
void Shade_Flat(Scene& scene);
void Shade_Gouraud(Scene& scene);
void Sort_Faces(Scene& scene, std::int16_t lo, std::int16_t hi);

// How many faces of the draw list eye k (0 or 1) sees from the front, by the same test as
// Cull_Faces: the faces that eye's image keeps.
std::int16_t Faces_Seen_By_Eye(const Scene& scene, int eye);

// The two steps of shading, for the shaders above and for tests:
//   Intensity(scene, n)       diffuse share of the light for normal n, 0 and up (1 when n faces
//                             the light; above 1 only for normals longer than 1)
//   Scaled_Color(c, I)        face colour 0x00RRGGBB with each component times I, floored and
//                             held at 255 so that no component spills into the byte above
float Intensity(const Scene& scene, const Vector3& n);
std::int32_t Scaled_Color(std::int32_t c, float I);
