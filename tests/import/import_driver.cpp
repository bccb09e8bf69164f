// duomira-import with a reader that misbehaves on purpose, for the tests only (never installed):
//   import_driver crash|loop|allocate|real|real-quick [duomira-import arguments]
//   import_driver levels-crash|levels-hang --add-levels MESH
// crash raises SIGSEGV, loop never returns, allocate takes memory until there is none; real is
// the ordinary conversion, real-quick the same under the loop's short wall-clock limit. The limits
// are small so that the tests stay quick. levels-crash and levels-hang are --add-levels whose
// simplifier raises SIGSEGV or never returns (once the new file beside MESH exists).

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "import/import.h"

namespace {

Import_Report Crash(const std::string&, const Import_Options&, const std::string&, const Progress&) {
    std::raise(SIGSEGV);
    return {};
}

Import_Report Loop(const std::string&, const Import_Options&, const std::string&, const Progress&) {
    std::atomic<unsigned long> spins{0};
    for (;;) spins.fetch_add(1, std::memory_order_relaxed);
}

Import_Report Allocate(const std::string&, const Import_Options&, const std::string&, const Progress&) {
    std::vector<char*> blocks;
    for (;;) {
        char* block = new char[16 << 20];
        std::memset(block, 1, 16 << 20);  // touched, so that it is really taken
        blocks.push_back(block);
    }
}

[[noreturn]] std::vector<Mesh_Level> Levels_Crash(const Mesh&) {
    std::raise(SIGSEGV);
    std::abort();
}

[[noreturn]] std::vector<Mesh_Level> Levels_Hang(const Mesh&) {
    std::atomic<unsigned long> spins{0};
    for (;;) spins.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    const Converter convert = mode == "crash"      ? Converter(Crash)
                              : mode == "loop"     ? Converter(Loop)
                              : mode == "allocate" ? Converter(Allocate)
                                                   : Converter(Convert_Model);
    // Only the loop waits for the wall-clock limit; the others end on their own well before
    // theirs, even on a loaded machine.
    // real-quick: the ordinary conversion under the loop's wall-clock limit, for real files that
    // make the reader loop.
    const bool quick = mode == "loop" || mode == "real-quick";
    const Import_Limits limits{quick ? 2 : 60, 60, std::size_t{256} << 20, std::size_t{64} << 20};
    const Level_Maker make_levels = mode == "levels-crash"  ? Level_Maker(Levels_Crash)
                                    : mode == "levels-hang" ? Level_Maker(Levels_Hang)
                                                            : Level_Maker();
    return Import_Main(std::vector<std::string>(argv + 2, argv + argc), convert, limits, make_levels);
}
