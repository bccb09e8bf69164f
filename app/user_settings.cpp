#include "user_settings.h"

std::unique_ptr<QSettings> User_Settings() {
    // On Linux the native format is an INI text file under the XDG config location, named by the
    // organisation (the folder) and the application (the file).
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("duomira"),
                                       QStringLiteral("duomira"));
}
