#pragma once
// Inside the device layer: the fast device's deferred drawing, in two bands on two threads.
//   auto queue = Make_Draw_Queue(threads)       at device creation: 1 or 2 threads
//   Queue_Clear(queue, target, colour)          recorded, not yet done
//   Queue_Triangle(queue, target, texture, a, b, c)
//   Flush(queue, target)                        everything recorded is drawn, then it returns
// The device flushes at EndScene, before anything reads or resizes the back buffer (Present,
// Back_Buffer_Image, Reset), before a texture that recorded draws use is replaced, and when the
// queue is full.
//
// Each band (the top rows of the surface on the calling thread, the others on the queue's own
// thread, split where the last frame's work would have been halved) replays every command in the
// order recorded, each triangle (set up once, when it was recorded) clipped to its rows; a pixel
// belongs to one band, so it receives exactly the writes, in exactly the order, that one thread
// drawing the whole surface would give it.

#include <cstdint>
#include <memory>

#include "model/scene.h"

struct Back_Buffer;
struct IDirect3DTexture8;

struct Draw_Queue;

// Ends the queue's thread and frees the queue.
struct Draw_Queue_Deleter {
    void operator()(Draw_Queue* queue) const;
};
using Draw_Queue_Ptr = std::unique_ptr<Draw_Queue, Draw_Queue_Deleter>;

// threads: 2 for a band on a second thread, 1 for everything on the calling thread.
Draw_Queue_Ptr Make_Draw_Queue(int threads);
// The threads a fast device draws with on this machine: 2, or 1 on a single processor.
int Fast_Device_Threads();

void Queue_Clear(Draw_Queue& queue, Back_Buffer& target, std::uint32_t color);
void Queue_Triangle(Draw_Queue& queue, Back_Buffer& target, const IDirect3DTexture8* texture,
                    const Lit_Vertex& a, const Lit_Vertex& b, const Lit_Vertex& c);
// Whether any recorded triangle is still to be drawn.
bool Triangles_Pending(const Draw_Queue& queue);
void Flush(Draw_Queue& queue, Back_Buffer& target);
