// Where the loaders find a model definition file or a mesh file the user opened, and its textures.

#include <QDir>
#include <QFileInfo>

#include "open_model.h"

bool Is_Definition_File(const QString& path) {
    return path.endsWith(QStringLiteral(".def"), Qt::CaseInsensitive);
}

Model_Location Definition_Location(const QString& path, const std::string& program_dir) {
    const QFileInfo file(path);
    const QString models = QDir(QString::fromStdString(program_dir) + "/Models").canonicalPath();
    if (!file.isFile() || models.isEmpty()) return {program_dir, {}, {}, Model_Kind::Definition, {}};
    return {program_dir, QDir(models).relativeFilePath(file.canonicalFilePath()).toStdString(),
            QFileInfo(file.canonicalPath()).path().toStdString(), Model_Kind::Definition, {}};
}

bool Is_Mesh_File(const QString& path) {
    return path.endsWith(QStringLiteral(".dmesh"), Qt::CaseInsensitive);
}

Model_Location Mesh_Location(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) return {{}, {}, {}, Model_Kind::Mesh, {}};
    const std::string above = QFileInfo(file.canonicalPath()).path().toStdString();
    return {above, file.fileName().toStdString(), above, Model_Kind::Mesh, file.canonicalFilePath().toStdString()};
}
