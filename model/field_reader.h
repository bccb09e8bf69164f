#pragma once
// Sequential reading of the comma-separated fields of a model definition file, with bounded
// memory whatever the file holds.
//   Field_Reader in(path)   opens the file; Field_Error if it cannot
//   in.Read_Text()          the next field as text, a double-quoted one without its quotes
//   in.Read_Number()        the next field as a finite number; Field_Error if it holds none
//
// The syntax: a field ends at a comma or at a line end (LF, CR LF or a lone CR); blanks
// (spaces and tabs) around a field are skipped; a numeric field also ends at a blank, and a
// comma or line end that follows it after blanks belongs to it. A quoted text runs to its
// closing quote, commas and line ends included; only blanks may follow it before the next
// comma, line end or the end of the file. Every comma and every line end ends exactly one
// field, so an empty line where a field is expected is an empty field.
//
// Each field may take at most Max_Field_Length characters, its leading blanks included, so a
// file of a billion digits or blanks, or a quote that never closes, fails after a few
// kilobytes instead of being read whole. Nothing after the terminator of the last field
// asked for is ever read.

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

// Why a field could not be read: end of file, a read error, a malformed or overlong field.
class Field_Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t Max_Field_Length = 4096;  // characters; longer than any path or number

class Field_Reader {
public:
    explicit Field_Reader(const std::string& path);
    ~Field_Reader();
    Field_Reader(const Field_Reader&) = delete;
    Field_Reader& operator=(const Field_Reader&) = delete;

    std::string Read_Text();
    double Read_Number();

private:
    static constexpr int End = -1;  // Peek() at the end of the file

    // What the previous field left unread: the LF of a CR LF, or the separator a numeric
    // field that ended at a blank may still be followed by. Taken lazily by the next field so
    // that nothing beyond the last field is read.
    enum class Pending { Nothing, Line_Feed, Separator };

    int Peek() {
        if (Pos_ == Filled_ && !Refill()) return End;
        return static_cast<unsigned char>(Buffer_[Pos_]);
    }
    void Take() { ++Pos_; }  // after Peek() has shown a character
    void Charge(std::size_t n);
    bool Refill();
    void Begin_Field();
    void Skip_Blanks();
    bool Take_Separator();
    void Take_Line_End(int c);
    void Append(int c);
    std::string Read_Quoted();
    std::string Read_Unquoted();
    bool Read_Short_Number(double& value);
    int Read_Long_Number(double& value);
    int Scan_Number();

    std::FILE* File_ = nullptr;
    std::size_t Pos_ = 0, Filled_ = 0;
    std::size_t Budget_ = 0;  // characters the current field may still take
    std::size_t Length_ = 0;  // characters kept in Field_: charged, so never above the limit
    Pending Pending_ = Pending::Nothing;
    char Buffer_[16384];                // read-ahead from the file
    char Field_[Max_Field_Length + 1];  // the current field's text
};
