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
#include <exception>
#include <memory>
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

struct Draw_Queue;

// What a queue's thread does when a job is posted: its part of a flush's replay, of a shared range,
// or of an indexed list.
using Job_Function = void (*)(Draw_Queue& queue, int band);

// An indexed triangle list drawn on every thread (Draw_List), in three phases with a meeting
// between them, each phase's work taken in pieces as threads come free: the threads snap and
// check the list's corners, List_Snap_Piece at a time (each corner once, however many triangles
// share it); then cull the list's triangles from those corners in chunks of List_Chunk, and write
// each chunk's kept triangles (their corners' numbers and rows), sorted by the strip of Strip_Rows
// rows they lie in (one in two strips into both strips' lists; those across more strips, or
// clipped, after them), into the list's pool; then set up and fill the strips one at a time, each strip's
// triangles chunk after chunk in the list's order, up to four small ones set up at once. A strip is painted by one thread
// in the list's order, so the pixels do not depend on the threads; a triangle across strips is
// set up once for each, the same way. Three meetings a list, whatever its length: waking and
// waiting for threads costs more than a short phase, and pieces taken as they come keep a thread
// that the machine holds up from holding up the others. The kept triangles are a sparse few of
// the list, and a chunk's corners lie close together in the buffer (a mesh's vertices are in
// the order its triangles fetch them): a strip reads its triangles' corners from there, fetched
// a chunk ahead, rather than from copies the cull would write and the strip read back.
constexpr std::uint64_t List_Snap_Piece = 16384;  // corners
constexpr std::uint32_t List_Chunk = 4096;        // triangles
constexpr std::int32_t Strip_Rows = 8;

// A kept triangle as the pool holds it: its corners' numbers, taken from the indices the cull has
// just read, and its rows. A strip reads the corners themselves from the vertex buffer when it
// draws the triangle, so the pool is written at a quarter of the bytes, and a triangle in two
// strips costs a second entry rather than a second copy of three corners.
struct Pool_Entry {
    std::uint32_t Corner[3];
    raster::Kept_Triangle Kept;
};

struct List_Draw {
    const Lit_Vertex* Base;  // the source's records from its base on
    const std::uint32_t* Index;
    std::uint32_t Count;  // triangles
    std::uint64_t First_Vertex, Vertex_End;
    const IDirect3DTexture8* Texture;
    Depth_Test Depth;
    bool Flat;
    std::uint32_t Chunks, Strips;
    std::uint32_t Barrier_Base;  // Arrived when the draw began
    raster::Texture_View View;   // of Texture, when there is one
    std::uint64_t Base_Record = 0;                    // Base's among the source's records
    const raster::Snapped_Corner* Corners = nullptr;  // Base's, in the queue's corner room
    bool Snapped_Ahead = false;  // by the pass that wrote them: no snap phase
};

// What the queue's corner room holds, as the last pass that snapped its writes left it: the
// snaps of records 0..Count - 1 of that buffer, as its lock Writes filled them, for a surface of
// that size, with or without a texture and a depth test. Not Valid after anything else.
struct Snap_Stamp {
    bool Valid = false;
    const Lit_Vertex* Records = nullptr;
    std::uint64_t Count = 0, Writes = 0;
    std::int32_t Width = 0, Height = 0;
    bool Textured = false, Depth = false;
};

// The runs of records one piece of a snapping pass reported written, each joined to the one it
// continues; more runs than there is room for leave the pass's snaps unused. A pass is taken in
// pieces of Pass_Piece as threads come free, as a list's phases are: its pieces are longer
// than they were, with the snaps in them, and a thread the machine holds up should not hold
// up the others.
struct Run {
    std::uint64_t First, End;
};
constexpr int Runs_Per_Piece = 8;
constexpr std::uint64_t Pass_Piece = 8192;  // of the pass's count (the mesh view's: vertices)
struct Piece_Runs {
    std::array<Run, Runs_Per_Piece> Of;
    int Count;
    bool Spoilt;  // a run outside the buffer, or too many
};

// One thread's results, on a cache line of its own.
struct alignas(64) Thread_Tally {
    std::uint64_t Drawn = 0;
    std::exception_ptr Error;
};

// The flush's replay job (defined below), told apart from the mesh frames' jobs.
void Replay_Job(Draw_Queue& queue, int band);
inline constexpr Job_Function Replay_Job_Function = Replay_Job;

// Waking a sleeping thread can take longer than a mesh frame's job: within a mesh frame the
// threads spin for up to Long_Spin before they sleep.
constexpr auto Long_Spin = std::chrono::milliseconds(2);

// After a short spin it yields the processor at each turn: on a busy machine the thread being
// waited for may be waiting for this very processor.
template <class Done>
void Spin_For(Done done, std::chrono::steady_clock::duration limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (int i = 0; !done(); ++i) {
        if (i < 1024)
            _mm_pause();
        else
            sched_yield();
        if (i % 64 == 63 && std::chrono::steady_clock::now() > give_up) return;
    }
}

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
    Job_Function Job = nullptr;  // the posted job, read once Posted has moved
    std::array<Thread_Tally, Max_Draw_Threads> Tally{};

    // A shared range (Share_Out): [0, Range_Count) split evenly, one piece a thread.
    std::uint64_t Range_Count = 0;
    Range_Function Range = nullptr;
    void* Range_Context = nullptr;

    // An indexed list (Draw_List): its corners snapped, and per chunk the triangles kept; the
    // room grows when a longer list comes and is never given back.
    List_Draw List{};
    std::unique_ptr<raster::Snapped_Corner[]> List_Corners;
    std::size_t List_Corner_Room = 0;
    Snap_Stamp Snapped;
    bool Used_Pass_Snaps = false;  // by the last list
    // The snapping pass in progress (Share_Out_Snapping), as its pieces read it.
    Snapping_Range_Function Snapping_Range = nullptr;
    Snap_Stamp Pass;
    const Back_Buffer* Pass_Target = nullptr;
    std::atomic<std::uint64_t> Pass_Taken{0};  // pieces
    std::unique_ptr<Piece_Runs[]> Pass_Runs;
    std::size_t Pass_Runs_Room = 0;
    std::unique_ptr<Run[]> All_Runs;
    std::size_t All_Runs_Room = 0;
    // What the cull leaves of chunk c: from Pool[Chunk_Offset[c]] on, the triangles of each strip
    // (strip s's from Strip_Start[c * (Strips + 1) + s] on: those inside it and those in it and
    // a strip next to it, which are in both strips' lists), then Multi_Count[c] across more strips
    // or clipped, each in the list's order. The pool is taken as the chunks need it.
    std::unique_ptr<Pool_Entry[]> List_Pool;
    std::size_t List_Pool_Room = 0;
    std::unique_ptr<std::uint64_t[]> List_Chunk_Offset;
    std::unique_ptr<std::uint32_t[]> List_Multi_Count;
    std::size_t List_Chunk_Room = 0, List_Offset_Room = 0;
    std::unique_ptr<std::uint32_t[]> List_Strip_Start;
    std::size_t List_Start_Room = 0;
    std::atomic<std::uint64_t> Pool_Taken{0};
    // Each thread's kept triangles of the chunk it culls, and its count per strip.
    std::array<std::unique_ptr<raster::Kept_Triangle[]>, Max_Draw_Threads> Kept;
    std::array<std::vector<std::uint32_t>, Max_Draw_Threads> Strip_Count;
    std::atomic<std::uint64_t> Snap_Taken{0};   // corners taken
    std::atomic<std::uint32_t> List_Taken{0};   // chunks taken by the cull
    std::atomic<std::uint32_t> Strip_Taken{0};  // strips taken by the fill
    std::atomic<std::uint32_t> Arrived{0};  // the list's barrier: arrivals, all told

    void Worker(int band) {
        std::atomic<std::uint32_t>& posted = Posted[std::size_t(band)];
        std::uint32_t seen = 0;
        bool long_spin = false;
        for (;;) {
            const auto posted_again = [&] { return posted.load(std::memory_order_acquire) != seen; };
            if (long_spin) Spin_For(posted_again, Long_Spin);
            Wait_For(posted, posted_again);
            seen = posted.load(std::memory_order_acquire);
            if (Stop.load(std::memory_order_acquire)) return;
            // A mesh frame posts several jobs in a row (its corners, its clear, a list per eye):
            // after one of its jobs the thread stays awake a little longer for the next.
            long_spin = Job != Replay_Job_Function;
            Job(*this, band);
            Finished.fetch_add(1, std::memory_order_release);
            Finished.notify_all();
        }
    }
};

void Replay_Job(Draw_Queue& queue, int band) {
    const Clock::time_point start = Clock::now();
    Replay(queue.Commands.data(), queue.Count, queue.Set_Up.data(), *queue.Target, queue.Bands[std::size_t(band)]);
    queue.Seconds[std::size_t(band)] = std::chrono::duration<double>(Clock::now() - start).count();
}

namespace {

// Posts `job` to threads 1..threads-1 of the queue's, runs its part 0 here and waits for the
// others; a fault raised on any thread is raised again here, the first thread's first.
void Run_Job(Draw_Queue& queue, Job_Function job, int threads) {
    queue.Job = job;
    const std::uint32_t finished = queue.Finished.load(std::memory_order_relaxed) + std::uint32_t(threads - 1);
    for (int band = 1; band < threads; ++band) {
        queue.Posted[std::size_t(band)].fetch_add(1, std::memory_order_release);
        queue.Posted[std::size_t(band)].notify_one();
    }
    job(queue, 0);
    Wait_For(queue.Finished, [&] { return queue.Finished.load(std::memory_order_acquire) == finished; });
}

void Raise_Any_Error(Draw_Queue& queue, int threads) {
    for (int t = 0; t < threads; ++t)
        if (std::exception_ptr e = std::exchange(queue.Tally[std::size_t(t)].Error, nullptr))
            std::rethrow_exception(e);
}

void Range_Job(Draw_Queue& queue, int band) {
    const std::uint64_t n = std::uint64_t(queue.Threads), count = queue.Range_Count;
    const std::uint64_t first = count * std::uint64_t(band) / n, end = count * std::uint64_t(band + 1) / n;
    try {
        if (first < end) queue.Range(queue.Range_Context, first, end);
    } catch (...) {
        queue.Tally[std::size_t(band)].Error = std::current_exception();
    }
}

// Thread `band`'s part of a snapping pass: pieces taken as it comes free, each one's writes
// reported to Wrote_Records.
void Snapping_Range_Job(Draw_Queue& queue, int band) {
    const std::uint64_t count = queue.Range_Count;
    try {
        for (;;) {
            const std::uint64_t piece = queue.Pass_Taken.fetch_add(1, std::memory_order_relaxed);
            const std::uint64_t first = piece * Pass_Piece;
            if (first >= count) return;
            Buffer_Writes writes{&queue, piece};
            queue.Snapping_Range(queue.Range_Context, first, std::min(first + Pass_Piece, count), writes);
        }
    } catch (...) {
        queue.Tally[std::size_t(band)].Error = std::current_exception();
    }
}

// Whether the runs of every piece, taken together, cover 0..records - 1 exactly once.
bool Runs_Cover(Draw_Queue& queue, std::uint64_t pieces, std::uint64_t records) {
    std::size_t n = 0;
    for (std::uint64_t p = 0; p < pieces; ++p) {
        const Piece_Runs& runs = queue.Pass_Runs[p];
        if (runs.Spoilt) return false;
        for (int r = 0; r < runs.Count; ++r) queue.All_Runs[n++] = runs.Of[std::size_t(r)];
    }
    Run* const all = queue.All_Runs.get();
    std::sort(all, all + n, [](const Run& a, const Run& b) { return a.First < b.First; });
    std::uint64_t next = 0;
    for (std::size_t r = 0; r < n; ++r) {
        if (queue.All_Runs[r].First != next) return false;
        next = queue.All_Runs[r].End;
    }
    return next == records;
}

// Every thread of the list's draw arrives here after each phase, and goes on when all have.
// A phase lasts about a millisecond and the others are due within a fraction of it, while waking
// a sleeping thread can take longer than the phase: the wait spins for up to Long_Spin first.
void List_Barrier(Draw_Queue& queue, std::uint32_t phase) {
    const std::uint32_t wanted = queue.List.Barrier_Base + std::uint32_t(queue.Threads) * (phase + 1);
    const auto all_here = [&] { return queue.Arrived.load(std::memory_order_acquire) - wanted < 0x80000000u; };
    if (queue.Arrived.fetch_add(1, std::memory_order_acq_rel) + 1 == wanted) {
        queue.Arrived.notify_all();
        return;
    }
    Spin_For(all_here, Long_Spin);
    Wait_For(queue.Arrived, all_here);
}

// The list's corners, snapped and checked a piece at a time.
void Snap_List_Corners(Draw_Queue& queue) {
    const List_Draw& list = queue.List;
    for (;;) {
        const std::uint64_t first = list.First_Vertex + queue.Snap_Taken.fetch_add(List_Snap_Piece, std::memory_order_relaxed);
        if (first >= list.Vertex_End) return;
        const std::uint64_t end = std::min(first + List_Snap_Piece, list.Vertex_End);
        Snap_Corners_Fast(*queue.Target, list.Texture != nullptr, list.Depth.Func != 0, list.Base, first, end,
                          queue.List_Corners.get() + list.Base_Record);
    }
}

// Where a kept triangle goes in its chunk's pool: into the list of the one strip its rows lie in,
// into those of both strips when they lie in two (most of the rest: the pixel boxes are small), or
// into the chunk's list of those across more strips, and clipped ones, which every strip reads.
enum class Strips_Of { One, Two, More };

Strips_Of Strips_Kept_In(const raster::Kept_Triangle& k) {
    if (k.First_Row < 0) return Strips_Of::More;
    const std::int32_t first = k.First_Row / Strip_Rows, last = k.Last_Row / Strip_Rows;
    return first == last ? Strips_Of::One : first + 1 == last ? Strips_Of::Two : Strips_Of::More;
}

// A kept triangle's pool entry, made once and stored into each strip list it goes to (storing
// a second copy from the values rather than reading back the entry just written).
Pool_Entry Entry_Of(const List_Draw& list, const raster::Kept_Triangle& k) {
    const std::uint32_t* corner = list.Index + 3 * std::size_t(k.Triangle);
    return Pool_Entry{{corner[0], corner[1], corner[2]}, k};
}

// Chunk `chunk`, culled by thread t, and its kept triangles into the pool, sorted by strips.
void Cull_List_Chunk(Draw_Queue& queue, std::uint32_t chunk, int t) {
    const List_Draw& list = queue.List;
    const std::uint32_t first = chunk * List_Chunk;
    const std::uint32_t end = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(first) + List_Chunk, list.Count));
    raster::Kept_Triangle* kept = queue.Kept[std::size_t(t)].get();
    const std::uint32_t made = Cull_Triangles_Fast(*queue.Target, list.Corners, list.Index, first, end, kept);
    std::uint32_t* count = queue.Strip_Count[std::size_t(t)].data();
    std::fill_n(count, list.Strips + 1, 0u);
    std::uint32_t across = 0;
    for (std::uint32_t j = 0; j < made; ++j) {
        const Strips_Of strips = Strips_Kept_In(kept[j]);
        if (strips == Strips_Of::More) {
            ++across;
            continue;
        }
        const std::uint32_t s = std::uint32_t(kept[j].First_Row / Strip_Rows);
        ++count[s + 1];
        if (strips == Strips_Of::Two) ++count[s + 2];
    }
    std::uint32_t* start = queue.List_Strip_Start.get() + std::size_t(chunk) * (list.Strips + 1);
    start[0] = 0;
    for (std::uint32_t s = 0; s < list.Strips; ++s) start[s + 1] = start[s] + count[s + 1], count[s] = start[s];
    std::uint32_t next_across = start[list.Strips];
    const std::uint64_t offset = queue.Pool_Taken.fetch_add(next_across + across, std::memory_order_relaxed);
    queue.List_Chunk_Offset[chunk] = offset;
    queue.List_Multi_Count[chunk] = across;
    Pool_Entry* pool = queue.List_Pool.get() + offset;
    for (std::uint32_t j = 0; j < made; ++j) {
        const raster::Kept_Triangle& k = kept[j];
        const Strips_Of strips = Strips_Kept_In(k);
        if (strips == Strips_Of::More) {
            pool[next_across++] = Entry_Of(list, k);
            continue;
        }
        const std::uint32_t s = std::uint32_t(k.First_Row / Strip_Rows);
        const Pool_Entry entry = Entry_Of(list, k);
        pool[count[s]++] = entry;
        if (strips == Strips_Of::Two) pool[count[s + 1]++] = entry;
    }
}

void Cull_List(Draw_Queue& queue, int t) {
    for (std::uint32_t chunk; (chunk = queue.List_Taken.fetch_add(1, std::memory_order_relaxed)) < queue.List.Chunks;)
        Cull_List_Chunk(queue, chunk, t);
}

// A kept triangle set up and filled in rows first_row..last_row; whether it is drawn. Its corners
// are copied out of the buffer first (the flat colour applied): this is the path of the few the
// set-up of four leaves.
bool Draw_Kept(const Draw_Queue& queue, const Pool_Entry& e, std::int32_t first_row, std::int32_t last_row) {
    const List_Draw& list = queue.List;
    Back_Buffer& target = *queue.Target;
    Lit_Vertex corner[3];
    for (int i = 0; i < 3; ++i) corner[i] = list.Base[e.Corner[i]];
    if (list.Flat) corner[1].color = corner[2].color = corner[0].color;
    raster::Triangle set_up[raster::Max_Set_Up];
    const int count = e.Kept.First_Row < 0
                          ? raster::Setup_Triangle(target, list.Texture, list.Depth, corner[0], corner[1], corner[2], set_up)
                          : raster::Setup_Inside_Triangle(target, list.Texture, list.Depth, corner[0], corner[1], corner[2], set_up);
    for (int i = 0; i < count; ++i) Fill_Triangle_In_Rows(target, set_up[i], first_row, last_row);
    return count > 0;
}

// Consecutive triangles of a strip, up to four, as the pool holds them: set up together where
// their pixel boxes are small (most of a dense mesh's), then filled one after another in the
// list's order. A strip sets up one group and then paints the one before it, so that what the
// set-up has fetched (a one-pixel answer's texel and pixel) arrives while it works. A set-up
// reads no pixel, so setting up a group before the one before it is painted changes none.
struct Group {
    const Pool_Entry* Member[4];
    unsigned Inside = 0;    // a bit for each member inside the guard band
    unsigned Counts = 0;    // a bit for each member whose drawing counts in this strip
    unsigned Answered = 0;  // a bit for each member the set-up of four answered
    int Size = 0;
    Small_Set_Up Set_Up;
};

// A drawn lane of a group set up together, painted in rows first_row..last_row: its one pixel,
// or the fill of its set-up triangle.
void Paint_Answered(Back_Buffer& target, const Depth_Test& depth, const Small_Set_Up& set_up, int j,
                    std::int32_t first_row, std::int32_t last_row) {
    if (!((set_up.One_Pixel_Lanes >> j) & 1)) return Fill_Triangle_In_Rows(target, set_up.Triangle[j], first_row, last_row);
    const One_Pixel& p = set_up.Pixel[j];
    if (p.Paints && p.Y >= first_row && p.Y <= last_row) Paint_One_Pixel(target, depth, p);
}

// The group's small triangles set up four at a time, and their one pixels fetched.
void Set_Up_Group(const Draw_Queue& queue, Group& group) {
    const List_Draw& list = queue.List;
    const Back_Buffer& target = *queue.Target;
    const unsigned inside = group.Inside;
    group.Answered = 0;
    if (inside == 0) return;
    // Lanes without a triangle of their own read one that has.
    const std::uint32_t* stand_in = group.Member[__builtin_ctz(inside)]->Corner;
    const std::uint32_t* corners[4];
    for (int j = 0; j < 4; ++j) corners[j] = (inside >> j) & 1 ? group.Member[j]->Corner : stand_in;
    Small_Set_Up& set_up = group.Set_Up;
    group.Answered = Setup_Small_Triangles_Fast(target, list.Texture ? &list.View : nullptr, list.Depth, list.Base,
                                                corners, list.Flat, inside, true, set_up);
    const std::size_t width = std::size_t(target.Width);
    for (unsigned m = set_up.One_Pixel_Lanes; m != 0; m &= m - 1) {
        const One_Pixel& p = set_up.Pixel[__builtin_ctz(m)];
        if (!p.Paints) continue;
        const std::size_t at = std::size_t(p.Y) * width + std::size_t(p.X);
        _mm_prefetch(reinterpret_cast<const char*>(target.Pixels.data() + at), _MM_HINT_T0);
        if (!target.Depth.empty()) _mm_prefetch(reinterpret_cast<const char*>(target.Depth.data() + at), _MM_HINT_T0);
    }
}

// The group set up by Set_Up_Group painted in rows first_row..last_row, and emptied; how many of
// its triangles count as drawn.
std::uint64_t Paint_Group(const Draw_Queue& queue, Group& group, std::int32_t first_row, std::int32_t last_row) {
    const List_Draw& list = queue.List;
    Back_Buffer& target = *queue.Target;
    const Small_Set_Up& set_up = group.Set_Up;
    unsigned drawn = 0;  // a bit per member
    for (int j = 0; j < group.Size; ++j) {
        bool is_drawn;
        if ((group.Answered >> j) & 1) {
            is_drawn = set_up.Count[j] > 0;
            if (is_drawn) Paint_Answered(target, list.Depth, set_up, j, first_row, last_row);
        } else {
            is_drawn = Draw_Kept(queue, *group.Member[j], first_row, last_row);
        }
        drawn |= unsigned(is_drawn) << j;
    }
    const std::uint64_t counted = std::uint64_t(__builtin_popcount(drawn & group.Counts));
    group.Size = 0, group.Inside = 0, group.Counts = 0, group.Answered = 0;
    return counted;
}

// A strip's triangles of a chunk lie together, but each chunk's elsewhere in the pool, where the
// processor cannot guess the next, and their corners are scattered over the chunk's stretch of
// the vertex buffer: a chunk's entries are fetched two chunks ahead of their turn, and their
// corners one chunk ahead, as far as a short list of them goes (the strip's long ones, a few,
// come in their turn). Written out where it is used: the compiler takes a function that only
// fetches for one without effect, and drops its calls.
constexpr std::uint32_t Fetch_Chunks_Ahead = 2;
constexpr std::size_t Fetch_Bytes = 2048;
constexpr std::uint32_t Fetch_Corners_Ahead = 12;  // entries

inline void Fetch_Corners(const List_Draw& list, const Pool_Entry& e) {
    for (int i = 0; i < 3; ++i) _mm_prefetch(reinterpret_cast<const char*>(list.Base + e.Corner[i]), _MM_HINT_T0);
}

// Strip `strip`: the triangles inside it and those across it, merged in the list's order. A
// triangle is counted as drawn by the strip of its first row (clipped ones by strip 0).
std::uint64_t Fill_List_Strip(const Draw_Queue& queue, std::uint32_t strip) {
    const List_Draw& list = queue.List;
    const std::int32_t first_row = std::int32_t(strip) * Strip_Rows;
    const std::int32_t last_row = std::min(first_row + Strip_Rows - 1, queue.Target->Height - 1);
    // The strip's rows were cleared band by band on the other threads, most likely: fetched here
    // at once, rather than line by line as the triangles reach them.
    Back_Buffer& target = *queue.Target;
    const std::size_t width = std::size_t(target.Width), row_bytes = width * sizeof(std::uint32_t);
    for (std::int32_t y = first_row; y <= last_row; ++y) {
        const char* colour = reinterpret_cast<const char*>(target.Pixels.data() + std::size_t(y) * width);
        const char* depth = target.Depth.empty() ? nullptr : reinterpret_cast<const char*>(target.Depth.data() + std::size_t(y) * width);
        for (std::size_t at = 0; at < row_bytes; at += 64) {
            _mm_prefetch(colour + at, _MM_HINT_T1);
            if (depth != nullptr) _mm_prefetch(depth + at, _MM_HINT_T1);
        }
    }
    std::uint64_t drawn = 0;
    Group groups[2];  // the one being gathered and set up, and the one set up before it
    int now = 0;
    const auto set_up_and_paint_before = [&] {
        Set_Up_Group(queue, groups[now]);
        now ^= 1;
        if (groups[now].Size > 0) drawn += Paint_Group(queue, groups[now], first_row, last_row);
    };
    const auto add = [&](const Pool_Entry& e, bool counts) {
        Group& group = groups[now];
        const int j = group.Size;
        group.Member[j] = &e;
        group.Inside |= unsigned(e.Kept.First_Row >= 0) << j, group.Counts |= unsigned(counts) << j;
        if (++group.Size == 4) set_up_and_paint_before();
    };
    const std::size_t starts = std::size_t(list.Strips) + 1;
    const auto strip_entries = [&](std::uint32_t chunk, const Pool_Entry*& first, const Pool_Entry*& end) {
        const std::uint32_t* start = queue.List_Strip_Start.get() + std::size_t(chunk) * starts;
        const Pool_Entry* pool = queue.List_Pool.get() + queue.List_Chunk_Offset[chunk];
        first = pool + start[strip], end = pool + start[strip + 1];
    };
    for (std::uint32_t chunk = 0; chunk < list.Chunks; ++chunk) {
        const Pool_Entry *first, *end;
        if (chunk + Fetch_Chunks_Ahead < list.Chunks) {
            strip_entries(chunk + Fetch_Chunks_Ahead, first, end);
            const std::size_t bytes = std::min(Fetch_Bytes, std::size_t(end - first) * sizeof(Pool_Entry));
            for (std::size_t at = 0; at < bytes; at += 64) _mm_prefetch(reinterpret_cast<const char*>(first) + at, _MM_HINT_T0);
        }
        // The first few of the next chunk's corners now; the rest of this chunk's a few ahead of
        // their turn, as the strip goes.
        if (chunk + 1 < list.Chunks) {
            strip_entries(chunk + 1, first, end);
            end = std::min(end, first + Fetch_Corners_Ahead);
            for (const Pool_Entry* e = first; e < end; ++e) Fetch_Corners(list, *e);
        }
        const Pool_Entry* single;
        const Pool_Entry* single_end;
        strip_entries(chunk, single, single_end);
        const Pool_Entry* fetched = std::min(single + Fetch_Corners_Ahead, single_end);
        const std::uint32_t* start = queue.List_Strip_Start.get() + std::size_t(chunk) * starts;
        const Pool_Entry* multi = queue.List_Pool.get() + queue.List_Chunk_Offset[chunk] + start[list.Strips];
        const Pool_Entry* multi_end = multi + queue.List_Multi_Count[chunk];
        while (single != single_end || multi != multi_end) {
            if (multi == multi_end || (single != single_end && single->Kept.Triangle < multi->Kept.Triangle)) {
                if (fetched != single_end) Fetch_Corners(list, *fetched++);
                const Pool_Entry& e = *single++;
                add(e, e.Kept.First_Row >= first_row);
                continue;
            }
            const Pool_Entry& e = *multi++;
            const bool clipped = e.Kept.First_Row < 0;
            if (!clipped && (e.Kept.Last_Row < first_row || e.Kept.First_Row > last_row)) continue;
            add(e, clipped ? strip == 0 : e.Kept.First_Row >= first_row);
        }
    }
    if (groups[now].Size > 0) set_up_and_paint_before();
    if (groups[now ^ 1].Size > 0) drawn += Paint_Group(queue, groups[now ^ 1], first_row, last_row);
    return drawn;
}

void Fill_List_Strips(Draw_Queue& queue, int t) {
    std::uint64_t drawn = 0;
    for (std::uint32_t strip; (strip = queue.Strip_Taken.fetch_add(1, std::memory_order_relaxed)) < queue.List.Strips;)
        drawn += Fill_List_Strip(queue, strip);
    queue.Tally[std::size_t(t)].Drawn += drawn;
}

// The three phases (two when the corners were snapped as they were written); every thread takes
// part in every meeting, even after a fault (then doing no more work), so that none waits at a
// meeting for ever.
void List_Job(Draw_Queue& queue, int t) {
    Thread_Tally& tally = queue.Tally[std::size_t(t)];
    const auto phase = [&](auto work) {
        if (tally.Error) return;
        try {
            work();
        } catch (...) {
            tally.Error = std::current_exception();
        }
    };
    std::uint32_t meeting = 0;
    if (!queue.List.Snapped_Ahead) {
        phase([&] { Snap_List_Corners(queue); });
        List_Barrier(queue, meeting++);
    }
    phase([&] { Cull_List(queue, t); });
    List_Barrier(queue, meeting);
    phase([&] { Fill_List_Strips(queue, t); });
}

// Room for the list's corners and kept triangles, grown only when a longer list comes.
template <class T>
void Grow(std::unique_ptr<T[]>& room, std::size_t& size, std::size_t wanted) {
    if (size >= wanted) return;
    room.reset(new T[wanted]);
    size = wanted;
}

// The corner room for records 0..records - 1; grown, it holds no snaps of a pass.
void Make_Corner_Room(Draw_Queue& queue, std::uint64_t records) {
    if (queue.List_Corner_Room >= records) return;
    queue.Snapped.Valid = false;
    Grow(queue.List_Corners, queue.List_Corner_Room, records);
}

void Make_List_Room(Draw_Queue& queue, std::uint64_t record_end, std::uint32_t triangles, std::uint32_t chunks,
                    std::uint32_t strips) {
    Make_Corner_Room(queue, record_end);
    // Room for every triangle kept, twice (a triangle in two strips is in the pool twice); only
    // what a frame keeps is ever written.
    Grow(queue.List_Pool, queue.List_Pool_Room, 2 * std::size_t(triangles));
    Grow(queue.List_Chunk_Offset, queue.List_Offset_Room, chunks);
    Grow(queue.List_Multi_Count, queue.List_Chunk_Room, chunks);
    Grow(queue.List_Strip_Start, queue.List_Start_Room, std::size_t(chunks) * (strips + 1));
    for (int t = 0; t < queue.Threads; ++t) {
        if (!queue.Kept[std::size_t(t)]) queue.Kept[std::size_t(t)].reset(new raster::Kept_Triangle[List_Chunk]);
        queue.Strip_Count[std::size_t(t)].resize(strips + 1);
    }
}

}  // namespace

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
        Run_Job(queue, Replay_Job, bands);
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

void Share_Out(Draw_Queue& queue, std::uint64_t count, Range_Function range, void* context) {
    queue.Snapped.Valid = false;
    queue.Range_Count = count;
    queue.Range = range;
    queue.Range_Context = context;
    Run_Job(queue, Range_Job, queue.Threads);
    Raise_Any_Error(queue, queue.Threads);
}

void Share_Out_Snapping(Draw_Queue& queue, const Back_Buffer& target, bool textured, const Depth_Test& depth,
                        const List_Source& source, std::uint64_t count, Snapping_Range_Function range, void* context) {
    queue.Snapped.Valid = false;
    Make_Corner_Room(queue, source.Count);
    queue.Pass = Snap_Stamp{true, source.Records, source.Count, source.Writes, target.Width, target.Height, textured,
                            depth.Func != 0};
    queue.Pass_Target = &target;
    const std::uint64_t pieces = (count + Pass_Piece - 1) / Pass_Piece;
    Grow(queue.Pass_Runs, queue.Pass_Runs_Room, pieces);
    Grow(queue.All_Runs, queue.All_Runs_Room, pieces * Runs_Per_Piece);
    for (std::uint64_t p = 0; p < pieces; ++p) queue.Pass_Runs[p].Count = 0, queue.Pass_Runs[p].Spoilt = false;
    queue.Pass_Taken.store(0, std::memory_order_relaxed);
    queue.Range_Count = count;
    queue.Snapping_Range = range;
    queue.Range_Context = context;
    Run_Job(queue, Snapping_Range_Job, queue.Threads);
    Raise_Any_Error(queue, queue.Threads);
    if (Runs_Cover(queue, pieces, source.Count)) queue.Snapped = queue.Pass;
}

// Snapped at once, while the piece that wrote them still has them in its cache, and joined to
// the piece's run that they continue.
void Wrote_Records(Buffer_Writes& writes, std::uint64_t first, std::uint64_t end) {
    if (writes.Queue == nullptr || first == end) return;
    Draw_Queue& queue = *writes.Queue;
    Piece_Runs& runs = queue.Pass_Runs[writes.Piece];
    const Snap_Stamp& pass = queue.Pass;
    if (runs.Spoilt) return;
    if (first > end || end > pass.Count) {
        runs.Spoilt = true;
        return;
    }
    Snap_Corners_Fast(*queue.Pass_Target, pass.Textured, pass.Depth, pass.Records, first, end, queue.List_Corners.get());
    for (int r = 0; r < runs.Count; ++r)
        if (runs.Of[std::size_t(r)].End == first) {
            runs.Of[std::size_t(r)].End = end;
            return;
        }
    if (runs.Count == Runs_Per_Piece) {
        runs.Spoilt = true;
        return;
    }
    runs.Of[std::size_t(runs.Count++)] = Run{first, end};
}

bool Last_List_Used_Pass_Snaps(const Draw_Queue& queue) {
    return queue.Used_Pass_Snaps;
}

namespace {

// Whether the queue's snaps are those of the list's corners as they are now.
bool Snaps_Hold(const Snap_Stamp& s, const List_Source& source, const Back_Buffer& target,
                const IDirect3DTexture8* texture, const Depth_Test& depth, std::uint64_t vertex_end) {
    return s.Valid && s.Records == source.Records && s.Count == source.Count && s.Writes == source.Writes &&
           s.Width == target.Width && s.Height == target.Height && s.Textured == (texture != nullptr) &&
           s.Depth == (depth.Func != 0) && source.Base <= s.Count && vertex_end <= s.Count - source.Base;
}

}  // namespace

std::uint64_t Draw_List(Draw_Queue& queue, Back_Buffer& target, const IDirect3DTexture8* texture,
                        const Depth_Test& depth, bool flat, const List_Source& source, std::uint64_t first_vertex,
                        std::uint64_t vertex_end, const std::uint32_t* index, std::uint32_t triangles) {
    Flush(queue, target);
    queue.Used_Pass_Snaps = false;
    if (triangles == 0 || first_vertex >= vertex_end) return 0;
    const std::uint32_t chunks = std::uint32_t((std::uint64_t(triangles) + List_Chunk - 1) / List_Chunk);
    const std::uint32_t strips = std::uint32_t((target.Height + Strip_Rows - 1) / Strip_Rows);
    Make_List_Room(queue, source.Base + vertex_end, triangles, chunks, strips);
    const bool ahead = Snaps_Hold(queue.Snapped, source, target, texture, depth, vertex_end);
    if (!ahead) queue.Snapped.Valid = false;  // the room is about to hold this list's own snaps
    queue.Used_Pass_Snaps = ahead;
    queue.List = List_Draw{source.Records + source.Base,
                           index,
                           triangles,
                           first_vertex,
                           vertex_end,
                           texture,
                           depth,
                           flat,
                           chunks,
                           strips,
                           queue.Arrived.load(std::memory_order_relaxed),
                           {},
                           source.Base,
                           queue.List_Corners.get() + source.Base,
                           ahead};
    if (texture != nullptr) raster::View_Of(*texture, queue.List.View);
    queue.Snap_Taken.store(0, std::memory_order_relaxed);
    queue.List_Taken.store(0, std::memory_order_relaxed);
    queue.Strip_Taken.store(0, std::memory_order_relaxed);
    queue.Pool_Taken.store(0, std::memory_order_relaxed);
    queue.Target = &target;
    for (int t = 0; t < queue.Threads; ++t) queue.Tally[std::size_t(t)].Drawn = 0;
    Run_Job(queue, List_Job, queue.Threads);
    Raise_Any_Error(queue, queue.Threads);
    std::uint64_t drawn = 0;
    for (int t = 0; t < queue.Threads; ++t) drawn += queue.Tally[std::size_t(t)].Drawn;
    return drawn;
}
