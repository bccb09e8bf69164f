#include "user_settings.h"

#include <QStandardPaths>

// Named by path, looked up at each call: a test (or a user) that points XDG_CONFIG_HOME elsewhere
// gets that folder's file. Written back when the returned object goes.
QSettings User_Settings() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QSettings(folder + "/duomira/duomira.conf", QSettings::IniFormat);
}
