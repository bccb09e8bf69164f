// Texture loading: every image kind the models may name, every way a file can be unusable, the
// names that must not leave the Textures folder, and the texture's life across loads and resets.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "render_test_support.h"
#include "support/fake_host.h"

namespace {

// 5 x 3 pixels, each a different colour.
QImage Sample_Image() {
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgb(40 * x, 100 * y, 255 - 30 * x));
    return image;
}

QImage Palette_Image() {
    QImage image(6, 2, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(10, 20, 30)});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) image.setPixel(x, y, (x + y) % 3);
    return image;
}

void Put_U16(QByteArray& b, std::uint32_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8 & 0xFF));
}
void Put_U32(QByteArray& b, std::uint32_t v) {
    Put_U16(b, v & 0xFFFF);
    Put_U16(b, v >> 16);
}

// A BMP with the 40-byte header, written by hand for the kinds Qt does not write.
QByteArray Bmp(int width, int height, int bits, int compression, const QByteArray& palette,
               const QByteArray& data, std::uint32_t image_size) {
    QByteArray b("BM");
    const std::uint32_t offset = 14 + 40 + std::uint32_t(palette.size());
    Put_U32(b, offset + std::uint32_t(data.size()));
    Put_U32(b, 0);
    Put_U32(b, offset);
    Put_U32(b, 40);
    Put_U32(b, std::uint32_t(width));
    Put_U32(b, std::uint32_t(height));
    Put_U16(b, 1);
    Put_U16(b, std::uint32_t(bits));
    Put_U32(b, std::uint32_t(compression));
    Put_U32(b, image_size);
    Put_U32(b, 2835), Put_U32(b, 2835);
    Put_U32(b, std::uint32_t(palette.size() / 4)), Put_U32(b, 0);
    return b + palette + data;
}

// 2 x 2 at 16 bits (5-5-5): bottom row red, green; top row blue, white.
QByteArray Bmp_16() {
    QByteArray data;
    Put_U16(data, 0x7C00), Put_U16(data, 0x03E0), Put_U16(data, 0x001F), Put_U16(data, 0x7FFF);
    return Bmp(2, 2, 16, 0, {}, data, 0);
}

// 4 x 2, run-length encoded 8 bits, palette red and green. The default stream: a run of four
// red (bottom row), end of row, a run of one green, three pixels given one by one (red, green,
// red) and a padding byte, end of bitmap.
QByteArray Bmp_Rle8(
    const QByteArray& data = QByteArray("\x04\x00\x00\x00\x01\x01\x00\x03\x00\x01\x00\x00\x00\x01", 14)) {
    QByteArray palette;
    Put_U32(palette, 0x00FF0000), Put_U32(palette, 0x0000FF00);
    return Bmp(4, 2, 8, 1, palette, data, std::uint32_t(data.size()));
}

QByteArray Cut(const QByteArray& b, qsizetype drop) {
    return b.left(b.size() - drop);
}

QByteArray Fixture(const char* name) {
    QFile f(QStringLiteral(DUOMIRA_SOURCE_DIR "/tests/render/fixtures/") + name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

struct Textures : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("Textures/sub");
        host = std::make_unique<Fake_Host>();  // the program's directory is not the root read from
        Init_Direct3D_Offscreen(renderer, 16, 16);
    }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + "/Textures/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::uint32_t Texel(int x, int y) const {
        return renderer.Texture->Texels.at(std::size_t(y) * renderer.Texture->Width + x) & 0xFFFFFF;
    }
    // Load_Texture that must fail: the code it reported.
    std::int32_t Failing_Load(const std::string& name) {
        host->Shown_Messages.clear();
        try {
            Load_Texture(renderer, root, name);
        } catch (const Process_Ended& e) {
            EXPECT_EQ(e.Exit_Code, 1);
            EXPECT_EQ(host->Messages(),
                      std::vector<std::string>{Texture_Failure_Message(renderer.Current_Error)});
            EXPECT_EQ(renderer.Texture, nullptr);
            return renderer.Current_Error;
        }
        ADD_FAILURE() << name << " loaded";
        return D3D_OK;
    }
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();  // holds Textures/
    std::unique_ptr<Fake_Host> host;
    Renderer renderer{};
};

TEST_F(Textures, EveryImageKindBecomes32Bits) {
    Write("rgb.png", Encoded(Sample_Image(), "png"));
    Write("rgb.bmp", Encoded(Sample_Image(), "bmp"));
    Write("palette.bmp", Encoded(Palette_Image(), "bmp"));
    Write("palette.png", Encoded(Palette_Image(), "png"));
    Write("rgb16.bmp", Bmp_16());
    Write("rle8.bmp", Bmp_Rle8());
    Write("gradient.gif", Fixture("gradient.gif"));
    Write("photo.jpg", Encoded(Sample_Image().scaled(40, 24), "jpg"));
    Write("sub/inner.png", Encoded(Sample_Image(), "png"));
    struct Case {
        const char* name;
        int width, height;
        int x, y;
        std::uint32_t texel;  // at x, y; 0 for a lossy image, not compared
    };
    const Case cases[] = {
        {"rgb.png", 5, 3, 4, 2, 0xA0C887},        {"rgb.bmp", 5, 3, 1, 1, 0x2864E1},
        {"palette.bmp", 6, 2, 2, 1, 0xFF0000},    {"palette.png", 6, 2, 1, 0, 0x0000FF},
        {"rgb16.bmp", 2, 2, 0, 1, 0xF80000},      {"rgb16.bmp", 2, 2, 1, 0, 0xF8F8F8},
        {"rle8.bmp", 4, 2, 3, 0, 0xFF0000},       {"rle8.bmp", 4, 2, 0, 1, 0xFF0000},
        {"rle8.bmp", 4, 2, 0, 0, 0x00FF00},       {"rle8.bmp", 4, 2, 2, 0, 0x00FF00},
        {"gradient.gif", 37, 23, 0, 0, 0},        {"photo.jpg", 40, 24, 0, 0, 0},
        {"sub\\inner.png", 5, 3, 0, 0, 0x0000FF}, {"sub/inner.png", 5, 3, 2, 1, 0x5064C3},
    };
    for (const Case& k : cases) {
        Load_Texture(renderer, root, k.name);
        ASSERT_NE(renderer.Texture, nullptr) << k.name;
        EXPECT_EQ(renderer.Texture->Width, k.width) << k.name;
        EXPECT_EQ(renderer.Texture->Height, k.height) << k.name;
        if (k.texel != 0) {
            EXPECT_EQ(Texel(k.x, k.y), k.texel) << k.name;
        }
    }
    EXPECT_TRUE(host->Messages().empty());
}

TEST_F(Textures, UnusableFilesEndWithTheTextureMessage) {
    const QByteArray png = Encoded(Sample_Image(), "png"), bmp = Encoded(Sample_Image(), "bmp");
    const QByteArray gif = Fixture("gradient.gif"), jpg = Encoded(Sample_Image(), "jpg");
    Write("empty.png", {});
    Write("junk.png", QByteArray("this is not an image at all"));
    Write("short.png", Cut(png, 20));
    Write("short.bmp", Cut(bmp, 4));
    Write("header.bmp", bmp.left(30));
    Write("short-palette.bmp", Cut(Encoded(Palette_Image(), "bmp"), 1));
    Write("short16.bmp", Cut(Bmp_16(), 2));
    Write("short-rle.bmp", Cut(Bmp_Rle8(), 2));
    // Streams of the stated size that still leave pixels unpainted.
    Write("rle-one-row.bmp", Bmp_Rle8(QByteArray("\x04\x00\x00\x00", 4)));
    Write("rle-row-ended-early.bmp", Bmp_Rle8(QByteArray("\x04\x00\x00\x00\x02\x01\x00\x01", 8)));
    Write("rle-delta.bmp", Bmp_Rle8(QByteArray("\x04\x00\x00\x02\x00\x01\x04\x01\x00\x01", 10)));
    Write("rle-overlong-run.bmp", Bmp_Rle8(QByteArray("\x05\x00\x00\x00\x04\x01\x00\x01", 8)));
    // Found by fuzzing: a chunk after the pixels that claims 792 MB, which the decoder would ask for.
    Write("chunk-beyond-end.png", Cut(png, 12) + QByteArray("\x2f\x3e\x00\x26zTXt", 8) + "short");
    Write("short.gif", Cut(gif, 30));
    Write("short.jpg", Cut(jpg, 40));
    QImage wide(9000, 1, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    Write("wide.png", Encoded(wide, "png"));
    QFile outside(dir.path() + "/outside.png");
    outside.open(QIODevice::WriteOnly);
    outside.write(png);
    outside.close();
    // Links inside Textures/: the file each reaches decides, not the name.
    QFile::link("junk.png", dir.path() + "/Textures/in-link.png");
    QFile::link("../outside.png", dir.path() + "/Textures/out-link.png");
    QFile::link("..", dir.path() + "/Textures/up");
    struct Case {
        std::string name;
        std::int32_t code;
    };
    const Case cases[] = {
        {"missing.png", Err_File_Not_Found},
        {"sub", Err_File_Not_Found},  // a folder
        {"empty.png", Err_Invalid_Data},
        {"junk.png", Err_Invalid_Data},
        {"short.png", Err_Invalid_Data},
        {"short.bmp", Err_Invalid_Data},
        {"header.bmp", Err_Invalid_Data},
        {"short-palette.bmp", Err_Invalid_Data},
        {"short16.bmp", Err_Invalid_Data},
        {"short-rle.bmp", Err_Invalid_Data},
        {"rle-one-row.bmp", Err_Invalid_Data},
        {"rle-row-ended-early.bmp", Err_Invalid_Data},
        {"rle-delta.bmp", Err_Invalid_Data},
        {"rle-overlong-run.bmp", Err_Invalid_Data},
        {"chunk-beyond-end.png", Err_Invalid_Data},
        {"short.gif", Err_Invalid_Data},
        {"short.jpg", Err_Invalid_Data},
        {"wide.png", Err_Out_Of_Memory},
        {"", Err_Name_Refused},
        {"../outside.png", Err_Name_Refused},
        {"..\\outside.png", Err_Name_Refused},
        {"sub/../../outside.png", Err_Name_Refused},
        {"sub\\..\\x.png", Err_Name_Refused},
        {"..", Err_Name_Refused},
        {"sub/..x", Err_File_Not_Found},  // only a whole ".." component climbs
        {(dir.path() + "/outside.png").toStdString(), Err_Name_Refused},
        {"\\outside.png", Err_Name_Refused},
        {"in-link.png", Err_Invalid_Data},
        {"out-link.png", Err_Name_Refused},
        {"up/outside.png", Err_Name_Refused},
    };
    for (const Case& k : cases) EXPECT_EQ(Failing_Load(k.name), k.code) << k.name;
}

// For a model the user opened: a texture that cannot be read is a code, and the one in use
// stays in use; a good one replaces it as Load_Texture would.
TEST_F(Textures, TrialKeepsTheCurrentTextureUntilANewOneLoads) {
    Write("rgb.png", Encoded(Sample_Image(), "png"));
    Write("junk.png", QByteArray("this is not an image at all"));
    Load_Texture(renderer, root, "rgb.png");
    SetTexture(*renderer.Device, 0, renderer.Texture.get());
    const IDirect3DTexture8* kept = renderer.Texture.get();
    const std::pair<std::string, std::int32_t> failing[] = {{"missing.png", Err_File_Not_Found},
                                                            {"junk.png", Err_Invalid_Data},
                                                            {"../rgb.png", Err_Name_Refused}};
    for (const auto& [name, code] : failing) {
        EXPECT_EQ(Try_Load_Texture(renderer, root, name), code) << name;
        EXPECT_EQ(renderer.Texture.get(), kept);
        EXPECT_EQ(renderer.Device->Stage0, kept);
    }
    EXPECT_TRUE(host->Messages().empty());
    EXPECT_EQ(Try_Load_Texture(renderer, root, "rgb.png"), D3D_OK);
    EXPECT_NE(renderer.Texture, nullptr);
    EXPECT_EQ(renderer.Device->Stage0, nullptr);  // never left pointing at the released one
    EXPECT_EQ(Texel(4, 2), 0xA0C887u);
}

TEST(Texture_Message, CodeInSignedDecimal) {
    EXPECT_EQ(Texture_Failure_Message(Err_File_Not_Found), "Error -2005529776 while loading texture.");
}

// The texture is released before the next one is read, and the device is never left pointing
// at it; a reset keeps it (managed pool), and it is not read again.
TEST_F(Textures, LifeAcrossLoadsAndResets) {
    Write("rgb.png", Encoded(Sample_Image(), "png"));
    Load_Texture(renderer, root, "rgb.png");
    SetTexture(*renderer.Device, 0, renderer.Texture.get());
    Load_Texture(renderer, root, "rgb.png");
    EXPECT_EQ(renderer.Device->Stage0, nullptr);
    const IDirect3DTexture8* loaded = renderer.Texture.get();

    QFile::remove(dir.path() + "/Textures/rgb.png");
    Force_Device_Lost(*renderer.Device, true);
    EXPECT_EQ(TestCooperativeLevel(*renderer.Device), D3DERR_DEVICELOST);
    Force_Device_Lost(*renderer.Device, false);
    Init_Device(renderer, false);
    EXPECT_EQ(renderer.Texture.get(), loaded);
    EXPECT_EQ(Texel(4, 2), 0xA0C887u);

    auto scene = std::make_unique<Scene>();
    scene->Texture_On = true;
    scene->Visible_Count = 1;
    scene->Draw_List[1] = 1;
    const float xs[4] = {0, 16, 16, 0}, ys[4] = {0, 0, 16, 16}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int j = 0; j < 4; ++j)
        scene->Lit_Vertices[0][1][j] = Corner_At(xs[j], ys[j], 0xFFFFFF, us[j], vs[j]);
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(Pixel(*renderer.Device, 15, 15), 0xA0C887u);

    EXPECT_NE(Failing_Load("rgb.png"), D3D_OK);  // gone from the disk: the old copy is released
    Draw_Scene(*scene, renderer);                // and nothing still points at it
    EXPECT_EQ(Pixel(*renderer.Device, 15, 15), 0xFFFFFFu);
}

}  // namespace
