#pragma once
// The few choices the window keeps between runs, in the user's settings
// ($XDG_CONFIG_HOME/duomira/duomira.conf): only Application > Limit Frame Rate. Nothing of the
// view or the model is kept; a run that never touches these starts as the window always did.
//   Restore_User_Settings(form)   before start-up: the menu item as the user last left it
//   (the item's toggled signal writes it back at once)

class DuomiraForm;

void Restore_User_Settings(DuomiraForm& form);
