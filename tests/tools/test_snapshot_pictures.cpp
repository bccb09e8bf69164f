// The snapshot tool's pictures in-process: a zoomed frame is the 1x frame scaled, and the eye
// images are the pair's two halves drawn alone and lined up on the model's centre.

#include <gtest/gtest.h>

#include "snapshot.h"
#include "support/fake_host.h"

namespace {

QImage Picture(std::vector<std::string> args) {
    Snapshot_Options options;
    std::string error;
    args.push_back("out.png");
    EXPECT_TRUE(Parse_Snapshot_Options(args, options, error)) << error;
    QImage image;
    Render_Pictures(options, [&](const Snapshot_Picture& p) {
        image = p.Image;
        return false;
    });
    return image;
}

// A pixel whose 5 x 5 neighbourhood is all one colour: inside a face (or the background), far
// enough from any edge that a shift of a pixel or two cannot reach it.
bool Uniform_Around(const QImage& image, int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.pixel(x + dx, y + dy) != image.pixel(x, y)) return false;
    return true;
}

// At zoom K the picture is K times wider and higher, and each 1x pixel well inside a face (flat
// shading: one colour a face) has its colour at the middle of its K x K block. The image centres
// are rounded at each size, so the two can differ by a pixel at an edge, never inside a face.
TEST(Snapshot_Pictures, ZoomedFrameIsTheFrameScaled) {
    Fake_Host host(DUOMIRA_PROGRAM_DIR);
    const QImage one = Picture({"--lighting", "flat", "--rotate", "0.4,0.7", "BoxFrame"});
    for (int k : {2, 3, 8}) {
        const QImage zoomed =
            Picture({"--lighting", "flat", "--rotate", "0.4,0.7", "--zoom", std::to_string(k), "BoxFrame"});
        ASSERT_EQ(zoomed.size(), one.size() * k) << k;
        int checked = 0, painted = 0;
        for (int y = 2; y < one.height() - 2; y += 7)
            for (int x = 2; x < one.width() - 2; x += 5) {
                if (!Uniform_Around(one, x, y)) continue;
                ++checked;
                painted += (one.pixel(x, y) & 0xFFFFFF) != 0;
                EXPECT_EQ(zoomed.pixel(k * x + k / 2, k * y + k / 2), one.pixel(x, y))
                    << k << ": " << x << "," << y;
            }
        EXPECT_GT(painted, 100) << k;  // enough of the points lie on the model, not only around it
        EXPECT_GT(checked, painted);
    }
}

// Where only eye 1 (the left eye) draws, in the left half of the pair, the left eye's picture is
// the pair moved by the same whole number of pixels: its window is lined up on the model's centre,
// which eye 1 shows at 174 + 923 * 55 / (100 + 924.53) = 223.55, so 224, 112 pixels left of the
// middle (336). The right eye's likewise, from the other side. The PNS holds both, right first.
TEST(Snapshot_Pictures, EyePicturesAreThePairsHalvesLinedUp) {
    Fake_Host host(DUOMIRA_PROGRAM_DIR);
    const QImage pair = Picture({"--texture", "--lighting", "gouraud", "Sphere"});
    const QImage left = Picture({"--texture", "--lighting", "gouraud", "--format", "left", "Sphere"});
    const QImage right = Picture({"--texture", "--lighting", "gouraud", "--format", "right", "Sphere"});
    const QImage pns = Picture({"--texture", "--lighting", "gouraud", "--format", "pns", "Sphere"});
    ASSERT_EQ(left.size(), pair.size());
    int differing = 0;
    for (int y = 0; y < pair.height(); ++y)
        for (int x = 0; x < 336; ++x) {
            differing += left.pixel(x + 112, y) != pair.pixel(x, y);
            differing += right.pixel(672 - x - 112, y) != pair.pixel(672 - x, y);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(pns.copy(0, 0, 673, 281), right);
    EXPECT_EQ(pns.copy(673, 0, 673, 281), left);
}

// The woven formats take their lines from the same two eye pictures, and follow the screen
// place and swap the options give: a picture one row down trades the rows.
TEST(Snapshot_Pictures, InterlacedRowsComeFromTheEyePictures) {
    Fake_Host host(DUOMIRA_PROGRAM_DIR);
    const QImage left = Picture({"--format", "left", "Sphere"});
    const QImage right = Picture({"--format", "right", "Sphere"});
    struct Case {
        std::vector<std::string> args;
        bool left_on_row_0;
    };
    const Case cases[] = {
        {{"--format", "row-interlaced", "Sphere"}, true},
        {{"--format", "row-interlaced", "--screen-origin", "5,1", "Sphere"}, false},
        {{"--format", "row-interlaced", "--screen-origin", "0,1", "--swap", "Sphere"}, true},
    };
    for (const Case& c : cases) {
        const QImage woven = Picture(c.args);
        ASSERT_EQ(woven.size(), left.size());
        for (int y = 0; y < woven.height(); ++y) {
            const QImage& eye = (y % 2 == 0) == c.left_on_row_0 ? left : right;
            ASSERT_EQ(woven.copy(0, y, woven.width(), 1), eye.copy(0, y, eye.width(), 1))
                << c.args[c.args.size() - 2] << " row " << y;
        }
    }
    EXPECT_NE(left, right);  // the rows could not tell the eyes apart otherwise
}

}  // namespace
