#include "harness_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Scratch files on a memory file system when there is one: every execution writes one.
std::string Scratch_Parent() {
    if (const char* dir = std::getenv("DUOMIRA_FUZZ_TMP")) return dir;
    struct stat st {};
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

}  // namespace

Scratch_Dir::Scratch_Dir() {
    std::string pattern = Scratch_Parent() + "/duomira-fuzz-XXXXXX";
    Require(::mkdtemp(pattern.data()) != nullptr, "cannot make the scratch directory");
    Path_ = pattern;
    Require(::mkdir((Path_ + "/Models").c_str(), 0700) == 0, "cannot make Models/");
    Require(::mkdir((Path_ + "/Textures").c_str(), 0700) == 0, "cannot make Textures/");
}

Scratch_Dir::~Scratch_Dir() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
}

void Scratch_Dir::Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    const std::string path = Path_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Require(f != nullptr, "cannot open the scratch file");
    Require(size == 0 || std::fwrite(data, 1, size, f) == size, "cannot write the scratch file");
    Require(std::fclose(f) == 0, "cannot close the scratch file");
}

void Scratch_Dir::Copy_In(const std::string& source, const std::string& name) const {
    std::error_code error;
    std::filesystem::copy_file(source, Path_ + "/" + name, std::filesystem::copy_options::overwrite_existing,
                               error);
    Require(!error, "cannot copy into the scratch directory");
}

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "harness check failed: %s\n", what);
    std::abort();
}
