// The model's texture: <root>/Textures/<name as read from the model file>.

#include <filesystem>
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

// The name alone cannot tell where a symbolic link inside the folder leads: the file it reaches
// must be inside the folder as well. A name that reaches nothing is left to the reading, which
// reports it missing.
bool Stays_In_Folder(const std::string& folder, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return true;
    const fs::path real = fs::weakly_canonical(path, ec), real_folder = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path relative = real.lexically_relative(real_folder);
    return !relative.empty() && *relative.begin() != "..";
}

// The device must never be left pointing at a texture that is gone.
void Release_Texture(Renderer& renderer) {
    if (renderer.Device && renderer.Device->Stage0 == renderer.Texture.get())
        SetTexture(*renderer.Device, 0, nullptr);
    renderer.Texture.reset();
}

// <root>/Textures/<name> into `texture`: D3D_OK, or the code of what failed.
std::int32_t Read_Texture(Renderer& renderer, const std::string& root, const std::string& texture_name,
                          std::unique_ptr<IDirect3DTexture8>& texture) {
    std::string relative;
    if (!Safe_Texture_Name(texture_name, relative)) return Err_Name_Refused;
    if (!renderer.Device) return D3DERR_INVALIDCALL;
    const std::string path = root + "/Textures/" + relative;
    if (!Stays_In_Folder(root + "/Textures", path)) return Err_Name_Refused;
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
