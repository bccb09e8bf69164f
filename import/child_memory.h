#pragma once
// The conversion's child process keeps the memory it frees for its next allocation:
//   Keep_Freed_Memory()   call once in the child, before the conversion
// A large import allocates and frees arrays of hundreds of megabytes one stage after another;
// given back to the system and taken again, every page of each one is faulted in afresh, which
// took about a third of a million-triangle import's time.

void Keep_Freed_Memory();
