// The Open Recent submenu: what the list in the settings holds, each file a command that opens it.

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "app/main_window.h"
#include "app/model_opener.h"
#include "app/recent_files.h"
#include "model/host.h"

namespace {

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

void Build_Recent_Menu(DuomiraForm& form, QMenu* application_menu) {
    form.Menu_Application_Recent = new QMenu(QStringLiteral("Open &Recent"), application_menu);
    form.Menu_Application_Recent->setObjectName("Menu_Application_Recent");
    application_menu->addMenu(form.Menu_Application_Recent)->setObjectName("Menu_Application_Recent");
    QObject::connect(form.Menu_Application_Recent, &QMenu::aboutToShow, &form, [&form] { Fill_Recent_Menu(form); });
    form.Menu_Application_Recent->setEnabled(!Recent_Files().isEmpty());  // a menu never shown is never filled
}

void Recent_File_Chosen(DuomiraForm& form, const QString& path) {
    if (QFileInfo::exists(path)) return Open_Model_Files(form, {path});
    QStringList files = Recent_Files();
    files.removeAll(path);
    Store_Recent_Files(files);
    form.Menu_Application_Recent->setEnabled(!files.isEmpty());
    Show_Message(Open_Failure_Message(path, QStringLiteral("it is no longer there")).toStdString() +
                 "; it is removed from Open Recent.");
}
