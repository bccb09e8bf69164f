#pragma once
// Start-up, steps 1 to 11; main then enters Frame_Loop (step 12), which never returns.
//   Start_Up(form)               show the window, the view values, the model list, the device
//   Screen_Factor_For(pixels)    screen width in pixels / 1152, as float32

class DuomiraForm;

void Start_Up(DuomiraForm& form);
float Screen_Factor_For(int screen_width_pixels);
