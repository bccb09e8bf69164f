// Model files far larger than any model: each is read with bounded memory and time, and ends
// the way a small file of the same shape would. Peak memory and processor time are measured in
// a child process (tests/support/load_probe); the time bound is generous, since only a reader
// that takes the whole file would come near it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/model_file.h"
#include "model_test_support.h"
#include "support/load_probe.h"

namespace {

constexpr long Max_Growth_Kb = 4 * 1024;
constexpr double Max_Cpu_Seconds = 5;  // start-up and the warm-up load included; a few tens of ms here

std::string Cube_Text() {
    return File_Bytes(DUOMIRA_SOURCE_DIR "/data/Models/Cube.def");
}

// `start`, then `piece` so many times, then `end`.
std::string Text(std::string start, const std::string& piece, std::size_t times,
                 const std::string& end = "") {
    start.reserve(start.size() + piece.size() * times + end.size());
    for (std::size_t i = 0; i < times; ++i) start += piece;
    return start += end;
}

TEST(Model_File_Limits, HugeFilesReadInBoundedMemoryAndTime) {
    Temp_Dir dir;
    dir.Write_Model("Warm.def", Cube_Text());
    const std::string corner = "1,2,3,0,0,1,0,0,255\n";
    struct Case {
        const char* name;
        std::string text;
        const char* outcome;
    };
    const Case cases[] = {
        // A million lines where a field is expected: the first empty one ends the load.
        {"million-blank-lines.def", Text("\"t.png\"\n1\n", "\n", 1'000'000), Load_Error_Message},
        // A million lines of corner records after the count asked for: never read.
        {"million-trailing-lines.def", Text(Cube_Text(), corner, 1'000'000), "loads"},
        // A million corner records for one face: the fifth fails.
        {"million-corners.def", Text("\"t.png\"\n1\n32767\n", corner, 1'000'000), Load_Error_Message},
        {"million-digit-count.def", Text("\"t.png\"\n", "7", 1'000'000, "\n"), Load_Error_Message},
        {"million-digit-fraction.def", Text("\"t.png\"\n1\n4\n0.", "3", 1'000'000, ",0"), Load_Error_Message},
        {"million-blank-field.def", Text("\"t.png\"\n1\n", " ", 1'000'000, "4\n"), Load_Error_Message},
        {"endless-name.def", Text("", "n", 8'000'000), Load_Error_Message},
        {"endless-quote.def", Text("\"", "a, b ", 2'000'000), Load_Error_Message},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dir.Write_Model(k.name, k.text);
        const Probe_Result r = Run_Load_Probe(dir.Path.string(), "model", k.name);
        EXPECT_EQ(r.Outcome, k.outcome);
        EXPECT_GE(r.Growth_Kb, 0);
        EXPECT_LT(r.Growth_Kb, Max_Growth_Kb);
        EXPECT_LT(r.Cpu_Seconds, Max_Cpu_Seconds);
        std::filesystem::remove(dir.Models() / k.name);
    }
    // One line with no end at all: a device that never runs dry.
    std::filesystem::create_symlink("/dev/zero", dir.Models() / "endless.def");
    const Probe_Result r = Run_Load_Probe(dir.Path.string(), "model", "endless.def");
    EXPECT_EQ(r.Outcome, Load_Error_Message);
    EXPECT_LT(r.Growth_Kb, Max_Growth_Kb);
    EXPECT_LT(r.Cpu_Seconds, Max_Cpu_Seconds);
}

}  // namespace
