// Writing pictures and settings: complete files or a clear error, and never a damaged earlier
// file. A full disk is played by a file size limit (writes beyond it fail as on a full disk)
// and by /dev/full.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "stereo/stereo.h"
#include "support/full_disk.h"

namespace {

QImage Noise(int w, int h) {  // incompressible enough that its PNG is large
    QImage image(w, h, QImage::Format_RGB32);
    std::uint32_t x = 12345;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) image.setPixel(i, y, (x = x * 1103515245u + 12345u) >> 8);
    return image;
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Picture_File : ::testing::Test {
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(name); }
};

TEST_F(Picture_File, WritesCompleteFiles) {
    QString error;
    const QImage image = Noise(40, 30);
    ASSERT_TRUE(Write_Picture(image, Path("a.png"), "PNG", error)) << error.toStdString();
    EXPECT_EQ(QImage(Path("a.png")).convertToFormat(QImage::Format_RGB32), image);
    ASSERT_TRUE(Write_Text_File("depth=5\n", Path("a.txt"), error)) << error.toStdString();
    EXPECT_EQ(Contents(Path("a.txt")), "depth=5\n");
}

TEST_F(Picture_File, AFailedWriteLeavesTheEarlierFileIntact) {
    QString error;
    ASSERT_TRUE(Write_Text_File("the earlier file\n", Path("keep.png"), error));
    ASSERT_TRUE(Write_Text_File("earlier settings\n", Path("keep.txt"), error));
    {
        const File_Size_Limit limit(4096);
        EXPECT_FALSE(Write_Picture(Noise(200, 200), Path("keep.png"), "PNG", error));
        EXPECT_TRUE(error.contains(Path("keep.png"))) << error.toStdString();
        EXPECT_FALSE(Write_Text_File(std::string(10000, 'x'), Path("keep.txt"), error));
    }
    EXPECT_EQ(Contents(Path("keep.png")), "the earlier file\n");
    EXPECT_EQ(Contents(Path("keep.txt")), "earlier settings\n");
    // and no temporary file is left behind
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(Picture_File, FailuresAreReported) {
    QString error;
    EXPECT_FALSE(Write_Picture(Noise(8, 8), "/dev/full", "PNG", error));
    EXPECT_TRUE(error.startsWith("cannot write /dev/full")) << error.toStdString();
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());  // still the device, not a file renamed over it
    EXPECT_FALSE(Write_Picture(Noise(8, 8), Path("no/such/dir/a.png"), "PNG", error));
    EXPECT_TRUE(error.contains("no/such/dir/a.png")) << error.toStdString();
    EXPECT_FALSE(Write_Picture(QImage(), Path("empty.png"), "PNG", error));
    EXPECT_FALSE(QFileInfo::exists(Path("empty.png")));
}

}  // namespace
