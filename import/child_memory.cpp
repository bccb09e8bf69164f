#include "child_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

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

void Fault_In(void* data, std::size_t bytes) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}
