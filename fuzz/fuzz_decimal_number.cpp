// The two readers of a number in a model file against each other and against the C library:
// the quick one must agree bit for bit with the full one wherever it answers, and the full one
// must give the nearest double, as strtod does, for every text it accepts (or zero for a value
// below the smallest double).

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness_support.h"
#include "model/decimal_number.h"

namespace {

bool Same_Bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// strtod's reading of the whole text, in the "C" locale; false when it stops short.
bool Library_Value(const std::string& text, double& value, bool& underflow) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    underflow = errno == ERANGE && std::fabs(value) <= 2.2250738585072014e-308;
    return end == text.c_str() + text.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* const first = reinterpret_cast<const char*>(data);
    const char* const last = first + size;

    double quick = 0, full = 0;
    if (const char* end = Parse_Short_Decimal(first, last, quick)) {
        Require(end > first, "the quick reader took no character");
        Require(Parse_Decimal(first, end, full), "the full reader refuses what the quick one read");
        Require(Same_Bits(quick, full), "the quick and the full reader disagree");
    }

    if (!Parse_Decimal(first, last, full) || std::memchr(first, '\0', size) != nullptr) return 0;
    Require(std::isfinite(full), "the full reader gave a non-finite value");
    const std::string text(first, size);
    double library = 0;
    bool underflow = false;
    Require(Library_Value(text, library, underflow), "strtod stops short of a text the reader accepts");
    if (underflow && full == 0) return 0;  // below the smallest double: zero of its sign
    Require(Same_Bits(full, library), "the full reader is not the nearest double");
    return 0;
}
