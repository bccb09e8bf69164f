#pragma once
// What an import had to leave out, on one line under the panels while its model is shown:
//   Show_Import_Warnings(form, warnings)   the line for the model now on screen: the warnings of
//                                          its last import, or no line at all when there are none
// The opener calls it when a file is opened, the watch when a changed file is imported again, so
// the line always speaks of the version on screen. The window has a fixed size: it grows by the
// line's height while the line is there and goes back to its own size after.
// Errors: none.

#include <QStringList>

class DuomiraForm;

void Show_Import_Warnings(DuomiraForm& form, const QStringList& warnings);
