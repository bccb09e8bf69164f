// The window's stereo modes on the device: what Show_Stereo_Mode presents is the picture the
// snapshot tool composes from the same frame, so the window and a saved picture agree.

#include <gtest/gtest.h>

#include <memory>

#include "model/model_file.h"
#include "pipeline/pipeline.h"
#include "render/renderer.h"
#include "stereo/stereo.h"
#include "support/fake_host.h"

namespace {

TEST(Stereo_Modes, PresentedPictureIsTheComposedOne) {
    Fake_Host host(DUOMIRA_PROGRAM_DIR);
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Start_Up_View(*scene, Window_Surface);
    Init_Direct3D_Offscreen(renderer, Window_Surface.Picture_Width, Window_Surface.Picture_Height);
    Load_Model(*scene, DUOMIRA_PROGRAM_DIR, "Doughnut.def",
               [&](const std::string& name) { Load_Texture(renderer, DUOMIRA_PROGRAM_DIR, name); });
    scene->Texture_On = true;
    Cull_Faces(*scene);
    Project_Faces(*scene);
    Draw_Scene(*scene, renderer);
    Stereo_Frames frames;
    ASSERT_TRUE(Capture_Frames(*scene, renderer, frames));
    struct Case {
        Stereo_Mode mode;
        Picture_Placement placement;
    };
    using F = Picture_Format;
    const Case cases[] = {
        {{F::Anaglyph, Anaglyph_Mode::Green_Magenta}, {}},
        {{F::Row_Interlaced, {}}, {3, 1, false, {}}},
        {{F::Checkerboard, {}}, {0, 0, true, {}}},
        {{F::Half_Sbs, {}}, {}},
        {{F::Right, {}}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Show_Stereo_Mode(*scene, renderer, c.mode, c.placement));
        const QImage shown = Back_Buffer_Image(*renderer.Device);
        EXPECT_EQ(shown, Compose_Picture(frames, c.mode.Format, c.mode.Anaglyph, c.placement))
            << Format_Name(c.mode.Format);
        EXPECT_NE(shown, frames.Pair) << Format_Name(c.mode.Format);
    }
}

}  // namespace
