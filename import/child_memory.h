#pragma once
// The conversion's child process keeps the memory it frees for its next allocation:
//   Keep_Freed_Memory()        call once in the child, before the conversion
//   Release_Memory_Reserve()   when an allocation has failed, before the message is made
// A large import allocates and frees arrays of hundreds of megabytes one stage after another;
// given back to the system and taken again, every page of each one is faulted in afresh, which
// took about a third of a million-triangle import's time.

// With every block on the one heap, a conversion that runs out of memory may leave it full (the
// reader's own blocks, not freed): a small reserve taken first is given back for the few bytes
// of the message that says so.

#include <cstddef>

void Keep_Freed_Memory();
void Release_Memory_Reserve();
// Faults in the whole pages of data..data + bytes at once, writable, for an array about to be
// filled from end to end: one call instead of a fault per page. Advice only; nothing is reported.
void Fault_In(void* data, std::size_t bytes);
