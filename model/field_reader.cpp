#include "field_reader.h"

#include <cstring>

#include "decimal_number.h"

namespace {

bool Is_Blank(int c) {
    return c == ' ' || c == '\t';
}
bool Is_Line_End(int c) {
    return c == '\n' || c == '\r';
}
// The characters that end a numeric field; all of them lie at or below ','.
bool Ends_Number(char c) {
    return c <= ',' && (c == ',' || c == ' ' || c == '\n' || c == '\r' || c == '\t');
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

// The characters a field may take: its leading blanks and those it keeps.
void Field_Reader::Charge(std::size_t n) {
    if (n > Budget_) throw Field_Error("field too long");
    Budget_ -= n;
}

void Field_Reader::Append(int c) {
    Charge(1);
    Field_[Length_++] = static_cast<char>(c);
}

void Field_Reader::Skip_Blanks() {
    while (Is_Blank(Peek())) {
        Charge(1);
        Take();
    }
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
    double value = 0;
    const int c = Read_Short_Number(value) ? Peek() : Read_Long_Number(value);
    if (c == ',') {
        Take();
    } else if (Is_Line_End(c)) {
        Take_Line_End(c);
    } else if (Is_Blank(c)) {
        Pending_ = Pending::Separator;
    }
    return value;
}

// Nearly every field is a short number lying wholly in the buffer: it is read there in one
// pass. Anything else is left untouched for Read_Long_Number.
bool Field_Reader::Read_Short_Number(double& value) {
    const char* const begin = Buffer_ + Pos_;
    const char* const stop = Buffer_ + Filled_;
    const char* end = Parse_Short_Decimal(begin, stop, value);
    if (end == nullptr || end == stop || !Ends_Number(*end)) return false;
    const std::size_t n = static_cast<std::size_t>(end - begin);
    if (n > Budget_) return false;  // Read_Long_Number reports it
    Budget_ -= n;
    Pos_ += n;
    return true;
}

// Gathers the field in Field_, across buffer refills, and reads it whole; returns the
// character that ends the field, not taken, or End.
int Field_Reader::Read_Long_Number(double& value) {
    const int c = Scan_Number();
    if (!Parse_Decimal(Field_, Field_ + Length_, value)) throw Field_Error("not a number");
    return c;
}

// Copies the characters of a numeric field into Field_, a buffer's worth at a time; returns
// the character that ends the field, not taken, or End.
int Field_Reader::Scan_Number() {
    for (;;) {
        if (Pos_ == Filled_ && !Refill()) return End;
        const char* const begin = Buffer_ + Pos_;
        const char* const stop = Buffer_ + Filled_;
        const char* p = begin;
        while (p != stop && !Ends_Number(*p)) ++p;
        const std::size_t n = static_cast<std::size_t>(p - begin);
        Charge(n);
        std::memcpy(Field_ + Length_, begin, n);
        Length_ += n;
        Budget_ -= n;
        Pos_ += n;
        if (p != stop) return static_cast<unsigned char>(*p);
    }
}
