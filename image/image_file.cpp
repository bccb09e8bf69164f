// Images from files: read the whole file, check that it is complete (for a BMP: what the header
// promises against the bytes there are), and decode with QImageReader.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <cstring>

#include "image/image.h"

namespace {

constexpr qint64 Max_File_Bytes = qint64(256) << 20;  // no texture image comes near this
// The largest pixel buffer a decoder may ask for, MiB: a texture of the largest size in the widest
// format Qt decodes into (16 bits a channel, 8 bytes a pixel). Set on every reader so that a
// format whose header gives no size is still held to it, whatever Qt's own default is.
constexpr int Max_Decode_MiB = int(qint64(Max_Texture_Side) * Max_Texture_Side * 8 >> 20);

std::uint32_t Read_U16(const QByteArray& b, qsizetype at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8;
}

std::uint32_t Read_U32(const QByteArray& b, qsizetype at) {
    return Read_U16(b, at) | Read_U16(b, at + 2) << 16;
}

std::int32_t Read_I32(const QByteArray& b, qsizetype at) {
    const std::uint32_t u = Read_U32(b, at);
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Walks a run-length encoded BMP (8 or 4 bits per pixel) and accepts it only when its runs paint
// every pixel: Qt leaves uninitialised whatever a stream skips (a delta, a row ended early) or
// never reaches (the stream stops short).
bool Rle_Covers_Every_Pixel(const QByteArray& file, std::int64_t at, std::int64_t width, std::int64_t height,
                            bool four_bits) {
    std::int64_t x = 0, y = 0;
    const auto byte = [&](std::int64_t i) { return i < file.size() ? int(std::uint8_t(file.at(i))) : -1; };
    while (true) {
        const int count = byte(at), code = byte(at + 1);
        if (count < 0 || code < 0) return false;  // the stream stops short
        at += 2;
        if (count > 0) {  // a run of `count` pixels
            x += count;
            if (x > width) return false;
            continue;
        }
        if (code == 0 || code == 1) {  // end of row, end of bitmap
            if (x != width) return false;
            x = 0, ++y;
            if (code == 1 || y == height) return y == height;
            continue;
        }
        if (code == 2) return false;  // a delta skips pixels
        x += code;                    // `code` pixels given one by one, padded to a 16-bit boundary
        if (x > width) return false;
        const std::int64_t bytes = four_bits ? (code + 1) / 2 : code;
        at += bytes + (bytes & 1);
        if (at > file.size()) return false;
    }
}

// Qt decodes a BMP whose pixel data stops short without complaint, leaving the missing rows
// uninitialised. Accept a BMP only when its headers are complete and the file holds every byte
// of pixel data they promise: the full rows of an uncompressed image, or runs covering every
// pixel of a run-length encoded one.
bool Bmp_Complete(const QByteArray& file) {
    constexpr qsizetype File_Header = 14;
    if (file.size() < File_Header + 4) return false;
    const std::uint32_t info_size = Read_U32(file, File_Header);
    const std::int64_t data_offset = Read_U32(file, 10);
    std::int64_t width = 0, height = 0, bits = 0, compression = 0;
    if (info_size == 12) {  // the old core header: 16-bit sizes, never compressed
        if (file.size() < File_Header + 12) return false;
        width = Read_U16(file, 18), height = Read_U16(file, 20), bits = Read_U16(file, 24);
    } else if (info_size >= 40 && info_size <= 124) {
        if (file.size() < File_Header + 40) return false;
        width = Read_I32(file, 18), height = Read_I32(file, 22), bits = Read_U16(file, 28);
        compression = Read_U32(file, 30);
    } else {
        return false;
    }
    if (height < 0) height = -height;  // top-down rows
    if (width <= 0 || height == 0 || width > 65536 || height > 65536) return false;
    if (data_offset < File_Header + info_size || data_offset > file.size()) return false;
    switch (compression) {
        case 0:    // uncompressed
        case 3:    // bit fields
        case 6: {  // alpha bit fields
            if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
            const std::int64_t row_bytes = (width * bits + 31) / 32 * 4;
            return row_bytes * height <= file.size() - data_offset;
        }
        case 1: return bits == 8 && Rle_Covers_Every_Pixel(file, data_offset, width, height, false);
        case 2: return bits == 4 && Rle_Covers_Every_Pixel(file, data_offset, width, height, true);
        default: return false;
    }
}

std::int32_t Read_File(const QString& path, QByteArray& bytes) {
    if (!QFileInfo(path).isFile()) return Err_File_Not_Found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Err_File_Not_Found;
    if (file.size() > Max_File_Bytes) return Err_Out_Of_Memory;
    bytes = file.readAll();
    return bytes.isEmpty() ? Err_Invalid_Data : Image_Ok;
}

std::uint32_t Read_Be32(const QByteArray& b, qsizetype at) {
    return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

// Every chunk of a PNG lies within the file, up to its IEND. The decoder takes a chunk's length
// from its header and allocates that much before reading: a few bytes claiming a chunk of
// hundreds of megabytes would have it ask for them.
bool Png_Complete(const QByteArray& file) {
    constexpr qsizetype Signature = 8, Chunk_Frame = 12;  // length, type and CRC, bytes
    for (qsizetype at = Signature; at + Chunk_Frame <= file.size();) {
        const std::uint32_t length = Read_Be32(file, at);
        if (length > std::uint32_t(file.size() - at - Chunk_Frame)) return false;
        if (file.mid(at + 4, 4) == "IEND") return true;
        at += Chunk_Frame + qsizetype(length);
    }
    return false;
}

// Qt also accepts a GIF or JPEG that stops early, filling in what is missing; a complete file ends
// with its format's trailer. A PNG must hold every chunk it declares.
bool Complete_File(const QByteArray& file) {
    if (file.startsWith("\x89PNG\r\n\x1a\n")) return Png_Complete(file);
    if (file.startsWith("BM")) return Bmp_Complete(file);
    if (file.startsWith("GIF8")) return file.endsWith(';');
    if (file.startsWith("\xFF\xD8")) return file.endsWith("\xFF\xD9");
    return true;
}

// The format its first bytes name, where they name one for certain; else "" and the reader
// guesses. Told the format, the reader goes straight to its handler: guessing, it first asks every
// image format plugin whether it can read the bytes, which loads them all and the libraries they
// link (a few milliseconds of every start that shows a texture).
QByteArray Format_Of(const QByteArray& file) {
    if (file.startsWith("\x89PNG\r\n\x1a\n")) return "png";
    if (file.startsWith("GIF8")) return "gif";
    if (file.startsWith("\xFF\xD8\xFF")) return "jpeg";
    return {};
}

std::int32_t Decode(QByteArray& bytes, QImage& image) {
    if (!Complete_File(bytes)) return Err_Invalid_Data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = Format_Of(bytes);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    reader.setAllocationLimit(Max_Decode_MiB);
    const QSize size = reader.size();  // from the header, before any pixel is decoded
    if (size.width() > Max_Texture_Side || size.height() > Max_Texture_Side) return Err_Out_Of_Memory;
    if (!reader.read(&image) || image.isNull()) return Err_Invalid_Data;
    if (image.width() > Max_Texture_Side || image.height() > Max_Texture_Side) return Err_Out_Of_Memory;
    return Image_Ok;
}

}  // namespace

std::int32_t Read_Image_File(const std::string& path, QImage& image) {
    QByteArray bytes;
    if (const std::int32_t r = Read_File(QString::fromStdString(path), bytes); r != Image_Ok) return r;
    return Decode(bytes, image);
}
