// The advice goes to the aligned interior alone: the partial pages at either end are shared with
// whatever the allocator put beside the array.

#include "mesh/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

void Advise_Huge_Pages(void* data, std::size_t bytes) {
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);  // advice only
}
