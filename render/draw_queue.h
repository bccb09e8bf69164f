#pragma once
// Inside the device layer: the fast device's deferred drawing, in bands of rows on several threads.
//   auto queue = Make_Draw_Queue(threads)       at device creation: 1 to Max_Draw_Threads threads
//   Queue_Clear(queue, target, colour)          recorded, not yet done
//   Queue_Triangle(queue, target, texture, depth, a, b, c)
//   Flush(queue, target)                        everything recorded is drawn, then it returns
//   Draw_List(queue, target, ...)               an indexed triangle list, at once, on every thread
//   Share_Out(queue, count, range, context)     a frame's other work, on every thread
//   Share_Out_Snapping(queue, target, ...)      the same for a pass that writes a list's corners:
//                                               each piece's written records snapped as it goes
// The device flushes at EndScene, before anything reads or resizes the back buffer (Present,
// Back_Buffer_Image, Reset), before a texture that recorded draws use is replaced, and when the
// queue is full.
//
// Each band (the top rows of the surface on the calling thread, the others each on a thread of the
// queue's, split where the last frame's work would have been shared out evenly) replays every command in the
// order recorded, each triangle (set up once, when it was recorded) clipped to its rows; a pixel
// belongs to one band, so it receives exactly the writes, in exactly the order, that one thread
// drawing the whole surface would give it.

#include <cstdint>
#include <memory>

#include "model/scene.h"

struct Back_Buffer;
struct Depth_Test;
struct IDirect3DTexture8;

struct Draw_Queue;

// Ends the queue's thread and frees the queue.
struct Draw_Queue_Deleter {
    void operator()(Draw_Queue* queue) const;
};
using Draw_Queue_Ptr = std::unique_ptr<Draw_Queue, Draw_Queue_Deleter>;

inline constexpr int Max_Draw_Threads = 64;

// threads: 1 for everything on the calling thread, n for a band on each of up to n - 1 threads
// of the queue's too (held to 1..Max_Draw_Threads). A flush shares its rows among as many of
// them as it has triangles for (two at least, never more bands than rows); the others sleep.
Draw_Queue_Ptr Make_Draw_Queue(int threads);
int Draw_Threads(const Draw_Queue& queue);
// The threads a fast device draws with: as many as the processors this process may run on (its
// CPU affinity, not the machine's count), at most Max_Draw_Threads.
int Fast_Device_Threads();

// flags: D3DCLEAR_TARGET and/or D3DCLEAR_ZBUFFER, the depth to z.
void Queue_Clear(Draw_Queue& queue, Back_Buffer& target, std::uint32_t flags, std::uint32_t color, float z);
// Returns how many set-up triangles it recorded (0: nothing of it is drawn).
int Queue_Triangle(Draw_Queue& queue, Back_Buffer& target, const IDirect3DTexture8* texture,
                   const Depth_Test& depth, const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c);
// The vertex buffer a list's corners come from: its records, how many, the list's base record
// among them, and the buffer's write stamp (a number no other lock of any buffer has had).
struct List_Source {
    const Lit_Vertex* Records;
    std::uint64_t Count;
    std::uint64_t Base;
    std::uint64_t Writes;
};

// Draws everything recorded, then triangle list (index[3i], index[3i+1], index[3i+2]) of the
// source's records from its base on, i < triangles, on every thread: the corners checked and
// snapped once each (or, when the queue's snaps of the last Share_Out_Snapping are those of this
// very source, stamp, surface size, texture presence and depth test, taken from there), the triangles culled
// from them, and the surface's strips of rows shared out, each strip's pixels set up and painted
// by one thread in the list's order, so that the pixels are those of one thread drawing the list
// triangle by triangle. Every index lies in first_vertex..vertex_end - 1 (the caller checked it).
// Returns how many of the triangles are drawn (not culled, refused or off the surface).
std::uint64_t Draw_List(Draw_Queue& queue, Back_Buffer& target, const IDirect3DTexture8* texture,
                        const Depth_Test& depth, bool flat, const List_Source& source, std::uint64_t first_vertex,
                        std::uint64_t vertex_end, const std::uint32_t* index, std::uint32_t triangles);
// Calls range(context, first, end) on every thread of the queue's, over pieces of [0, count) that
// together cover it once, and returns when all are done (a fault raised in a piece is raised here).
using Range_Function = void (*)(void* context, std::uint64_t first, std::uint64_t end);
// Any other shared work may write a buffer the queue has snapped: the snaps no longer count.
void Share_Out(Draw_Queue& queue, std::uint64_t count, Range_Function range, void* context);
// What a piece of Share_Out_Snapping tells of the records it has written (Wrote, renderer.h).
struct Buffer_Writes {
    Draw_Queue* Queue;  // null: nothing is snapped (the reference device, an unlocked buffer)
    std::uint64_t Piece;
};
// Share_Out for a pass that writes the locked buffer `source` for a list drawn next with the
// given surface, texture presence and depth test: each Wrote of a piece snaps those records at
// once, on the piece's thread, into the queue's corner room. The snaps count for the next
// Draw_List only if the pieces' runs together cover the source's records exactly once and no
// piece raised; any other Share_Out, list or stamp clears them.
using Snapping_Range_Function = void (*)(void* context, std::uint64_t first, std::uint64_t end, Buffer_Writes& writes);
void Share_Out_Snapping(Draw_Queue& queue, const Back_Buffer& target, bool textured, const Depth_Test& depth,
                        const List_Source& source, std::uint64_t count, Snapping_Range_Function range, void* context);
void Wrote_Records(Buffer_Writes& writes, std::uint64_t first, std::uint64_t end);
// Whether the last Draw_List took its snapped corners from the pass before it (for the tests).
bool Last_List_Used_Pass_Snaps(const Draw_Queue& queue);
// Whether any recorded triangle is still to be drawn.
bool Triangles_Pending(const Draw_Queue& queue);
void Flush(Draw_Queue& queue, Back_Buffer& target);
