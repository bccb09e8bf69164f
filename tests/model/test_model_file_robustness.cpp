// Damaged and endless files: truncations and random corruptions of the shipped models, and
// streams that never end. Each either loads or ends with one of the loader's two messages;
// never a crash, a hang, a sanitizer report or an exception of another kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>

#include "model_test_support.h"

namespace {

const char* const Shipped[] = {"Cube.def", "Sphere.def", "BoxFrame.def", "Doughnut.def"};

std::string Shipped_Text(const std::string& name) {
    return File_Bytes(std::string(DUOMIRA_SOURCE_DIR) + "/data/Models/" + name);
}

// The prefix lengths tried for a file of `size` bytes. Every length for a small file; for a
// large one every length in its first and last stretches, which between them cut each kind
// of field and record at every byte, and a sample in between (loading all ~10^5 prefixes of
// a 100 KB file would take minutes under the sanitizers).
std::vector<std::size_t> Prefix_Lengths(std::size_t size) {
    constexpr std::size_t head = 4096, tail = 600, stride = 211;
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= size; ++n)
        if (size <= head + tail || n <= head || n + tail >= size || n % stride == 0) lengths.push_back(n);
    return lengths;
}

TEST(Model_File_Robustness, PrefixesFailUntilOnlyTheLastColourIsCut) {
    Temp_Dir dir;
    auto scene = std::make_unique<Scene>();
    for (const char* name : Shipped) {
        SCOPED_TRACE(name);
        const std::string text = Shipped_Text(name);
        ASSERT_GT(text.size(), 100u);
        // The last field asked for is the last corner record's colour: any prefix that holds
        // at least its first digit loads, any shorter one ends before a field.
        const std::size_t last_field = text.find_last_of(',') + 1;
        const std::filesystem::path path = dir.Models() / name;
        dir.Write_Model(name, text);
        const std::vector<std::size_t> lengths = Prefix_Lengths(text.size());
        for (auto n = lengths.rbegin(); n != lengths.rend(); ++n) {
            std::filesystem::resize_file(path, *n);  // shrinking only: no rewrite
            const Outcome expected = *n > last_field ? Outcome::Loads : Outcome::Load_Error;
            const Load_Result r = Try_Load(*scene, dir.Path, name);
            ASSERT_EQ(r.Result, expected) << "prefix of " << *n << " bytes";
        }
    }
}

TEST(Model_File_Robustness, CorruptedBytesLoadOrFailWithAMessage) {
    Temp_Dir dir;
    auto scene = std::make_unique<Scene>();
    std::mt19937 random(20240611);  // fixed: the same corruptions on every run
    // Bytes that matter to the syntax come up often; any byte at all may.
    const std::string syntax = ",,,\n\n\r \t\"\"-+.eE0123456789x";
    int loaded = 0, failed = 0;
    for (const char* name : Shipped) {
        const std::string text = Shipped_Text(name);
        for (int round = 0; round < 250; ++round) {
            std::string damaged = text;
            const int bytes = 1 + static_cast<int>(random() % 4);
            for (int b = 0; b < bytes; ++b) {
                const std::size_t at = random() % damaged.size();
                damaged[at] =
                    random() % 3 == 0 ? static_cast<char>(random() % 256) : syntax[random() % syntax.size()];
            }
            dir.Write_Model(name, damaged);
            const Outcome outcome = Try_Load(*scene, dir.Path, name).Result;
            ASSERT_NE(outcome, Outcome::Wrong_Ending) << name << " round " << round;
            (outcome == Outcome::Loads ? loaded : failed) += 1;
        }
    }
    // Both kinds of ending really happen, so the corruptions reach both paths.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(failed, 0);
}

// Feeds a FIFO with `start` and then `pattern` over and over, until the reader closes its
// end or Cap bytes have gone, and counts the bytes the reader took.
class Endless_Stream {
public:
    Endless_Stream(std::filesystem::path path, std::string start, std::string pattern)
        : Path_(std::move(path)) {
        signal(SIGPIPE, SIG_IGN);  // a closed reader gives EPIPE instead
        if (mkfifo(Path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        Writer_ = std::thread([this, start = std::move(start), pattern = std::move(pattern)] {
            const int fd = Open_When_Read();
            if (fd < 0) return;
            std::string repeated;
            while (repeated.size() < 65536) repeated += pattern;
            if (Write_All(fd, start))
                while (Written_ < Cap && Write_All(fd, repeated)) {
                }
            close(fd);
        });
    }
    ~Endless_Stream() {
        if (Writer_.joinable()) Writer_.join();
        std::filesystem::remove(Path_);
    }

    // Waits for the writer to stop; the bytes it got into the FIFO.
    std::size_t Finish() {
        Writer_.join();
        return Written_;
    }

    static constexpr std::size_t Cap = 64 << 20;

private:
    // Opening a FIFO for writing waits for a reader; this gives up after ten seconds so that
    // a loader that never opens the file fails the test instead of hanging it.
    int Open_When_Read() const {
        for (int tries = 0; tries < 10000; ++tries) {
            const int fd = open(Path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
                return fd;
            }
            usleep(1000);
        }
        return -1;
    }

    bool Write_All(int fd, const std::string& data) {
        for (std::size_t done = 0; done < data.size();) {
            const ssize_t n = write(fd, data.data() + done, data.size() - done);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
            Written_ += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::filesystem::path Path_;
    std::thread Writer_;
    std::atomic<std::size_t> Written_{0};
};

TEST(Model_File_Robustness, EndlessStreamsFailAfterAFewKilobytes) {
    struct Stream_Case {
        const char* Label;
        std::string Start, Pattern;
    };
    const Stream_Case cases[] = {
        {"digits in the texture name", "", "1234567890"},
        {"a quote that never closes", "\"", "name, with commas "},
        {"blanks before the first field", "", " \t"},
        {"digits in the face count", "\"t.png\"\n", "9"},
        {"digits in a coordinate", "\"t.png\"\n1\n4\n0,", "0"},
        {"blanks before the colour", "\"t.png\"\n1\n4\n0,0,0,0,0,1,0,0,", " "},
    };
    Temp_Dir dir;
    auto scene = std::make_unique<Scene>();
    for (const Stream_Case& c : cases) {
        SCOPED_TRACE(c.Label);
        Endless_Stream stream(dir.Models() / "Endless.def", c.Start, c.Pattern);
        const Outcome outcome = Try_Load(*scene, dir.Path, "Endless.def").Result;
        const std::size_t written = stream.Finish();
        EXPECT_EQ(outcome, Outcome::Load_Error);
        // What the pipe holds and the reader's buffer: far below the cap.
        EXPECT_LT(written, std::size_t{1} << 20);
    }
}

}  // namespace
