// Draw_Scene: what one frame draws, in which order, and how it recovers from a lost device.

#include <gtest/gtest.h>

#include "render_test_support.h"
#include "support/fake_host.h"

namespace {

constexpr int W = 64, H = 32;

struct Frame : ::testing::Test {
    void SetUp() override { Init_Direct3D_Offscreen(renderer, W, H); }
    // A square face for eye k at (x, y), side 8 pixels, one colour.
    void Put_Face(int k, int f, float x, float y, std::uint32_t color) {
        const float xs[4] = {x, x + 8, x + 8, x}, ys[4] = {y, y, y + 8, y + 8};
        const float tus[4] = {0, 1, 1, 0}, tvs[4] = {0, 0, 1, 1};
        for (int j = 0; j < 4; ++j)
            scene->Lit_Vertices[k][f][j] = Corner_At(xs[j], ys[j], color, tus[j], tvs[j]);
    }
    void List(std::initializer_list<std::int16_t> faces) {
        scene->Visible_Count = 0;
        for (std::int16_t f : faces) scene->Draw_List[++scene->Visible_Count] = f;
    }
    std::uint32_t At(int x, int y) const { return Pixel(*renderer.Device, x, y); }

    Fault_Guard faults;
    Fake_Host host;
    Renderer renderer{};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
};

TEST_F(Frame, WithoutAModelOnlyClears) {
    Clear(*renderer.Device, 0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0);
    scene->Texture_On = true;  // and no texture loaded: nothing changes
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(Painted_Count(*renderer.Device), 0);
    EXPECT_FALSE(renderer.Device->In_Scene);
}

// Each face is drawn for eye 0 and then eye 1 before the next, nearer face: face 2's eye-0
// image covers face 1's eye-1 image where they overlap.
TEST_F(Frame, DrawsEachFaceForBothEyesInListOrder) {
    Put_Face(0, 1, 0, 0, 0x0000FF);
    Put_Face(1, 1, 4, 0, 0x00FF00);
    Put_Face(0, 2, 8, 0, 0xFF0000);
    Put_Face(1, 2, 40, 0, 0xFFFF00);
    Put_Face(0, 3, 40, 20, 0x00FFFF);  // not listed
    List({1, 2});
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(At(2, 4), 0x0000FFu);   // face 1, eye 0 only
    EXPECT_EQ(At(6, 4), 0x00FF00u);   // eye 1 over eye 0 of the same face
    EXPECT_EQ(At(9, 4), 0xFF0000u);   // face 2, eye 0 over face 1, eye 1
    EXPECT_EQ(At(44, 4), 0xFFFF00u);  // face 2, eye 1
    EXPECT_EQ(At(44, 24), 0u);
    List({2, 1});  // the other order: face 1 now nearer
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(At(9, 4), 0x00FF00u);
}

// Drawn apart, each eye's frame holds only its own draws, and where the two do not overlap
// they compose the pair exactly. An eye that does not exist is refused, and a lost device
// draws nothing.
TEST_F(Frame, EachEyeAloneComposesThePairWhereTheyDoNotOverlap) {
    Put_Face(0, 1, 0, 0, 0x0000FF);
    Put_Face(1, 1, 4, 0, 0x00FF00);  // overlaps face 1's eye-0 image in x 4..7
    Put_Face(0, 2, 20, 10, 0xFF0000);
    Put_Face(1, 2, 40, 10, 0xFFFF00);
    List({1, 2});
    Draw_Scene(*scene, renderer);
    const QImage pair = Back_Buffer_Image(*renderer.Device);
    QImage eye[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(Draw_Eye(*scene, renderer, k));
        eye[k] = Back_Buffer_Image(*renderer.Device);
    }
    int overlapping = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const QRgb e0 = eye[0].pixel(x, y) & 0xFFFFFF, e1 = eye[1].pixel(x, y) & 0xFFFFFF;
            if (e0 != 0 && e1 != 0) {
                ++overlapping;
                continue;
            }
            EXPECT_EQ(pair.pixel(x, y) & 0xFFFFFF, e0 | e1) << x << "," << y;
        }
    EXPECT_EQ(overlapping, 4 * 8);
    EXPECT_EQ(eye[0].pixel(5, 4) & 0xFFFFFF, 0x0000FFu);  // under eye 1 in the pair
    EXPECT_EQ(eye[1].pixel(44, 14) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(eye[0].pixel(44, 14) & 0xFFFFFF, 0u);
    EXPECT_THROW(Draw_Eye(*scene, renderer, 2), Fault);
    Force_Device_Lost(*renderer.Device, true);
    EXPECT_FALSE(Draw_Eye(*scene, renderer, 0));
}

TEST_F(Frame, TextureOnlyWhileShown) {
    auto texture = std::make_unique<IDirect3DTexture8>(IDirect3DTexture8{1, 1, {0xFF808080u}});
    renderer.Texture = std::move(texture);
    Put_Face(0, 1, 0, 0, 0xFF00FF);
    List({1});
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(At(4, 4), 0xFF00FFu);
    scene->Texture_On = true;
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(At(4, 4), 0x800080u);
    scene->Texture_On = false;
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(At(4, 4), 0xFF00FFu);
}

// Frames are skipped while the device is lost, without a message; the next frame after the
// loss resets the device, sets its states again and draws.
TEST_F(Frame, SkipsWhileLostAndResumesAfterReset) {
    Put_Face(0, 1, 0, 0, 0xFFFFFF);
    List({1});
    Force_Device_Lost(*renderer.Device, true);
    Draw_Scene(*scene, renderer);
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(Painted_Count(*renderer.Device), 0);
    Force_Device_Lost(*renderer.Device, false);
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(renderer.Device->Vertex_Format, Lit_Vertex_Format);
    EXPECT_EQ(renderer.Device->Render_States[D3DRS_LIGHTING], 0u);
    EXPECT_EQ(TestCooperativeLevel(*renderer.Device), D3D_OK);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(Frame, FailedResetEndsWithItsMessage) {
    Force_Device_Lost(*renderer.Device, true);
    Draw_Scene(*scene, renderer);
    Force_Device_Lost(*renderer.Device, false);
    The_Device_Faults().Reset = D3DERR_INVALIDCALL;
    EXPECT_THROW(Draw_Scene(*scene, renderer), Process_Ended);
    EXPECT_EQ(host.Messages(), std::vector<std::string>{"Direct3D Error-2005530516"});
}

// Errors of the device calls are ignored, and a face number outside the table draws nothing
// while the rest of the list is drawn.
TEST_F(Frame, IgnoresErrors) {
    Put_Face(0, 1, 0, 0, 0xFFFFFF);
    Put_Face(0, 330, 20, 0, 0xFFFFFF);
    List({-3, 1, 331, 330});
    BeginScene(*renderer.Device);  // so Draw_Scene's own BeginScene fails
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(At(24, 4), 0xFFFFFFu);
    scene->Visible_Count = 32767;  // beyond the list: no more than the table is read
    Draw_Scene(*scene, renderer);
    EXPECT_EQ(At(4, 4), 0xFFFFFFu);
}

}  // namespace
