#pragma once
// Inside the device layer: the memory of the vertex and index buffers. A mesh's buffers are tens
// of megabytes that their maker fills at once, so they are neither zeroed by hand nor faulted in
// 4 KiB at a time:
//   Buffer_Records<Lit_Vertex> records;  records.resize(count);   zeros, written by nobody
// A buffer of at least Big_Buffer_Bytes is mapped on its own, aligned to 2 MiB and advised for
// huge pages (the kernel hands it out zeroed, a huge page at a fault, and takes it back whole at
// once); a smaller one is calloc's. Either way a new buffer reads as zeros, as it always did.
// Errors: std::bad_alloc, as any allocation.

#include <cstddef>
#include <new>
#include <vector>

inline constexpr std::size_t Big_Buffer_Bytes = std::size_t{1} << 20;

void* Allocate_Buffer_Memory(std::size_t bytes);  // zeroed; throws std::bad_alloc
void Free_Buffer_Memory(void* memory, std::size_t bytes);

template <class T>
struct Buffer_Allocator {
    using value_type = T;
    Buffer_Allocator() = default;
    template <class U>
    Buffer_Allocator(const Buffer_Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(Allocate_Buffer_Memory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { Free_Buffer_Memory(p, n * sizeof(T)); }
    // Default-initialised: the records are plain numbers and the memory is already zero.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
    }
    friend bool operator==(const Buffer_Allocator&, const Buffer_Allocator&) { return true; }
};

template <class T>
using Buffer_Records = std::vector<T, Buffer_Allocator<T>>;
