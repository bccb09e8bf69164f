// The cache key and the hashes it is made of.

#include <QCryptographicHash>
#include <QFile>

#include "open_model.h"

namespace {

// Bumped when the layout of a cache entry changes, so old entries are never read as new ones.
constexpr const char* Cache_Layout = "duomira import cache 1";

}  // namespace

QString Import_Key(const QByteArray& content_sha256, const QStringList& options,
                   const QByteArray& importer_sha256) {
    // Every part is written with its length, so no two different inputs give the same stream.
    QCryptographicHash key(QCryptographicHash::Sha256);
    auto add = [&key](const QByteArray& part) {
        key.addData(QByteArray::number(part.size()) + ':');
        key.addData(part);
    };
    add(Cache_Layout);
    add(importer_sha256);
    add(QByteArray::number(options.size()));
    for (const QString& option : options) add(option.toUtf8());
    add(content_sha256);
    return QString::fromLatin1(key.result().toHex());
}

QByteArray File_Sha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    return hash.result().toHex();
}
