#include "harness_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Scratch files on a memory file system when there is one: every execution writes one.
std::filesystem::path Scratch_Parent() {
    if (const char* dir = std::getenv("DUOMIRA_FUZZ_TMP")) return dir;
    struct stat st {};
    if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    const char* tmp = std::getenv("TMPDIR");
    return tmp ? tmp : "/tmp";
}

}  // namespace

Scratch_Dir Program_Dir() {
    return Scratch_Dir({"Models", "Textures"}, Scratch_Parent());
}

std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "harness check failed: %s\n", what);
    std::abort();
}
