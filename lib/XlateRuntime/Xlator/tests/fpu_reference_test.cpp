// The compare kinds and the round/ceil/floor helpers against the CPU: the
// instructions themselves run under qemu-mips (tests/reference/fpu_snippets.c).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testsupport/build_path.h"
#include "testsupport/files.h"
#include "testsupport/mips_reference.h"
#include "tool_support.h"
#include "xlate/fpu.h"
#include "xlate/xlator/operations.h"

namespace Xlator::test {
namespace {

using xlate::test::append_double;
using xlate::test::append_float;

// Compares the library's conversions and compare evaluation with results from emulated MIPS
// programs, plus a table of exact values for the long helpers. Each reference test packs its
// inputs into 32-bit words, runs the emulator once for the whole batch, then walks the results
// with the same loop nesting. The results carry no labels, so the order of the input loops and of
// the checks must change together. NaN is one of the inputs throughout, as it makes a compare
// unordered and has no integer value.
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The sixteen conditions in encoding order, as the tables name them.
constexpr const char* kConditions[] = {"f",  "un",   "eq",  "ueq", "olt", "ult", "ole", "ule",
                                       "sf", "ngle", "seq", "ngl", "lt",  "nge", "le",  "ngt"};

// Finds the id by building the mnemonic and scanning the ids for it, so no numeric relation
// between condition and id is assumed. Condition 4 with is_double false gives "c.olt.s". A name
// that no id carries returns InstrId::invalid.
InstrId compare_id(int cond, bool is_double) {
    std::string name = std::string("c.") + kConditions[cond] + (is_double ? ".d" : ".s");
    // The decoder names the double forms of conditions 8 and 10 c.df.d and c.deq.d; without this
    // mapping the scan would find nothing for them.
    if (name == "c.sf.d") {
        name = "c.df.d";
    } else if (name == "c.seq.d") {
        name = "c.deq.d";
    }
    for (std::size_t i = 1; i < static_cast<std::size_t>(InstrId::count); ++i) {
        if (mnemonic(static_cast<InstrId>(i)) == name) {
            return static_cast<InstrId>(i);
        }
    }
    return InstrId::invalid;
}

TEST(FpuReference, EveryCompareConditionGivesTheBitOfItsKind) {
    // Less, greater, equal, unordered with NaN on either side and on both, and zeros of opposite
    // sign, which compare equal. The numbers are exact in single precision too, so one list serves
    // both formats.
    const std::pair<double, double> pairs[] = {{1, 2}, {2, 1}, {1, 1}, {kNan, 1}, {1, kNan}, {kNan, kNan}, {0.0, -0.0}};
    std::vector<uint32_t> input;
    for (const bool is_double : {false, true}) {
        for (int cond = 0; cond < 16; ++cond) {
            for (const auto& [a, b] : pairs) {
                // The first word of a record selects the operation: 0 is a single compare and 1 a
                // double one. The condition and both operands follow.
                input.push_back(is_double ? 1 : 0);
                input.push_back(static_cast<uint32_t>(cond));
                if (is_double) {
                    append_double(input, a);
                    append_double(input, b);
                } else {
                    append_float(input, static_cast<float>(a));
                    append_float(input, static_cast<float>(b));
                }
            }
        }
    }
    const std::vector<uint32_t> bits = xlate::test::run_mips_reference("fpu_snippets", input);
    // One word per record: 2 formats * 16 conditions * 7 pairs = 224. Stopping here keeps the
    // loops below from indexing past a short result.
    ASSERT_EQ(bits.size(), 2u * 16 * std::size(pairs));
    std::size_t at = 0;
    for (const bool is_double : {false, true}) {
        for (int cond = 0; cond < 16; ++cond) {
            const InstrId id = compare_id(cond, is_double);
            const auto row = binary_operations().find(id);
            // The row is dereferenced below, so a missing table entry has to end the test here.
            ASSERT_NE(row, binary_operations().end()) << mnemonic(id);
            for (const auto& [a, b] : pairs) {
                EXPECT_EQ(evaluate_compare(row->second.kind, a, b), bits[at] == 1)
                    << mnemonic(id) << " (" << a << ", " << b << ")";
                ++at;
            }
        }
    }
}

TEST(FpuReference, RoundCeilAndFloorToWordAsTheCpuDoes) {
    // The halves show rounding to even, and the large values sit around the 32-bit limits. Some
    // change sides when narrowed: 2147483647.0 becomes 2147483648 as a float and no longer fits,
    // while -2147483649.0 becomes -2147483648 and does.
    const double values[] = {0.5,           -0.5,          1.5,          -1.5, 2.5,  -2.5,       3.5, 2147483648.0,
                             -2147483648.0, -2147483649.0, 2147483647.0, 1e10, kNan, 0.49999997, -0.0};
    std::vector<uint32_t> input;
    for (const double v : values) {
        // The same program takes 0 and 1 as compares, so the conversions begin at 2: round, ceil
        // and floor of a single are 2 to 4, those of a double 5 to 7.
        for (uint32_t op = 2; op <= 4; ++op) {
            input.push_back(op);
            append_float(input, static_cast<float>(v));
        }
        for (uint32_t op = 5; op <= 7; ++op) {
            input.push_back(op);
            append_double(input, v);
        }
    }
    const std::vector<uint32_t> words = xlate::test::run_mips_reference("fpu_snippets", input);
    ASSERT_EQ(words.size(), std::size(values) * 6);
    std::size_t at = 0;
    for (const double v : values) {
        // Narrowing and widening again gives the helper the very number the CPU got as a single;
        // passing v itself would differ for values a float cannot hold.
        const double single = static_cast<float>(v);
        for (const double x : {single, v}) {
            EXPECT_EQ(xlate::round_w(x), static_cast<int32_t>(words[at++])) << "round.w " << x;
            EXPECT_EQ(xlate::ceil_w(x), static_cast<int32_t>(words[at++])) << "ceil.w " << x;
            EXPECT_EQ(xlate::floor_w(x), static_cast<int32_t>(words[at++])) << "floor.w " << x;
        }
    }
}

// The long forms run under qemu-mips64 (tests/reference64/fpu_long.c).
TEST(FpuReference, RoundCeilAndFloorToLongAsTheCpuDoes) {
    // 9223372036854775808.0 is 2^63, one past the largest int64_t, while its negative is the
    // smallest one and still fits. -4503599627370497.0 is exact only as a double.
    const double values[] = {0.5,
                             -0.5,
                             1.5,
                             -1.5,
                             2.5,
                             -2.5,
                             3.5,
                             2147483648.0,
                             -4503599627370497.0,
                             9223372036854775808.0,
                             -9223372036854775808.0,
                             kNan,
                             1e30,
                             -0.0};
    std::vector<uint32_t> input;
    for (const double v : values) {
        // Here the even numbers take a single and the odd ones a double: 0 and 1 round, 2 and 3
        // ceil, 4 and 5 floor.
        for (uint32_t op = 0; op < 6; op += 2) {
            input.push_back(op);
            append_float(input, static_cast<float>(v));
            input.push_back(op + 1);
            append_double(input, v);
        }
    }
    std::vector<uint8_t> bytes;
    for (const uint32_t w : input) {
        for (int b = 0; b < 4; ++b) {
            // The emulated program is big-endian, so the highest byte goes first whatever the
            // host's order.
            bytes.push_back(static_cast<uint8_t>(w >> (24 - 8 * b)));
        }
    }
    const auto dir = xlate::test::fresh_dir("xlator-fpu-long");
    xlate::test::write_file(dir / "in.bin", bytes);
    const int status =
        std::system((std::string(BRX_QEMU_MIPS64) + " " + xlate::test::build_path("BRX_FPU_LONG_REFERENCE") + " < " +
                     (dir / "in.bin").string() + " > " + (dir / "out.bin").string())
                        .c_str());
    // out.bin is only worth reading if the command succeeded.
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> out = xlate::test::read_bytes(dir / "out.bin");
    ASSERT_EQ(out.size(), std::size(values) * 6 * 8);
    std::size_t at = 0;
    // Reads one big-endian 64-bit result and moves on by 8 bytes. Each call consumes a result, so
    // the checks below must stay in input order: single before double for each operation.
    auto next = [&] {
        uint64_t v = 0;
        for (int b = 0; b < 8; ++b) {
            v = (v << 8) | out[at++];
        }
        return static_cast<int64_t>(v);
    };
    for (const double v : values) {
        const double single = static_cast<float>(v);
        EXPECT_EQ(xlate::round_l(single), next()) << "round.l.s " << single;
        EXPECT_EQ(xlate::round_l(v), next()) << "round.l.d " << v;
        EXPECT_EQ(xlate::ceil_l(single), next()) << "ceil.l.s " << single;
        EXPECT_EQ(xlate::ceil_l(v), next()) << "ceil.l.d " << v;
        EXPECT_EQ(xlate::floor_l(single), next()) << "floor.l.s " << single;
        EXPECT_EQ(xlate::floor_l(v), next()) << "floor.l.d " << v;
    }
}

// The helpers alone: halves to even, the 64-bit invalid value outside the range.
TEST(FpuHelpers, LongConversions) {
    struct Case {
        double v;
        int64_t round, ceil, floor, trunc;
    };
    // Expected for NaN, infinity and 2^63, which have no int64_t value.
    const int64_t bad = xlate::kFpuInvalidConversionLong;
    // 4503599627370497 is 2^52 + 1, where doubles have no fraction bits left. Rounding by adding
    // 0.5 would give 4503599627370498 there, so the row demands the value back unchanged from all
    // four helpers.
    const Case cases[] = {
        {0.5, 0, 1, 0, 0},
        {-0.5, 0, 0, -1, 0},
        {1.5, 2, 2, 1, 1},
        {-1.5, -2, -1, -2, -1},
        {2.5, 2, 3, 2, 2},
        {-2.5, -2, -2, -3, -2},
        {2147483648.0, 2147483648, 2147483648, 2147483648, 2147483648},
        {4503599627370497.0, 4503599627370497, 4503599627370497, 4503599627370497, 4503599627370497},
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(),
         std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()},
        {9223372036854775808.0, bad, bad, bad, bad},
        {kNan, bad, bad, bad, bad},
        {std::numeric_limits<double>::infinity(), bad, bad, bad, bad},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xlate::round_l(c.v), c.round) << c.v;
        EXPECT_EQ(xlate::ceil_l(c.v), c.ceil) << c.v;
        EXPECT_EQ(xlate::floor_l(c.v), c.floor) << c.v;
        // trunc_l has no emulated counterpart in the tests above; this table is its check.
        EXPECT_EQ(xlate::trunc_l(c.v), c.trunc) << c.v;
    }
}

} // namespace
} // namespace Xlator::test
