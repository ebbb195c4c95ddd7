// Every data operation of the live generator against the CPU: each case is a
// short snippet assembled with mips-linux-gnu-as, run under qemu-mips -cpu
// 24Kf (tests/reference/snippet_runner.c) and natively as emitted code; the
// registers, HI, LO, the condition flag, FCR31's rounding field and the
// memory window must agree bit for bit. A zero divisor is left out: the
// architecture leaves its result open and the emulator's differs from the
// console's (live_generator_test.cpp has the console's).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

#include "live_fixture.h"
#include "testsupport/build_path.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/hex.h"
#include "testsupport/mips_reference.h"
#include "tool_support.h"
#include "xlate/xlator/decoder.h"
#include "xlate/xlator/operations.h"

namespace Xlator::test {
namespace {

using xlate::test::float_word;
using xlate::test::sx;

// A row gives only what differs from start_state(). Values for gpr are 32-bit and get
// sign-extended; in fcr31, bits 0 and 1 are the rounding mode and bit 23 is the condition flag.
struct Row {
    // Each line must assemble to exactly one word, because the assembled words are dealt back to
    // the rows by line count. A macro that expands to two would shift the words of the rows after
    // it.
    std::string source; // one instruction a line
    std::vector<std::pair<int, uint32_t>> gpr = {};
    std::vector<std::pair<int, uint32_t>> fpr = {};
    uint32_t fcr31 = 0;
};

// The rows write their memory operands as offsets from $16, so a row must not override this
// register in its gpr list.
constexpr int kPointer = 16; // holds kWindow in every case

// Registers every case starts from, so a wrong source or destination shows.
CpuState start_state() {
    CpuState s;
    // The values are picked for their edges: $6 and $7 are the largest and the most negative word,
    // $8 and $15 all ones, $10 a shift count of 36 that masks to 4, and $11 and $12 are 7 and -7.
    // Changing one changes what many rows test.
    const uint32_t values[32] = {0,          0x0BADF00D, 0xBBBBBBBB, 0xCCDDEEFF, 0x12345678, 0x87654321, 0x7FFFFFFF,
                                 0x80000000, 0xFFFFFFFF, 1,          36,         7,          0xFFFFFFF9, 5,
                                 0,          0xFFFFFFFF, kWindow,    0xFFFF8000, 0x00008001, 0x0000001F, 0x00000020,
                                 0xA5A5A5A5, 0x5A5A5A5A, 0x00010000, 0x3C3C3C3C, 0xC3C3C3C3, 0,          0,
                                 0x10008000, 0,          0x7E7E7E7E, 0x81818181};
    for (int r = 0; r < 32; ++r) {
        // A 32-bit value is held sign-extended in a 64-bit register, so 0x87654321 becomes
        // 0xFFFFFFFF87654321.
        s.gpr[r] = sx(values[r]);
    }
    s.hi = sx(0x13579BDF);
    s.lo = sx(0x8468ACE0);
    for (int f = 0; f < 32; ++f) {
        s.fpr[f] = 0x3F000000u + static_cast<uint32_t>(f) * 0x00100000u; // 0.5, 0.5625, ...
    }
    for (std::size_t i = 0; i < kWindowBytes; ++i) {
        // Bytes run 0x11, 0x22 up to 0xFF, then start over one higher with 0x12 at offset 15.
        // Neighbours differ, so a load from the wrong offset shows, and from offset 7 on (0x88)
        // the sign bit is set, so a missing sign extension shows as well.
        s.memory[i] = static_cast<uint8_t>(0x11 * (i % 15 + 1) + i / 15);
    }
    return s;
}

// Both sides of a comparison start from this function's result, once packed as input for the
// emulator and once handed to the native run, so the two cannot begin from different states.
CpuState state_of(const Row& row) {
    CpuState s = start_state();
    for (const auto& [r, v] : row.gpr) {
        s.gpr[r] = sx(v);
    }
    for (const auto& [f, v] : row.fpr) {
        s.fpr[f] = v;
    }
    s.fcr31 = row.fcr31;
    return s;
}

std::size_t line_count(const std::string& source) {
    // The last line of a source has no newline after it, hence the one added: "lwl ...\nlwr ..."
    // counts as two.
    return static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
}

// The reference's state for a 32-bit CPU: registers sign-extended, FCR31
// reduced to what the generator models.
CpuState reference_state(const std::vector<uint32_t>& out, std::size_t at) {
    // Reads in the order in which the runner writes: 32 registers, HI, LO, 32 float registers,
    // FCR31, then the window. There is no bounds check here; the caller compares the whole output
    // size first.
    CpuState s;
    for (int r = 0; r < 32; ++r) {
        s.gpr[r] = sx(out[at++]);
    }
    s.hi = sx(out[at++]);
    s.lo = sx(out[at++]);
    for (int f = 0; f < 32; ++f) {
        s.fpr[f] = out[at++];
    }
    // Keeps the condition flag, bit 23, and the rounding field, bits 0 and 1. The exception cause
    // and sticky flag bits, which the CPU sets on inexact or invalid results, would otherwise
    // differ in many float rows.
    s.fcr31 = out[at++] & 0x00800003u;
    for (std::size_t i = 0; i < kWindowBytes / 4; ++i) {
        const uint32_t w = out[at++];
        for (int b = 0; b < 4; ++b) {
            // The window comes as big-endian words: 0x11223344 puts 0x11 at the lowest offset.
            // This undoes the packing in check_against_cpu().
            s.memory[4 * i + b] = static_cast<uint8_t>(w >> (24 - 8 * b));
        }
    }
    return s;
}
// Counts the registers, HI and LO, the float registers, FCR31 and the window in words. It must
// change together with reference_state(), since it is also the distance from one case's output to
// the next.
constexpr std::size_t kStateWords = 32 + 2 + 32 + 1 + kWindowBytes / 4;

std::string hex64(uint64_t v) {
    // Each half comes with its own 0x, so the prefix of the lower half is dropped.
    return xlate::test::hex(static_cast<uint32_t>(v >> 32)) + xlate::test::hex(static_cast<uint32_t>(v)).substr(2);
}

// Returns an empty string when the two states agree; the checks use that as their pass condition.
// Otherwise it lists every mismatch, so one failing row shows its whole effect at once.
std::string differences(const CpuState& native, const CpuState& cpu) {
    std::ostringstream out;
    for (int r = 1; r < 32; ++r) {
        // Registers 26 and 27, the kernel's by convention, and 29, the stack pointer, are not
        // compared, and the loop leaves out register 0. A row that wrote its result to one of them
        // would therefore test nothing.
        if (r != 26 && r != 27 && r != 29 && native.gpr[r] != cpu.gpr[r]) {
            out << " r" << r << " " << hex64(native.gpr[r]) << " cpu " << hex64(cpu.gpr[r]);
        }
    }
    // The full 64 bits are compared, so a native HI or LO with the right low word but without its
    // sign extension is reported.
    if (native.hi != cpu.hi || native.lo != cpu.lo) {
        out << " hi/lo " << hex64(native.hi) << "/" << hex64(native.lo) << " cpu " << hex64(cpu.hi) << "/"
            << hex64(cpu.lo);
    }
    for (int f = 0; f < 32; ++f) {
        if (native.fpr[f] != cpu.fpr[f]) {
            out << " f" << f << " " << xlate::test::hex(native.fpr[f]) << " cpu " << xlate::test::hex(cpu.fpr[f]);
        }
    }
    if (native.fcr31 != cpu.fcr31) {
        out << " fcr31 " << xlate::test::hex(native.fcr31) << " cpu " << xlate::test::hex(cpu.fcr31);
    }
    for (std::size_t i = 0; i < kWindowBytes; ++i) {
        if (native.memory[i] != cpu.memory[i]) {
            // Without the casts the stream would print the bytes as characters.
            out << " mem+" << i << " " << int(native.memory[i]) << " cpu " << int(cpu.memory[i]);
        }
    }
    return out.str();
}

// Runs every row both ways and reports each difference with its row.
void check_against_cpu(const std::vector<Row>& rows) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    init_decoder_options();
    std::string source;
    for (const Row& row : rows) {
        // The rows are assembled as one source and sent to the emulator in one run, which spares
        // starting two programs for each of hundreds of rows. The loop below cuts the words apart
        // again.
        source += row.source + "\n";
    }
    const std::vector<uint32_t> words = assemble(source, "-march=24kf -mabi=32");
    std::vector<uint32_t> input;
    std::vector<std::vector<uint32_t>> snippets;
    std::size_t at = 0;
    for (const Row& row : rows) {
        const std::size_t n = line_count(row.source);
        ASSERT_LE(at + n, words.size());
        snippets.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(at),
                              words.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        const CpuState s = state_of(row);
        // One case in the input is the word count, the words, the pointer mask, the 32 registers,
        // HI, LO, the 32 float registers, FCR31 and the window. The runner reads them in this
        // order, so a field added here has to be added there.
        input.push_back(static_cast<uint32_t>(n));
        input.insert(input.end(), snippets.back().begin(), snippets.back().end());
        // A mask with one bit for each register; only bit 16 is set, for the register that points
        // at the window.
        input.push_back(1u << kPointer);
        for (const uint64_t g : s.gpr) {
            // Taking the low word loses nothing, as state_of() only holds sign-extended 32-bit
            // values here.
            input.push_back(static_cast<uint32_t>(g));
        }
        input.push_back(static_cast<uint32_t>(s.hi));
        input.push_back(static_cast<uint32_t>(s.lo));
        input.insert(input.end(), s.fpr.begin(), s.fpr.end());
        input.push_back(s.fcr31);
        for (std::size_t i = 0; i < kWindowBytes; i += 4) {
            // Shifts build the word in big-endian order whatever the host's byte order, so the
            // byte at offset 0 lands in the top eight bits.
            input.push_back(static_cast<uint32_t>(s.memory[i]) << 24 | static_cast<uint32_t>(s.memory[i + 1]) << 16 |
                            static_cast<uint32_t>(s.memory[i + 2]) << 8 | s.memory[i + 3]);
        }
    }
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("snippet_runner", input);
    // This must stop the test before the loop, because the loop indexes into the output without
    // further checks.
    ASSERT_EQ(out.size(), rows.size() * kStateWords);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bool error = false;
        const CpuState native = run_native(snippets[i], state_of(rows[i]), {}, nullptr, error);
        if (error) {
            ADD_FAILURE() << rows[i].source;
            // Code that could not be generated has no state to compare. The row is reported as a
            // failure and the rest still run.
            continue;
        }
        const std::string diff = differences(native, reference_state(out, i * kStateWords));
        // The FCR31 value is printed in decimal, so a row that started with the condition flag set
        // shows 8388608.
        EXPECT_TRUE(diff.empty()) << rows[i].source << " (fcr31 " << rows[i].fcr31 << "):" << diff;
    }
}

std::vector<Row> integer_rows() {
    // add, addi and sub trap on signed overflow on the CPU, so their rows keep the result in
    // range; wrapping is tested through addu, addiu and subu. Writing $0 as the first operand of a
    // division makes the assembler emit the bare instruction, without the checks its macro form
    // adds, and so keeps to one word for each line.
    std::vector<Row> rows = {
        {"addu $2, $4, $5"},
        {"addu $2, $6, $9"}, // wraps to the most negative value
        {"add $2, $4, $9"},
        {"subu $2, $4, $5"},
        {"subu $2, $7, $9"},
        {"sub $2, $5, $11"},
        {"negu $2, $5"},
        {"addiu $2, $4, -1"},
        {"addiu $2, $6, 1"},
        {"addi $2, $5, 0x7fff"},
        {"and $2, $4, $5"},
        {"or $2, $4, $5"},
        {"nor $2, $4, $5"},
        {"nor $2, $4, $0"},
        {"xor $2, $4, $5"},
        {"andi $2, $5, 0x8001"},
        {"ori $2, $5, 0x8001"},
        {"xori $2, $5, 0xffff"},
        {"sllv $2, $4, $10"}, // the count is masked to 5 bits
        {"srlv $2, $5, $10"},
        {"srav $2, $5, $10"},
        {"sllv $2, $4, $19"},
        {"srav $2, $5, $19"},
        {"sll $2, $4, 7"},
        {"sll $2, $4, 31"},
        {"srl $2, $5, 7"},
        {"srl $2, $5, 0"},
        {"sra $2, $5, 7"},
        {"sra $2, $5, 31"},
        {"slt $2, $4, $5"},
        {"slt $2, $5, $4"},
        {"sltu $2, $4, $5"},
        {"sltu $2, $5, $4"},
        {"slt $2, $4, $4"},
        {"slti $2, $5, -1"},
        {"slti $2, $4, 0x7fff"},
        {"sltiu $2, $4, -1"}, // against all ones
        {"sltiu $2, $8, -1"},
        {"sltiu $2, $14, 1"},
        {"lui $2, 0x8001"},
        {"lui $2, 0x7fff"},
        {"mthi $4"},
        {"mtlo $5"},
        {"mfhi $2"},
        {"mflo $3"},
        {"mult $4, $5"},
        {"mult $7, $7"},
        {"multu $4, $5"},
        {"multu $8, $8"},
        {"div $0, $4, $5"},
        {"div $0, $11, $12"},
        {"div $0, $12, $11"},
        {"div $0, $7, $15"}, // the most negative value by -1
        {"divu $0, $5, $11"},
        {"divu $0, $8, $13"},
        {"lw $2, 4($16)"},
        {"lw $2, 12($16)"},
        {"lh $2, 2($16)"},
        {"lh $2, 8($16)"},
        {"lhu $2, 6($16)"},
        {"lb $2, 1($16)"},
        {"lb $2, 11($16)"},
        {"lbu $2, 3($16)"},
        {"lbu $2, 14($16)"},
        {"sw $5, 8($16)"},
        {"sw $0, 8($16)"},
        {"sh $5, 0($16)"},
        {"sh $5, 2($16)"},
        {"sb $5, 4($16)"},
        {"sb $5, 5($16)"},
        {"sb $5, 6($16)"},
        {"sb $5, 7($16)"},
        {"mfc1 $2, $f4"},
        {"mfc1 $2, $f5"},
        {"mtc1 $5, $f4"},
        {"mtc1 $5, $f7"},
        {"lwc1 $f2, 4($16)"},
        {"lwc1 $f3, 4($16)"}, // the high half of the slot below only
        {"swc1 $f2, 8($16)"},
        {"swc1 $f3, 8($16)"},
        {"ldc1 $f2, 8($16)"},
        {"sdc1 $f4, 16($16)"},
        {"ctc1 $4, $31\ncfc1 $2, $31", {{4, 2}}}, // the rounding field reads back
    };
    // Every partial word at every byte offset.
    for (int offset = 0; offset < 4; ++offset) {
        // $3 starts as 0xCCDDEEFF, so the bytes that must be kept can be told from those loaded.
        // lwl at offset 5 takes bytes 5 to 7, 0x66 0x77 0x88, and keeps the lowest byte:
        // 0x667788FF.
        for (const char* op : {"lwl", "lwr", "swl", "swr"}) {
            rows.push_back(Row{std::string(op) + " $3, " + std::to_string(4 + offset) + "($16)"});
        }
        // Together the two read one unaligned word: at offset 1 they cover bytes 9 to 12 and leave
        // 0xAABBCCDD. The second must keep what the first loaded.
        rows.push_back(
            Row{"lwl $3, " + std::to_string(8 + offset) + "($16)\nlwr $3, " + std::to_string(11 + offset) + "($16)"});
        // The store pair spreads $5 over four bytes from the given offset; the comparison of the
        // window also shows a byte written outside them.
        rows.push_back(
            Row{"swl $5, " + std::to_string(offset) + "($16)\nswr $5, " + std::to_string(offset + 3) + "($16)"});
    }
    return rows;
}

TEST(LiveReference, IntegerOperationsAsTheCpu) {
    check_against_cpu(integer_rows());
}

// The console's NaNs: the quiet bit clear, the rest of the fraction set.
constexpr uint32_t kNanSingle = 0x7FBFFFFF;
// The top fraction bit is bit 51 here, so the upper word reads 0x7FF7FFFF where a host NaN would
// have 0x7FF8 at the top.
constexpr uint64_t kNanDouble = 0x7FF7FFFFFFFFFFFF;

// A value in float register n as the format names it: a single in n, a
// double in the pair n, n + 1.
std::vector<std::pair<int, uint32_t>> fp_value(int n, bool is_double, double v) {
    // A NaN is replaced by the console's pattern because the older MIPS encoding gives the quiet
    // bit the opposite meaning: the host's quiet NaN bits would be a signalling NaN to the CPU.
    if (!is_double) {
        return {{n, std::isnan(v) ? kNanSingle : float_word(static_cast<float>(v))}};
    }
    const uint64_t bits = std::isnan(v) ? kNanDouble : std::bit_cast<uint64_t>(v);
    // The low word goes to the even register and the high word to the odd one. The double 1.5,
    // 0x3FF8000000000000, puts 0 in $f4 and 0x3FF80000 in $f5.
    return {{n, static_cast<uint32_t>(bits)}, {n + 1, static_cast<uint32_t>(bits >> 32)}};
}

std::vector<std::pair<int, uint32_t>> fp_values(bool is_double, double a, double b) {
    // The operands always go to $f4 and $f6, which the row sources name. Two registers apart, they
    // do not overlap when doubles occupy 4 and 5, and 6 and 7.
    auto values = fp_value(4, is_double, a);
    for (const auto& v : fp_value(6, is_double, b)) {
        values.push_back(v);
    }
    return values;
}

// Only a marker for fp_value(), which writes the console's pattern in its place; these host bits
// do not reach a register.
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<Row> float_rows() {
    std::vector<Row> rows;
    for (const bool d : {false, true}) {
        const std::string fmt = d ? ".d" : ".s";
        for (const char* op : {"add", "sub", "mul", "div"}) {
            rows.push_back(Row{std::string(op) + fmt + " $f2, $f4, $f6", {}, fp_values(d, 1.5, -2.25)});
            // Infinity with zero makes the multiplication invalid, so the NaN it generates must
            // have the CPU's bits, while the division gives infinity.
            rows.push_back(Row{std::string(op) + fmt + " $f2, $f4, $f6", {}, fp_values(d, kInf, 0.0)});
        }
        for (const char* op : {"neg", "abs", "mov"}) {
            // Zero and negative zero differ in the sign bit alone. The bitwise comparison tells
            // them apart where a float comparison would call them equal.
            for (const double v : {-2.25, 0.0, -0.0, kInf}) {
                rows.push_back(Row{std::string(op) + fmt + " $f2, $f4", {}, fp_value(4, d, v)});
            }
        }
        // The four roots cover an exact result, 1.5; negative zero, which stays negative; an
        // inexact result that depends on the rounding mode; and an invalid operand that must give
        // the CPU's NaN.
        rows.push_back(Row{"sqrt" + fmt + " $f2, $f4", {}, fp_value(4, d, 2.25)});
        rows.push_back(Row{"sqrt" + fmt + " $f2, $f4", {}, fp_value(4, d, -0.0)});
        rows.push_back(Row{"sqrt" + fmt + " $f2, $f4", {}, fp_value(4, d, 2.0)});
        rows.push_back(Row{"sqrt" + fmt + " $f2, $f4", {}, fp_value(4, d, -1.0)});
        rows.push_back(Row{"add" + fmt + " $f2, $f4, $f6", {}, fp_values(d, kNan, 1.0)});
        for (const char* op : {"neg", "abs", "mov"}) {
            rows.push_back(Row{std::string(op) + fmt + " $f2, $f4", {}, fp_value(4, d, kNan)});
        }
        // The source has the other format than the destination, hence !d: cvt.d.s needs a single
        // in $f4, cvt.s.d a double in $f4 and $f5.
        rows.push_back(Row{d ? "cvt.d.s $f2, $f4" : "cvt.s.d $f2, $f4", {}, fp_value(4, !d, kNan)});
        // 0x7FFFFFFF has 31 significant bits and a single holds 24, so the result depends on the
        // mode: 2147483648 to nearest, 2147483520 toward zero. As a double it is exact.
        rows.push_back(Row{"cvt" + fmt + ".w $f2, $f4", {}, {{4, 0x7FFFFFFF}}});
        // An odd source register is the upper half of a pair, so this row fails if the word is
        // read from $f4 instead.
        rows.push_back(Row{"cvt" + fmt + ".w $f2, $f5", {}, {{5, 0x80000001}}});
        rows.push_back(Row{d ? "cvt.d.s $f2, $f4" : "cvt.s.d $f2, $f4", {}, fp_value(4, !d, 0.1)});
        rows.push_back(Row{d ? "cvt.d.s $f2, $f4" : "cvt.s.d $f2, $f4", {}, fp_value(4, !d, -1e300)});
    }
    // Arithmetic and narrowing follow FCR31's rounding field.
    std::vector<Row> rounded;
    // The field's values are 0 to nearest, 1 toward zero, 2 toward plus infinity and 3 toward
    // minus infinity.
    for (uint32_t mode = 0; mode < 4; ++mode) {
        // The row is taken by value because its mode is changed; the list itself is reused for the
        // next mode.
        for (Row row : rows) {
            row.fcr31 = mode;
            rounded.push_back(row);
        }
        // One third is inexact: modes 0, 1 and 3 end in ...555 and only mode 2 in ...556.
        rounded.push_back(Row{"div.d $f2, $f4, $f6", {}, fp_values(true, 1.0, 3.0), mode});
        // The sum lies between 1 - 2^-24 and 1, nearer the lower one. Mode 2 gives 1.0 and the
        // other three give 0x3F7FFFFF, so a sum done in the wrong mode shows in the last bit.
        rounded.push_back(Row{"add.s $f2, $f4, $f6", {}, fp_values(false, 1.0, -0x1.8p-25), mode});
    }
    return rounded;
}

TEST(LiveReference, FloatMovesAndArithmeticAsTheCpu) {
    check_against_cpu(float_rows());
}

std::vector<Row> compare_rows() {
    // The names stand in the order of the condition's four-bit code, 0 to 15. The last eight
    // signal invalid on a quiet NaN too; that only touches the bits reference_state() masks out,
    // as no row enables the exceptions.
    constexpr const char* conditions[] = {"f",  "un",   "eq",  "ueq", "olt", "ult", "ole", "ule",
                                          "sf", "ngle", "seq", "ngl", "lt",  "nge", "le",  "ngt"};
    // The pairs cover less, greater, equal and unordered, with the NaN on either side and on both.
    // Zeros of opposite sign must compare equal.
    const std::pair<double, double> pairs[] = {{1, 2},       {2, 1},        {1, 1},        {kNan, 1},    {1, kNan},
                                               {kNan, kNan}, {kInf, -kInf}, {-kInf, kInf}, {kInf, kInf}, {0.0, -0.0}};
    std::vector<Row> rows;
    uint32_t flag = 0;
    for (const bool d : {false, true}) {
        for (const char* cond : conditions) {
            for (const auto& [a, b] : pairs) {
                // The flag is flipped before each row, so a compare that left it alone would be
                // caught wherever the result differs from it. With ten pairs for a condition, a
                // pair keeps the same starting flag throughout: set for {1, 2}, clear for {2, 1}.
                // An odd number of pairs would alternate it.
                flag ^= 0x00800000; // the flag both ways before
                rows.push_back(
                    Row{std::string("c.") + cond + (d ? ".d" : ".s") + " $f4, $f6", {}, fp_values(d, a, b), flag});
            }
        }
    }
    return rows;
}

TEST(LiveReference, EveryCompareConditionAsTheCpu) {
    check_against_cpu(compare_rows());
}

// cvt.* in each rounding mode, round.* to nearest with halves to even in
// every mode, trunc/ceil/floor by their own rule; NaN and out of range give
// 0x7FFFFFFF. The odd destination is written after the helper's call.
std::vector<Row> conversion_rows() {
    // The last value is the largest double below one half: adding 0.5 and cutting off would
    // wrongly give 1. For -2147483648.5 the mode decides the range: to nearest it becomes
    // -2147483648, which fits, while rounding down gives -2147483649, which does not, so the
    // result is 0x7FFFFFFF.
    const double values[] = {2.5,
                             -2.5,
                             3.5,
                             0.5,
                             -0.5,
                             1.5,
                             -1.5,
                             kNan,
                             1e10,
                             -1e10,
                             -0.0,
                             1073741824.5,
                             -1073741823.5,
                             2147483647.5,
                             -2147483648.5,
                             kInf,
                             0.49999999999999994};
    std::vector<Row> rows;
    int destination = 2;
    for (const char* op : {"cvt", "round", "trunc", "ceil", "floor"}) {
        for (const bool d : {false, true}) {
            for (uint32_t mode = 0; mode < 4; ++mode) {
                for (const double v : values) {
                    // Alternates between $f3 and $f2, starting with $f3. As the list has 17
                    // values, an odd number, a value's destination changes from one mode to the
                    // next, so each value is written to both registers.
                    destination ^= 1;
                    rows.push_back(
                        Row{std::string(op) + ".w" + (d ? ".d" : ".s") + " $f" + std::to_string(destination) + ", $f4",
                            {},
                            fp_value(4, d, v),
                            mode});
                }
            }
        }
    }
    return rows;
}

TEST(LiveReference, EveryConversionToWordInEachRoundingMode) {
    check_against_cpu(conversion_rows());
}

struct Row64 {
    std::string source;
    // These values are full 64-bit contents and are not sign-extended as those of Row are.
    std::vector<std::pair<int, uint64_t>> gpr = {};
};

// The 64-bit instructions under qemu-mips64 (tests/reference64/snippet_runner64.c).
void check_against_cpu64(const std::vector<Row64>& rows) {
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    init_decoder_options();
    std::string source;
    for (const Row64& row : rows) {
        source += row.source + "\n";
    }
    const std::vector<uint32_t> words = assemble(source, "-march=vr4300 -mabi=64");
    std::vector<uint8_t> input;
    // The guest is big-endian and reads its input as a byte stream, so words are written highest
    // byte first.
    const auto put = [&](uint32_t w) {
        for (int b = 0; b < 4; ++b) {
            input.push_back(static_cast<uint8_t>(w >> (24 - 8 * b)));
        }
    };
    const auto put64 = [&](uint64_t v) {
        // The upper word goes first, so a doubleword lies in the file as the guest would store it.
        put(static_cast<uint32_t>(v >> 32));
        put(static_cast<uint32_t>(v));
    };
    std::vector<std::vector<uint32_t>> snippets;
    std::vector<CpuState> starts;
    std::size_t at = 0;
    for (const Row64& row : rows) {
        const std::size_t n = line_count(row.source);
        ASSERT_LE(at + n, words.size());
        snippets.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(at),
                              words.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        CpuState s = start_state();
        for (const auto& [r, v] : row.gpr) {
            s.gpr[r] = v;
        }
        // The starting states are kept because the results are read only after the emulator has
        // run on the whole batch, and the native run must begin from the same ones.
        starts.push_back(s);
        put(static_cast<uint32_t>(n));
        for (const uint32_t w : snippets.back()) {
            put(w);
        }
        put(1u << kPointer);
        for (const uint64_t g : s.gpr) {
            put64(g);
        }
        put64(s.hi);
        put64(s.lo);
        // The window is already in the guest's byte order and goes out as it is. No float
        // registers or FCR31 are sent, unlike in the 32-bit input.
        input.insert(input.end(), s.memory.begin(), s.memory.end());
    }
    const auto dir = xlate::test::fresh_dir("xlator-snippets64");
    xlate::test::write_file(dir / "in.bin", input);
    const int status =
        std::system((std::string(BRX_QEMU_MIPS64) + " " + xlate::test::build_path("BRX_SNIPPET_RUNNER64") + " < " +
                     (dir / "in.bin").string() + " > " + (dir / "out.bin").string())
                        .c_str());
    // A failed emulator run ends the test here, before its output file is read.
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> out = xlate::test::read_bytes(dir / "out.bin");
    // The 34 doublewords are the 32 registers, HI and LO; the window follows. The value must match
    // the reading order in the loop below.
    constexpr std::size_t kCaseBytes = 34 * 8 + kWindowBytes;
    ASSERT_EQ(out.size(), rows.size() * kCaseBytes);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const uint8_t* p = out.data() + i * kCaseBytes;
        // Moves the shared pointer on by eight bytes, so the calls must follow the order of the
        // output; after HI and LO it stands at the window.
        const auto next64 = [&] {
            uint64_t v = 0;
            for (int b = 0; b < 8; ++b) {
                v = v << 8 | *p++;
            }
            return v;
        };
        // The comparison still looks at the float registers and FCR31. Taking them from the
        // starting state means that native code which changed one of them is reported.
        CpuState cpu = starts[i]; // the float side is not touched
        for (int r = 0; r < 32; ++r) {
            cpu.gpr[r] = next64();
        }
        cpu.hi = next64();
        cpu.lo = next64();
        std::copy(p, p + kWindowBytes, cpu.memory.begin());
        bool error = false;
        const CpuState native = run_native(snippets[i], starts[i], {}, nullptr, error);
        if (error) {
            ADD_FAILURE() << rows[i].source;
            continue;
        }
        const std::string diff = differences(native, cpu);
        EXPECT_TRUE(diff.empty()) << rows[i].source << ":" << diff;
    }
}

std::vector<Row64> doubleword_rows() {
    // Neither of the first two is a sign-extended 32-bit value, so an operation that worked on the
    // low word alone gives a wrong result.
    const uint64_t wide = 0x123456789ABCDEF0, negative = 0xFEDCBA9876543210, min64 = 0x8000000000000000;
    // daddu of the first two values gives 0x1111111111111100, with a carry out of the low word
    // that a pair of separate 32-bit additions would lose. A shift count of 70 masks to 6. The
    // dadd and daddi rows stay in range because these instructions trap on overflow.
    std::vector<Row64> rows = {
        {"dsll32 $2, $4, 5", {{4, wide}}},
        {"dsll32 $2, $4, 0", {{4, wide}}},
        {"dsra32 $2, $5, 3", {{5, negative}}},
        {"dsra32 $2, $5, 31", {{5, negative}}},
        {"dsrl32 $2, $5, 3", {{5, negative}}},
        {"dsll $2, $4, 13", {{4, wide}}},
        {"dsrl $2, $5, 13", {{5, negative}}},
        {"dsra $2, $5, 13", {{5, negative}}},
        {"dsllv $2, $4, $10", {{4, wide}, {10, 70}}}, // the count is masked to 6 bits
        {"dsrlv $2, $5, $10", {{5, negative}, {10, 70}}},
        {"dsrav $2, $5, $10", {{5, negative}, {10, 63}}},
        {"daddu $2, $4, $5", {{4, wide}, {5, negative}}},
        {"daddu $2, $4, $5", {{4, 0x7FFFFFFFFFFFFFFF}, {5, 1}}},
        {"dadd $2, $4, $5", {{4, wide}, {5, negative}}},
        {"dsubu $2, $4, $5", {{4, wide}, {5, negative}}},
        {"daddiu $2, $4, -2", {{4, 1}}},
        {"daddi $2, $4, 0x7fff", {{4, wide}}},
        {"and $2, $4, $5", {{4, wide}, {5, negative}}},
        {"nor $2, $4, $5", {{4, wide}, {5, negative}}},
        {"slt $2, $4, $5", {{4, wide}, {5, negative}}},
        {"sltu $2, $4, $5", {{4, wide}, {5, negative}}},
        {"ld $2, 8($16)"},
        {"lwu $2, 4($16)"},
        {"lwu $2, 12($16)"},
        {"sd $5, 16($16)", {{5, negative}}},
        {"dmult $4, $5", {{4, wide}, {5, negative}}},
        {"dmultu $4, $5", {{4, wide}, {5, negative}}},
        {"dmult $4, $5", {{4, min64}, {5, min64}}},
        {"ddiv $0, $4, $5", {{4, wide}, {5, 0xFFFFFFFFFFFFFFF9}}},
        {"ddivu $0, $5, $4", {{4, 12345}, {5, negative}}},
        {"ddiv $0, $4, $5", {{4, min64}, {5, ~0ull}}}, // the overflowing quotient, without a fault
    };
    // Every partial doubleword at every byte offset, over a whole register.
    for (int offset = 0; offset < 8; ++offset) {
        // The register's old value is unlike the memory bytes, so for a load the kept part shows,
        // and for a store the bytes written show against the window.
        for (const char* op : {"ldl", "ldr", "sdl", "sdr"}) {
            rows.push_back(Row64{std::string(op) + " $3, " + std::to_string(8 + offset) + "($16)", {{3, negative}}});
        }
        // The pair reads an unaligned doubleword: at offset 1 it covers bytes 1 to 8 and gives
        // 0x2233445566778899. No start value is needed, since the whole register is replaced.
        rows.push_back(
            Row64{"ldl $3, " + std::to_string(offset) + "($16)\nldr $3, " + std::to_string(offset + 7) + "($16)"});
        // At offset 7 this store reaches byte 22, and the sd row above reaches byte 23, so the
        // window cannot be made smaller than 24 bytes.
        rows.push_back(
            Row64{"sdl $5, " + std::to_string(8 + offset) + "($16)\nsdr $5, " + std::to_string(15 + offset) + "($16)",
                  {{5, wide}}});
        // lwr of part of a word keeps the upper half on the console, as
        // live_generator_test.cpp checks; the emulator sign-extends it.
        rows.push_back(Row64{"lwl $3, " + std::to_string(4 + offset % 4) + "($16)", {{3, negative}}});
    }
    return rows;
}

TEST(LiveReference, DoublewordOperationsAsTheCpu) {
    check_against_cpu64(doubleword_rows());
}

// What the disassembler sees in one function's bytes: every byte an
// instruction, it ends in a return or a tail jump, jumps land on
// instructions, every call site and rewritable immediate where the emitter
// recorded it, and the stack 16-byte aligned at every call.
void check_function(const std::string& what, const emit::Assembler& a, const std::vector<Disassembled>& code) {
    ASSERT_FALSE(code.empty()) << what;
    std::map<std::size_t, const Disassembled*> at;
    std::size_t next = 0;
    for (const Disassembled& d : code) {
        // Offsets must follow on without a gap. If the disassembler skipped bytes it could not
        // read, the next instruction would start later than expected.
        ASSERT_EQ(d.offset, next) << what << ": bytes the disassembler skipped";
        at[d.offset] = &d;
        next += d.size;
    }
    ASSERT_EQ(next, a.size()) << what << ": bytes after the last instruction";
    const Disassembled& last = code.back();
    // The emitter's tail jump goes through r11, where it has loaded the target, so a jump of
    // another form at the end counts as an error.
    EXPECT_TRUE(last.mnemonic == "ret" || (last.mnemonic == "jmp" && last.operands == "r11")) << what;
    int depth = 8; // the caller's call pushed the return address
    // The depth is followed in address order and not along jumps, so a stack change inside a
    // branch counts even when the branch would be skipped. After one push it is 16, and a call
    // there is aligned.
    for (const Disassembled& d : code) {
        if (d.mnemonic == "push") {
            depth += 8;
        } else if (d.mnemonic == "pop") {
            depth -= 8;
        } else if ((d.mnemonic == "sub" || d.mnemonic == "add") && d.operands.starts_with("rsp, ")) {
            // Base 0 lets the disassembler print the amount either as decimal or as hex with 0x.
            const int n = std::stoi(d.operands.substr(5), nullptr, 0);
            depth += d.mnemonic == "sub" ? n : -n;
        } else if (d.mnemonic == "call") {
            EXPECT_EQ(depth % 16, 0) << what << ": call at " << d.offset;
        }
        // Only jumps with a printed address are checked; a jump through a register or memory has
        // no target to look up.
        if (d.mnemonic.starts_with("j") && d.operands.starts_with("0x")) {
            EXPECT_TRUE(at.count(std::stoul(d.operands, nullptr, 16))) << what << ": jump at " << d.offset;
        }
    }
    for (const emit::CallSite& site : a.calls()) {
        // The lookup has to succeed before at[] is used below, as that would insert a null entry
        // for an unknown offset and then follow it.
        ASSERT_TRUE(at.count(site.offset)) << what;
        EXPECT_EQ(at[site.offset]->mnemonic, "call") << what;
        if (site.rewritable) {
            // The 64-bit immediate follows two bytes of prefix and opcode, so the movabs starts
            // two bytes before it and is ten bytes long. Patching overwrites those eight bytes, so
            // a wrong offset would damage the neighbouring code.
            const auto mov = at.find(site.immediate_offset - 2);
            ASSERT_NE(mov, at.end()) << what << ": no instruction holds the rewritable target";
            EXPECT_EQ(mov->second->mnemonic, "movabs") << what;
            EXPECT_EQ(mov->second->size, 10u) << what;
            EXPECT_EQ(at[site.offset]->operands, "r11") << what;
        }
    }
}

std::string fmt_hex(std::size_t v) {
    std::ostringstream out;
    // Gives no 0x; the caller adds it, as the jump check recognises targets by that prefix.
    out << std::hex << v;
    return out.str();
}

struct SnippetFunction {
    std::string what;
    // Not owned: the assembler must stay alive and in place until check_disassembly() returns.
    const emit::Assembler* code;
};

// One disassembler run per 48 KiB of functions laid end to end (its argument
// is bounded), each function's instructions then checked on their own.
void check_disassembly(const std::vector<SnippetFunction>& functions) {
    std::size_t first = 0;
    while (first < functions.size()) {
        std::vector<uint8_t> bytes;
        std::vector<std::size_t> starts;
        std::size_t last = first;
        // The first function of a run is taken whatever its size. Otherwise one above the limit
        // would never be added and the outer loop would not move on.
        while (last < functions.size() && (last == first || bytes.size() + functions[last].code->size() < 49152)) {
            starts.push_back(bytes.size());
            bytes.insert(bytes.end(), functions[last].code->code().begin(), functions[last].code->code().end());
            ++last;
        }
        const std::vector<Disassembled> all = disassemble(bytes);
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t begin = starts[i - first];
            const std::size_t end = begin + functions[i].code->size();
            std::vector<Disassembled> own;
            for (const Disassembled& d : all) {
                if (d.offset >= begin && d.offset < end) {
                    own.push_back(d);
                    // Offsets count from the start of the run, while check_function() and the
                    // recorded call sites count from the start of the function.
                    own.back().offset -= begin;
                }
            }
            // Jump targets are absolute in the run: make them the function's own.
            for (Disassembled& d : own) {
                if (d.mnemonic.starts_with("j") && d.operands.starts_with("0x")) {
                    // In a function that begins at 0x100, a jump to 0x130 becomes 0x30. A target
                    // before the function wraps to a huge number, which matches no instruction and
                    // so is reported.
                    d.operands = "0x" + fmt_hex(std::stoul(d.operands, nullptr, 16) - begin);
                }
            }
            check_function(functions[i].what, *functions[i].code, own);
        }
        first = last;
    }
}

TEST(LiveDisassembly, EveryRowsCodeDisassemblesCleanly) {
    XLATOR_REQUIRE_TOOL("cstool");
    XLATOR_REQUIRE_TOOL("mips-linux-gnu-as");
    init_decoder_options();
    struct Table {
        std::vector<std::string> sources;
        const char* flags;
    };
    // The two tables are assembled separately because their instructions need different
    // architecture and ABI flags.
    std::vector<Table> tables(2);
    tables[0].flags = "-march=24kf -mabi=32";
    for (const auto& rows : {integer_rows(), float_rows(), compare_rows(), conversion_rows()}) {
        for (const Row& row : rows) {
            tables[0].sources.push_back(row.source);
        }
    }
    tables[1].flags = "-march=vr4300 -mabi=64";
    for (const Row64& row : doubleword_rows()) {
        tables[1].sources.push_back(row.source);
    }
    std::vector<std::unique_ptr<Snippet>> snippets;
    std::vector<SnippetFunction> functions;
    const uint32_t sections[2] = {0, 0x80100000};
    LiveGeneratorInputs inputs;
    inputs.local_section_addresses = sections;
    for (const Table& table : tables) {
        std::string source;
        for (const std::string& s : table.sources) {
            source += s + "\n";
        }
        const std::vector<uint32_t> words = assemble(source, table.flags);
        std::size_t at = 0;
        for (const std::string& s : table.sources) {
            const std::size_t n = line_count(s);
            ASSERT_LE(at + n, words.size());
            // Each snippet is allocated on its own because the functions list keeps pointers to
            // the assemblers; they must not move when the vector grows.
            auto& snippet = snippets.emplace_back(std::make_unique<Snippet>(inputs));
            snippet->describe_all(
                {words.begin() + static_cast<std::ptrdiff_t>(at), words.begin() + static_cast<std::ptrdiff_t>(at + n)});
            at += n;
            // The snippet has to be finished before its bytes are collected for disassembly.
            ASSERT_TRUE(snippet->finish()) << s;
            functions.push_back(SnippetFunction{s, &snippet->assembler()});
        }
    }
    // Checked in one go, so the disassembler runs once for each batch rather than once for each
    // row.
    check_disassembly(functions);
}

// The emitter's calls and the status accesses, which no row reaches.
TEST(LiveDisassembly, CallsOfEveryFormAreAlignedAndRewritableWhereRecorded) {
    XLATOR_REQUIRE_TOOL("cstool");
    LiveGeneratorInputs inputs;
    // The code of this test is only disassembled and not run, so the two callbacks need nothing
    // but the right signature, and the call target below can be a made-up number.
    inputs.cop0_status_read = [](const xlate_context*) -> uint32_t { return 0; };
    inputs.cop0_status_write = [](xlate_context*, uint32_t) {};
    Snippet snippet(inputs);
    snippet.generator().emit_cop0_status_read(2);
    snippet.generator().emit_cop0_status_write(2);
    emit::Assembler& a = snippet.assembler();
    // The label is bound only after the code that calls it, so this covers a forward call whose
    // distance is not yet known when it is emitted.
    const emit::Label later = a.new_label();
    a.call_rewritable(0x1122334455667788, 3);
    a.call_reg(emit::Reg::R2, 2);
    a.call_label(later, 1);
    a.jump_reg(emit::Reg::R2);
    a.bind(later);
    // Finishing comes after the label is bound, and only then are the code and its recorded call
    // sites inspected.
    ASSERT_TRUE(snippet.finish());
    check_disassembly({{"calls", &a}});

    // This one is built directly on an assembler, without a generator, so that the function ends
    // in a tail jump: the second of the two endings check_function() accepts. The function named
    // here only lends its address.
    emit::Assembler tail;
    tail.enter();
    tail.call(reinterpret_cast<const void*>(&get_rounding_mode), 0);
    tail.tail_call(reinterpret_cast<const void*>(&get_rounding_mode));
    check_disassembly({{"tail call", &tail}});
}

} // namespace
} // namespace Xlator::test
