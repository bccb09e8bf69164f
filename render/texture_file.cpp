// Texture objects from image files: the arguments the device accepts, then the image as the
// image reader gives it, kept as a 32-bit copy.

#include <QImage>
#include <cstring>

#include "image/image.h"
#include "render/device.h"

namespace {

bool Arguments_Accepted(std::int32_t width, std::int32_t height, std::int32_t mip_levels, std::uint32_t usage,
                        std::int32_t format, std::int32_t pool, std::uint32_t filter, std::uint32_t color_key,
                        const void* src_info, const void* palette) {
    const auto from_file = [](std::int32_t v) { return v == D3DX_DEFAULT || v == 0; };
    return from_file(width) && from_file(height) && (from_file(mip_levels) || mip_levels == 1) &&
           usage == 0 &&
           (format == D3DFMT_UNKNOWN || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8) &&
           pool == D3DPOOL_MANAGED && (filter == D3DX_FILTER_NONE || filter == D3DX_FILTER_POINT) &&
           color_key == 0 && src_info == nullptr && palette == nullptr;
}

}  // namespace

std::int32_t D3DXCreateTextureFromFileEx(IDirect3DDevice8&, const std::string& path, std::int32_t width,
                                         std::int32_t height, std::int32_t mip_levels, std::uint32_t usage,
                                         std::int32_t format, std::int32_t pool, std::uint32_t filter,
                                         std::uint32_t, std::uint32_t color_key, void* src_info,
                                         void* palette, std::unique_ptr<IDirect3DTexture8>& texture) {
    if (!Arguments_Accepted(width, height, mip_levels, usage, format, pool, filter, color_key, src_info,
                            palette))
        return D3DERR_INVALIDCALL;
    QImage image;
    if (const std::int32_t r = Read_Image_File(path, image); r != D3D_OK) return r;
    // 16-bit, palette and 24-bit images all end up as 0xAARRGGBB.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto made = std::make_unique<IDirect3DTexture8>();
    made->Width = argb.width();
    made->Height = argb.height();
    made->Texels.resize(static_cast<std::size_t>(made->Width) * made->Height);
    for (int y = 0; y < made->Height; ++y)
        std::memcpy(made->Texels.data() + static_cast<std::size_t>(y) * made->Width, argb.constScanLine(y),
                    static_cast<std::size_t>(made->Width) * 4);
    texture = std::move(made);
    return D3D_OK;
}
