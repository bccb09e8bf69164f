// The cache's content hash against Qt's SHA-256: the same digest whatever the sizes and however
// the bytes arrive, so keys written by earlier runs still match.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "open_model/content_hash.h"
#include "open_model/open_model.h"

namespace {

QByteArray Bytes_Of(std::size_t n) {
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    for (std::size_t i = 0; i < n; ++i) bytes[qsizetype(i)] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
}

QByteArray Qt_Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

}  // namespace

TEST(Content_Hash, AgreesWithSha256ForEverySizeAndPiece) {
    struct Row {
        std::size_t bytes, piece;
    };
    // Block edges (55, 56, 64 bytes), pieces smaller than a block and larger than the file's slices.
    const Row rows[] = {{0, 1}, {1, 1}, {55, 7}, {56, 56}, {64, 3}, {1000, 64}, {(1u << 20) + 7, 65536},
                        {3u << 20, 1u << 21}};
    Content_Hash hash;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        const QByteArray bytes = Bytes_Of(row.bytes);
        Reset(hash);  // the same hash used again: Reset starts it afresh
        for (std::size_t at = 0; at < row.bytes; at += row.piece)
            Add(hash, bytes.constData() + at, std::min(row.piece, row.bytes - at));
        EXPECT_EQ(Hex_Digest(hash), Qt_Sha256(bytes));
        EXPECT_TRUE(Hex_Digest(hash).isEmpty()) << "a spent hash gives no second digest";
    }
}

TEST(Content_Hash, FileSha256ReadsTheWholeFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("model.obj"));
    const QByteArray bytes = Bytes_Of((5u << 20) + 3);  // several of its reads
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    EXPECT_EQ(File_Sha256(path), Qt_Sha256(bytes));
    EXPECT_TRUE(File_Sha256(dir.filePath(QStringLiteral("missing.obj"))).isEmpty());
}
