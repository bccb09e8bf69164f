#pragma once
// The numeric rules every subsystem follows: values are stored as float32, conversions to
// integers round half to even, integer arithmetic never wraps, and indices never stray.
//   F32(x)               store x as float32; infinity or NaN raise a Fault
//   Div(a, b)            checked division: x/0 and 0/0 raise
//   Round_I16, Round_I32 nearest integer, halves to even; raise Overflow if it does not fit
//   Floor_I32            largest integer not above x; raise Overflow if it does not fit
//   Add, Sub, Mul, Narrow overflow-checked integer arithmetic and conversion
//   Checked_Array<T, N>  fixed array whose operator[] raises instead of touching a neighbour
// No -ffast-math anywhere: these checks depend on IEEE comparisons with NaN and infinity.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

enum class Fault_Kind {
    Division_By_Zero,
    Invalid_Operation,  // 0/0, sqrt of a negative, any NaN
    Overflow,           // float32 range exceeded, or an integer that does not fit
    Subscript_Out_Of_Range,
};

// The one exception type of the system's arithmetic and indexing faults. The program's top
// level reports what() and ends the process. One place catches it on the way: Draw_Scene skips
// a listed face whose number lies outside the tables (render/frame.cpp), which the pipeline's
// own Draw_List never holds, so in the program that catch cannot fire.
class Fault : public std::runtime_error {
public:
    explicit Fault(Fault_Kind kind);
    Fault_Kind Kind() const noexcept { return Kind_; }

private:
    Fault_Kind Kind_;
};

const char* Fault_Text(Fault_Kind kind) noexcept;  // "Division by zero", "Overflow", ...

[[noreturn]] void Raise(Fault_Kind kind);

// The smallest magnitude that rounds to infinity as float32: FLT_MAX plus half an ulp.
inline constexpr double F32_Overflow_Threshold = 0x1.ffffffp127;

[[noreturn]] void Raise_Not_Storable(double x);  // NaN -> invalid, otherwise overflow

// Rounds x to float32 and refuses results that are not finite. Underflow to a subnormal or
// to zero is no fault.
inline float F32(double x) {
    if (!(std::fabs(x) < F32_Overflow_Threshold)) [[unlikely]]  // also false for NaN
        Raise_Not_Storable(x);
    return static_cast<float>(x);
}

// A value already in float32, from one operation on float32 operands: rounding the exact
// result once gives the same value as forming it in double and storing it with F32(double),
// and a result beyond the range comes out infinite, so only the test remains.
// (A template, so that only a float argument picks it; every other one still converts to double.)
template <std::same_as<float> T>
float F32(T x) {
    if (!(std::fabs(x) <= std::numeric_limits<float>::max())) [[unlikely]]  // also false for NaN
        Raise_Not_Storable(x);
    return x;
}

// Checked division. b == 0 raises Division_By_Zero, or Invalid_Operation when a is 0 or NaN
// too (0/0); the quotient itself is not rounded here: store it with F32.
inline double Div(double a, double b) {
    if (b == 0.0) [[unlikely]]
        Raise(a == 0.0 || std::isnan(a) ? Fault_Kind::Invalid_Operation : Fault_Kind::Division_By_Zero);
    return a / b;
}

// Square root of a stored value; a negative argument is an invalid operation.
inline double Sqrt(double x) {
    if (!(x >= 0.0)) [[unlikely]]
        Raise(Fault_Kind::Invalid_Operation);
    return std::sqrt(x);
}

namespace numeric_detail {
template <std::integral T>
T Round_To(double x) {
    if (std::isnan(x)) [[unlikely]]
        Raise(Fault_Kind::Invalid_Operation);
    // nearbyint honours the default rounding mode, round-to-nearest-even, without raising
    // the inexact flag.
    const double r = std::nearbyint(x);
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<double>(std::numeric_limits<T>::max()))) [[unlikely]]
        Raise(Fault_Kind::Overflow);
    return static_cast<T>(r);
}
}  // namespace numeric_detail

inline std::int16_t Round_I16(double x) {
    return numeric_detail::Round_To<std::int16_t>(x);
}
inline std::int32_t Round_I32(double x) {
    return numeric_detail::Round_To<std::int32_t>(x);
}

inline std::int32_t Floor_I32(double x) {
    // Every x in [-2^31, 2^31) has its floor in int32, and nothing outside does (NaN fails too).
    if (!(x >= -2147483648.0 && x < 2147483648.0)) [[unlikely]]
        Raise(std::isnan(x) ? Fault_Kind::Invalid_Operation : Fault_Kind::Overflow);
    // Truncation toward zero, then one down where that raised a negative fraction: an exact
    // floor in a few instructions (the colour scaling takes three per lit corner).
    const auto t = static_cast<std::int32_t>(x);
    return t - (static_cast<double>(t) > x ? 1 : 0);
}

// Converts an integer to a narrower type, raising Overflow when it does not fit.
template <std::integral To, std::integral From>
To Narrow(From v) {
    To r{};
    if (__builtin_add_overflow(v, 0, &r)) [[unlikely]]
        Raise(Fault_Kind::Overflow);
    return r;
}

template <std::integral T>
T Add(T a, T b) {
    T r{};
    if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
        Raise(Fault_Kind::Overflow);
    return r;
}

template <std::integral T>
T Sub(T a, T b) {
    T r{};
    if (__builtin_sub_overflow(a, b, &r)) [[unlikely]]
        Raise(Fault_Kind::Overflow);
    return r;
}

template <std::integral T>
T Mul(T a, T b) {
    T r{};
    if (__builtin_mul_overflow(a, b, &r)) [[unlikely]]
        Raise(Fault_Kind::Overflow);
    return r;
}

// A fixed-capacity array indexed 0..N-1 whose every access is range-checked. It holds
// nothing but the elements, so nested arrays are laid out exactly like plain C arrays.
template <class T, std::size_t N>
struct Checked_Array {
    T Items[N]{};

    static constexpr std::size_t Size = N;

    T& operator[](std::int64_t i) {
        if (static_cast<std::uint64_t>(i) >= N) [[unlikely]]
            Raise(Fault_Kind::Subscript_Out_Of_Range);
        return Items[i];
    }
    const T& operator[](std::int64_t i) const {
        if (static_cast<std::uint64_t>(i) >= N) [[unlikely]]
            Raise(Fault_Kind::Subscript_Out_Of_Range);
        return Items[i];
    }
    T* data() noexcept { return Items; }
    const T* data() const noexcept { return Items; }
};
