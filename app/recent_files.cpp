// The list of recent files and the last folder, as the user's settings keep them.

#include "recent_files.h"

#include <QFileInfo>
#include <QMenu>

#include "app/main_window.h"
#include "app/user_settings.h"

namespace {

constexpr const char* Files_Key = "recent/files";
constexpr const char* Folder_Key = "recent/folder";

}  // namespace

void Store_Recent_Files(const QStringList& files) {
    User_Settings().setValue(Files_Key, files);
}

QStringList With_Recent_File(QStringList list, const QString& path) {
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > Recent_File_Count) list.removeLast();
    return list;
}

QStringList Recent_Files() {
    QStringList files = User_Settings().value(Files_Key).toStringList();
    // A hand-edited file may hold anything: only absolute paths, once each, ten at most.
    QStringList kept;
    for (const QString& file : files)
        if (QFileInfo(file).isAbsolute() && !kept.contains(file) && kept.size() < Recent_File_Count) kept.append(file);
    return kept;
}

QString Last_Opened_Folder() {
    return User_Settings().value(Folder_Key).toString();
}

void Remember_Opened_File(DuomiraForm& form, const QString& path) {
    Store_Recent_Files(With_Recent_File(Recent_Files(), path));
    User_Settings().setValue(Folder_Key, QFileInfo(path).absolutePath());
    form.Menu_Application_Recent->setEnabled(true);
}
