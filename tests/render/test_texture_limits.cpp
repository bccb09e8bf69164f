// Images that declare more pixels than a texture may have are refused from their headers,
// before any pixel buffer exists: each is a small file that would decode to 100 MB or more.
// The peak memory of each refusal is measured in a child process (tests/support/load_probe).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "render/renderer.h"
#include "render_test_support.h"
#include "support/load_probe.h"
#include "support/test_files.h"

namespace {

constexpr long Max_Growth_Kb = 8 * 1024;  // the file's bytes and the decoder's state, no pixels

void Put_Be32(QByteArray& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.append(char(v >> shift & 0xFF));
}

std::uint32_t Crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

QByteArray Png_Chunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    Put_Be32(chunk, std::uint32_t(data.size()));
    const QByteArray body = QByteArray(type) + data;
    chunk += body;
    Put_Be32(chunk, Crc32(body));
    return chunk;
}

// A valid 8-bit RGB PNG of width x height whose pixel data is all zeros, compressed: the rows of
// a 5000 x 5000 image take some 75 KB. For larger sizes only the first rows are given.
QByteArray Png_Bomb(std::uint32_t width, std::uint32_t height) {
    QByteArray header;
    Put_Be32(header, width);
    Put_Be32(header, height);
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, not interlaced
    const qsizetype rows = std::min<qsizetype>(height, 5000);
    const QByteArray raw(rows * (1 + 3 * qsizetype(std::min<std::uint32_t>(width, 5000))), '\0');
    const QByteArray zlib = qCompress(raw, 9).mid(4);  // qCompress puts the length first
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Png_Chunk("IHDR", header) + Png_Chunk("IDAT", zlib) +
           Png_Chunk("IEND", {});
}

// A small JPEG whose frame header claims width x height; the decoder pads the missing data.
QByteArray Jpeg_Bomb(int width, int height) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg = Encoded(image, "jpg");
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    jpeg[sof + 5] = char(height >> 8), jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8), jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

// A GIF whose screen and only frame are width x height, with one pixel of data.
QByteArray Gif_Bomb(int width, int height) {
    const auto le16 = [](int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); };
    return QByteArray("GIF89a") + le16(width) + le16(height) + QByteArray("\x80\x00\x00", 3) +
           QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6) + "," + le16(0) + le16(0) + le16(width) + le16(height) +
           QByteArray("\x00\x02\x02\x44\x01\x00", 6) + ";";
}

// A run-length encoded 8-bit BMP of width x height painted by runs of 255 pixels: every pixel
// covered, some 40 bytes a row.
QByteArray Bmp_Rle_Bomb(int width, int height) {
    const auto le = [](std::uint32_t v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i) b.append(char(v >> (8 * i) & 0xFF));
        return b;
    };
    QByteArray row;
    for (int left = width; left > 0; left -= 255) row += QByteArray(1, char(std::min(left, 255))) + '\x01';
    row += QByteArray("\x00\x00", 2);
    QByteArray data = row.repeated(height);
    data.chop(2);
    data += QByteArray("\x00\x01", 2);
    const QByteArray palette = le(0x000000, 4) + le(0x00FF8000, 4);
    const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
    return "BM" + le(offset + std::uint32_t(data.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) +
           le(std::uint32_t(width), 4) + le(std::uint32_t(height), 4) + le(1, 2) + le(8, 2) + le(1, 4) +
           le(std::uint32_t(data.size()), 4) + le(2835, 4) + le(2835, 4) + le(2, 4) + le(0, 4) + palette +
           data;
}

QByteArray Svg_Bomb(int width, int height) {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
               "<rect width=\"100%\" height=\"100%\" fill=\"red\"/></svg>")
        .arg(width)
        .arg(height)
        .toUtf8();
}

// A program directory whose Textures/ holds Warm.png, which the probe loads first; each case's
// image is written beside it and loaded in a probe process of its own.
class Texture_Limits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("Textures"));
        ASSERT_TRUE(
            QFile::copy(DUOMIRA_SOURCE_DIR "/data/Textures/Cube.png", dir.path() + "/Textures/Warm.png"));
    }
    Probe_Result Probe(const char* name, const QByteArray& bytes) const {
        EXPECT_TRUE(Write_File(dir.path() + "/Textures/" + name, bytes)) << name;
        return Run_Load_Probe(dir.path().toStdString(), "texture", name);
    }

    QTemporaryDir dir;
};

TEST_F(Texture_Limits, HugeImagesAreRefusedFromTheirHeaders) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"bomb.png", Png_Bomb(5000, 5000)},      {"giant.png", Png_Bomb(100000, 100000)},
        {"bomb.jpg", Jpeg_Bomb(6000, 6000)},     {"giant.jpg", Jpeg_Bomb(60000, 60000)},
        {"bomb.gif", Gif_Bomb(5000, 5000)},      {"bomb.bmp", Bmp_Rle_Bomb(5000, 5000)},
        {"bomb.svg", Svg_Bomb(5000, 5000)},      {"giant.svg", Svg_Bomb(100000, 100000)},
        {"one-too-wide.png", Png_Bomb(4097, 1)},
    };
    const std::string refused = Texture_Failure_Message(Err_Out_Of_Memory);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_LT(k.bytes.size(), 512 * 1024);
        const Probe_Result r = Probe(k.name, k.bytes);
        EXPECT_EQ(r.Outcome, refused);
        EXPECT_GE(r.Growth_Kb, 0);
        EXPECT_LT(r.Growth_Kb, Max_Growth_Kb);
    }
}

// The same files at sizes that are allowed load: the refusals above are the size's alone.
TEST_F(Texture_Limits, TheSameFilesLoadAtAllowedSizes) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"edge.png", Png_Bomb(4096, 16)}, {"small.jpg", Jpeg_Bomb(64, 48)},
        {"small.gif", Gif_Bomb(64, 48)},  {"small.bmp", Bmp_Rle_Bomb(600, 4)},
        {"small.svg", Svg_Bomb(64, 48)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(Probe(name, bytes).Outcome, "loads") << name;
}

}  // namespace
