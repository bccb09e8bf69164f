#pragma once
// A file a Qt test writes for itself, its folder made first:
//   ASSERT_TRUE(Write_File(dir.filePath("a/b.obj"), "v 0 0 0\n"));
// False when the folder, the opening or any byte of the write fails.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

inline bool Write_File(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
