#include "recent_files.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "app/main_window.h"
#include "app/model_opener.h"
#include "app/user_settings.h"
#include "model/host.h"

namespace {

constexpr const char* Files_Key = "recent/files";
constexpr const char* Folder_Key = "recent/folder";

void Store(const QStringList& files) {
    User_Settings()->setValue(Files_Key, files);
}

// Filled each time it opens, from what the settings hold then: another window of the program may
// have opened a file since. Only then, since clearing it deletes its actions, and a chosen one is
// still on the stack while its file opens. "&1 name" ... "1&0 name", the path as the tip.
void Fill_Recent_Menu(DuomiraForm& form) {
    QMenu* menu = form.Menu_Application_Recent;
    menu->clear();
    const QStringList files = Recent_Files();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString number = i + 1 < 10 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* action = menu->addAction(number + ' ' + QFileInfo(files[i]).fileName().replace('&', "&&"));
        action->setObjectName(QStringLiteral("Menu_Application_Recent_%1").arg(i + 1));
        action->setToolTip(files[i]);
        action->setStatusTip(files[i]);
        const QString path = files[i];
        QObject::connect(action, &QAction::triggered, &form, [&form, path] { Recent_File_Chosen(form, path); });
    }
    menu->setEnabled(!files.isEmpty());
}

}  // namespace

QStringList With_Recent_File(QStringList list, const QString& path) {
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > Recent_File_Count) list.removeLast();
    return list;
}

QStringList Recent_Files() {
    QStringList files = User_Settings()->value(Files_Key).toStringList();
    // A hand-edited file may hold anything: only absolute paths, once each, ten at most.
    QStringList kept;
    for (const QString& file : files)
        if (QFileInfo(file).isAbsolute() && !kept.contains(file) && kept.size() < Recent_File_Count) kept.append(file);
    return kept;
}

QString Last_Opened_Folder() {
    return User_Settings()->value(Folder_Key).toString();
}

void Build_Recent_Menu(DuomiraForm& form, QMenu* application_menu) {
    form.Menu_Application_Recent = new QMenu(QStringLiteral("Open &Recent"), application_menu);
    form.Menu_Application_Recent->setObjectName("Menu_Application_Recent");
    application_menu->addMenu(form.Menu_Application_Recent)->setObjectName("Menu_Application_Recent");
    QObject::connect(form.Menu_Application_Recent, &QMenu::aboutToShow, &form, [&form] { Fill_Recent_Menu(form); });
    form.Menu_Application_Recent->setEnabled(!Recent_Files().isEmpty());  // a menu never shown is never filled
}

void Remember_Opened_File(DuomiraForm& form, const QString& path) {
    Store(With_Recent_File(Recent_Files(), path));
    User_Settings()->setValue(Folder_Key, QFileInfo(path).absolutePath());
    form.Menu_Application_Recent->setEnabled(true);
}

void Recent_File_Chosen(DuomiraForm& form, const QString& path) {
    if (QFileInfo::exists(path)) return Open_Model_Files(form, {path});
    QStringList files = Recent_Files();
    files.removeAll(path);
    Store(files);
    form.Menu_Application_Recent->setEnabled(!files.isEmpty());
    Show_Message(Open_Failure_Message(path, QStringLiteral("it is no longer there")).toStdString() +
                 "; it is removed from Open Recent.");
}
