// Where the loader finds a model definition file the user opened, and its textures.

#include <QDir>
#include <QFileInfo>

#include "open_model.h"

bool Is_Definition_File(const QString& path) {
    return path.endsWith(QStringLiteral(".def"), Qt::CaseInsensitive);
}

Model_Location Definition_Location(const QString& path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QString root = QFileInfo(folder).path();  // the folder above the file's own
    const QString models = root + "/Models";
    return {root.toStdString(), QDir(models).relativeFilePath(file.absoluteFilePath()).toStdString()};
}
