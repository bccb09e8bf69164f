#pragma once
// The window grows with a screen wider than the 1152 pixels it is laid out for, as the images
// do (view/view.h, Layout_Growth), so that the default pair keeps its share of the picture.
//   Grow_With_Screen(form)   at start-up, before the picture is measured: every control's
//                            place and size, the client area and the fonts, Layout_Growth times
// On a 1152-pixel screen, and wherever the device pixel ratio alone makes up the screen factor,
// it changes nothing: the window is the layout table's, pixel for pixel.

class DuomiraForm;

void Grow_With_Screen(DuomiraForm& form);
