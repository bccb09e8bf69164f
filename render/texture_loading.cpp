// The model's texture: <root>/Textures/<name as read from the model file>.

#include <string>

#include "image/image.h"
#include "model/host.h"
#include "render/device.h"

// The device must never be left pointing at a texture that is gone.
void Release_Texture(Renderer& renderer) {
    if (renderer.Device && renderer.Device->Stage0 == renderer.Texture.get())
        SetTexture(*renderer.Device, 0, nullptr);
    renderer.Texture.reset();
}

namespace {

// <root>/Textures/<name> into `texture`: D3D_OK, or the code of what failed.
std::int32_t Read_Texture(Renderer& renderer, const std::string& root, const std::string& texture_name,
                          std::unique_ptr<IDirect3DTexture8>& texture) {
    std::string path;
    if (const std::int32_t r = Texture_Path(root, texture_name, path); r != D3D_OK) return r;
    if (!renderer.Device) return D3DERR_INVALIDCALL;
    return D3DXCreateTextureFromFileEx(*renderer.Device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                       D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_POINT,
                                       0, nullptr, nullptr, texture);
}

}  // namespace

void Load_Texture(Renderer& renderer, const std::string& root, const std::string& texture_name) {
    renderer.Current_Error = D3D_OK;
    Release_Texture(renderer);
    const std::int32_t r = Read_Texture(renderer, root, texture_name, renderer.Texture);
    if (r != D3D_OK) renderer.Current_Error = r;
    if (renderer.Current_Error != D3D_OK) Fail(Texture_Failure_Message(renderer.Current_Error));
}

std::int32_t Try_Load_Texture(Renderer& renderer, const std::string& root, const std::string& texture_name) {
    std::unique_ptr<IDirect3DTexture8> texture;
    const std::int32_t r = Read_Texture(renderer, root, texture_name, texture);
    if (r != D3D_OK) return r;
    Release_Texture(renderer);
    renderer.Texture = std::move(texture);
    return D3D_OK;
}

