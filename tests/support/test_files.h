#pragma once
// Files a Qt test makes for itself, their folders made first:
//   ASSERT_TRUE(Write_File(dir.filePath("a/b.obj"), "v 0 0 0\n"));
//   ASSERT_TRUE(Copy_File(DUOMIRA_PROGRAM_DIR "/Models/Cube.def", dir.filePath("mine/Models/Box.def")));
// False when the folder, the opening, the copy or any byte of the write fails.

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

inline bool Copy_File(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}
