// Which reader takes a file, and the reading of its bytes.

#include "fast_read.h"

#include <fcntl.h>
#include <sys/mman.h>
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

// A regular file's bytes, mapped read-only where they lie in the page cache: the readers go
// through them once, where a copy into the heap cost a pass of its own and as many fresh pages
// as the file has bytes (105 MB for a million-triangle OBJ). Empty when the file cannot be
// mapped; the general reader then says what is wrong with it. (A file cut short while it is read
// faults the reading child, which reports the reader failed.)
class Mapped_File {
public:
    explicit Mapped_File(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE,
                              fd, 0);
            if (at != MAP_FAILED) bytes_ = {static_cast<const char*>(at), static_cast<std::size_t>(st.st_size)};
        }
        ::close(fd);
    }
    ~Mapped_File() {
        if (!bytes_.empty()) ::munmap(const_cast<char*>(bytes_.data()), bytes_.size());
    }
    Mapped_File(const Mapped_File&) = delete;
    Mapped_File& operator=(const Mapped_File&) = delete;
    std::string_view Bytes() const { return bytes_; }

private:
    std::string_view bytes_;
};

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
    const Mapped_File file(path);
    if (file.Bytes().empty()) return std::nullopt;
    return Read_Own_Format_Bytes(file.Bytes(), ext);
}

Read_Result Read_Scene_File(const std::string& path, Up_Axis up) {
    if (std::optional<Read_Result> read = Read_Own_Format(path)) return std::move(*read);
    return Read_With_General_Reader(path, up);
}
