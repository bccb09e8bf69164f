// A model's texture name as a file under its Textures folder.

#include "image/image.h"

#include <QImage>
#include <algorithm>
#include <filesystem>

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

}  // namespace

std::int32_t Texture_Path(const std::string& root, const std::string& texture_name, std::string& path) {
    std::string relative;
    if (!Safe_Texture_Name(texture_name, relative)) return Err_Name_Refused;
    path = root + "/Textures/" + relative;
    return Stays_In_Folder(root + "/Textures", path) ? Image_Ok : Err_Name_Refused;
}

std::int32_t Read_Texture_Image(const std::string& root, const std::string& texture_name, QImage& image) {
    std::string path;
    if (const std::int32_t r = Texture_Path(root, texture_name, path); r != Image_Ok) return r;
    return Read_Image_File(path, image);
}
