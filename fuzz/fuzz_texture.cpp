// Texture images from anywhere: the bytes become Textures/input.img in a scratch program
// directory and go through the real Load_Texture (the format is found from the bytes, as it is
// for every texture). An image that loads is drawn once on a quad filling a small device, so
// that its size reaches the sampler too.
//
// Findings are crashes, sanitizer reports, allocations beyond libFuzzer's limit, and failed
// Require checks: a failure with anything but the texture message, or a texture whose size
// breaks the limits or does not match its texels.

#include <memory>
#include <string>

#include "harness_support.h"
#include "render/device.h"
#include "render/renderer.h"
#include "support/fake_host.h"

namespace {

constexpr int Side = 32;  // the device's back buffer, pixels

struct Harness {
    Scratch_Dir Dir = Program_Dir();
    std::unique_ptr<Scene> Scene_ = std::make_unique<Scene>();
    Renderer Renderer_{};

    Harness() {
        Fake_Host host(Dir.Path.string());
        Init_Direct3D_Offscreen(Renderer_, Side, Side);
        Scene& scene = *Scene_;
        scene.Texture_On = true;
        scene.Visible_Count = 1;
        scene.Draw_List[1] = 1;
        const float xs[4] = {0, Side, Side, 0}, ys[4] = {0, 0, Side, Side};
        const float us[4] = {-0.5f, 1.5f, 1.5f, -0.5f}, vs[4] = {-0.5f, -0.5f, 1.5f, 1.5f};
        for (int j = 0; j < 4; ++j)
            scene.Lit_Vertices[0][1][j] = {xs[j], ys[j], 0, 1, 0xFFFFFF, 0, us[j], vs[j]};
    }
};

void Check_Texture(const IDirect3DTexture8& texture) {
    Require(texture.Width >= 1 && texture.Width <= Max_Texture_Side, "texture width beyond the limit");
    Require(texture.Height >= 1 && texture.Height <= Max_Texture_Side, "texture height beyond the limit");
    Require(texture.Texels.size() == std::size_t(texture.Width) * std::size_t(texture.Height),
            "texels do not match the size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness* harness = new Harness;  // kept to the end: the device outlives every input
    harness->Dir.Write("Textures/input.img", Bytes(data, size));
    Renderer& renderer = harness->Renderer_;

    Fake_Host host(harness->Dir.Path.string());
    try {
        Load_Texture(renderer, harness->Dir.Path.string(), "input.img");
    } catch (const Process_Ended& ended) {
        Require(ended.Exit_Code == 1, "a failed load ends with another status");
        Require(renderer.Current_Error != D3D_OK, "a failed load recorded no error");
        Require(host.Messages() == std::vector<std::string>{Texture_Failure_Message(renderer.Current_Error)},
                "a failed load shows something other than the texture message");
        Require(renderer.Texture == nullptr, "a failed load kept a texture");
        return 0;
    }
    Require(host.Messages().empty(), "a load that succeeded showed a message");
    Require(renderer.Texture != nullptr, "a load that succeeded left no texture");
    Check_Texture(*renderer.Texture);
    Draw_Scene(*harness->Scene_, renderer);
    return 0;
}
