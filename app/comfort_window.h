#pragma once
// Application > Stereo Comfort...: a small window beside the main one that follows the view,
// refreshed with the FPS label (once a clock second), and says whether the pair on this screen
// can be free-viewed in the current mode.
//   Stereo_Comfort_Click(form)     shows it, made on first use; it does not block the frame loop
//   Refresh_Comfort_Window(form)   the figures again, when it is shown
// Its fields (the screen's DPI or width, the eye distance, the viewing distance) set form.Screen.

class DuomiraForm;

void Stereo_Comfort_Click(DuomiraForm& form);
void Refresh_Comfort_Window(DuomiraForm& form);

// The screen's width in the pixels the picture is drawn in (physical pixels, as start-up read it
// for the screen factor), and its pixels per inch from the size the screen reports (96 when it
// reports none): the figures' millimetres are of those pixels.
int Screen_Pixels_Across(const DuomiraForm& form);
double Screen_Dpi(const DuomiraForm& form);
