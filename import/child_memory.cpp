#include "child_memory.h"

#include <malloc.h>

#include <cstdlib>

namespace {

void* Reserve = nullptr;

}  // namespace

void Keep_Freed_Memory() {
    // Every block from the one heap (none mapped on its own and unmapped when freed), the heap
    // never trimmed, and grown 64 MiB at a time.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    Reserve = std::malloc(1 << 20);
}

void Release_Memory_Reserve() {
    std::free(Reserve);
    Reserve = nullptr;
}
