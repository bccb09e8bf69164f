#pragma once
// Reading the decimal numbers of a model definition file, independent of any locale.
//   Parse_Decimal(first, last, value)       the whole text [first, last) as a number
//   Parse_Short_Decimal(first, stop, value) the common case in one quick pass: a number at
//                                           the start of [first, stop), where it ends
//   Format_F32(value)                       the writing side: text that reads back as value
//
// The one syntax accepted: [sign] digits [. [digits]] or [sign] . digits, then an optional
// exponent e or E, [sign], digits. No hexadecimal, no "inf" or "nan", no blanks.

#include <string>

// Stores the nearest double in `value` and returns true; false when the text is not a
// number of that syntax or is too large for a double. A value too small for a double reads
// as zero of its sign.
bool Parse_Decimal(const char* first, const char* last, double& value);

// Reads the number that starts at `first` if it has at most 19 digits and a power of ten
// small enough for an exact result, and returns the end of its text; returns nullptr when
// the text is anything else (longer, unusual or not a number at all), which
// Parse_Decimal then settles. What follows the returned end is for the caller to judge.
const char* Parse_Short_Decimal(const char* first, const char* stop, double& value);

// The shortest decimal text that the reader above, storing to float32, turns back into
// exactly `value` (finite values only); "0" for either zero.
std::string Format_F32(float value);
