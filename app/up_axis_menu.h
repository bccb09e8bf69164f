#pragma once
// Application > Up Axis: which of an imported file's axes points up, for the file on screen.
//   Build_Up_Axis_Menu(form, reopen)  the submenu (From the File, +Y, +Z, -Y, -Z, +X, -X), once
//   Up_Axis_Options(form, path)     the importer options the file is imported with ("--up +z")
//   Follow_Shown_Entry(form)        the menu shows the axis of the entry on screen, and offers
//                                   a choice only for an imported file (a .def or a shipped
//                                   entry has no axes to choose)
// Choosing an axis imports the file again through the cache (the axis is part of the key, so
// each axis is imported once) and shows it stood that way; the choice holds for the run.

#include <QString>
#include <QStringList>
#include <functional>

class DuomiraForm;

// `reopen` opens the file again (Open_Model_Files), once its axis is set.
void Build_Up_Axis_Menu(DuomiraForm& form, std::function<void(const QString& path)> reopen);
QStringList Up_Axis_Options(const DuomiraForm& form, const QString& path);
void Follow_Shown_Entry(DuomiraForm& form);
// The axis the file on screen is stood on, as --up names it; empty: the file's own.
QString Shown_Up_Axis(const DuomiraForm& form);
