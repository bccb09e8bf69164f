// The image reader on its own, as the importer uses it: no device, no window, and the same codes
// the device reports for the same files.

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "image/image.h"

namespace {

QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage Filled(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    return image;
}

TEST(Read_Texture_Image, CodesForEveryOutcome) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkpath("Textures/sub"));
    const QByteArray good = Png(Filled(5, 3));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath("Textures/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    write("good.png", good);
    write("sub/good.png", good);
    write("cut.png", good.left(good.size() - 20));
    write("empty.png", {});
    write("wide.png", Png(Filled(Max_Texture_Side + 1, 1)));
    write("outside.png", good);

    struct Case {
        std::string Name;
        std::int32_t Code;
        int Width;  // of the image read, when it is read
    };
    const Case cases[] = {
        {"good.png", Image_Ok, 5},
        {"sub\\good.png", Image_Ok, 5},  // '\' separates folders
        {"missing.png", Err_File_Not_Found, 0},
        {"sub", Err_File_Not_Found, 0},  // a folder is no image file
        {"cut.png", Err_Invalid_Data, 0},
        {"empty.png", Err_Invalid_Data, 0},
        {"wide.png", Err_Out_Of_Memory, 0},
        {"../Textures/good.png", Err_Name_Refused, 0},
        {root + "/Textures/good.png", Err_Name_Refused, 0},
        {"", Err_Name_Refused, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage image;
        EXPECT_EQ(Read_Texture_Image(root, c.Name, image), c.Code);
        if (c.Code == Image_Ok) {
            EXPECT_EQ(image.size(), QSize(c.Width, 3));
            EXPECT_EQ(image.pixel(4, 2), qRgb(10, 200, 30));
        }
    }
}

}  // namespace
