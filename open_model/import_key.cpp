// The cache key and the hashes it is made of.

#include <QCryptographicHash>
#include <QFile>

#include "open_model.h"
#include "open_model/content_hash.h"

namespace {

// Bumped when the layout of a cache entry changes, so old entries are never read as new ones.
// 2: an import that read other files is kept under a second key made with them.
constexpr const char* Cache_Layout = "duomira import cache 2";

// Every part is written with its length, so no two different inputs give the same stream.
void Add_Part(QCryptographicHash& key, const QByteArray& part) {
    key.addData(QByteArray::number(part.size()) + ':');
    key.addData(part);
}

}  // namespace

QString Import_Key(const QByteArray& content_sha256, const QStringList& options,
                   const QByteArray& importer_sha256) {
    QCryptographicHash key(QCryptographicHash::Sha256);
    const auto add = [&key](const QByteArray& part) { Add_Part(key, part); };
    add(Cache_Layout);
    add(importer_sha256);
    add(QByteArray::number(options.size()));
    for (const QString& option : options) add(option.toUtf8());
    add(content_sha256);
    return QString::fromLatin1(key.result().toHex());
}

QString Side_Files_Key(const QString& key, const QList<Side_File>& sides) {
    QCryptographicHash side_key(QCryptographicHash::Sha256);
    Add_Part(side_key, "side files");
    Add_Part(side_key, key.toLatin1());
    Add_Part(side_key, QByteArray::number(sides.size()));
    for (const Side_File& side : sides) {
        Add_Part(side_key, side.Listed);
        Add_Part(side_key, side.Value);
    }
    return QString::fromLatin1(side_key.result().toHex());
}

QByteArray File_Sha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    Content_Hash hash;
    Reset(hash);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 got; (got = file.read(buffer.data(), buffer.size())) != 0;) {
        if (got < 0) return {};
        Add(hash, buffer.constData(), std::size_t(got));
    }
    return Hex_Digest(hash);
}
