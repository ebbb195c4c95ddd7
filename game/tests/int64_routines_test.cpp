// The 64-bit routines through the register convention: operands as high and
// low words in a0..a3, results in v0:v1 with each word sign-extended.
#include <cstdio>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "game/system_library/memory.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::Rdram;
using xlate::test::sx;

constexpr uint64_t kMin = 0x8000000000000000ull;
constexpr uint64_t kMinusOne = 0xFFFFFFFFFFFFFFFFull;

// Arguments in a0..a3.
CallArgs operands(uint64_t a, uint64_t b) {
    // Each half is widened by itself, as a 32-bit load would leave it in a 64-bit register. For
    // kMin, a0 is 0xFFFFFFFF80000000 and a1 is 0.
    return regs(sx(static_cast<uint32_t>(a >> 32)), sx(static_cast<uint32_t>(a)), sx(static_cast<uint32_t>(b >> 32)),
                sx(static_cast<uint32_t>(b)));
}

// For the shifts b is the count, so it arrives in a2 and a3 like a divisor would.
struct Case {
    const char* name;
    xlate_func_t* fn;
    uint64_t a, b, expected;
};

// The conversion is modulo 2^64, so s64(-7) is 0xFFFFFFFFFFFFFFF9.
uint64_t s64(int64_t v) {
    return static_cast<uint64_t>(v);
}

TEST(Int64Routines, ResultsOfEveryOperation) {
    // Shift counts use only their low six bits: 0xFFFFFFFF00000004 shifts by 4, and 64 by 0. A
    // zero divisor gives quotient 0 and the dividend as remainder. The remainder routines read
    // both operands as unsigned, so -7 by 3 is 0xFFFFFFFFFFFFFFF9 % 3 = 0, not -1. The modulo
    // result takes the sign of the divisor instead: -7 by 3 gives 2, and 7 by -3 gives -2.
    const std::vector<Case> cases = {
        {"shift right by 0", func_80013480, 0x8123456789ABCDEFull, 0, 0x8123456789ABCDEFull},
        {"shift right by 32", func_80013480, 0x8123456789ABCDEFull, 32, 0x81234567ull},
        {"shift right by 63", func_80013480, kMin, 63, 1},
        {"shift right by 64 is by 0", func_80013480, 0x8123456789ABCDEFull, 64, 0x8123456789ABCDEFull},
        {"shift right takes the low six bits", func_80013480, 0xF0ull, 0xFFFFFFFF00000004ull, 0xFull},
        {"shift left by 0", func_80013524, 0x0123456789ABCDEFull, 0, 0x0123456789ABCDEFull},
        {"shift left by 32", func_80013524, 0x0123456789ABCDEFull, 32, 0x89ABCDEF00000000ull},
        {"shift left by 63", func_80013524, 3, 63, kMin},
        {"shift left by 64 is by 0", func_80013524, 5, 64, 5},
        {"arithmetic shift by 0", func_80013714, kMin, 0, kMin},
        {"arithmetic shift by 32 keeps the sign", func_80013714, 0x8123456789ABCDEFull, 32, 0xFFFFFFFF81234567ull},
        {"arithmetic shift by 63", func_80013714, kMin, 63, kMinusOne},
        {"arithmetic shift of a positive value", func_80013714, 0x7000000000000000ull, 63, 0},
        {"arithmetic shift by 64 is by 0", func_80013714, kMin, 64, kMin},
        {"unsigned remainder", func_800134AC, 0xFFFFFFFFFFFFFFF9ull, 10, 0xFFFFFFFFFFFFFFF9ull % 10},
        {"unsigned remainder by zero is the dividend", func_800134AC, 1234, 0, 1234},
        {"unsigned division", func_800134E8, 0x100000000ull, 2, 0x80000000ull},
        {"unsigned division of the top bit", func_800134E8, kMinusOne, 3, 0x5555555555555555ull},
        {"unsigned division by zero is 0", func_800134E8, 99, 0, 0},
        {"remainder treats a negative dividend as unsigned", func_80013550, s64(-7), 3, s64(-7) % 3},
        {"remainder treats a negative divisor as unsigned", func_80013550, 7, s64(-3), 7},
        {"remainder by zero is the dividend", func_80013550, 42, 0, 42},
        {"signed division truncates toward zero", func_8001358C, s64(-7), 2, s64(-3)},
        {"signed division of positive by negative", func_8001358C, 7, s64(-2), s64(-3)},
        {"signed division of negatives", func_8001358C, s64(-7), s64(-2), 3},
        {"most negative by 1", func_8001358C, kMin, 1, kMin},
        {"signed division by zero is 0", func_8001358C, s64(-5), 0, 0},
        {"multiplication keeps the low 64 bits", func_800135E8, 0x100000001ull, 0x100000001ull, 0x200000001ull},
        {"multiplication with a negative factor", func_800135E8, s64(-3), 0x123456789ull, s64(-3 * 0x123456789ll)},
        {"modulo of -7 by 3", func_80013678, s64(-7), 3, 2},
        {"modulo of 7 by -3", func_80013678, 7, s64(-3), s64(-2)},
        {"modulo of -6 by 3", func_80013678, s64(-6), 3, 0},
        {"modulo of -7 by -3", func_80013678, s64(-7), s64(-3), s64(-1)},
        {"modulo of 7 by 3", func_80013678, 7, 3, 1},
        {"modulo of the most negative by 3", func_80013678, kMin, 3, 1},
        {"modulo by zero is the dividend", func_80013678, s64(-9), 0, s64(-9)},
    };
    Rdram ram;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = call(c.fn, ram, operands(c.a, c.b));
        // The joined value alone would not show a wrong upper half of a register, so both
        // registers are compared too. For a result of 0x80000000, v0 is 0 and v1 is
        // 0xFFFFFFFF80000000.
        EXPECT_EQ(r.v0_v1(), c.expected);
        EXPECT_EQ(r.v0, sx(static_cast<uint32_t>(c.expected >> 32)));
        EXPECT_EQ(r.v1, sx(static_cast<uint32_t>(c.expected)));
    }
}

// This routine stores its results through two pointers, in a0 and a1. The dividend is in a2 and
// a3, and the divisor is the first stack word.
TEST(Int64Routines, HalfwordDivisorIsWidenedWithItsSign) {
    constexpr uint32_t kQuotient = 0x80100000;
    constexpr uint32_t kRemainder = 0x80100008;
    struct HalfwordCase {
        const char* name;
        uint64_t dividend;
        uint32_t divisor_word; // the stack word; its low half is the divisor
        uint64_t quotient, remainder;
    };
    // The divisor is widened with its sign, but the division is unsigned. 0x8000 becomes
    // 0xFFFFFFFFFFFF8000: a dividend ending in 7FFF is one less, so the quotient is 0 and the
    // remainder is the whole dividend, while one ending in 8005 gives 1 and 5. 0x10000 has a low
    // half of zero and so counts as division by zero.
    const HalfwordCase cases[] = {
        {"small divisor", 1000, 7, 142, 6},
        {"only the low half counts", 1000, 0x12340007, 142, 6},
        {"0x8000 divides by 0xFFFFFFFFFFFF8000", 0xFFFFFFFFFFFF7FFFull, 0x8000, 0, 0xFFFFFFFFFFFF7FFFull},
        {"0x8000 reaching the widened divisor", 0xFFFFFFFFFFFF8005ull, 0x8000, 1, 5},
        {"0xFFFF divides by all ones", kMinusOne, 0xFFFF, 1, 0},
        {"zero divisor", 77, 0x10000, 0, 77},
    };
    Rdram ram;
    for (const HalfwordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first operand is only a placeholder: it leaves the dividend in a2 and a3, and the
        // next two lines replace a0 and a1 with the result addresses.
        CallArgs args = operands(0, c.dividend);
        args.a0 = sx(kQuotient);
        args.a1 = sx(kRemainder);
        args.stack = {c.divisor_word};
        call(func_80013618, ram, args);
        EXPECT_EQ(ram.u64(kQuotient), c.quotient);
        EXPECT_EQ(ram.u64(kRemainder), c.remainder);
    }
}

// The break trap's text goes to standard output; the child sends it to
// standard error so the death test can match it.
void to_stderr() {
    // Text buffered earlier must leave before the descriptor changes, or it would also go to
    // standard error and break the anchored match.
    std::fflush(stdout);
    dup2(fileno(stderr), fileno(stdout));
}

// The quotient would be 2^63, one more than the largest signed value. The modulo routine stops for
// these operands as well, although the mathematical result is 0.
TEST(Int64RoutinesDeathTest, MostNegativeByMinusOneStopsAtTheGamesBreak) {
    struct BreakCase {
        xlate_func_t* fn;
        const char* text;
    };
    // The patterns are anchored at both ends, so the break line must be all that the child prints.
    // The address tells which routine stopped.
    const BreakCase cases[] = {
        {func_8001358C, "^Encountered break at original vram 0x800135D0\n$"},
        {func_80013678, "^Encountered break at original vram 0x800136C0\n$"},
    };
    for (const BreakCase& c : cases) {
        // The redirection is part of the statement, so it runs in the child and the output of the
        // test program itself stays where it was.
        EXPECT_EXIT(
            {
                Rdram ram;
                to_stderr();
                call(c.fn, ram, operands(kMin, kMinusOne));
            },
            testing::ExitedWithCode(1), c.text);
    }
}

} // namespace

} // namespace brx::test
