#pragma once
// The few things the window keeps between runs, in the user's settings: one INI file in the XDG
// config location, $XDG_CONFIG_HOME/duomira/duomira.conf (~/.config when unset). Kept there:
// Application > Limit Frame Rate, and the recent files with the last folder (recent_files.h).
// Nothing of the view or the model is kept; a run that never touches these starts as the window
// always did.
//   User_Settings()               a QSettings on that file, read when asked; each caller keeps its own keys
//   Restore_User_Settings(form)   before start-up: the menu item as the user last left it
//   (the item's toggled signal writes it back at once)

#include <QSettings>

class DuomiraForm;

QSettings User_Settings();
void Restore_User_Settings(DuomiraForm& form);
