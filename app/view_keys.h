#pragma once
// Keys for what the pointer does: they reach the window when the control with the focus does not
// take them (a scroll bar keeps its own arrows, Home and Page keys, the list its arrows), and
// always from Picture1, which takes the focus when clicked.
//   Left / Right / Up / Down   turn the model as a drag of View_Key_Step pixels that way would,
//                              through the same turn and into the same log as a drag
//   Home                       the Default button: the sliders' defaults, the turn kept
//   + / -                      Scale one large step up / down, as a click beside its thumb
//   Page Up / Page Down        Depth one large step up / down
//   View_Key_Pressed(form, key)   answers one key; false: not one of these

class DuomiraForm;

inline constexpr int View_Key_Step = 10;  // pixels of pointer motion an arrow key stands for: 0.1 radian

bool View_Key_Pressed(DuomiraForm& form, int key);
