#pragma once
// What a newcomer meets: the window says what to do and what its figures mean, and a file of
// the user's own comes up lit and textured.
//   Install_First_Use_Aids(form)   the Object box's "Choose a model…" while nothing is chosen,
//                                  what each Information figure counts (tooltips), F1 beside
//                                  Help > Help, Ctrl+Q for Exit; remembers the user turning
//                                  the lighting or the texture off
//   Opened_File_Shown(form)        a file of the user's is on screen: Gouraud lighting and the
//                                  texture go on, unless the user turned them off earlier in
//                                  the run (or chose flat shading, which is kept)
//   Eye_Counts_Text(figures)       the Information panel's per-eye line
// The four shipped entries keep their start: no lighting, no texture.

#include <QString>

#include "stereo/stereo.h"

class DuomiraForm;

// What the user did to the switches during this run.
struct Switch_Choices {
    bool Lighting_Turned_Off = false, Texture_Turned_Off = false, Flat_Chosen = false;
};

inline constexpr const char* Choose_Model_Hint = "Choose a model\u2026";

void Install_First_Use_Aids(DuomiraForm& form);
void Opened_File_Shown(DuomiraForm& form);
// "Per eye: L / R" as the panel shows it, from the faces each eye's image shows from the front.
QString Eye_Counts_Text(const Comfort_Figures& figures);
