#include "up_axis_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "app/main_window.h"
#include "app/model_opener.h"
#include "settings/settings.h"

namespace {

// The shown entry's file when it is one that is imported, else empty.
QString Shown_Import(const DuomiraForm& form) {
    const Model_Opener& opener = *form.Opener;
    const qsizetype i = opener.Shown_Entry - Shipped_Entry_Count;
    if (i < 0 || i >= opener.Opened.size() || Is_Definition_File(opener.Opened[i])) return {};
    return opener.Opened[i];
}

using Reopen = std::function<void(const QString& path)>;

void Choose_Axis(DuomiraForm& form, const QString& axis, const Reopen& reopen) {
    const QString path = Shown_Import(form);
    if (path.isEmpty()) return;
    if (axis.isEmpty())
        form.Opener->Up_Axes.remove(path);
    else
        form.Opener->Up_Axes.insert(path, axis);
    reopen(path);
}

QAction* Add_Axis(DuomiraForm& form, QMenu* menu, QActionGroup* group, const QString& caption,
                  const QString& axis, const Reopen& reopen) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(axis.isEmpty() ? QStringLiteral("Menu_Up_Axis_File")
                                         : "Menu_Up_Axis_" + QString(axis).replace('+', 'P').replace('-', 'M'));
    action->setCheckable(true);
    action->setData(axis);
    group->addAction(action);
    QObject::connect(action, &QAction::triggered, &form,
                     [&form, axis, reopen] { Choose_Axis(form, axis, reopen); });
    return action;
}

}  // namespace

void Build_Up_Axis_Menu(DuomiraForm& form, std::function<void(const QString& path)> reopen) {
    // Under Open Model..., whose files it is for.
    QMenu* application = form.findChild<QMenu*>("Menu_Application");
    auto* menu = new QMenu(QStringLiteral("&Up Axis"), application);
    menu->setObjectName("Menu_Application_Up_Axis");
    QAction* after_open = application->actions().value(application->actions().indexOf(form.Menu_Application_Open) + 1);
    application->insertMenu(after_open, menu);
    auto* group = new QActionGroup(menu);
    Add_Axis(form, menu, group, QStringLiteral("From the &File"), {}, reopen)->setChecked(true);
    menu->addSeparator();
    for (const char* axis : Up_Axes) {
        const QString name = QString::fromLatin1(axis);
        Add_Axis(form, menu, group, name.toUpper(), name, reopen);
    }
    form.Menu_Application_Up_Axis = menu;
    menu->setEnabled(false);  // nothing imported on screen yet
}

QStringList Up_Axis_Options(const DuomiraForm& form, const QString& path) {
    const QString axis = form.Opener->Up_Axes.value(path);
    return axis.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--up"), axis};
}

QString Shown_Up_Axis(const DuomiraForm& form) {
    const QString path = Shown_Import(form);
    return path.isEmpty() ? QString() : form.Opener->Up_Axes.value(path);
}

void Follow_Shown_Entry(DuomiraForm& form) {
    QMenu* menu = form.Menu_Application_Up_Axis;
    if (!menu) return;
    menu->setEnabled(!Shown_Import(form).isEmpty());
    const QString axis = Shown_Up_Axis(form);
    for (QAction* action : menu->actions())
        if (action->isCheckable() && action->data().toString() == axis) action->setChecked(true);
}
