#pragma once
// One frame of the viewer's pipeline and device rendered without any window:
//   Parse_Snapshot_Options(args, options, error)   the command line; false: a usage error
//   Render_Snapshot(options, stats)                 load, rotate, cull, project, draw; the frame
// A bad model or texture ends the process through the host (its message, exit code 1), as in
// the window.

#include <QImage>
#include <string>
#include <vector>

#include "view/view.h"

struct Snapshot_Options {
    // Slider and check box values, as the window's controls would hold them: the defaults.
    int Separation = Img_Sep_Range.Default, Depth = Depth_Range.Default, FOV = FOV_Range.Default,
        Scale = Scale_Range.Default;
    bool Cross = false, Texture = false;
    enum class Lighting { Off, Flat, Gouraud } Shading = Lighting::Off;
    bool Rotate = false;
    float Rotate_X = 0, Rotate_Y = 0;           // radians
    int Screen_Width = Reference_Screen_Width;  // pixels: Screen_Factor = Screen_Width / 1152
    bool Stats = false, Help = false;
    bool Reference_Device = false;  // draw with the reference device rather than the fast one
    std::string Model;   // an entry name ("Sphere"), a .def file, or any file duomira-import reads
    std::string Output;  // the PNG to write
};

// The four numbers of the window's Information panel.
using Snapshot_Stats = Panel_Statistics;

// Picture1's inner area, pixels.
inline constexpr int Snapshot_Width = Window_Surface.Picture_Width,
                     Snapshot_Height = Window_Surface.Picture_Height;

// "usage: duomira-snapshot [-h|--help] [--separation N] ... [--stats] MODEL OUT.png", from the option table.
std::string Snapshot_Usage();

// What --help adds below the usage line.
inline constexpr const char* Snapshot_Model_Help =
    "MODEL is a shipped entry (Cube, Sphere, BoxFrame, Doughnut), a .def file, or any 3D file that\n"
    "duomira-import reads; such a file is imported through the cache in ~/.cache/duomira/imports.";

bool Parse_Snapshot_Options(const std::vector<std::string>& args, Snapshot_Options& options,
                            std::string& error);

// The frame as drawn into the back buffer. Uses The_Host().Program_Dir as the program's directory.
QImage Render_Snapshot(const Snapshot_Options& options, Snapshot_Stats& stats);

// "faces=F triangles=T visible_faces=VF visible_triangles=VT"
std::string Stats_Line(const Snapshot_Stats& stats);
