#include "user_settings.h"

#include <QAction>
#include <QStandardPaths>

#include "app/main_window.h"

namespace {

const QString Limit_Frame_Rate_Key = QStringLiteral("limit-frame-rate");

}  // namespace

// Named by path, read when asked: a test (or a user) that points XDG_CONFIG_HOME elsewhere gets
// that folder's file. Written back when the returned object goes.
QSettings User_Settings() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QSettings(folder + "/duomira/duomira.conf", QSettings::IniFormat);
}

void Restore_User_Settings(DuomiraForm& form) {
    QAction* limit = form.Menu_Application_Limit_Frame_Rate;
    limit->setChecked(User_Settings().value(Limit_Frame_Rate_Key, false).toBool());
    QObject::connect(limit, &QAction::toggled, &form, [](bool checked) {
        QSettings settings = User_Settings();
        settings.setValue(Limit_Frame_Rate_Key, checked);
        settings.sync();
    });
}
