#pragma once
// The window laid out: its size and place, the menu bar and every control, built from the one
// table of controls (control_table.h), positions in twips (1/1440 inch; 15 twips make a pixel at
// 96 dots per inch).
//   Build_Window(form)     fixed size, no minimize or maximize button, client area and place
//   Build_Menu(form)       Application > Open Model..., Limit Frame Rate, separator, Save Picture,
//                          Copy Pair, Stereo Comfort, separator, Exit; Help > Help, separator, About
//   Build_Controls(form)   Picture1 and the three panels, every control under its own name
//   Picture_Inner_Size(form)   Picture1's inside in physical pixels, as the device draws it
// The client area below the menu bar is 674 x 457 pixels; its top-left corner is at 26,150
// on the screen.

#include <array>

#include "app/control_table.h"

class DuomiraForm;
class QFont;
class QSize;

inline constexpr int Twips_Per_Pixel = 15;

constexpr int Pixels(int twips) {
    return twips / Twips_Per_Pixel;
}

inline constexpr int Client_Width_Twips = 10110, Client_Height_Twips = 6855;
inline constexpr int Client_Width = Pixels(Client_Width_Twips), Client_Height = Pixels(Client_Height_Twips);
inline constexpr int Client_Left = Pixels(390), Client_Top = Pixels(2250);

struct Control_Layout {
    const char* Name;  // objectName
    Control_Kind Kind;
    const char* Caption;
    const char* Parent;            // the group box it sits in; nullptr for the window itself
    int Left, Top, Width, Height;  // twips, relative to the parent
    bool Right_Aligned;
    bool Enabled;
};

#define DUOMIRA_COUNT_CONTROL(...) +1
inline constexpr std::size_t Control_Count = 0 DUOMIRA_CONTROL_TABLE(DUOMIRA_COUNT_CONTROL);
#undef DUOMIRA_COUNT_CONTROL

// Every control of the window in the order of control_table.h.
extern const std::array<Control_Layout, Control_Count> Control_Table;

void Build_Window(DuomiraForm& form);
void Build_Menu(DuomiraForm& form);
void Build_Controls(DuomiraForm& form);

// The inner size and width of Picture1 in physical pixels: what start-up measures, the FOV
// handler projects onto and a saved picture's settings record.
QSize Picture_Inner_Size(const DuomiraForm& form);
int Picture_Inner_Width(const DuomiraForm& form);

// The nearest sans-serif the font system has at the given size, regular weight.
QFont Sans_Serif_Font(double points);
// The controls' text. The classic 8-point face was a narrow bitmap font; the sans-serif faces
// found here are wider, and 7 points is the largest size at which every caption fits the box
// the layout gives it.
inline constexpr double Form_Font_Points = 7.0;
