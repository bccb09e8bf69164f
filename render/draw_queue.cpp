// The fast device's queue: commands recorded into a fixed array, then replayed by two threads,
// each over its own band of rows. The second thread waits for work by spinning a little (a frame
// follows the last one within microseconds in the free-running loop) and then sleeping.

#include "render/draw_queue.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "render/device.h"
#include "render/raster_setup.h"
#include "render/rasterizer_fast.h"

namespace {

constexpr std::size_t Capacity = 4096;  // commands; a full queue is flushed and starts again
constexpr int Spin_Rounds = 4000;       // pause instructions (tens of microseconds) before a sleep
constexpr std::uint32_t Opaque = 0xFF000000u;
constexpr std::size_t Split_Parts = 16;  // parts of one frame with a split of their own

// A clear, or a draw's triangles already set up: the set-up is done once, when the draw is
// recorded, into the queue's list of set-up triangles, and each band only fills its rows of them.
struct Command {
    bool Is_Clear;
    std::uint32_t Color;      // a clear's
    std::uint32_t Triangles;  // a draw's: the next this many of the set-up triangles, in order
};

struct Band {
    std::int32_t First, Last;  // rows
};

void Replay(const Command* commands, std::size_t count, const raster::Triangle* triangles,
            Back_Buffer& target, Band band) {
    if (band.First > band.Last) return;
    const std::size_t width = std::size_t(target.Width);
    for (std::size_t i = 0; i < count; ++i) {
        const Command& c = commands[i];
        if (c.Is_Clear) {
            std::fill(target.Pixels.begin() + std::ptrdiff_t(band.First * width),
                      target.Pixels.begin() + std::ptrdiff_t((band.Last + 1) * width), c.Color | Opaque);
            continue;
        }
        for (std::uint32_t j = 0; j < c.Triangles; ++j, ++triangles)
            Fill_Triangle_In_Rows(target, *triangles, band.First, band.Last);
    }
}

using Clock = std::chrono::steady_clock;

// Where the bands of the next flush meet. Consecutive frames are much alike, so the split moves
// to where the last flush's work would have been halved, taking each band's work as spread
// evenly over its rows, and only half way there, so that one disturbed measurement does not
// throw it far. Where a model sits, and how costly its rows are, varies too much from row to
// row for an estimate from the commands to do as well. Only the split moves, never a pixel.
std::int32_t Next_Split(std::int32_t split, std::int32_t height, double top_seconds, double bottom_seconds) {
    const double total = top_seconds + bottom_seconds;
    if (!(total > 0.0)) return split;
    const double half = total / 2.0;
    const double balanced = top_seconds >= half
                                ? split * (half / top_seconds)
                                : split + (height - split) * ((half - top_seconds) / bottom_seconds);
    const double moved = split + (balanced - split) / 2.0;
    return std::clamp(std::int32_t(moved + 0.5), 1, height - 1);
}

// Waits until `done` says yes: a short spin, then sleeps on `word` while it still reads `seen`.
template <class Done>
void Wait_For(const std::atomic<std::uint32_t>& word, std::uint32_t seen, Done done) {
    for (int i = 0; i < Spin_Rounds; ++i) {
        if (done()) return;
        _mm_pause();
    }
    while (!done()) word.wait(seen, std::memory_order_acquire);
}

}  // namespace

struct Draw_Queue {
    std::vector<Command> Commands = std::vector<Command>(Capacity);
    std::size_t Count = 0;
    std::vector<raster::Triangle> Set_Up = std::vector<raster::Triangle>(Capacity);
    std::size_t Set_Up_Count = 0;
    bool Has_Triangles = false;

    // The flush in progress, as the second thread reads it once Posted has moved.
    Back_Buffer* Target = nullptr;
    Band Second_Band{0, -1};
    double Second_Seconds = 0;  // its replay's, read once Finished has moved
    // The second band's first row for each part of a frame: a frame that fills the queue is
    // drawn in parts, and each part (the far, then the nearer triangles) has work of its own
    // shape. All at the middle row while the surface has a new height.
    std::array<std::int32_t, Split_Parts> Splits{};
    std::int32_t Split_Height = 0;
    std::size_t Part = 0;  // of the frame being recorded

    std::atomic<std::uint32_t> Posted{0};    // flushes handed to the second thread
    std::atomic<std::uint32_t> Finished{0};  // flushes the second thread has completed
    std::atomic<bool> Stop{false};
    std::thread Second;

    void Second_Thread() {
        std::uint32_t seen = 0;
        for (;;) {
            Wait_For(Posted, seen, [&] { return Posted.load(std::memory_order_acquire) != seen; });
            seen = Posted.load(std::memory_order_acquire);
            if (Stop.load(std::memory_order_acquire)) return;
            const Clock::time_point start = Clock::now();
            Replay(Commands.data(), Count, Set_Up.data(), *Target, Second_Band);
            Second_Seconds = std::chrono::duration<double>(Clock::now() - start).count();
            Finished.store(seen, std::memory_order_release);
            Finished.notify_one();
        }
    }
};

void Draw_Queue_Deleter::operator()(Draw_Queue* queue) const {
    if (queue->Second.joinable()) {
        queue->Stop.store(true, std::memory_order_release);
        queue->Posted.fetch_add(1, std::memory_order_release);
        queue->Posted.notify_one();
        queue->Second.join();
    }
    delete queue;
}

int Fast_Device_Threads() {
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

Draw_Queue_Ptr Make_Draw_Queue(int threads) {
    Draw_Queue_Ptr queue(new Draw_Queue);
    if (threads >= 2) queue->Second = std::thread([q = queue.get()] { q->Second_Thread(); });
    return queue;
}

namespace {

// Everything recorded, drawn; the next part of the frame is recorded from an empty queue.
void Draw_Recorded(Draw_Queue& queue, Back_Buffer& target) {
    if (queue.Count == 0) return;
    if (!queue.Second.joinable() || target.Height < 2) {
        Replay(queue.Commands.data(), queue.Count, queue.Set_Up.data(), target, Band{0, target.Height - 1});
    } else {
        if (queue.Split_Height != target.Height) {
            queue.Splits.fill(target.Height / 2);
            queue.Split_Height = target.Height;
        }
        std::int32_t& split_of_part = queue.Splits[std::min(queue.Part, Split_Parts - 1)];
        const std::int32_t split = split_of_part;
        queue.Target = &target;
        queue.Second_Band = Band{split, target.Height - 1};
        const std::uint32_t posted = queue.Posted.fetch_add(1, std::memory_order_release) + 1;
        queue.Posted.notify_one();
        const Clock::time_point start = Clock::now();
        Replay(queue.Commands.data(), queue.Count, queue.Set_Up.data(), target, Band{0, split - 1});
        const double top_seconds = std::chrono::duration<double>(Clock::now() - start).count();
        Wait_For(queue.Finished, posted - 1,
                 [&] { return queue.Finished.load(std::memory_order_acquire) == posted; });
        split_of_part = Next_Split(split, target.Height, top_seconds, queue.Second_Seconds);
    }
    queue.Count = 0;
    queue.Set_Up_Count = 0;
    queue.Has_Triangles = false;
}

// A full queue in the middle of a frame: the part so far.
void Draw_Part(Draw_Queue& queue, Back_Buffer& target) {
    Draw_Recorded(queue, target);
    ++queue.Part;
}

}  // namespace

// Room for one more command and a draw's set-up triangles, else the part so far is drawn.
void Make_Room(Draw_Queue& queue, Back_Buffer& target) {
    if (queue.Count == Capacity || queue.Set_Up_Count + raster::Max_Set_Up > Capacity)
        Draw_Part(queue, target);
}

void Queue_Clear(Draw_Queue& queue, Back_Buffer& target, std::uint32_t color) {
    Make_Room(queue, target);
    Command& c = queue.Commands[queue.Count++];
    c.Is_Clear = true;
    c.Color = color;
}

void Queue_Triangle(Draw_Queue& queue, Back_Buffer& target, const IDirect3DTexture8* texture,
                    const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c) {
    Make_Room(queue, target);
    const int n = raster::Setup_Triangle(target, texture, a, b, c, &queue.Set_Up[queue.Set_Up_Count]);
    if (n == 0) return;  // nothing of it is drawn
    queue.Set_Up_Count += std::size_t(n);
    Command& command = queue.Commands[queue.Count++];
    command.Is_Clear = false;
    command.Triangles = std::uint32_t(n);
    queue.Has_Triangles = true;
}

bool Triangles_Pending(const Draw_Queue& queue) {
    return queue.Has_Triangles;
}

void Flush(Draw_Queue& queue, Back_Buffer& target) {
    Draw_Recorded(queue, target);
    queue.Part = 0;
}
