#pragma once
// A scratch folder for the tests, the fuzzing harnesses and the benchmarks, removed with
// everything in it when the object goes:
//   Scratch_Dir dir;                           <TMPDIR or /tmp>/duomira-scratch-XXXXXX, empty
//   Scratch_Dir dir{"Models", "Textures"};     with those folders made inside
//   Scratch_Dir dir({"Models"}, parent);       made in another folder (a memory file system)
//   dir.Write("Models/A.def", bytes)           replaces the file with the bytes; gives its path
//   dir.Copy_In(source, "Textures/A.png")      replaces the file with a copy of another
//   dir / "name"                               a path inside, as text
//   File_Bytes(path)                           a whole file, anywhere, as it is on disk
// Whatever cannot be made or written throws std::runtime_error naming it.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

class Scratch_Dir {
public:
    Scratch_Dir(std::initializer_list<std::string_view> folders = {},
                const std::filesystem::path& parent = std::filesystem::temp_directory_path())
        : Path(Make(parent)) {
        for (std::string_view folder : folders) {
            std::error_code error;
            if (!std::filesystem::create_directory(Path / folder, error)) {
                Remove();
                throw std::runtime_error("cannot make " + (Path / folder).string());
            }
        }
    }
    ~Scratch_Dir() { Remove(); }
    Scratch_Dir(const Scratch_Dir&) = delete;
    Scratch_Dir& operator=(const Scratch_Dir&) = delete;

    std::string operator/(const std::string& name) const { return (Path / name).string(); }

    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::string path = *this / name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) throw std::runtime_error("cannot open " + path);
        const bool written =
            bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
        return path;
    }

    void Copy_In(const std::filesystem::path& source, const std::string& name) const {
        std::error_code error;
        std::filesystem::copy_file(source, Path / name, std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (error) throw std::runtime_error("cannot copy " + source.string() + " to " + (*this / name));
    }

    const std::filesystem::path Path;

private:
    static std::filesystem::path Make(const std::filesystem::path& parent) {
        std::string pattern = (parent / "duomira-scratch-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder in " + parent.string());
        return pattern;
    }
    void Remove() const {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
};

// Empty when the file cannot be read.
inline std::string File_Bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}
