#pragma once
// Numbers in the text formats the importer reads itself (ASCII PLY, OBJ): a cursor over the
// bytes that skips blanks and reads one number, correctly rounded; false for anything else.

#include <charconv>
#include <cstring>
#include <cstdint>
#include <string_view>

struct Text_Cursor {
    const char* At;
    const char* End;

    bool At_End() const { return At == End; }
    // Spaces and tabs (and, with `lines`, line breaks too).
    void Skip_Blanks(bool lines) {
        while (At != End && (*At == ' ' || *At == '\t' || *At == '\r' || (lines && *At == '\n'))) ++At;
    }
    template <class T>
    bool Number(T& out, bool lines = true) {
        Skip_Blanks(lines);
        if (At != End && *At == '+') ++At;  // from_chars takes no plus sign
        const auto [end, error] = std::from_chars(At, End, out);
        if (error != std::errc() || (end != End && !Is_Separator(*end))) return false;
        At = end;
        return true;
    }
    // The next blank-separated word on this line, empty at the line's end.
    std::string_view Word() {
        Skip_Blanks(false);
        const char* start = At;
        while (At != End && !Is_Separator(*At)) ++At;
        return {start, static_cast<std::size_t>(At - start)};
    }
    // memchr goes many bytes a step: a byte loop here was a tenth of reading a large OBJ.
    void Skip_Line() {
        const void* newline = std::memchr(At, '\n', static_cast<std::size_t>(End - At));
        At = newline != nullptr ? static_cast<const char*>(newline) + 1 : End;
    }
    static bool Is_Separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
};
