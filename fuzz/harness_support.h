#pragma once
// What every harness shares: a scratch program directory the input is written into, so that the
// real loaders read it through their own paths, and a check that aborts (a finding) instead of
// throwing. The host is tests/support/fake_host.h: its message hook records, its end hook throws
// Process_Ended, so a load that ends the process returns to the harness.
//   static Scratch_Dir dir;                 <tmp>/duomira-fuzz-XXXXXX with Models/ and Textures/
//   dir.Write("Models/input.def", data, size)
//   dir.Copy_In(source_path, "Textures/t.png")
//   Require(condition, "what went wrong")  prints and aborts when the condition fails

#include <cstddef>
#include <cstdint>
#include <string>

class Scratch_Dir {
public:
    Scratch_Dir();
    ~Scratch_Dir();
    Scratch_Dir(const Scratch_Dir&) = delete;
    Scratch_Dir& operator=(const Scratch_Dir&) = delete;

    const std::string& Path() const { return Path_; }
    // Replaces <dir>/<name> with the bytes; aborts if the file cannot be written.
    void Write(const std::string& name, const std::uint8_t* data, std::size_t size) const;
    void Copy_In(const std::string& source, const std::string& name) const;

private:
    std::string Path_;
};

void Require(bool condition, const char* what);
