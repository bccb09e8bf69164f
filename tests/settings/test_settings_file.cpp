// The settings file: what it reads, what it refuses and where, and that writing and reading
// back gives the same settings.

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace {

bool Same(const Picture_Settings& a, const Picture_Settings& b) {
    return Settings_Text(a) == Settings_Text(b);
}

TEST(Settings, RoundTripKeepsEveryValue) {
    Picture_Settings s;
    s.Model = "/home/me/models/My Cube=1.def";
    s.Up = "-x";
    s.Separation = 32;
    s.Depth = 0;
    s.FOV = 75;
    s.Scale = 1;
    s.Cross = true;
    s.Texture = true;
    s.Lighting = Lighting_Mode::Gouraud;
    s.Drag = {{3, -2}, {-32768, 32767}, {0, 1}};
    s.Rotations = {{0.1f, -0.2f}, {1e-30f, 3.14159274f}, {0.3f, 0.0f}};
    s.Format = Picture_Format::Checkerboard;
    s.Anaglyph = Anaglyph_Mode::Green_Magenta;
    s.Swap = true;
    s.Screen_X = -3;
    s.Screen_Y = 101;
    s.Fps = 30;
    s.Zoom = 8;
    s.Surface_Width = 1346;
    s.Surface_Height = 562;
    s.Screen_Width = 1920;
    s.Screen.Dpi = 91.79;
    s.Screen.Eye_Mm = 58.5;
    s.Screen.Viewing_Mm = 450;
    Picture_Settings back;
    std::string error;
    ASSERT_TRUE(Parse_Settings(Settings_Text(s), back, error)) << error;
    EXPECT_EQ(back.Model, s.Model);
    EXPECT_EQ(back.Up, "-x");
    EXPECT_EQ(back.Drag.size(), 3u);
    EXPECT_EQ(back.Drag[1].Dx, -32768);
    ASSERT_EQ(back.Rotations.size(), 3u);
    for (int i = 0; i < 3; ++i) {  // bit for bit
        EXPECT_EQ(back.Rotations[i].X, s.Rotations[i].X);
        EXPECT_EQ(back.Rotations[i].Y, s.Rotations[i].Y);
    }
    EXPECT_EQ(back.Screen.Dpi, s.Screen.Dpi);
    EXPECT_EQ(back.Surface_Height, 562);
    EXPECT_EQ(back.Screen_X, -3);
    EXPECT_TRUE(back.Swap);
    EXPECT_TRUE(Same(back, s)) << Settings_Text(back);
    // The interlaced formats' keys and the videos' rate stay out of a file at their defaults, so
    // a file of another format reads as it always did.
    const std::string plain = Settings_Text(Picture_Settings{});
    for (const char* key : {"swap=", "screen-origin=", "fps="})
        EXPECT_EQ(plain.find(key), std::string::npos) << key;
    // The defaults come back as the defaults, and a turntable too.
    Picture_Settings turning;
    turning.Turntable = 36;
    Picture_Settings read;
    ASSERT_TRUE(Parse_Settings(Settings_Text(turning), read, error)) << error;
    EXPECT_EQ(read.Turntable, 36);
    EXPECT_TRUE(Same(read, turning));
}

TEST(Settings, CommentsBlanksAndSpacesAreSkipped) {
    Picture_Settings s;
    std::string error;
    ASSERT_TRUE(
        Parse_Settings("# a view\n\n  depth = 80  \r\nformat=anaglyph\nrotate=0.5,0\nrotate=1,2", s, error))
        << error;
    EXPECT_EQ(s.Depth, 80);
    EXPECT_EQ(s.Format, Picture_Format::Anaglyph);
    EXPECT_EQ(s.Rotations.size(), 2u);
    EXPECT_EQ(s.FOV, 20);  // untouched
}

TEST(Settings, ErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"depth=10\ncolour=red\n", "line 2: unknown key 'colour'"},
        {"# x\n\nfov=76\n", "line 3: bad value for fov: '76'"},
        {"separation=31", "line 1: bad value for separation: '31'"},
        {"scale=", "line 1: bad value for scale: ''"},
        {"depth=5\n\njust words\n", "line 3: expected key=value, found 'just words'"},
        {"zoom=2\nzoom=3\n", "line 2: zoom given twice"},
        {"zoom=9", "line 1: bad value for zoom: '9'"},
        {"surface=10x281", "line 1: bad value for surface: '10x281'"},
        {"surface=673", "line 1: bad value for surface: '673'"},
        {"cross=yes", "line 1: bad value for cross: 'yes'"},
        {"lighting=bright", "line 1: bad value for lighting: 'bright'"},
        {"format=gif", "line 1: bad value for format: 'gif'"},
        {"anaglyph=green", "line 1: bad value for anaglyph: 'green'"},
        {"screen-origin=4", "line 1: bad value for screen-origin: '4'"},
        {"screen-origin=1,99999", "line 1: bad value for screen-origin: '1,99999'"},
        {"fps=0", "line 1: bad value for fps: '0'"},
        {"rotate=0.5", "line 1: bad value for rotate: '0.5'"},
        {"rotate=nan,0", "line 1: bad value for rotate: 'nan,0'"},
        {"drag=1,2;3", "line 1: bad value for drag: '1,2;3'"},
        {"drag=1,40000", "line 1: bad value for drag: '1,40000'"},
        {"turntable=0", "line 1: bad value for turntable: '0'"},
        {"dpi=inf", "line 1: bad value for dpi: 'inf'"},
        {"eye-mm=0", "line 1: bad value for eye-mm: '0'"},
        {"model=", "line 1: bad value for model: ''"},
        {"up=y", "line 1: bad value for up: 'y'"},  // written as the file writes it: +y
        {"up=+w", "line 1: bad value for up: '+w'"},
        // A message quotes a short excerpt, never a whole long value or line.
        {"depth=12345678901234567890123456789012345678901234567890123456789012345",
         "line 1: bad value for depth: '123456789012345678901234567890123456789012345678901234567...'"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9x",
         "line 1: expected key=value, found "
         "'\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9...'"},
    };
    for (const Case& c : cases) {
        Picture_Settings s;
        std::string error;
        EXPECT_FALSE(Parse_Settings(c.text, s, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // A line beyond 1 MiB is refused by its length, whatever it holds; the drag line of a full
    // drag log, the longest a saved file has, is not.
    Picture_Settings s;
    std::string error;
    EXPECT_FALSE(Parse_Settings("depth=5\n" + std::string((1 << 20) + 1, 'x') + "\n", s, error));
    EXPECT_EQ(error, "line 2: longer than 1048576 characters");
    std::string drag = "drag=";
    for (std::size_t i = 0; i < Drag_Log_Capacity; ++i) drag += i == 0 ? "-32768,-32768" : ";-32768,-32768";
    EXPECT_TRUE(Parse_Settings(drag, s, error)) << error;
    EXPECT_EQ(s.Drag.size(), Drag_Log_Capacity);
}

// A UTF-8 byte-order mark, which editors may put first and the user never sees, is skipped;
// anywhere else it is part of the text.
TEST(Settings, ByteOrderMarkIsSkipped) {
    Picture_Settings s;
    std::string error;
    EXPECT_TRUE(Parse_Settings("\xEF\xBB\xBFmodel=Cube\ndepth=80\n", s, error)) << error;
    EXPECT_EQ(s.Model, "Cube");
    EXPECT_EQ(s.Depth, 80);
    EXPECT_FALSE(
        Parse_Settings("depth=8\n\xEF\xBB\xBF"
                       "fov=30\n",
                       s, error));
    EXPECT_EQ(error,
              "line 2: unknown key '\xEF\xBB\xBF"
              "fov'");
}

// A model name with a line break cannot be written without starting another key: it is left out.
TEST(Settings, AModelNameCannotAddKeys) {
    Picture_Settings s;
    s.Model = "x.def\nzoom=8";
    const std::string text = Settings_Text(s);
    EXPECT_EQ(text.find("zoom=8"), std::string::npos);
    Picture_Settings back;
    std::string error;
    ASSERT_TRUE(Parse_Settings(text, back, error)) << error;
    EXPECT_EQ(back.Zoom, 1);
    EXPECT_TRUE(back.Model.empty());
}

}  // namespace
