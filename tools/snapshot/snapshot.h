#pragma once
// Pictures of the viewer's pipeline and device rendered without any window:
//   Parse_Snapshot_Options(args, options, error)   the command line; false: a usage error
//   Render_Pictures(options, sink)                  load once, then for each view: turn, cull,
//                                                   project, draw, compose; sink takes each picture
//   Render_Snapshot(options, stats)                 the first view's pair alone
//   Stats_Lines(picture) / Json_Report(...)         what --stats and --json print
// A bad model or texture ends the process through the host (its message, exit code 1), as in
// the window.

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "stereo/stereo.h"
#include "view/view.h"

struct Snapshot_Options {
    Picture_Settings Picture;  // everything that decides the pictures: the settings file's keys
    bool Stats = false, Json = false, Help = false;
    bool Reference_Device = false;    // draw with the reference device rather than the fast one
    std::string Output;               // OUT; several pictures go to OUT-000.png, OUT-001.png...
    const char* File_Format = "PNG";  // what OUT's suffix names: "PNG" or "JPG"; "MPO" or "VIDEO"
    std::string Save_Settings;        // --save-settings FILE: the settings in effect, written there
    bool Publish_Imports = true;      // false: the import cache is only read (see Import_Request)
};

// The four numbers of the window's Information panel.
using Snapshot_Stats = Panel_Statistics;

// "usage: duomira-snapshot [-h|--help] [--separation N] ... [--json] [MODEL] OUT.png", from the
// option tables.
std::string Snapshot_Usage();

// What --help adds below the usage line.
inline constexpr const char* Snapshot_Model_Help =
    "MODEL is a shipped entry (Cube, Sphere, BoxFrame, Doughnut), a .def or .dmesh file, or any 3D\n"
    "file that duomira-import reads; such a file is imported, every triangle of it, through the\n"
    "cache in ~/.cache/duomira/imports.\n"
    "MODEL may be left out when a --settings file names it; several views go to OUT-000.png, ...";

// Options apply in their order: a --settings file sets what it names at its place, and an option
// after it overrides that. MODEL may be left out when a settings file names the model.
bool Parse_Snapshot_Options(const std::vector<std::string>& args, Snapshot_Options& options,
                            std::string& error);

struct Snapshot_Picture {
    int Index;         // 0, 1, ... in the order of the views
    std::string Path;  // where it goes
    QImage Image;      // in the format asked for
    QSize Size;        // the image's, also once the image is let go
    Snapshot_Stats Stats;
    Comfort_Figures Comfort;
    Screen_Parallax Screen;  // the parallax on one screen, for the formats made for one
};

// The views: one per --rotate value, or --turntable N of them a full turn about y, or one as
// loaded. The model is read once; each view starts from it as loaded (and turned by the
// settings' drags). Returns false as soon as the sink does.
bool Render_Pictures(const Snapshot_Options& options,
                     const std::function<bool(const Snapshot_Picture&)>& sink);

// The first view's pair as drawn into the back buffer. Uses The_Host().Program_Dir as the
// program's directory.
QImage Render_Snapshot(const Snapshot_Options& options, Snapshot_Stats& stats);

// OUT itself for a single picture, otherwise OUT with -NNN before its suffix.
std::string Picture_Output_Path(const std::string& out, int index, int count);
int View_Count(const Picture_Settings& settings);

// --stats: "faces=F triangles=T visible_faces=VF visible_triangles=VT", then a line of the
// per-eye counts, one of the parallax figures, for the pair and the side-by-side files one of
// where the two images lie, and one of the verdict, in key=value form. The verdict line's mode is
// "parallel" or "cross" for the pair and the side-by-side files, the format's name otherwise,
// with the one-screen parallax for the formats made for one screen.
std::string Stats_Line(const Snapshot_Stats& stats);
std::string Stats_Lines(const Snapshot_Picture& picture, const Picture_Settings& settings);
// --json: the settings in effect and every picture's figures, one object.
std::string Json_Report(const Picture_Settings& settings, const std::vector<Snapshot_Picture>& pictures);
