#pragma once
// Application > Open Recent: the last ten files the window opened, the latest first, kept in the
// user's settings (user_settings.h) so that the next run lists them too; and the folder of the
// last one, where the Open Model dialog starts.
//   Build_Recent_Menu(form, application_menu)   the submenu, filled from the settings
//   Remember_Opened_File(form, path)            a file now on screen goes to the top
//   Recent_File_Chosen(form, path)              opens it; a file that is gone is removed, with a message
//   Last_Opened_Folder()                        where the file dialog starts; empty before any
//   With_Recent_File(list, path)                the list with path on top, once, at most ten
//   Recent_Files() / Store_Recent_Files(files)  the list as the settings keep it
// Only opening a file writes the settings; start-up reads the list for the menu and nothing else.
// recent_files.cpp keeps the list, recent_menu.cpp is the submenu (the one that opens files).

#include <QString>
#include <QStringList>

class DuomiraForm;
class QMenu;

inline constexpr int Recent_File_Count = 10;

void Build_Recent_Menu(DuomiraForm& form, QMenu* application_menu);
void Remember_Opened_File(DuomiraForm& form, const QString& path);
void Recent_File_Chosen(DuomiraForm& form, const QString& path);
QString Last_Opened_Folder();
QStringList Recent_Files();
void Store_Recent_Files(const QStringList& files);
QStringList With_Recent_File(QStringList list, const QString& path);
