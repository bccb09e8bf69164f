// A model's texture name as a file under its Textures folder.

#include "image/image.h"

#include <QImage>
#include <algorithm>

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

}  // namespace

std::int32_t Texture_Path(const std::string& root, const std::string& texture_name, std::string& path) {
    std::string relative;
    if (!Safe_Texture_Name(texture_name, relative)) return Err_Name_Refused;
    path = root + "/Textures/" + relative;
    return Image_Ok;
}

std::int32_t Read_Texture_Image(const std::string& root, const std::string& texture_name, QImage& image) {
    std::string path;
    if (const std::int32_t r = Texture_Path(root, texture_name, path); r != Image_Ok) return r;
    return Read_Image_File(path, image);
}
