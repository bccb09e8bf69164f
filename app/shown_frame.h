#pragma once
// A big mesh standing still is drawn once: the frame pass draws a mesh's picture again only when
// what it would show differs from what the screen shows. The design's models are drawn every
// pass, as ever.
//   Shown_Frame_Key(form, level)     what a pass drawing the pair at `level` would show, as bytes
//   Frame_Is_On_Screen(form, level)  that picture is the one last presented and still shown
//   Note_Frame_Shown(form, level)    after a pass presented it
//   Forget_Shown_Frame(form)         the screen may no longer show it (an expose, a resize)
// The key holds every input of the mesh's picture: the view values the frame reads, the turn,
// the mesh and texture loaded, the level, the stereo mode and where the picture lies on the
// screen, the device, and the last drawing's counts (a picture's capture draws the eyes alone
// into the device, which changes them, so the next pass draws the pair again).
// No errors.

#include <cstddef>
#include <string>

class DuomiraForm;

std::string Shown_Frame_Key(const DuomiraForm& form, std::size_t level);
bool Frame_Is_On_Screen(const DuomiraForm& form, std::size_t level);
void Note_Frame_Shown(DuomiraForm& form, std::size_t level);
void Forget_Shown_Frame(DuomiraForm& form);
