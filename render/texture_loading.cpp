// The model's texture: <root>/Textures/<name as read from the model file>.

#include <string>

#include "model/host.h"
#include "render/device.h"

namespace {

// The name comes from a data file: keep it inside the Textures folder. '\' separates folders as
// in files written on other systems; an empty name, an absolute one or a ".." component is refused.
bool Safe_Texture_Name(const std::string& name, std::string& relative) {
    relative = name;
    for (char& c : relative)
        if (c == '\\') c = '/';
    if (relative.empty() || relative.front() == '/') return false;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (relative.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// The device must never be left pointing at a texture that is gone.
void Release_Texture(Renderer& renderer) {
    if (renderer.Device && renderer.Device->Stage0 == renderer.Texture.get())
        SetTexture(*renderer.Device, 0, nullptr);
    renderer.Texture.reset();
}

}  // namespace

void Load_Texture(Renderer& renderer, const std::string& root, const std::string& texture_name) {
    renderer.Current_Error = D3D_OK;
    Release_Texture(renderer);
    std::string relative;
    if (!Safe_Texture_Name(texture_name, relative)) {
        renderer.Current_Error = Err_Name_Refused;
    } else if (!renderer.Device) {
        renderer.Current_Error = D3DERR_INVALIDCALL;
    } else {
        const std::string path = root + "/Textures/" + relative;
        const std::int32_t r = D3DXCreateTextureFromFileEx(
            *renderer.Device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
            D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_POINT, 0, nullptr, nullptr, renderer.Texture);
        if (r != D3D_OK) renderer.Current_Error = r;
    }
    if (renderer.Current_Error != D3D_OK) Fail(Texture_Failure_Message(renderer.Current_Error));
}
