// Which reader takes a file, and the reading of its bytes.

#include "fast_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>


namespace {

std::string Lower_Extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool Own_Extension(const std::string& ext) {
    return ext == "stl" || ext == "ply" || ext == "obj";
}

// The whole of a regular file, or false (the general reader then says what is wrong with it).
bool Read_Whole_File(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t at = 0;
        while (ok && at < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + at, bytes.size() - at);
            if (got < 0 && errno == EINTR) continue;
            ok = got > 0;
            if (ok) at += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::optional<Read_Result> Read_Own_Format_Bytes(std::string_view bytes, const std::string& extension) {
    std::optional<Read_Result> read;
    if (extension == "stl") read = Read_Binary_Stl(bytes);
    if (extension == "ply") read = Read_Ply(bytes);
    if (extension == "obj") read = Read_Obj(bytes);
    if (read && read->Geometry.Triangles.empty()) read.reset();  // the general reader words it
    return read;
}

std::optional<Read_Result> Read_Own_Format(const std::string& path) {
    const std::string ext = Lower_Extension(path);
    if (!Own_Extension(ext)) return std::nullopt;
    std::string bytes;
    if (!Read_Whole_File(path, bytes)) return std::nullopt;
    return Read_Own_Format_Bytes(bytes, ext);
}

Read_Result Read_Scene_File(const std::string& path, Up_Axis up) {
    if (std::optional<Read_Result> read = Read_Own_Format(path)) return std::move(*read);
    return Read_With_General_Reader(path, up);
}
