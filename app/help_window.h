#pragma once
// Help: F1 anywhere in the program shows the help file, <program dir>/DuomiraHelp.html, in the
// program's own help window.
//   Install_F1_Help(form)        an application-wide filter that answers every F1 key press
//   Show_Help(form)              the help window with the help file, or a clear message that
//                                it is missing
//   Menu_Help_Help_Click(form)   posts an F1 key press to the active window, without waiting

class DuomiraForm;

void Install_F1_Help(DuomiraForm& form);
void Show_Help(DuomiraForm& form);
void Menu_Help_Help_Click(DuomiraForm& form);
