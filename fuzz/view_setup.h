#pragma once
// The window's start-up for a drawing surface of width x height pixels, without a window: the
// default view with the given switches, and the light.
//   Set_Up_View(scene, 673, 281, lighting, gouraud, texture, cross)

#include "model/scene.h"

void Set_Up_View(Scene& scene, int width, int height, bool lighting, bool gouraud, bool texture, bool cross);
