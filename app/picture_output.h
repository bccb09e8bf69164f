#pragma once
// Keeping what the window shows: Application > Save Picture... (Ctrl+S) and Copy Pair (Ctrl+C).
//   Save_Picture_Click(form)             asks for a save; draws nothing (a handler)
//   Take_Asked_Picture(form)             the frame pass, right after Draw_Scene: when a save was
//                                        asked, captures that frame, asks where and how, writes it
//   Window_Settings(form)                the settings of the view on screen
//   Save_Picture_Files(frames, ...)      the writing alone, for the dialog and for tests
//   Copy_Pair_Click(form)                the pair, as Picture1 shows it, onto the clipboard
// The frame saved is the one just drawn: the pair is read back from the device, each eye is
// drawn alone from the same corners, and the settings are read before any event can move a
// control, so they are those of that frame's projection.

#include <QString>

#include "settings/settings.h"
#include "stereo/stereo.h"

class DuomiraForm;

Picture_Settings Window_Settings(const DuomiraForm& form);

// The files one save writes for `path`: the picture in settings.Format, in the file format its
// suffix names (File_Format_Named: PNG for .png and .pns, JPEG for .jpg, .jpeg and .jps), or
// with `both_eyes` the two eyes as BASE-left.png and BASE-right.png (.jpg or .jpeg, in JPEG,
// when the picture's name has that suffix); then, with `settings_path` not empty, the settings
// file. Stops at the first failure with its message; files written before it stay.
bool Save_Picture_Files(const Stereo_Frames& frames, const Picture_Settings& settings, bool both_eyes,
                        const QString& path, const QString& settings_path, QString& error);
// The file names a save uses: what was typed, whose suffix chooses the file format where it names
// one the format is written in, in any case ("x.jpg" for a PNG layout is a JPEG); with no suffix,
// or one that names nothing the format is written in ("x.bmp", "x.v2"), the format's own suffix
// is added ("x.bmp.png"), so the file is always what its name says. Then the two eyes' files,
// and the settings beside the picture, BASE-settings.txt.
QString Picture_Path(const QString& typed, Picture_Format format);
QString Eye_Path(const QString& picture_path, int eye);
QString Settings_Path(const QString& picture_path);

void Save_Picture_Click(DuomiraForm& form);
void Take_Asked_Picture(DuomiraForm& form);
void Copy_Pair_Click(DuomiraForm& form);
