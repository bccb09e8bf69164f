// The fast device's queue: commands recorded into a fixed array, then replayed by several threads,
// each over its own band of rows. The queue's threads wait for work by spinning a little (a frame
// follows the last one within microseconds in the free-running loop) and then sleeping.

#include "render/draw_queue.h"

#include <emmintrin.h>

#include <sched.h>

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
constexpr std::size_t Split_Parts = 16;       // parts of one frame with a split of their own
constexpr std::size_t Set_Up_Per_Band = 512;  // a flush's set-up triangles for each band it shares

// A clear, or a draw's triangles already set up: the set-up is done once, when the draw is
// recorded, into the queue's list of set-up triangles, and each band only fills its rows of them.
struct Command {
    bool Is_Clear;
    std::uint32_t Clear_Flags;  // a clear's: D3DCLEAR_TARGET and/or D3DCLEAR_ZBUFFER
    std::uint32_t Color;        // a clear's
    float Z;                    // a clear's depth
    std::uint32_t Triangles;    // a draw's: the next this many of the set-up triangles, in order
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
            const std::ptrdiff_t first = std::ptrdiff_t(band.First * width);
            const std::ptrdiff_t end = std::ptrdiff_t((band.Last + 1) * width);
            if (c.Clear_Flags & D3DCLEAR_TARGET)
                std::fill(target.Pixels.begin() + first, target.Pixels.begin() + end, c.Color | Opaque);
            if (c.Clear_Flags & D3DCLEAR_ZBUFFER)
                std::fill(target.Depth.begin() + first, target.Depth.begin() + end, c.Z);
            continue;
        }
        for (std::uint32_t j = 0; j < c.Triangles; ++j, ++triangles)
            Fill_Triangle_In_Rows(target, *triangles, band.First, band.Last);
    }
}

using Clock = std::chrono::steady_clock;

// Where the bands of the next flush meet: boundaries[i] is band i's first row, boundaries[n] the
// surface's height. Consecutive frames are much alike, so each boundary moves to where the last
// flush's work would have been shared out evenly, taking each band's work as spread evenly over
// its rows, and only half way there, so that one disturbed measurement does not throw it far.
// Where a model sits, and how costly its rows are, varies too much from row to row for an
// estimate from the commands to do as well. Only the boundaries move, never a pixel.
void Next_Boundaries(std::int32_t* boundaries, int bands, const double* seconds) {
    double total = 0;
    for (int i = 0; i < bands; ++i) total += seconds[i];
    if (!(total > 0.0)) return;
    const std::int32_t height = boundaries[bands];
    std::array<std::int32_t, Max_Draw_Threads + 1> moved{};
    int band = 0;
    double before = 0;  // the work of the bands above `band`
    for (int k = 1; k < bands; ++k) {
        const double wanted = total * k / bands;
        while (band < bands - 1 && before + seconds[band] < wanted) before += seconds[band++];
        const double rows = boundaries[band + 1] - boundaries[band];
        const double share = seconds[band] > 0.0 ? (wanted - before) / seconds[band] : 0.5;
        const double balanced = boundaries[band] + rows * std::clamp(share, 0.0, 1.0);
        moved[k] = std::int32_t(boundaries[k] + (balanced - boundaries[k]) / 2.0 + 0.5);
    }
    // Every band keeps at least one row.
    for (int k = 1; k < bands; ++k)
        boundaries[k] = std::clamp(moved[k], boundaries[k - 1] + 1, height - (bands - k));
}

// Waits until `done` says yes: a short spin, then sleeps on `word` until it changes.
template <class Done>
void Wait_For(const std::atomic<std::uint32_t>& word, Done done) {
    for (int i = 0; i < Spin_Rounds; ++i) {
        if (done()) return;
        _mm_pause();
    }
    for (;;) {
        const std::uint32_t seen = word.load(std::memory_order_acquire);
        if (done()) return;
        word.wait(seen, std::memory_order_acquire);
    }
}

}  // namespace

struct Draw_Queue {
    std::vector<Command> Commands = std::vector<Command>(Capacity);
    std::size_t Count = 0;
    std::vector<raster::Triangle> Set_Up = std::vector<raster::Triangle>(Capacity);
    std::size_t Set_Up_Count = 0;
    bool Has_Triangles = false;

    int Threads = 1;  // the calling thread and Threads - 1 of the queue's own
    // The flush in progress, as the queue's threads read it once Posted has moved.
    Back_Buffer* Target = nullptr;
    std::array<Band, Max_Draw_Threads> Bands{};
    std::array<double, Max_Draw_Threads> Seconds{};  // each band's replay, read once Finished has moved
    // The bands' boundaries for each part of a frame, and how many bands they are: a frame that
    // fills the queue is drawn in parts, and each part (the far, then the nearer triangles) has
    // work of its own shape. Even while the surface has a new height or the part a new count.
    std::array<std::array<std::int32_t, Max_Draw_Threads + 1>, Split_Parts> Boundaries{};
    std::array<int, Split_Parts> Bands_Of_Part{};
    std::int32_t Split_Height = 0;
    std::size_t Part = 0;  // of the frame being recorded

    // Flushes handed to each thread of the queue's ([i] for band i; [0] unused): only the threads
    // a flush has bands for are woken.
    std::array<std::atomic<std::uint32_t>, Max_Draw_Threads> Posted{};
    std::atomic<std::uint32_t> Finished{0};  // bands the queue's threads have completed, all told
    std::atomic<bool> Stop{false};
    std::vector<std::thread> Workers;

    void Worker(int band) {
        std::atomic<std::uint32_t>& posted = Posted[std::size_t(band)];
        std::uint32_t seen = 0;
        for (;;) {
            Wait_For(posted, [&] { return posted.load(std::memory_order_acquire) != seen; });
            seen = posted.load(std::memory_order_acquire);
            if (Stop.load(std::memory_order_acquire)) return;
            const Clock::time_point start = Clock::now();
            Replay(Commands.data(), Count, Set_Up.data(), *Target, Bands[std::size_t(band)]);
            Seconds[std::size_t(band)] = std::chrono::duration<double>(Clock::now() - start).count();
            Finished.fetch_add(1, std::memory_order_release);
            Finished.notify_all();
        }
    }
};

void Draw_Queue_Deleter::operator()(Draw_Queue* queue) const {
    if (!queue->Workers.empty()) {
        queue->Stop.store(true, std::memory_order_release);
        for (int band = 1; band < queue->Threads; ++band) {
            queue->Posted[std::size_t(band)].fetch_add(1, std::memory_order_release);
            queue->Posted[std::size_t(band)].notify_one();
        }
        for (std::thread& worker : queue->Workers) worker.join();
    }
    delete queue;
}

int Fast_Device_Threads() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::clamp(CPU_COUNT(&cores), 1, Max_Draw_Threads);
}

Draw_Queue_Ptr Make_Draw_Queue(int threads) {
    Draw_Queue_Ptr queue(new Draw_Queue);
    queue->Threads = std::clamp(threads, 1, Max_Draw_Threads);
    for (int band = 1; band < queue->Threads; ++band)
        queue->Workers.emplace_back([q = queue.get(), band] { q->Worker(band); });
    return queue;
}

int Draw_Threads(const Draw_Queue& queue) {
    return queue.Threads;
}

namespace {

// Bands of equal height, one a thread.
void Even_Boundaries(std::array<std::int32_t, Max_Draw_Threads + 1>& boundaries, int bands,
                     std::int32_t height) {
    for (int k = 0; k <= bands; ++k)
        boundaries[std::size_t(k)] = std::int32_t(std::int64_t(height) * k / bands);
}

// How many bands a flush shares its rows among: every thread of the queue's for a flush with
// plenty of triangles, fewer for a small one, whose few triangles would not pay for waking and
// waiting for many threads; two at least where there are two (the design's frames, a few hundred
// triangles each, draw as they did on two threads); never more than the surface has rows.
int Bands_For(const Draw_Queue& queue, const Back_Buffer& target) {
    if (queue.Threads == 1 || target.Height < 2) return 1;
    const int wanted = int(std::min<std::size_t>(queue.Set_Up_Count / Set_Up_Per_Band, Max_Draw_Threads));
    return std::min({std::max(wanted, 2), queue.Threads, int(target.Height)});
}

// Everything recorded, drawn; the next part of the frame is recorded from an empty queue. Band 0
// is drawn on the calling thread, each other band on a thread of the queue's.
void Draw_Recorded(Draw_Queue& queue, Back_Buffer& target) {
    if (queue.Count == 0) return;
    const int bands = Bands_For(queue, target);
    if (bands == 1) {
        Replay(queue.Commands.data(), queue.Count, queue.Set_Up.data(), target, Band{0, target.Height - 1});
    } else {
        const std::size_t part = std::min(queue.Part, Split_Parts - 1);
        if (queue.Split_Height != target.Height) {
            queue.Bands_Of_Part.fill(0);
            queue.Split_Height = target.Height;
        }
        auto& boundaries = queue.Boundaries[part];
        if (queue.Bands_Of_Part[part] != bands) {
            Even_Boundaries(boundaries, bands, target.Height);
            queue.Bands_Of_Part[part] = bands;
        }
        for (int i = 0; i < bands; ++i)
            queue.Bands[std::size_t(i)] =
                Band{boundaries[std::size_t(i)], boundaries[std::size_t(i) + 1] - 1};
        queue.Target = &target;
        const std::uint32_t finished =
            queue.Finished.load(std::memory_order_relaxed) + std::uint32_t(bands - 1);
        for (int band = 1; band < bands; ++band) {
            queue.Posted[std::size_t(band)].fetch_add(1, std::memory_order_release);
            queue.Posted[std::size_t(band)].notify_one();
        }
        const Clock::time_point start = Clock::now();
        Replay(queue.Commands.data(), queue.Count, queue.Set_Up.data(), target, queue.Bands[0]);
        queue.Seconds[0] = std::chrono::duration<double>(Clock::now() - start).count();
        Wait_For(queue.Finished, [&] { return queue.Finished.load(std::memory_order_acquire) == finished; });
        Next_Boundaries(boundaries.data(), bands, queue.Seconds.data());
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

void Queue_Clear(Draw_Queue& queue, Back_Buffer& target, std::uint32_t flags, std::uint32_t color, float z) {
    Make_Room(queue, target);
    Command& c = queue.Commands[queue.Count++];
    c.Is_Clear = true;
    c.Clear_Flags = flags;
    c.Color = color;
    c.Z = z;
}

int Queue_Triangle(Draw_Queue& queue, Back_Buffer& target, const IDirect3DTexture8* texture,
                   const Depth_Test& depth, const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c) {
    Make_Room(queue, target);
    const int n = raster::Setup_Triangle(target, texture, depth, a, b, c, &queue.Set_Up[queue.Set_Up_Count]);
    if (n == 0) return 0;  // nothing of it is drawn
    queue.Set_Up_Count += std::size_t(n);
    Command& command = queue.Commands[queue.Count++];
    command.Is_Clear = false;
    command.Triangles = std::uint32_t(n);
    queue.Has_Triangles = true;
    return n;
}

bool Triangles_Pending(const Draw_Queue& queue) {
    return queue.Has_Triangles;
}

void Flush(Draw_Queue& queue, Back_Buffer& target) {
    Draw_Recorded(queue, target);
    queue.Part = 0;
}
