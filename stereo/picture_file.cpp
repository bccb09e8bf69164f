// Files the program writes: complete or not at all.

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "stereo.h"

namespace {

// A device node or a pipe cannot be replaced by renaming a file over it (and must not be: that
// would swap the node itself for a plain file), so such a target is opened and written as it is.
bool Is_Special_File(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

QString Failure(const QString& path, const QString& reason) {
    return "cannot write " + path + ": " + reason;
}

QString Short_Write_Reason(const QFileDevice& file, qint64 written, qint64 size) {
    if (file.error() != QFileDevice::NoError) return file.errorString();
    return QString("only %1 of %2 bytes could be written (is the disk full?)")
        .arg(std::max<qint64>(written, 0))
        .arg(size);
}

// JPEG at 95, where its losses are hard to see. PNG at Qt's quality 50 (zlib level 4) rather than
// the default level: on the Sphere's pair it encodes in half the time for 3% more bytes, and the
// encoding is most of what a picture costs (a turntable of 36 spends two thirds of its time there).
int Quality_For(const char* format) {
    return qstrcmp(format, "JPG") == 0 ? 95 : 50;
}

// Opens the file unbuffered, so that write reports what reached it (a buffered flush at commit
// can lose the tail of a short write without a word), and writes every byte. A write that stops
// short (a full disk, a file size limit) need not set an error: the count tells.
bool Open_And_Write(QFileDevice& file, const QByteArray& bytes, const QString& path, QString& error) {
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = Failure(path, file.errorString());
        return false;
    }
    const qint64 written = file.write(bytes);
    if (written == bytes.size()) return true;
    error = Failure(path, Short_Write_Reason(file, written, bytes.size()));
    return false;
}

// A device or a pipe, opened and written as it is.
bool Write_In_Place(const QByteArray& bytes, const QString& path, QString& error) {
    QFile file(path);
    if (!Open_And_Write(file, bytes, path, error)) return false;
    if (file.flush()) return true;
    error = Failure(path, Short_Write_Reason(file, bytes.size(), bytes.size()));
    return false;
}

// Through a temporary file beside the target, renamed over it only once it is complete.
bool Write_Replacing(const QByteArray& bytes, const QString& path, QString& error) {
    QSaveFile file(path);
    if (!Open_And_Write(file, bytes, path, error)) {
        file.cancelWriting();  // commit would rename a truncated file into place
        return false;
    }
    if (file.commit()) return true;
    error = Failure(path, file.errorString());
    return false;
}

bool Write_Bytes(const QByteArray& bytes, const QString& path, QString& error) {
    return Is_Special_File(path) ? Write_In_Place(bytes, path, error) : Write_Replacing(bytes, path, error);
}

}  // namespace

bool Write_Picture(const QImage& image, const QString& path, const char* format, QString& error) {
    // Encoded in memory first, so that an encoder failure is told apart from a write failure.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format, Quality_For(format))) {
        error = Failure(path, "the picture could not be encoded");
        return false;
    }
    return Write_Bytes(bytes, path, error);
}

bool Write_Text_File(const std::string& text, const QString& path, QString& error) {
    return Write_Bytes(QByteArray::fromStdString(text), path, error);
}

bool Write_Picture_File(const QImage& image, const QString& path, Picture_Format format, QString& error) {
    return Write_Picture_File(image, path, format, Image_File_Format(format), error);
}

bool Write_Picture_File(const QImage& image, const QString& path, Picture_Format format, const char* file_format,
                        QString& error) {
    QByteArray bytes;
    QString reason;
    if (!Picture_File_Bytes(image, format, file_format, bytes, reason)) {
        error = Failure(path, reason);
        return false;
    }
    return Write_Bytes(bytes, path, error);
}

bool Write_File_Bytes(const QByteArray& bytes, const QString& path, QString& error) {
    return Write_Bytes(bytes, path, error);
}
