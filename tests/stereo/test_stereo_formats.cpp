// The formats for other stereo equipment: which eye lands on which screen line, the 3D TV
// halves, the green-magenta anaglyph, and the files read back by tools nobody here wrote
// (exiftool for MPO and JPS, ffmpeg for the wiggle animation).

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "stereo/stereo.h"
#include "support/run_program.h"

namespace {

QImage Filled(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

constexpr QRgb Red = qRgb(220, 30, 30), Blue = qRgb(20, 40, 230);

// Left eye red, right eye blue, each 4 x 2.
Stereo_Frames Two_Colours(QSize size = {4, 2}) {
    Stereo_Frames f;
    f.Pair = Filled({size.width() * 2, size.height()}, qRgb(9, 9, 9));
    f.Eye[Left_Eye] = Filled(size, Red);
    f.Eye[Right_Eye] = Filled(size, Blue);
    return f;
}

// The picture's rows as letters, L for the left eye's colour, R for the right's.
std::string Eyes_Of(const QImage& image) {
    std::string rows;
    for (int y = 0; y < image.height(); ++y) {
        if (y) rows += '/';
        for (int x = 0; x < image.width(); ++x) rows += image.pixel(x, y) == Red ? 'L' : 'R';
    }
    return rows;
}

// The screen's own lines decide: an odd place on the screen, or the swap, trades the eyes.
TEST(Interlaced, EachEyeKeepsItsScreenLines) {
    struct Case {
        Picture_Format format;
        int x, y;
        bool swap;
        const char* eyes;
    };
    using F = Picture_Format;
    const Case cases[] = {
        {F::Row_Interlaced, 0, 0, false, "LLLL/RRRR"},
        {F::Row_Interlaced, 1, 0, false, "LLLL/RRRR"},  // a column to the right: rows unchanged
        {F::Row_Interlaced, 0, 1, false, "RRRR/LLLL"},  // a row down: the eyes trade rows
        {F::Row_Interlaced, 0, -1, false, "RRRR/LLLL"},  // partly above the screen's top
        {F::Row_Interlaced, 0, 0, true, "RRRR/LLLL"},
        {F::Column_Interlaced, 0, 0, false, "LRLR/LRLR"},
        {F::Column_Interlaced, 1, 0, false, "RLRL/RLRL"},
        {F::Column_Interlaced, 0, 7, false, "LRLR/LRLR"},
        {F::Column_Interlaced, -3, 0, true, "LRLR/LRLR"},
        {F::Checkerboard, 0, 0, false, "LRLR/RLRL"},
        {F::Checkerboard, 1, 0, false, "RLRL/LRLR"},
        {F::Checkerboard, 1, 1, false, "LRLR/RLRL"},
        {F::Checkerboard, 0, 0, true, "RLRL/LRLR"},
    };
    for (const Case& c : cases) {
        const QImage woven =
            Compose_Picture(Two_Colours(), c.format, Anaglyph_Mode::Dubois, {c.x, c.y, c.swap, {}});
        EXPECT_EQ(Eyes_Of(woven), c.eyes) << Format_Name(c.format) << " at " << c.x << "," << c.y
                                          << (c.swap ? " swapped" : "");
    }
}

// Each eye squeezed into its half, left eye first, at the eyes' size or the one asked for; an
// odd side gives the second eye the extra line.
TEST(Frame_Compatible, EachEyeFillsItsHalf) {
    struct Case {
        Picture_Format format;
        QSize eyes, asked, picture;
        QRect left;  // where the left eye lies; the right eye has the rest
    };
    using F = Picture_Format;
    const Case cases[] = {
        {F::Half_Sbs, {9, 5}, {}, {9, 5}, {0, 0, 4, 5}},
        {F::Half_Sbs, {9, 5}, {20, 6}, {20, 6}, {0, 0, 10, 6}},
        {F::Top_Bottom, {9, 5}, {}, {9, 5}, {0, 0, 9, 2}},
        {F::Top_Bottom, {8, 4}, {16, 9}, {16, 9}, {0, 0, 16, 4}},
    };
    for (const Case& c : cases) {
        const QImage both = Compose_Picture(Two_Colours(c.eyes), c.format, Anaglyph_Mode::Dubois, {0, 0, false, c.asked});
        ASSERT_EQ(both.size(), c.picture) << Format_Name(c.format);
        for (int y = 0; y < both.height(); ++y)
            for (int x = 0; x < both.width(); ++x)
                ASSERT_EQ(both.pixel(x, y), c.left.contains(x, y) ? Red : Blue)
                    << Format_Name(c.format) << " at " << x << "," << y;
    }
}

// The videos need even sides: the odd row or column is black, the eyes untouched.
TEST(Frame_Compatible, VideoFramesHaveEvenSides) {
    const Stereo_Frames f = Two_Colours({5, 3});
    const QImage full = Compose_Picture(f, Picture_Format::Sbs_Video, Anaglyph_Mode::Dubois);
    ASSERT_EQ(full.size(), QSize(10, 4));
    EXPECT_EQ(full.pixel(4, 2), Red);
    EXPECT_EQ(full.pixel(5, 2), Blue);
    EXPECT_EQ(full.pixel(5, 3), qRgb(0, 0, 0));
    EXPECT_EQ(Compose_Picture(f, Picture_Format::Half_Sbs_Video, Anaglyph_Mode::Dubois).size(), QSize(6, 4));
}

// A whole screen: a 3D TV's halves fill it, other modes keep their shape, centred on black,
// and the interlaced lines are the screen's even ones wherever the picture lands.
TEST(Full_Screen, FillsTheScreenInTheMode) {
    const Stereo_Frames f = Two_Colours({4, 2});
    const QRgb black = qRgb(0, 0, 0);
    const QImage sbs = Compose_For_Screen(f, {Picture_Format::Half_Sbs, {}}, {10, 6}, {});
    ASSERT_EQ(sbs.size(), QSize(10, 6));
    EXPECT_EQ(sbs.pixel(0, 0), Red);
    EXPECT_EQ(sbs.pixel(4, 5), Red);
    EXPECT_EQ(sbs.pixel(5, 0), Blue);
    const QImage tb = Compose_For_Screen(f, {Picture_Format::Top_Bottom, {}}, {10, 6}, {});
    EXPECT_EQ(tb.pixel(9, 2), Red);
    EXPECT_EQ(tb.pixel(0, 3), Blue);
    // 4 x 2 eyes on 10 x 7: scaled to 10 x 5, one black row above and below.
    const QImage rows = Compose_For_Screen(f, {Picture_Format::Row_Interlaced, {}}, {10, 7}, {0, 0, false, {}});
    ASSERT_EQ(rows.size(), QSize(10, 7));
    EXPECT_EQ(rows.pixel(5, 0), black);
    EXPECT_EQ(rows.pixel(5, 6), black);
    EXPECT_EQ(rows.pixel(5, 1), Blue);  // screen row 1: the right eye's
    EXPECT_EQ(rows.pixel(5, 2), Red);
    const QImage moved = Compose_For_Screen(f, {Picture_Format::Row_Interlaced, {}}, {10, 7}, {0, 1, false, {}});
    EXPECT_EQ(moved.pixel(5, 1), Red);  // a screen one row lower: row 1 is screen row 2
    const QImage left = Compose_For_Screen(f, {Picture_Format::Left, {}}, {10, 7}, {});
    EXPECT_EQ(left.pixel(5, 3), Red);
    EXPECT_EQ(left.pixel(5, 0), black);
}

// Green-magenta: the left eye behind green, the right behind magenta; white stays white.
TEST(Anaglyph, GreenMagentaPutsEachEyeBehindItsFilter) {
    const QImage white = Filled({1, 1}, qRgb(255, 255, 255)), black = Filled({1, 1}, qRgb(0, 0, 0));
    const QRgb left_only = Anaglyph(white, black, Anaglyph_Mode::Green_Magenta).pixel(0, 0);
    const QRgb right_only = Anaglyph(black, white, Anaglyph_Mode::Green_Magenta).pixel(0, 0);
    // green 1.095 * 255 held at 255; red and blue weights sum negative or near zero
    EXPECT_EQ(left_only & 0xFFFFFF, qRgb(0, 255, 0) & 0xFFFFFF);
    // red 1.258 * 255 held; green -0.096 * 255 held at 0; blue 1.021 * 255 held
    EXPECT_EQ(right_only & 0xFFFFFF, qRgb(255, 0, 255) & 0xFFFFFF);
    const QRgb both = Anaglyph(white, white, Anaglyph_Mode::Green_Magenta).pixel(0, 0);
    EXPECT_GE(qRed(both), 254);
    EXPECT_GE(qGreen(both), 254);
    EXPECT_GE(qBlue(both), 254);
}

// ---- Files read back -------------------------------------------------------------------------

// Two eyes that tell themselves apart after JPEG: a bright left half in one, a bright right
// half in the other.
Stereo_Frames Marked_Eyes() {
    Stereo_Frames f = Two_Colours({64, 32});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            f.Eye[Left_Eye].setPixel(x, y, qRgb(250, 250, 250));
            f.Eye[Right_Eye].setPixel(x + 32, y, qRgb(250, 250, 250));
        }
    return f;
}

struct Stereo_File : ::testing::Test {
    QTemporaryDir dir;
    QString Write(Picture_Format format, const Stereo_Frames& frames) {
        const QString path = dir.filePath(QString("picture") + Picture_Suffix(format));
        QString error;
        EXPECT_TRUE(Write_Picture_File(Compose_Picture(frames, format, Anaglyph_Mode::Dubois), path, format, error))
            << error.toStdString();
        return path;
    }
    // exiftool's reading of the file, every group's tags as "Group:Tag" keys.
    QJsonObject Exif(const QString& path) {
        const Run_Result r = Run_Program(QString("exiftool"), {"-j", "-a", "-G1", "-n", path});
        EXPECT_EQ(r.Status, 0) << r.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).array().at(0).toObject();
    }
};

TEST_F(Stereo_File, JpsCarriesItsStereoBlock) {
    const QString path = Write(Picture_Format::Jps, Marked_Eyes());
    const QJsonObject tags = Exif(path);
    EXPECT_EQ(tags["JPS:JPSType"].toInt(), 1);    // stereo
    EXPECT_EQ(tags["JPS:JPSLayout"].toInt(), 2);  // side by side
    EXPECT_EQ(tags["JPS:JPSFlags"].toInt(), 0);   // full size, right eye first
    QImageReader reader(path);
    const QImage read = reader.read();
    ASSERT_EQ(read.size(), QSize(128, 32)) << reader.errorString().toStdString();
    EXPECT_GT(qGreen(read.pixel(32 + 40, 16)), 200);  // right eye's bright half on the left
}

// Both images listed with their places and types; each one the eye it claims.
TEST_F(Stereo_File, MpoListsBothEyes) {
    const QString path = Write(Picture_Format::Mpo, Marked_Eyes());
    const QJsonObject tags = Exif(path);
    EXPECT_EQ(tags["MPF0:NumberOfImages"].toInt(), 2);
    EXPECT_EQ(tags["MPF0:MPFVersion"].toString(), "0100");
    EXPECT_EQ(tags["MPImage1:MPImageType"].toInt(), 0x020002);  // multi-frame, disparity
    EXPECT_EQ(tags["MPImage2:MPImageType"].toInt(), 0x020002);
    EXPECT_EQ(tags["MPImage1:MPImageStart"].toInt(), 0);
    const int first_length = tags["MPImage1:MPImageLength"].toInt();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(first_length + tags["MPImage2:MPImageLength"].toInt(), bytes.size());
    // The file stores the second image's start from the first image's MP header; exiftool gives
    // it from the file's start, where the second JPEG begins right after the first.
    EXPECT_EQ(tags["MPImage2:MPImageStart"].toInt(), first_length);
    EXPECT_TRUE(bytes.mid(first_length, 2) == "\xFF\xD8");
    const QImage left = QImage::fromData(bytes.left(first_length), "JPG");
    const QImage right = QImage::fromData(bytes.mid(first_length), "JPG");
    ASSERT_EQ(left.size(), QSize(64, 32));
    ASSERT_EQ(right.size(), QSize(64, 32));
    EXPECT_GT(qGreen(left.pixel(8, 16)), 200);
    EXPECT_LT(qGreen(left.pixel(56, 16)), 100);
    EXPECT_GT(qGreen(right.pixel(56, 16)), 200);
    // The first image's attributes name its viewpoint, the left one, and the base viewpoint.
    EXPECT_EQ(tags["MPF0:MPIndividualNum"].toInt(), 1);
    EXPECT_EQ(tags["MPF0:BaseViewpointNum"].toInt(), 1);
}

// Two frames, the left eye then the right, exactly; repeated without end (acTL's play count 0).
TEST_F(Stereo_File, WiggleAlternatesTheTwoEyes) {
    const Stereo_Frames eyes = Marked_Eyes();
    const QString path = Write(Picture_Format::Wiggle, eyes);
    const Run_Result probe = Run_Program(
        QString("ffprobe"),
        {"-v", "error", "-show_entries", "frame=pkt_duration_time:stream=codec_name", "-of", "default=nw=1", path});
    EXPECT_EQ(probe.Status, 0) << probe.Err;
    EXPECT_EQ(probe.Out, "pkt_duration_time=0.125000\npkt_duration_time=0.125000\ncodec_name=apng\n");
    const Run_Result split = Run_Program(QString("ffmpeg"), {"-v", "error", "-i", path, "-vsync", "passthrough",
                                                             dir.filePath("frame%d.png")});
    ASSERT_EQ(split.Status, 0) << split.Err;
    EXPECT_EQ(QImage(dir.filePath("frame1.png")).convertToFormat(QImage::Format_RGB32), eyes.Eye[Left_Eye]);
    EXPECT_EQ(QImage(dir.filePath("frame2.png")).convertToFormat(QImage::Format_RGB32), eyes.Eye[Right_Eye]);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qsizetype actl = bytes.indexOf("acTL");
    ASSERT_GT(actl, 0);
    EXPECT_EQ(bytes.mid(actl + 4, 8), QByteArray("\0\0\0\2\0\0\0\0", 8));  // 2 frames, 0: forever
}

}  // namespace
