#pragma once
// The user's own settings, kept between runs: one INI file in the XDG config location,
// $XDG_CONFIG_HOME/duomira/duomira.conf (~/.config when unset).
//   User_Settings()   a QSettings on that file, read when asked; each caller keeps its own keys
// Nothing the design's start-up uses comes from here: the window still starts at its defaults.

#include <QSettings>

QSettings User_Settings();
