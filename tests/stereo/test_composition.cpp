// The stereo formats from eye images: which image lands where, and the anaglyph arithmetic.

#include <gtest/gtest.h>

#include <QImageReader>
#include <QTemporaryDir>
#include <cmath>

#include "stereo/stereo.h"

namespace {

QImage Filled(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The left eye's image red on its left half, the right eye's cyan on its right half.
struct Test_Pattern {
    QImage Left = Filled({8, 4}, qRgb(0, 0, 0)), Right = Filled({8, 4}, qRgb(0, 0, 0));
    Test_Pattern() {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                Left.setPixel(x, y, qRgb(255, 0, 0));
                Right.setPixel(x + 4, y, qRgb(0, 255, 255));
            }
    }
};

TEST(Anaglyph, LeftOnlyRedAndRightOnlyCyanLandInTheirChannels) {
    const Test_Pattern p;
    for (Anaglyph_Mode mode : {Anaglyph_Mode::Dubois, Anaglyph_Mode::Half_Colour, Anaglyph_Mode::Gray}) {
        const QImage a = Anaglyph(p.Left, p.Right, mode);
        const QRgb left_only = a.pixel(1, 1), right_only = a.pixel(6, 1);
        EXPECT_GT(qRed(left_only), 60) << int(mode);
        EXPECT_EQ(qGreen(left_only), 0) << int(mode);
        EXPECT_EQ(qBlue(left_only), 0) << int(mode);
        EXPECT_EQ(qRed(right_only), 0) << int(mode);
        EXPECT_GT(qGreen(right_only), 100) << int(mode);
        EXPECT_GT(qBlue(right_only), 100) << int(mode);
    }
}

// Worked by hand from the matrices: each channel rounded, then held within 0..255.
TEST(Anaglyph, DuboisWithClamping) {
    struct Case {
        QRgb left, right, expected;
    };
    const Case cases[] = {
        // red 0.437*255 = 111.4; green and blue negative, held at 0
        {qRgb(255, 0, 0), qRgb(0, 0, 0), qRgb(111, 0, 0)},
        // blue 1.234*255 = 314.7, held at 255; red -0.007*255 held at 0; green 0.009*255 = 2.3
        {qRgb(0, 0, 0), qRgb(0, 0, 255), qRgb(0, 2, 255)},
        // red .437*100 + .449*150 + .164*200 - .011*50 - .032*100 - .007*150 = 139.05
        // green -.062*100 - .062*150 - .024*200 + .377*50 + .761*100 + .009*150 = 76.0
        // blue -.048*100 - .05*150 - .017*200 - .026*50 - .093*100 + 1.234*150 = 158.8
        {qRgb(100, 150, 200), qRgb(50, 100, 150), qRgb(139, 76, 159)},
        // white stays white: the rows of the two matrices sum to 1.0, 0.999 and 1.0
        {qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const QImage a = Anaglyph(Filled({1, 1}, c.left), Filled({1, 1}, c.right), Anaglyph_Mode::Dubois);
        EXPECT_EQ(a.pixel(0, 0) & 0xFFFFFF, c.expected & 0xFFFFFF)
            << std::hex << c.left << " " << c.right << " gave " << a.pixel(0, 0);
    }
}

TEST(Anaglyph, GraySceneStaysGrayInHalfColour) {
    for (int v : {0, 1, 77, 128, 200, 254, 255}) {
        const QImage eye = Filled({2, 2}, qRgb(v, v, v));
        EXPECT_EQ(Anaglyph(eye, eye, Anaglyph_Mode::Half_Colour).pixel(1, 1), qRgb(v, v, v)) << v;
        EXPECT_EQ(Anaglyph(eye, eye, Anaglyph_Mode::Gray).pixel(1, 1), qRgb(v, v, v)) << v;
    }
}

Stereo_Frames Marked_Frames() {
    Stereo_Frames f;
    f.Pair = Filled({20, 6}, qRgb(10, 10, 10));
    f.Eye[Right_Eye] = Filled({10, 6}, qRgb(200, 0, 0));
    f.Eye[Left_Eye] = Filled({10, 6}, qRgb(0, 0, 200));
    return f;
}

// JPS and PNS hold the right eye's image on the left, each half the picture's size, and both
// files open with QImageReader (the PNG form exactly, the JPEG form near enough).
TEST(Side_By_Side, RightEyeFirstAndTheFilesOpen) {
    const Stereo_Frames f = Marked_Frames();
    QTemporaryDir dir;
    for (Picture_Format format : {Picture_Format::Pns, Picture_Format::Jps}) {
        const QImage both = Compose_Picture(f, format, Anaglyph_Mode::Dubois);
        ASSERT_EQ(both.size(), QSize(20, 6));
        EXPECT_EQ(both.copy(0, 0, 10, 6), f.Eye[Right_Eye]);
        EXPECT_EQ(both.copy(10, 0, 10, 6), f.Eye[Left_Eye]);

        const QString path = dir.filePath(QString("pair") + Picture_Suffix(format));
        QString error;
        ASSERT_TRUE(Write_Picture(both, path, Image_File_Format(format), error)) << error.toStdString();
        QImageReader reader(path);  // the suffix says nothing to it: the content decides
        EXPECT_EQ(reader.format(), format == Picture_Format::Jps ? "jpeg" : "png");
        const QImage read = reader.read();
        ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(read.size(), QSize(20, 6));
        EXPECT_NEAR(qRed(read.pixel(5, 3)), 200, 4);
        EXPECT_NEAR(qBlue(read.pixel(15, 3)), 200, 4);
        if (format == Picture_Format::Pns) {
            EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), both);
        }
    }
}

TEST(Compose_Picture, EachFormatTakesItsImages) {
    const Stereo_Frames f = Marked_Frames();
    EXPECT_EQ(Compose_Picture(f, Picture_Format::Pair, Anaglyph_Mode::Dubois), f.Pair);
    EXPECT_EQ(Compose_Picture(f, Picture_Format::Left, Anaglyph_Mode::Dubois), f.Eye[Left_Eye]);
    EXPECT_EQ(Compose_Picture(f, Picture_Format::Right, Anaglyph_Mode::Dubois), f.Eye[Right_Eye]);
    // Left blue goes to red through the left matrix; right red to green and blue.
    const QImage a = Compose_Picture(f, Picture_Format::Anaglyph, Anaglyph_Mode::Gray);
    EXPECT_EQ(a.pixel(0, 0), qRgb(23, 60, 60));  // .114 * 200 and .299 * 200, rounded
}

}  // namespace
