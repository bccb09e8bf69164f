#include "field_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

bool Is_Blank(int c) {
    return c == ' ' || c == '\t';
}
bool Is_Line_End(int c) {
    return c == '\n' || c == '\r';
}
bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

const char* Skip_Digits(const char* p, const char* last) {
    while (p != last && Is_Digit(*p)) ++p;
    return p;
}

// The one number syntax accepted: [sign] digits [. [digits]] | [sign] . digits, then an
// optional exponent e|E [sign] digits. No hexadecimal, no "inf" or "nan", no locale.
bool Is_Decimal_Number(const char* first, const char* last) {
    const char* p = first;
    if (p != last && (*p == '+' || *p == '-')) ++p;
    const char* int_end = Skip_Digits(p, last);
    bool has_digits = int_end != p;
    p = int_end;
    if (p != last && *p == '.') {
        const char* frac_end = Skip_Digits(p + 1, last);
        has_digits = has_digits || frac_end != p + 1;
        p = frac_end;
    }
    if (!has_digits) return false;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p != last && (*p == '+' || *p == '-')) ++p;
        const char* exp_end = Skip_Digits(p, last);
        if (exp_end == p) return false;
        p = exp_end;
    }
    return p == last;
}

// For a well-formed number that double cannot hold: true when its magnitude is below 1
// (it underflowed), false when it is above (it overflowed). The decimal exponent of the
// first significant digit decides; the written exponent is saturated so nothing wraps.
bool Is_Below_One(const char* first, const char* last) {
    const char* p = (*first == '+' || *first == '-') ? first + 1 : first;
    const char* mantissa_end = std::find_if(p, last, [](char c) { return c == 'e' || c == 'E'; });
    const char* point = std::find(p, mantissa_end, '.');
    const char* lead = std::find_if(p, mantissa_end, [](char c) { return c >= '1' && c <= '9'; });
    if (lead == mantissa_end) return true;  // all zeros
    std::int64_t scale = lead < point ? point - lead - 1 : -(lead - point);
    if (mantissa_end != last) {
        p = mantissa_end + 1;
        const bool negative = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        std::int64_t exponent = 0;
        for (; p != last; ++p) exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), 1'000'000'000);
        scale += negative ? -exponent : exponent;
    }
    return scale < 0;
}

double Parse_Number(const char* first, const char* last) {
    if (!Is_Decimal_Number(first, last)) throw Field_Error("not a number");
    const char* digits = *first == '+' ? first + 1 : first;  // from_chars takes no '+'
    double value = 0;
    const auto [end, error] = std::from_chars(digits, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too small for a double is zero, which float32 storage would give anyway; too large
        // for a double is too large for every field.
        if (!Is_Below_One(first, last)) throw Field_Error("number out of range");
        return *first == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc{} || end != last) throw Field_Error("not a number");
    return value;
}

}  // namespace

Field_Reader::Field_Reader(const std::string& path) : File_(std::fopen(path.c_str(), "rb")) {
    if (File_ == nullptr) throw Field_Error("cannot open " + path);
    std::setvbuf(File_, nullptr, _IONBF, 0);  // Buffer_ is the only buffer
}

Field_Reader::~Field_Reader() {
    std::fclose(File_);
}

bool Field_Reader::Refill() {
    Pos_ = 0;
    Filled_ = std::fread(Buffer_, 1, sizeof Buffer_, File_);
    if (Filled_ == 0 && std::ferror(File_)) throw Field_Error("read error");
    return Filled_ != 0;
}

void Field_Reader::Take() {
    if (Budget_ == 0) throw Field_Error("field too long");
    --Budget_;
    ++Pos_;
}

void Field_Reader::Append(int c) {
    if (Length_ == Max_Field_Length) throw Field_Error("field too long");
    Field_[Length_++] = static_cast<char>(c);
}

void Field_Reader::Skip_Blanks() {
    while (Is_Blank(Peek())) Take();
}

void Field_Reader::Take_Line_End(int c) {
    Take();
    Pending_ = c == '\r' ? Pending::Line_Feed : Pending::Nothing;
}

// Takes one comma or line end if one comes next.
bool Field_Reader::Take_Separator() {
    const int c = Peek();
    if (c == ',') {
        Take();
        return true;
    }
    if (!Is_Line_End(c)) return false;
    Take_Line_End(c);
    if (Pending_ == Pending::Line_Feed && Peek() == '\n') Take();
    Pending_ = Pending::Nothing;
    return true;
}

void Field_Reader::Begin_Field() {
    Budget_ = Max_Field_Length;
    Length_ = 0;
    const Pending pending = Pending_;
    Pending_ = Pending::Nothing;
    if (pending == Pending::Line_Feed && Peek() == '\n') Take();
    if (pending == Pending::Separator) {
        Skip_Blanks();
        Take_Separator();
    }
    Skip_Blanks();
    if (Peek() == End) throw Field_Error("end of file");
}

std::string Field_Reader::Read_Text() {
    Begin_Field();
    return Peek() == '"' ? Read_Quoted() : Read_Unquoted();
}

std::string Field_Reader::Read_Quoted() {
    Take();  // the opening quote
    for (int c = Peek(); c != '"'; c = Peek()) {
        if (c == End) throw Field_Error("quote never closed");
        Append(c);
        Take();
    }
    Take();  // the closing quote
    Skip_Blanks();
    if (!Take_Separator() && Peek() != End) throw Field_Error("text after the closing quote");
    return std::string(Field_, Length_);
}

std::string Field_Reader::Read_Unquoted() {
    for (int c = Peek(); c != End; c = Peek()) {
        if (c == ',') {
            Take();
            break;
        }
        if (Is_Line_End(c)) {
            Take_Line_End(c);
            break;
        }
        Append(c);
        Take();
    }
    while (Length_ > 0 && Is_Blank(Field_[Length_ - 1])) --Length_;
    return std::string(Field_, Length_);
}

double Field_Reader::Read_Number() {
    Begin_Field();
    int c = Peek();
    for (; c != End && c != ',' && !Is_Line_End(c) && !Is_Blank(c); c = Peek()) {
        Append(c);
        Take();
    }
    if (c == ',') {
        Take();
    } else if (Is_Line_End(c)) {
        Take_Line_End(c);
    } else if (Is_Blank(c)) {
        Pending_ = Pending::Separator;
    }
    return Parse_Number(Field_, Field_ + Length_);
}
