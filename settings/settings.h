#pragma once
// The settings that decide a picture, and the key=value file that keeps them.
//   Picture_Settings                       everything a picture is made from; defaults are start-up's
//   Set_Picture_Setting(key, value, s)     one key, as the file and the snapshot tool's options give it
//   Parse_Settings(text, s, error)         a whole file over s
//   Settings_Text(s)                       every setting in effect, as Parse_Settings reads it back
//   Record_Drag / Model_Chosen(history)    the run's view history a saved file replays
// Errors: a refusal is false with a message in a std::string (for the file, "line N: ..." on the
// first bad line); nothing here throws or ends the process. One table of keys serves the file,
// the options and the usage line.
// Window-free (no Qt at all): the window, the snapshot tool and the fuzzer share it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stereo/stereo.h"
#include "view/view.h"

enum class Lighting_Mode { Off, Flat, Gouraud };

// The axes an imported file may be stood on, as duomira-import --up names them.
inline constexpr const char* Up_Axes[] = {"+y", "+z", "-y", "-z", "+x", "-x"};

struct Rotation {
    float X, Y;  // radians, about x then y, applied to the model as loaded
};

// The most pictures one run makes, however they are asked for (a turntable, rotate lines).
inline constexpr int Max_Views = 3600;

// Everything that decides a picture; defaults are the window's at start-up.
struct Picture_Settings {
    std::string Model;  // an entry name ("Sphere") or a path to a .def file
    std::string Up;     // an imported file's up axis, one of Up_Axes; empty: what the file says
    int Separation = Img_Sep_Range.Default, Depth = Depth_Range.Default, FOV = FOV_Range.Default,
        Scale = Scale_Range.Default;
    bool Cross = false, Texture = false;
    Lighting_Mode Lighting = Lighting_Mode::Off;
    std::vector<Drag_Motion> Drag;    // the window's drags since the model was chosen, in order
    std::vector<Rotation> Rotations;  // one picture per rotation; none: one in the file's orientation
    int Turntable = 0;                // N > 0: N pictures a full turn about y instead
    Picture_Format Format = Picture_Format::Pair;
    Anaglyph_Mode Anaglyph = Anaglyph_Mode::Dubois;
    bool Swap = false;               // interlaced formats: the right eye on the even lines
    int Screen_X = 0, Screen_Y = 0;  // interlaced formats: the picture's place on the screen
    int Fps = 24;                    // the videos' frames a second
    // The drawing surface, pixels: Picture1's inner size, in physical pixels (twice 673 x 281 on a
    // screen of device pixel ratio 2).
    int Surface_Width = Window_Surface.Picture_Width, Surface_Height = Window_Surface.Picture_Height;
    int Zoom = 1;                               // 1..8: the picture that many times wider and higher
    int Screen_Width = Reference_Screen_Width;  // pixels: Screen_Factor = Screen_Width / 1152
    Screen_Geometry Screen{};                   // the screen the figures in millimetres are for
};

// Sets one setting from its text, as the file and the command line give it. Keys are the
// command line's option names without "--". False with a message for an unknown key or a bad value.
bool Set_Picture_Setting(const std::string& key, const std::string& value, Picture_Settings& settings,
                         std::string& error);
bool Is_Picture_Setting(const std::string& key);
// The placement the settings give a picture: its place on the screen and the swap.
Picture_Placement Placement_Of(const Picture_Settings& settings);
// "cross", "texture" and "swap" are switches: bare on a command line, true|false in a file.
bool Is_Flag_Setting(const std::string& key);
// Every key in the file's order, with what a usage line shows for its value (nullptr: a switch).
struct Setting_Usage {
    const char* Name;
    const char* Value;
    bool Repeatable;
};
std::vector<Setting_Usage> Picture_Setting_Usage();

// The settings file: one key=value a line; blank lines and lines starting with '#' are skipped,
// blanks around keys and values too, and a UTF-8 byte-order mark before the first line. "rotate"
// may come several times (one picture each); any other key once. A line may be 1 MiB long.
// Applies the file over `settings`; false with "line N: ..." on the first error, which quotes at
// most the first 60 bytes of a value or a line.
bool Parse_Settings(const std::string& text, Picture_Settings& settings, std::string& error);
// Every setting in effect, in a form Parse_Settings reads back to the same values; floats are
// written with as many digits as they need to come back bit for bit.
std::string Settings_Text(const Picture_Settings& settings);

// ---- The run's view history ------------------------------------------------------------------

// Room for this many drag steps a model; far more than minutes of dragging take.
inline constexpr std::size_t Drag_Log_Capacity = 1 << 16;

// What the settings of a view need beyond the controls: the entry last chosen, as the settings
// file names it, and the drags since, in order, so that a saved file turns the model the same
// way again. The log's room is taken once; a drag beyond it is not recorded and Drag_Log_Full
// says so.
struct View_History {
    std::string Model_Name;
    std::vector<Drag_Motion> Drag_Log;
    bool Drag_Log_Full = false;
};

void Record_Drag(View_History& history, std::int16_t dx, std::int16_t dy);
// A model chosen or opened: a fresh orientation, so a new log (keeping its room).
void Model_Chosen(View_History& history, const std::string& model_name);
