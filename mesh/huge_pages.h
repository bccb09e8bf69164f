#pragma once
// Big arrays asked for in huge pages before they are first touched: a million-triangle mesh's
// arrays are tens of megabytes each, and faulting them in 4 KiB at a time costs more than
// filling them, and again when they are given back.
//   Reserve_Huge(values, count)     an empty vector's room for count elements, advised
//   Advise_Huge_Pages(data, bytes)  the whole 2 MiB pages inside data..data + bytes
// Advice only: where the system gives no huge pages the memory is ordinary memory, and nothing
// reports a failure.

#include <cstddef>
#include <vector>

void Advise_Huge_Pages(void* data, std::size_t bytes);

template <typename T>
void Reserve_Huge(std::vector<T>& values, std::size_t count) {
    values.reserve(count);
    Advise_Huge_Pages(values.data(), count * sizeof(T));
}
