// The numeric rules at their edges: float32 stores, half-to-even rounding, checked integer
// arithmetic and checked indices.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "model/numeric.h"
#include "model/scene.h"
#include "support/fault_kind.h"

namespace {

TEST(Numeric, RoundsHalvesToEven) {
    struct Case {
        double In;
        int Out;
    };
    // An exact half goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5
    // gives 4. Every input must fit both widths, since each runs through both functions. -32768.5
    // does: it ties between -32769 and -32768, and the even one is the lowest int16.
    const Case cases[] = {{2.5, 2},         {3.5, 4},           {-2.5, -2},     {-3.5, -4},
                          {0.5, 0},         {1.5, 2},           {2.4999999, 2}, {2.5000001, 3},
                          {32767.4, 32767}, {-32768.5, -32768}, {498.0, 498},   {-0.5, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Round_I16(c.In), c.Out) << c.In;
        EXPECT_EQ(Round_I32(c.In), c.Out) << c.In;
    }
}

TEST(Numeric, RoundingThatDoesNotFitOverflows) {
    // The range applies to the rounded result: 32767.5 ties up to 32768, one too many, though
    // 32767.4 above is accepted.
    const double too_big_for_i16[] = {32767.5, 32768.0, -32768.6, -32769.0, 1e300};
    for (double x : too_big_for_i16)
        EXPECT_EQ(Fault_Kind_Of([&] { Round_I16(x); }), Fault_Kind::Overflow) << x;
    EXPECT_EQ(Round_I32(32767.5), 32768);
    EXPECT_EQ(Round_I32(2147483647.4), 2147483647);
    // The tie goes to the even 2147483648, one past the largest int32; the .4 before it rounds
    // down and fits.
    EXPECT_EQ(Fault_Kind_Of([] { Round_I32(2147483647.5); }), Fault_Kind::Overflow);
    EXPECT_EQ(Fault_Kind_Of([] { Round_I32(FLT_MAX); }), Fault_Kind::Overflow);
    // NaN compares false with every bound, so a plain range comparison could let it through; it
    // has its own kind of fault.
    EXPECT_EQ(Fault_Kind_Of([] { Round_I16(std::nan("")); }), Fault_Kind::Invalid_Operation);
}

TEST(Numeric, FloorFollowsTheLargestIntegerNotAbove) {
    EXPECT_EQ(Floor_I32(186.9), 186);
    // Floor goes down, not towards zero: a plain cast would give 0 here.
    EXPECT_EQ(Floor_I32(-0.1), -1);
    // Written as a subtraction because 2147483648 alone does not fit an int.
    EXPECT_EQ(Floor_I32(-2147483648.0), -2147483647 - 1);
    EXPECT_EQ(Fault_Kind_Of([] { Floor_I32(2147483648.0); }), Fault_Kind::Overflow);
}

TEST(Numeric, Float32StoresRefuseInfinityAndNaN) {
    EXPECT_EQ(F32(FLT_MAX), FLT_MAX);
    EXPECT_EQ(F32(0x1.fffffefffffffp127), FLT_MAX);  // just below the rounding point: rounds down
    // Exactly halfway between FLT_MAX, 0x1.fffffep127, and 2^128. The tie goes to 2^128, which
    // float32 cannot hold as a finite value.
    EXPECT_EQ(Fault_Kind_Of([] { F32(0x1.ffffffp127); }), Fault_Kind::Overflow);
    EXPECT_EQ(Fault_Kind_Of([] { F32(2.0 * FLT_MAX); }), Fault_Kind::Overflow);
    EXPECT_EQ(Fault_Kind_Of([] { F32(-std::numeric_limits<double>::infinity()); }), Fault_Kind::Overflow);
    EXPECT_EQ(Fault_Kind_Of([] { F32(std::nan("")); }), Fault_Kind::Invalid_Operation);
    EXPECT_EQ(F32(1e-50), 0.0f);  // underflow is no fault
    EXPECT_EQ(F32(0.1), 0.1f);
}

TEST(Numeric, DivisionByZeroAndZeroOverZero) {
    EXPECT_EQ(Fault_Kind_Of([] { Div(1.0, 0.0); }), Fault_Kind::Division_By_Zero);
    EXPECT_EQ(Fault_Kind_Of([] { Div(-1.0, -0.0); }), Fault_Kind::Division_By_Zero);
    // The numerator decides the kind: a zero divisor under a nonzero value is a division by zero,
    // but 0/0 has no value at all.
    EXPECT_EQ(Fault_Kind_Of([] { Div(0.0, 0.0); }), Fault_Kind::Invalid_Operation);
    EXPECT_EQ(Div(1.0, 4.0), 0.25);
    EXPECT_EQ(Fault_Kind_Of([] { Sqrt(-1.0); }), Fault_Kind::Invalid_Operation);
}

TEST(Numeric, IntegerArithmeticNeverWraps) {
    const std::int16_t max16 = 32767, min16 = -32768;
    // In plain C++ both operands are promoted to int, so 32767 + 1 is a harmless 32768; the fault
    // comes from the result not fitting the 16-bit type named.
    EXPECT_EQ(Fault_Kind_Of([&] { Add<std::int16_t>(max16, 1); }), Fault_Kind::Overflow);
    EXPECT_EQ(Fault_Kind_Of([&] { Sub<std::int16_t>(min16, 1); }), Fault_Kind::Overflow);
    EXPECT_EQ(Fault_Kind_Of([&] { Mul<std::int16_t>(16384, 2); }), Fault_Kind::Overflow);
    // 65536 * 32768 is 2^31, one past the largest int32.
    EXPECT_EQ(Fault_Kind_Of([] { Mul<std::int32_t>(65536, 32768); }), Fault_Kind::Overflow);
    EXPECT_EQ(Fault_Kind_Of([] { Narrow<std::int16_t>(40000); }), Fault_Kind::Overflow);
    EXPECT_EQ(Add<std::int16_t>(max16, -1), 32766);
    EXPECT_EQ(Mul<std::int32_t>(-330, 4), -1320);
    EXPECT_EQ(Narrow<std::int16_t>(-32768), -32768);
}

TEST(Numeric, FaultsNameThemselvesPlainly) {
    EXPECT_STREQ(Fault(Fault_Kind::Division_By_Zero).what(), "Division by zero");
    EXPECT_STREQ(Fault(Fault_Kind::Overflow).what(), "Overflow");
    EXPECT_STREQ(Fault(Fault_Kind::Subscript_Out_Of_Range).what(), "Subscript out of range");
}

TEST(Scene, StartsAllZeroAndChecksEveryIndex) {
    static Scene scene{};  // value-initialised, as the window holds it
    EXPECT_EQ(scene.Face_Count, 0);
    EXPECT_EQ(scene.Visible_Count, 0);
    // Going byte by byte covers every field for both eyes without naming any.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&scene.Lit_Vertices);
    for (std::size_t i = 0; i < sizeof scene.Lit_Vertices; ++i) ASSERT_EQ(bytes[i], 0) << i;

    EXPECT_EQ(Fault_Kind_Of([] { scene.Faces[331]; }), Fault_Kind::Subscript_Out_Of_Range);
    EXPECT_EQ(Fault_Kind_Of([] { scene.Faces[-1]; }), Fault_Kind::Subscript_Out_Of_Range);
    EXPECT_EQ(Fault_Kind_Of([] { scene.Draw_List[331]; }), Fault_Kind::Subscript_Out_Of_Range);
    // Each level checks its own index: corner, face and eye are put out of range in turn while the
    // other two stay valid.
    EXPECT_EQ(Fault_Kind_Of([] { scene.Lit_Vertices[0][1][4]; }), Fault_Kind::Subscript_Out_Of_Range);
    EXPECT_EQ(Fault_Kind_Of([] { scene.Lit_Vertices[0][331][0]; }), Fault_Kind::Subscript_Out_Of_Range);
    EXPECT_EQ(Fault_Kind_Of([] { scene.Lit_Vertices[2][0][0]; }), Fault_Kind::Subscript_Out_Of_Range);
    // Vertex has a fifth slot, so 4 is still valid there; Vertex_Normal already refuses 4.
    EXPECT_EQ(Fault_Kind_Of([] { scene.Faces[1].Vertex[5]; }), Fault_Kind::Subscript_Out_Of_Range);
    EXPECT_EQ(Fault_Kind_Of([] { scene.Faces[1].Vertex_Normal[4]; }), Fault_Kind::Subscript_Out_Of_Range);

    // Corner 3 of a face and corner 0 of the next are neighbours in memory: the check is what
    // keeps a fifth corner from landing there.
    EXPECT_EQ(&scene.Lit_Vertices[1][7][3] + 1, &scene.Lit_Vertices[1][8][0]);
    // A marker in the neighbour: unchecked, [7][4] would land on this vertex and turn the 5 into
    // 9.
    scene.Lit_Vertices[1][8][0].sx = 5;
    EXPECT_THROW(scene.Lit_Vertices[1][7][4].sx = 9, Fault);
    EXPECT_EQ(scene.Lit_Vertices[1][8][0].sx, 5);
}

}  // namespace
