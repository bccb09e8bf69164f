#pragma once
// The window's stereo modes and full screen: View > Stereo Mode, Swap Eyes on Lines, Full Screen.
//   Build_View_Menu(form)             the View menu, between Application and Help
//   Set_Stereo_Mode(form, mode)       what the menu's entries and --stereo-mode do; not saved
//   Draw_Frame(form, stop)            the frame pass's drawing: the pair exactly as ever in the
//                                     default mode, the mode's picture otherwise, and the full
//                                     screen picture while it is shown; a mesh's pair cut short
//                                     when `stop` (if given) says so between the frame's steps,
//                                     then false, and nothing shown
//   Window_Placement(form)            Picture1's place on the screen, for the interlaced lines
//   Set_Full_Screen(form, on)         F11 and View > Full Screen; Esc leaves
// Handlers only set the mode and the switches; the frame pass draws.

#include <QString>
#include <cstddef>
#include <functional>

#include "stereo/stereo.h"

class DuomiraForm;

// One entry of Stereo Mode, in the menu's order: its caption, its name on the command line
// (--stereo-mode) and what it shows.
struct Stereo_Mode_Entry {
    const char* Caption;
    const char* Name;
    Stereo_Mode Mode;
};
inline constexpr std::size_t Stereo_Mode_Count = 12;
extern const Stereo_Mode_Entry Stereo_Mode_Entries[Stereo_Mode_Count];

// The entry of a command-line name, or nullptr.
const Stereo_Mode_Entry* Stereo_Mode_Named(const QString& name);

void Build_View_Menu(DuomiraForm& form);
void Set_Stereo_Mode(DuomiraForm& form, const Stereo_Mode& mode);
void Set_Swap_Lines(DuomiraForm& form, bool swap);
void Set_Full_Screen(DuomiraForm& form, bool on);

// The screen position of Picture1's top-left pixel in physical pixels, and the swap.
Picture_Placement Window_Placement(const DuomiraForm& form);
bool Draw_Frame(DuomiraForm& form, const std::function<bool()>& stop = {});
