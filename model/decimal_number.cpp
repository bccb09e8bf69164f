#include "decimal_number.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

const char* Skip_Digits(const char* p, const char* last) {
    while (p != last && Is_Digit(*p)) ++p;
    return p;
}

// Checks the syntax; also gives the decimal exponent of the first significant digit
// (saturated), which tells an underflow from an overflow. False for all zeros too.
bool Follows_Syntax(const char* p, const char* last, std::int64_t& lead_exponent) {
    if (p != last && (*p == '+' || *p == '-')) ++p;
    const char* int_end = Skip_Digits(p, last);
    const char *frac_begin = int_end, *frac_end = int_end;
    if (int_end != last && *int_end == '.')
        frac_begin = int_end + 1, frac_end = Skip_Digits(frac_begin, last);
    if (int_end == p && frac_end == frac_begin) return false;  // no digit at all
    lead_exponent = 0;
    const char* lead = p;
    while (lead != int_end && *lead == '0') ++lead;
    if (lead != int_end) {
        lead_exponent = int_end - lead - 1;
    } else {
        const char* f = frac_begin;
        while (f != frac_end && *f == '0') ++f;
        lead_exponent = -(f - frac_begin) - 1;
    }
    p = frac_end;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != last && *p == '-';
        if (p != last && (*p == '+' || *p == '-')) ++p;
        const char* exp_end = Skip_Digits(p, last);
        if (exp_end == p) return false;
        std::int64_t exponent = 0;  // saturated far beyond any double
        for (; p != exp_end; ++p) exponent = exponent < 1'000'000 ? exponent * 10 + (*p - '0') : exponent;
        lead_exponent += negative ? -exponent : exponent;
    }
    return p == last;
}

// Powers of ten that a double holds exactly.
constexpr double Exact_Powers_Of_Ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int Max_Exact_Power = 22;
constexpr std::uint64_t Max_Exact_Integer = std::uint64_t{1} << 53;
constexpr int Max_Short_Digits = 19;  // their value fits in 64 bits

}  // namespace

bool Parse_Decimal(const char* first, const char* last, double& value) {
    std::int64_t lead_exponent = 0;
    if (!Follows_Syntax(first, last, lead_exponent)) return false;
    const char* text = *first == '+' ? first + 1 : first;  // from_chars takes no '+'
    const auto [end, error] = std::from_chars(text, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        if (lead_exponent >= 0) return false;  // beyond the largest double
        value = *first == '-' ? -0.0 : 0.0;    // below the smallest: what float32 storage gives too
        return true;
    }
    return error == std::errc{} && end == last;
}

// With both the digits and the power of ten exact doubles, one multiplication or division
// rounds correctly (Clinger's fast path), so this agrees with Parse_Decimal bit for bit.
const char* Parse_Short_Decimal(const char* first, const char* stop, double& value) {
    const char* p = first;
    const bool negative = p != stop && *p == '-';
    if (p != stop && (*p == '+' || *p == '-')) ++p;
    std::uint64_t digits = 0;
    int count = 0, scale = 0;
    for (; p != stop && Is_Digit(*p); ++p, ++count) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    if (p != stop && *p == '.')
        for (++p; p != stop && Is_Digit(*p); ++p, ++count, --scale)
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
    if (count == 0 || count > Max_Short_Digits || digits > Max_Exact_Integer) return nullptr;
    if (p != stop && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative_exponent = p != stop && *p == '-';
        if (p != stop && (*p == '+' || *p == '-')) ++p;
        int exponent = 0, exponent_digits = 0;
        for (; p != stop && Is_Digit(*p) && exponent_digits < 4; ++p, ++exponent_digits)
            exponent = exponent * 10 + (*p - '0');
        if (exponent_digits == 0 || (p != stop && Is_Digit(*p))) return nullptr;
        scale += negative_exponent ? -exponent : exponent;
    }
    if (scale < -Max_Exact_Power || scale > Max_Exact_Power) return nullptr;
    const double d = static_cast<double>(digits);
    value = scale < 0 ? d / Exact_Powers_Of_Ten[-scale] : d * Exact_Powers_Of_Ten[scale];
    if (negative) value = -value;
    return p;
}

namespace {

bool Reads_Back(const char* first, const char* last, float value) {
    double read = 0;
    return Parse_Decimal(first, last, read) && static_cast<float>(read) == value;
}

}  // namespace

// The reader rounds a number to a double and then to float32. The shortest text that reads
// back as the same float is almost always right; where rounding twice could land on the
// neighbouring float, the exact double value is written instead.
std::string Format_F32(float value) {
    if (value == 0) value = 0;  // no "-0"
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc{} || !Reads_Back(text, end, value))
        end = std::to_chars(text, text + sizeof text, static_cast<double>(value)).ptr;
    return std::string(text, end);
}
