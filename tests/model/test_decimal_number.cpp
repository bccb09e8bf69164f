// The number syntax of model files, and the quick path agreeing with the general one.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "model/decimal_number.h"

namespace {

TEST(Decimal_Number, AcceptsTheOneSyntax) {
    struct Case {
        const char* Text;
        double Value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-0", -0.0},
        {"+1", 1},
        {"42", 42},
        {"5.", 5},
        {".5", 0.5},
        {"-.25", -0.25},
        {"1.5E-03", 1.5e-3},
        {"1e+2", 100},
        {"2E2", 200},
        {"000012", 12},
        {"0.000", 0},
        {"1e-400", 0},
        {"-1e-400", -0.0},
        {"0e999999999", 0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"4.9e-324", 4.9e-324},
        {"123456789012345678901234567890", 1.2345678901234568e29},  // beyond the quick path's digits
        {"0.1000000000000000055511151231257827", 0.1},
    };
    for (const Case& c : cases) {
        // Starting from a value that no case expects, a call that returned true without storing
        // anything would fail the comparison below.
        double value = -7;
        ASSERT_TRUE(Parse_Decimal(c.Text, c.Text + std::strlen(c.Text), value)) << c.Text;
        // The bits are compared because == calls -0.0 and 0 equal: "-0" and "-1e-400" must keep
        // their sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(c.Value)) << c.Text;
    }
}

TEST(Decimal_Number, RefusesEverythingElse) {
    const char* const texts[] = {"",     " 1",  "1 ",    "+",      "-",     ".",   "1.2.3", "1e",
                                 "1e+",  "e5",  "--1",   "+-1",    "0x10",  "inf", "nan",   "1,5",
                                 "1e5.", "1..", "1e400", "-1e309", "\"1\"", "1f",  "١"};
    // Size decides as well as syntax: "1e400" overflows a double and is refused, while "1e-400" in
    // the test above underflows to 0 and is accepted.
    for (const char* t : texts) {
        double value = 0;
        EXPECT_FALSE(Parse_Decimal(t, t + std::strlen(t), value)) << t;
    }
}

// The quick path must give exactly what the general one gives wherever it answers, so that
// a number reads the same whether or not it happens to straddle a buffer refill.
TEST(Decimal_Number, QuickPathAgreesBitForBit) {
    // The seed is fixed and the generator's sequence is set by the standard, so a failing text
    // comes up again on the next run.
    std::mt19937_64 random(7);
    int answered = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int int_digits = static_cast<int>(random() % 8), frac_digits = static_cast<int>(random() % 14);
        for (int d = 0; d < int_digits; ++d) text += static_cast<char>('0' + random() % 10);
        if (frac_digits > 0 || int_digits == 0) text += '.';
        // With no digits on either side of the point, one digit is still added, so the text is
        // never a bare "." that the general parser would refuse: 0 and 0 digits give a text such
        // as ".7".
        for (int d = 0; d < frac_digits || (int_digits == 0 && d == 0); ++d)
            text += static_cast<char>('0' + random() % 10);
        if (random() % 4 == 0) {
            text += 'e';
            // The exponent runs from -30 to 29, to both sides of what the quick path takes on.
            text += std::to_string(static_cast<int>(random() % 60) - 30);
        }
        // The quick parser gets a character after the number and must return a pointer to that
        // comma, neither short of it nor past it.
        const std::string field = text + ",";
        double quick = 0, general = 0;
        const char* end = Parse_Short_Decimal(field.data(), field.data() + field.size(), quick);
        ASSERT_TRUE(Parse_Decimal(text.data(), text.data() + text.size(), general)) << text;
        // A null result means that the quick path declined, which is allowed for any text, so it
        // is not counted as an answer.
        if (end == nullptr) continue;
        ++answered;
        ASSERT_EQ(end, field.data() + text.size()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(quick), std::bit_cast<std::uint64_t>(general)) << text;
    }
    // Without this floor, a quick path that declined everything would pass the loop above with
    // nothing compared.
    EXPECT_GT(answered, 100000);
}

TEST(Decimal_Number, QuickPathLeavesTheRestToTheGeneralOne) {
    // 9007199254740993 is 2^53 + 1, the first whole number that a double cannot hold, and 10^22 is
    // the largest power of ten that it holds exactly.
    const char* const texts[] = {"12345678901234567890", "1e23", "1e-23", "9007199254740993", "x", "-", "1e"};
    for (const char* t : texts) {
        double value = 0;
        EXPECT_EQ(Parse_Short_Decimal(t, t + std::strlen(t), value), nullptr) << t;
    }
}

}  // namespace
