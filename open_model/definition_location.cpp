// Where the loader finds a model definition file the user opened, and its textures.

#include <QDir>
#include <QFileInfo>

#include "open_model.h"

bool Is_Definition_File(const QString& path) {
    return path.endsWith(QStringLiteral(".def"), Qt::CaseInsensitive);
}

Model_Location Definition_Location(const QString& path, const std::string& program_dir) {
    const QFileInfo file(path);
    const QString models = QDir(QString::fromStdString(program_dir) + "/Models").canonicalPath();
    if (!file.isFile() || models.isEmpty()) return {program_dir, {}, {}};
    return {program_dir, QDir(models).relativeFilePath(file.canonicalFilePath()).toStdString(),
            QFileInfo(file.canonicalPath()).path().toStdString()};
}
