#pragma once
// What every harness shares: a scratch program directory the input is written into, so that the
// real loaders read it through their own paths, and a check that aborts (a finding) instead of
// throwing. The host is tests/support/fake_host.h: its message hook records, its end hook throws
// Process_Ended, so a load that ends the process returns to the harness.
//   Scratch_Dir dir = Program_Dir();      a scratch folder with Models/ and Textures/
//   dir.Write("Models/input.def", Bytes(data, size))
//   dir.Copy_In(source_path, "Textures/t.png")
//   Require(condition, "what went wrong") prints and aborts when the condition fails

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/scratch_dir.h"

// A scratch folder holding Models/ and Textures/, in $DUOMIRA_FUZZ_TMP, else in /dev/shm, else in
// the temporary folder: every execution writes a file there.
Scratch_Dir Program_Dir();

std::string_view Bytes(const std::uint8_t* data, std::size_t size);

void Require(bool condition, const char* what);
