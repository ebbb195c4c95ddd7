// The matrix kit through the game's register convention: the fixed-point form,
// the builders' results, the perspective normalisation, and bit-for-bit
// agreement of every float routine with a C version run on the console's CPU.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/system_library/addresses.h"
#include "game/system_library/matrix_kit.h"
#include "matrix_fixture.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"

namespace brx::test {

namespace {

using namespace brx::syslib;
using xlate::test::CallArgs;
using xlate::test::float_word;
using xlate::test::sx;
using xlate::test::word_float;

// The three float matrices lie 64 bytes apart, exactly one matrix each, so 32 words written from
// kMatrixA on fill A and then B. The product's reference test loads both operands that way; moving
// B alone would break it.
constexpr uint32_t kMatrixA = 0x80100000;
constexpr uint32_t kMatrixB = 0x80100040;
constexpr uint32_t kMatrixR = 0x80100080;
constexpr uint32_t kFixed = 0x80100100;
constexpr uint32_t kFixedB = 0x80100140;
constexpr uint32_t kVector = 0x80100200; // x, y, z words
// Word-aligned, so the 16-bit value stored here is the upper half of a big-endian word. The
// normalisation test uses the lower half at kNorm + 2 to notice a store that is too wide.
constexpr uint32_t kNorm = 0x80100300;

// The perspective builder's factor is kept as a double, while the rotation and position builders'
// factors are floats. SetUp and the reference input must store each at its own width.
constexpr double kPerspectiveFactor = kPi / 180.0;
constexpr float kRotationFactor = static_cast<float>(kPi / 180.0);
// One step off, so reading the other builder's factor shows.
const float kPositionFactor = word_float(float_word(kRotationFactor) + 1);

// Appends the doubles first and the single float last. The order is part of the input format: the
// reference program reads the words in sequence, so a change here needs the same change there.
void append_trig(std::vector<uint32_t>& words, const TrigConstants& t) {
    for (double p : t.p) {
        xlate::test::append_double(words, p);
    }
    xlate::test::append_double(words, t.inv_pi);
    xlate::test::append_double(words, t.pi_high);
    xlate::test::append_double(words, t.pi_low);
    xlate::test::append_float(words, t.huge);
}

// The argument words of a call as the game passes them: a0..a3 (sign-extended,
// as a load leaves them), then the stack words from sp + 0x10.
CallArgs args_of(const std::vector<uint32_t>& words) {
    CallArgs args;
    // Pointers to the four register fields, so that the word's index selects the register. For a
    // position call the matrix address goes to a0, the three angles to a1..a3, and the scale and
    // translation to the stack.
    uint64_t* regs[] = {&args.a0, &args.a1, &args.a2, &args.a3};
    for (std::size_t i = 0; i < words.size(); i++) {
        // Float arguments also travel in the integer registers here, because under the MIPS
        // calling convention an integer first argument keeps the later floats out of the FPU
        // registers.
        if (i < 4) {
            *regs[i] = sx(words[i]);
        } else {
            args.stack.push_back(words[i]);
        }
    }
    return args;
}

// Passes values on by their bits, so that -0, infinities and NaNs reach the routine as they were
// chosen.
std::vector<uint32_t> float_words(std::initializer_list<float> values) {
    std::vector<uint32_t> w;
    for (float v : values) {
        w.push_back(float_word(v));
    }
    return w;
}

// A matrix (or other) address followed by float arguments.
std::vector<uint32_t> address_and_floats(uint32_t address, const std::vector<float>& values) {
    std::vector<uint32_t> w = {address};
    for (float v : values) {
        w.push_back(float_word(v));
    }
    return w;
}

// Holds the emulated memory and the constants the routines load from it. Googletest builds a new
// fixture for each test, so a matrix or factor copy left by one test can't satisfy another.
class MatrixKit : public testing::Test {
protected:
    // Must run before any angle-based builder, which reads these places. The position factor
    // differs from the rotation factor in the last bit only, too little to disturb the matrix
    // tolerances but enough for the exact checks of the factor copies.
    void SetUp() override {
        place_sine_and_cosine(rdram);
        rdram.set_f64(kPerspectiveDegreeFactor, kPerspectiveFactor);
        rdram.set_f32(kRotationDegreeFactor, kRotationFactor);
        rdram.set_f32(kPositionDegreeFactor, kPositionFactor);
    }

    void set_matrix(uint32_t addr, const Matrix& m) { rdram.set_floats(addr, m); }
    Matrix matrix(uint32_t addr) const { return rdram.floats<16>(addr); }
    // Reads raw words instead of floats, for fixed-point matrices, whose words each hold two
    // halves, and for results that are compared bit for bit.
    std::array<uint32_t, 16> words(uint32_t addr) const {
        std::array<uint32_t, 16> w{};
        for (uint32_t k = 0; k < 16; k++) {
            w[k] = rdram.u32(addr + 4 * k);
        }
        return w;
    }
    // Marks a matrix with a value no routine writes, to show every element is set.
    void scribble(uint32_t addr) {
        // The patterns are finite floats near 3.39e38 and differ from element to element, so an
        // element that was skipped or copied from a neighbour can't pass for a result.
        for (uint32_t k = 0; k < 16; k++) {
            rdram.set_u32(addr + 4 * k, 0x7F7F0000 + k);
        }
    }

    // Calls with the given argument words; checks that the routine gives sp
    // back and leaves the caller's stack arguments as they were.
    void call_with(xlate_func_t* fn, const std::vector<uint32_t>& words) {
        // The context and the argument words start from the same stack pointer. Only then do the
        // stack words lie where the routine looks for them and the two checks below refer to the
        // right place.
        const CallArgs args = args_of(words);
        xlate_context ctx = xlate::test::make_context(args.sp);
        xlate::test::call(fn, rdram, ctx, args);
        // Registers are 64 bits wide and hold 32-bit addresses sign-extended, so the expected
        // stack pointer is extended before the comparison.
        EXPECT_EQ(ctx.r29, sx(args.sp)) << "stack pointer not given back";
        for (uint32_t i = 0; i < args.stack.size(); i++) {
            EXPECT_EQ(rdram.u32(args.sp + 0x10 + 4 * i), args.stack[i]) << "the caller's stack word " << i;
        }
    }
    void call_builder(xlate_func_t* fn, uint32_t m, const std::vector<float>& floats) {
        call_with(fn, address_and_floats(m, floats));
    }
    // The address for the normalisation value is the second argument and moves the floats up by
    // one: field of view in a2, aspect in a3, then near, far and scale at sp + 0x10, 0x14 and
    // 0x18.
    void call_perspective(uint32_t m, uint32_t norm, const std::vector<float>& floats) {
        std::vector<uint32_t> words = address_and_floats(m, floats);
        words.insert(words.begin() + 1, norm);
        call_with(func_8001BD90, words);
    }

    // Both converters take the source first and the destination second, so the roles of the two
    // addresses swap between this helper and the next.
    void to_fixed(uint32_t float_m, uint32_t fixed_m) { call_with(func_80013210, {float_m, fixed_m}); }
    void to_float(uint32_t fixed_m, uint32_t float_m) { call_with(func_800133C8, {fixed_m, float_m}); }

    xlate::test::Rdram rdram;
};

// For results that pass through rounded sines and cosines. A tolerance of 0 demands equal values
// but still lets -0 pass for 0, so tests that care about the sign of a zero check its bits
// separately.
void expect_near_matrix(const Matrix& got, const Matrix& want, float tolerance) {
    for (uint32_t k = 0; k < 16; k++) {
        EXPECT_NEAR(got[k], want[k], tolerance) << "element [" << k / 4 << "][" << k % 4 << "]";
    }
}

// ---- Fixed-point form ---------------------------------------------------------------

TEST_F(MatrixKit, FloatToFixedSplitsEachElementIntoItsTwoHalves) {
    // The halves are those of value * 65536 cut to an integer. For -0.5 that is -32768 =
    // 0xFFFF8000, giving 0xFFFF and 0x8000; for -1.99999 it is about -131071.3, cut to -131071 =
    // 0xFFFE0001.
    struct Case {
        uint32_t row, column;
        float value;
        uint16_t high, low;
    };
    const Case cases[] = {
        {0, 0, 1.0f, 0x0001, 0x0000},
        {1, 1, -0.5f, 0xFFFF, 0x8000},
        {2, 2, 1.99999f, 0x0001, 0xFFFF},      // truncation toward zero
        {3, 3, -1.99999f, 0xFFFE, 0x0001},     // toward zero also below 0
        {0, 3, 1.0f / 131072.0f, 0x0000, 0x0000},
        {3, 0, -1.0f / 131072.0f, 0x0000, 0x0000},
        {1, 2, 32767.998f, 0x7FFF, 0xFF80},
        {2, 1, -32768.0f, 0x8000, 0x0000},
        // Outside the 16.16 range and NaN: the FPU's invalid-conversion result.
        {0, 1, 32768.0f, 0x7FFF, 0xFFFF},
        {2, 3, -40000.0f, 0x7FFF, 0xFFFF},
        {3, 2, std::bit_cast<float>(0x7FC00000u), 0x7FFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.row << "][" << c.column << "] = " << c.value);
        // Only one element is non-zero, so the loop below also proves that its halves land nowhere
        // else.
        Matrix m{};
        m[4 * c.row + c.column] = c.value;
        set_matrix(kMatrixA, m);
        to_fixed(kMatrixA, kFixed);
        // Two neighbouring columns share a word, the even one in the upper half. Row 1, column 2
        // gives word 3 and shift 16, so 32767.998 becomes 0x7FFF0000 in the fourth high word and
        // 0xFF800000 in the fourth low word.
        const uint32_t word = 2 * c.row + c.column / 2;
        const uint32_t shift = c.column % 2 == 0 ? 16 : 0;
        // The fixed form keeps all sixteen integer halves in the first 32 bytes and all sixteen
        // fractions in the next 32, so the two halves of an element lie 32 bytes apart.
        for (uint32_t w = 0; w < 8; w++) {
            const uint32_t want_high = w == word ? uint32_t{c.high} << shift : 0;
            const uint32_t want_low = w == word ? uint32_t{c.low} << shift : 0;
            EXPECT_EQ(rdram.u32(kFixed + 4 * w), want_high) << "high word " << w;
            EXPECT_EQ(rdram.u32(kFixed + 32 + 4 * w), want_low) << "low word " << w;
        }
    }
}

// The ones on the diagonal alternate between upper and lower halves, as columns 0 and 2 are even
// and 1 and 3 odd. The last eight words are fractions and stay 0.
TEST_F(MatrixKit, IdentityConvertsToTheRspWords) {
    set_matrix(kMatrixA, identity());
    to_fixed(kMatrixA, kFixed);
    const std::array<uint32_t, 16> want = {0x00010000, 0, 0x00000001, 0, 0, 0x00010000, 0, 0x00000001,
                                           0,          0, 0,          0, 0, 0,          0, 0};
    EXPECT_EQ(words(kFixed), want);
}

// The round trip can be compared by bits because each value is a multiple of 1/65536 that a float
// holds exactly. -6/65536, for instance, becomes 0xFFFF and 0xFFFA and comes back unchanged. A -0
// would not, as the fixed form has one zero only.
TEST_F(MatrixKit, FixedToFloatGivesSixteenthsBack) {
    // Multiples of 1/65536 across the whole range, both signs.
    const Matrix exact = {1.0f,          -1.0f,         0.5f,           -0.5f,
                          1.0f / 65536,  -1.0f / 65536, 32767.998046875f, -32768.0f,
                          1234.5f,       -6.0f / 65536, 0.0f,           100.25f,
                          -7.0f / 65536, 3.0f,          -32767.0f,      12.0f / 65536};
    set_matrix(kMatrixA, exact);
    to_fixed(kMatrixA, kFixed);
    // Ensures that the values compared come from the conversion back and not from earlier
    // contents.
    scribble(kMatrixB);
    to_float(kFixed, kMatrixB);
    expect_same_bits(matrix(kMatrixB), exact);
}

// ---- Builders -----------------------------------------------------------------------

TEST_F(MatrixKit, SimpleBuildersSetEveryElement) {
    // The arguments exclude the matrix address, which call_builder puts in front. In the
    // orthographic row the depth offset is -(1 + 5) / (5 - 1) = -1.5, times the scale 2 gives -3,
    // and the last element is the scale itself.
    struct Case {
        const char* name;
        xlate_func_t* fn;
        std::vector<float> args;
        Matrix want;
    };
    const Case cases[] = {
        {"identity", func_80013310, {}, identity()},
        {"translation", func_80013170, {2.5f, -3.0f, 0.0f}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2.5f, -3, 0, 1}},
        {"scale", func_8001C710, {2.0f, -0.5f, 4.0f}, {2, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
        // Both sides 4 wide and centred on 0: exact terms, and the negated
        // sums of the centred pairs are -0.
        {"orthographic",
         func_8001C7B0,
         {-2.0f, 2.0f, -4.0f, 4.0f, 1.0f, 5.0f, 2.0f},
         {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1, 0, -0.0f, -0.0f, -3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scribble(kMatrixA);
        call_builder(c.fn, kMatrixA, c.args);
        expect_same_bits(matrix(kMatrixA), c.want);
    }
}

TEST_F(MatrixKit, RotationTurnsByDegreesAndLeavesItsFactor) {
    // Vectors are rows, so each row shows where an axis goes: heading 90 sends x to y. The last
    // case fixes the order of roll and pitch: roll first takes y to z, then pitch takes z to x, so
    // the second row is 1, 0, 0.
    struct Case {
        float roll, pitch, heading;
        Matrix want;
    };
    const Case cases[] = {
        {0, 0, 0, identity()},
        {0, 0, 90, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {0, 90, 0, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {90, 0, 0, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
        {90, 90, 0, {0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.roll << ", " << c.pitch << ", " << c.heading);
        scribble(kMatrixA);
        // Cleared for each case, so that a copy left by the previous call can't satisfy the check
        // at the end of the loop.
        rdram.set_u32(kRotationFactorCopy.address, 0);
        call_builder(func_8001C350, kMatrixA, {c.roll, c.pitch, c.heading});
        // The tolerance is needed because 90 degrees times a float factor is not exactly a quarter
        // turn: the cosine comes out around 4e-8 in size instead of 0.
        expect_near_matrix(matrix(kMatrixA), c.want, 1e-7f);
        EXPECT_EQ(rdram.u32(kRotationFactorCopy.address), float_word(kRotationFactor));
    }
}

TEST_F(MatrixKit, PositionScalesTheRotationAndPlacesTheTranslation) {
    scribble(kMatrixA);
    // The arguments are roll, pitch, heading, scale and then the translation. The scale 2 doubles
    // the rotation's rows, while 5, -6 and 7 arrive in the last row unscaled.
    call_builder(func_8001C4F0, kMatrixA, {0, 0, 90, 2.0f, 5.0f, -6.0f, 7.0f});
    expect_near_matrix(matrix(kMatrixA), {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 5, -6, 7, 1}, 1e-6f);
    // The matrix comparison would accept -0 here; the bits show that a plain positive zero is
    // stored.
    EXPECT_EQ(float_word(rdram.f32(kMatrixA + matrix_element(0, 3))), 0u);
    EXPECT_EQ(xlate::read(rdram, kPositionFactorCopy), kPositionFactor);
}

TEST_F(MatrixKit, ViewLooksDownTheNegativeAxisFromTheEye) {
    // The nine floats are eye, target and up, three each. In the second case the eye at 1, 2, 3
    // looks at a point one unit further down z, so no turn is needed and the translation is the
    // eye negated.
    struct Case {
        std::array<float, 9> eye_target_up;
        Matrix want;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, -1, 0, 1, 0}, identity()},
        {{1, 2, 3, 1, 2, 2, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}},
        // Looking along +x with up +y: right is +z, and the up length does not matter.
        {{0, 0, 0, 5, 0, 0, 0, 3, 0}, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        scribble(kMatrixA);
        const auto& v = c.eye_target_up;
        call_builder(func_8001C020, kMatrixA, {v.begin(), v.end()});
        // With these axis-aligned inputs the results are exact, so no tolerance is granted.
        expect_near_matrix(matrix(kMatrixA), c.want, 0.0f);
        EXPECT_EQ(float_word(rdram.f32(kMatrixA + matrix_element(0, 3))), 0u);
    }
}

TEST_F(MatrixKit, PerspectiveProjectsAndScales) {
    scribble(kMatrixA);
    call_perspective(kMatrixA, kNorm, {90.0f, 2.0f, 1.0f, 3.0f, 2.0f});
    // Half of 90 degrees has cotangent 1. The scale 2 then gives 1 / 2 * 2 = 1 and 1 * 2 = 2 on
    // the diagonal, (1 + 3) / (1 - 3) * 2 = -4 for depth, -1 * 2 = -2 beside it and 2 * 1 * 3 / (1
    // - 3) * 2 = -6 below.
    expect_near_matrix(matrix(kMatrixA), {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -4, -2, 0, 0, -6, 0}, 5e-7f);
    EXPECT_EQ(rdram.u16(kNorm), 0x8000u); // 131072 / 4
}

// The value is 131072 / (near + far), truncated to 16 bits. A sum of 2 or less would give 65536 or
// more or a negative value, so 0xFFFF stands in for it; at the other end a result cut to 0 is
// stored as 1.
TEST_F(MatrixKit, PerspectiveNormalisationValue) {
    struct Case {
        float znear, zfar;
        uint16_t want;
    };
    const Case cases[] = {
        {100.0f, 4000.0f, 31},        // 131072 / 4100 = 31.97
        {1.0f, 1.0f, 0xFFFF},         // sum 2
        {-50.0f, 10.0f, 0xFFFF},      // sum below 2
        {1.0f, 1.0000002f, 0xFFFF},   // just above 2: 65535.99
        {1.0f, 3.0f, 0x8000},
        {1.0f, 131071.0f, 1},         // exactly 1
        {1.0f, 131072.0f, 1},         // below 1 truncates to 0, stored as 1
        {10.0f, 1.0e9f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "near " << c.znear << ", far " << c.zfar);
        // Fills the whole word first: the call may replace the upper 0x1234 but has to leave the
        // lower 0x5678.
        rdram.set_u32(kNorm & ~3u, 0x12345678);
        call_perspective(kMatrixA, kNorm, {60.0f, 1.0f, c.znear, c.zfar, 1.0f});
        EXPECT_EQ(rdram.u16(kNorm), c.want);
        EXPECT_EQ(rdram.u16(kNorm + 2), 0x5678u) << "only the halfword is written";
    }
    // Address 0 means no value is wanted; a store there would fault.
    call_perspective(kMatrixA, 0, {60.0f, 1.0f, 100.0f, 4000.0f, 1.0f});
}

// ---- Product, point, normalisation --------------------------------------------------

TEST_F(MatrixKit, ProductIntoEitherOperandMatchesASeparateResult) {
    // All products and sums are exact in a float, so the result can be compared by bits. The first
    // element is row 0 of A by column 0 of B: 0.5 + 6 - 3 + 16 = 19.5.
    const Matrix a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.5f};
    const Matrix b = {0.5f, -1, 0, 2, 3, 0.25f, -2, 1, -1, 1, 1, 0, 4, 0, 2, -3};
    const Matrix want = {19.5f, 2.5f, 7, -8, 45.5f, 3.5f, 11, -8, 71.5f, 4.5f, 15, -8, 99.5f, 5.5f, 20, -9.5f};
    struct Case {
        const char* name;
        uint32_t r;
    };
    // The result may overwrite an operand, which works only if no element is stored while the
    // operand it replaces is still needed. Both operands are set again in each round because the
    // previous one may have destroyed either.
    for (const Case& c : {Case{"separate", kMatrixR}, Case{"into A", kMatrixA}, Case{"into B", kMatrixB}}) {
        SCOPED_TRACE(c.name);
        set_matrix(kMatrixA, a);
        set_matrix(kMatrixB, b);
        call_with(func_800139F0, {kMatrixA, kMatrixB, c.r});
        expect_same_bits(matrix(c.r), want);
    }
}

TEST_F(MatrixKit, PointTransformAddsTheTranslationRow) {
    // The fourth column is filled with 9 to show that it has no influence. x is 1 * 2 + 2 * 0 + 3
    // * 1 + 10 = 15, and the point is not divided by a fourth component.
    set_matrix(kMatrixA, {2, 0, 1, 9, 0, 3, 0, 9, 1, 0, -1, 9, 10, 20, 30, 9});
    std::vector<uint32_t> words = address_and_floats(kMatrixA, {1, 2, 3});
    // The address and the three coordinates use up a0..a3, so the three result addresses travel on
    // the stack.
    words.insert(words.end(), {kVector, kVector + 4, kVector + 8});
    call_with(func_80013950, words);
    EXPECT_EQ(rdram.f32(kVector), 15.0f);
    EXPECT_EQ(rdram.f32(kVector + 4), 26.0f);
    EXPECT_EQ(rdram.f32(kVector + 8), 28.0f);
}

TEST_F(MatrixKit, NormaliseScalesInPlace) {
    // The last input has length 3. Its expected values are written as products with the rounded
    // reciprocal 1/3, because the comparison is exact and allows no rounding difference.
    struct Case {
        std::array<float, 3> in, want;
    };
    const Case cases[] = {
        {{0, -4, 0}, {0, -1, 0}},
        {{0, 0, 0.25f}, {0, 0, 1}},
        {{-2, 2, -1}, {-2.0f * (1.0f / 3.0f), 2.0f * (1.0f / 3.0f), -1.0f / 3.0f}},
    };
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 3; i++) {
            rdram.set_f32(kVector + 4 * i, c.in[i]);
        }
        call_with(func_80013B60, {kVector, kVector + 4, kVector + 8});
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(rdram.f32(kVector + 4 * i), c.want[i]) << "component " << i;
        }
    }
}

// ---- Fixed-point twins --------------------------------------------------------------

TEST_F(MatrixKit, FixedTwinsConvertWhatTheirFloatBuilderMakes) {
    // A twin takes the same arguments as its float builder but leaves the fixed form at the
    // address. `norm` marks the one pair that also takes an address for the normalisation value.
    struct Case {
        const char* name;
        xlate_func_t* twin;
        xlate_func_t* builder;
        std::vector<float> args;
        bool norm = false;
    };
    const Case cases[] = {
        {"identity", func_80013398, func_80013310, {}},
        {"translation", func_800131B8, func_80013170, {1.5f, -200.25f, 3.0f}},
        {"scale", func_8001C764, func_8001C710, {2.0f, 0.5f, -1.0f}},
        {"rotation", func_8001C49C, func_8001C350, {10.0f, -20.0f, 30.0f}},
        {"position", func_8001C6A0, func_8001C4F0, {10.0f, -20.0f, 30.0f, 1.5f, 7.0f, 8.0f, -9.0f}},
        {"view", func_8001C2D8, func_8001C020, {1, 2, 3, 4, -5, 6, 0, 1, 0}},
        {"perspective", func_8001BFC0, func_8001BD90, {45.0f, 1.333f, 10.0f, 1000.0f, 0.5f}, true},
        {"orthographic", func_8001C904, func_8001C7B0, {0, 320, 0, 240, -1, 1, 1}},
    };
    // A halfword of its own for the twin; sharing the builder's would let the builder's value pass
    // for the twin's.
    constexpr uint32_t kNormB = kNorm + 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = [&](xlate_func_t* fn, uint32_t m, uint32_t norm) {
            std::vector<uint32_t> words = address_and_floats(m, c.args);
            if (c.norm) {
                words.insert(words.begin() + 1, norm);
            }
            call_with(fn, words);
        };
        run(c.builder, kMatrixA, kNorm);
        to_fixed(kMatrixA, kFixed);
        // Overwrites the previous case's matrix, so a twin that leaves bytes unwritten can't match
        // by chance.
        rdram.fill(kFixedB, 64, 0xA5);
        run(c.twin, kFixedB, kNormB);
        EXPECT_EQ(rdram.bytes(kFixedB, 64), rdram.bytes(kFixed, 64));
        if (c.norm) {
            EXPECT_EQ(rdram.u16(kNormB), rdram.u16(kNorm));
        }
    }
}

// ---- Agreement with the console's CPU -----------------------------------------------

// Deterministic inputs: a mix of ordinary values, values at the boundaries a
// routine has, and the specials (zeros of both signs, infinities, NaN,
// subnormals).
class Inputs {
public:
    // Each reference test starts from its own fixed seed, so its cases are the same in every run
    // and do not depend on which tests ran before.
    explicit Inputs(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        // The splitmix64 step: the state only advances by a constant, and the mixing works on a
        // copy. Using it instead of the standard library's distributions keeps the sequence equal
        // across library implementations.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must not be 0, as the remainder would divide by it.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    float uniform(float lo, float hi) {
        // Keeps the top 24 bits, as many as a float holds exactly, so `unit` lies in 0 to just
        // under 1 without rounding.
        const float unit = static_cast<float>(next() >> 40) / 16777216.0f;
        return lo + (hi - lo) * unit;
    }
    float pick(std::span<const float> values) { return values[below(static_cast<uint32_t>(values.size()))]; }
    // Any finite or infinite float, by its bits, with exponents spread evenly.
    float any_bits() { return word_float(static_cast<uint32_t>(next())); }

private:
    uint64_t state_;
};

// The two smallest entries are subnormals. 1.0e-30 and 3.0e38 are ordinary floats whose squares
// underflow to 0 and overflow to infinity, which exercises lengths and products.
const float kSpecials[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           std::bit_cast<float>(0x7F800000u),
                           std::bit_cast<float>(0xFF800000u),
                           std::bit_cast<float>(0x7FC00000u),
                           std::bit_cast<float>(0x00000001u),
                           std::bit_cast<float>(0x80400000u),
                           1.0e-30f,
                           3.0e38f};

// Everything but NaNs has to match by bits, including the sign of a zero or an infinity. `floats`
// is false for fixed-point output, where a word that looks like a NaN is an ordinary number and
// must match exactly.
bool same_value(uint32_t got, uint32_t want, bool floats) {
    if (got == want) {
        return true;
    }
    // NaN bit patterns are the host FPU's; a NaN must meet a NaN.
    auto is_nan = [](uint32_t w) { return (w & 0x7F800000u) == 0x7F800000u && (w & 0x007FFFFFu) != 0; };
    return floats && is_nan(got) && is_nan(want);
}

// Feeds the same argument words to the host's routine and to the reference program and compares
// their output. The inputs come from Inputs; the tests below differ in how they mix them and in
// how many words go in and out.
class MatrixKitReference : public MatrixKit {
protected:
    // The number is sent to the reference program to select the routine, so both sides must agree
    // on it. The values count on from 1 to 10 for kOrthographic; inserting one in the middle
    // renumbers those after it.
    enum Routine : uint32_t {
        kFloatToFixed = 1,
        kFixedToFloat,
        kProduct,
        kTransformPoint,
        kNormalise,
        kRotation,
        kPosition,
        kView,
        kPerspective,
        kOrthographic,
    };

    // Runs every case through the translated routine (host) and the reference
    // in one emulator run, and compares every output word.
    void check(Routine routine, std::size_t in_words, std::size_t out_words,
               const std::vector<std::vector<uint32_t>>& cases, bool floats,
               const std::function<std::vector<uint32_t>(const std::vector<uint32_t>&)>& host) {
        // A header of constants, then the routine and the number of cases, then the cases back to
        // back. The factors are the ones SetUp stores in RDRAM, so both sides calculate from equal
        // numbers.
        std::vector<uint32_t> input;
        append_trig(input, kSine);
        append_trig(input, kCosine);
        input.push_back(kConsoleQuietNan);
        xlate::test::append_double(input, kPerspectiveFactor);
        xlate::test::append_float(input, kRotationFactor);
        xlate::test::append_float(input, kPositionFactor);
        input.push_back(routine);
        input.push_back(static_cast<uint32_t>(cases.size()));
        for (const auto& c : cases) {
            // The stream carries no separators, so one case of the wrong length would shift all
            // that follow.
            ASSERT_EQ(c.size(), in_words);
            input.insert(input.end(), c.begin(), c.end());
        }
        const std::vector<uint32_t> reference = xlate::test::run_mips_reference("matrix_kit", input);
        // Checked before the comparison, which indexes the reference by case and word without
        // further bounds checks.
        ASSERT_EQ(reference.size(), cases.size() * out_words);
        // At most five differences are printed in detail, while `mismatches` goes on counting
        // output words. A broken routine therefore gives a readable report and still its full
        // extent.
        int reported = 0;
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < cases.size(); i++) {
            const std::vector<uint32_t> got = host(cases[i]);
            ASSERT_EQ(got.size(), out_words);
            for (std::size_t k = 0; k < out_words; k++) {
                const uint32_t want = reference[i * out_words + k];
                if (same_value(got[k], want, floats)) {
                    continue;
                }
                mismatches++;
                if (reported++ < 5) {
                    std::string in;
                    for (uint32_t w : cases[i]) {
                        in += " " + std::to_string(word_float(w));
                    }
                    ADD_FAILURE() << "case " << i << " word " << k << ": 0x" << std::hex << got[k]
                                  << ", the console's 0x" << want << std::dec << "; inputs" << in;
                }
            }
        }
        EXPECT_EQ(mismatches, 0u) << "of " << cases.size() << " cases";
    }

    // A builder's matrix for the argument words after the matrix address.
    std::vector<uint32_t> call_and_read(xlate_func_t* fn, uint32_t m, const std::vector<uint32_t>& rest) {
        std::vector<uint32_t> all = {m};
        all.insert(all.end(), rest.begin(), rest.end());
        // Without this, an element the routine fails to write could keep the previous case's value
        // and hide the difference.
        scribble(m);
        xlate::test::call(fn, rdram, args_of(all));
        const auto w = words(m);
        return {w.begin(), w.end()};
    }

    // Degrees that land on the reduction's steps, past the huge-argument
    // boundary, and in the sine's small-argument range.
    static float angle(Inputs& in) {
        // 1.5380800e10 and 1.5380801e10 are neighbouring floats, since floats of that size lie
        // 1,024 apart.
        static const float kAngles[] = {0.0f, -0.0f, 90.0f, -90.0f, 180.0f, 270.0f, 360.0f, 45.0f, 1.0e-4f,
                                        -3.0e-3f, 1.0e9f, 1.5380800e10f, 1.5380801e10f, 2.0e10f, -2.0e10f};
        // One draw in six takes a listed angle, one the wide range and one the small range; the
        // remaining three stay within two full turns either way.
        switch (in.below(6)) {
        case 0: return in.pick(kAngles);
        case 1: return in.uniform(-1.0e6f, 1.0e6f);
        case 2: return in.uniform(-0.5f, 0.5f);
        default: return in.uniform(-720.0f, 720.0f);
        }
    }

    static float coordinate(Inputs& in) {
        // Specials come up once in twelve draws only. A NaN or infinity swallows the result it
        // enters, so ordinary values have to prevail: all three components of a vector avoid the
        // specials in about 77% of cases.
        switch (in.below(12)) {
        case 0: return in.pick(kSpecials);
        case 1: return in.uniform(-1.0e6f, 1.0e6f);
        case 2: return in.uniform(-1.0e-3f, 1.0e-3f);
        default: return in.uniform(-100.0f, 100.0f);
        }
    }
};

constexpr std::size_t kCases = 3000;

TEST_F(MatrixKitReference, FloatToFixed) {
    // Includes the floats on either side of the 16.16 limits: 32767.998 is the last one below
    // 32768, and -32768.004 the first one below -32768. Half of 1/65536 has to truncate to 0 for
    // both signs.
    static const float kBoundaries[] = {32767.998f, 32768.0f, -32768.0f, -32768.004f, -32767.998f,
                                        1.0f / 65536, -1.0f / 65536, 0.5f / 65536, -0.5f / 65536,
                                        1.99999f, -0.5f, 65536.0f, 2147483520.0f, -2147483648.0f, 1.0e10f};
    Inputs in(1);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        std::vector<uint32_t> c;
        for (int k = 0; k < 16; k++) {
            float v = 0;
            switch (in.below(6)) {
            case 0: v = in.pick(kBoundaries); break;
            case 1: v = in.pick(kSpecials); break;
            // Spreads values over the whole 16.16 range by dividing a random 32-bit integer by
            // 65536.
            case 2: v = static_cast<float>(static_cast<int32_t>(in.next())) / 65536.0f; break;
            case 3: v = in.any_bits(); break;
            case 4: v = in.uniform(-40000.0f, 40000.0f); break;
            default: v = in.uniform(-2.0f, 2.0f); break;
            }
            c.push_back(float_word(v));
        }
        cases.push_back(c);
    }
    // Compared as plain words, because the output is fixed point and no NaN exception may apply.
    check(kFloatToFixed, 16, 16, cases, false, [&](const std::vector<uint32_t>& c) {
        for (uint32_t k = 0; k < 16; k++) {
            rdram.set_u32(kMatrixA + 4 * k, c[k]);
        }
        to_fixed(kMatrixA, kFixed);
        const auto w = words(kFixed);
        return std::vector<uint32_t>(w.begin(), w.end());
    });
}

TEST_F(MatrixKitReference, FixedToFloat) {
    Inputs in(2);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        std::vector<uint32_t> c;
        for (int k = 0; k < 16; k++) {
            // These are raw words of the fixed form, each holding halves of two elements.
            // 0x00010000 means the integer parts 1 and 0 in the first eight words, but the
            // fractions 1/65536 and 0 in the last eight.
            const uint32_t special[] = {0, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x00010000, 0x8000FFFF};
            c.push_back(in.below(5) == 0 ? special[in.below(6)] : static_cast<uint32_t>(in.next()));
        }
        cases.push_back(c);
    }
    check(kFixedToFloat, 16, 16, cases, true, [&](const std::vector<uint32_t>& c) {
        for (uint32_t k = 0; k < 16; k++) {
            rdram.set_u32(kFixed + 4 * k, c[k]);
        }
        to_float(kFixed, kMatrixA);
        const auto w = words(kMatrixA);
        return std::vector<uint32_t>(w.begin(), w.end());
    });
}

TEST_F(MatrixKitReference, Product) {
    Inputs in(3);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        std::vector<uint32_t> c;
        for (int k = 0; k < 32; k++) {
            // One element in forty takes random bits, which adds exponents that the coordinate
            // ranges never reach.
            c.push_back(float_word(in.below(40) == 0 ? in.any_bits() : coordinate(in)));
        }
        cases.push_back(c);
    }
    check(kProduct, 32, 16, cases, true, [&](const std::vector<uint32_t>& c) {
        for (uint32_t k = 0; k < 32; k++) {
            rdram.set_u32(kMatrixA + 4 * k, c[k]); // A then B, which follows it
        }
        xlate::test::call(func_800139F0, rdram, args_of({kMatrixA, kMatrixB, kMatrixR}));
        const auto w = words(kMatrixR);
        return std::vector<uint32_t>(w.begin(), w.end());
    });
}

TEST_F(MatrixKitReference, TransformPoint) {
    Inputs in(4);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        std::vector<uint32_t> c;
        // Sixteen matrix elements and then the point's three coordinates, which the host call
        // passes in a1..a3.
        for (int k = 0; k < 19; k++) {
            c.push_back(float_word(coordinate(in)));
        }
        cases.push_back(c);
    }
    check(kTransformPoint, 19, 3, cases, true, [&](const std::vector<uint32_t>& c) {
        for (uint32_t k = 0; k < 16; k++) {
            rdram.set_u32(kMatrixA + 4 * k, c[k]);
        }
        xlate::test::call(func_80013950, rdram, args_of({kMatrixA, c[16], c[17], c[18], kVector, kVector + 4, kVector + 8}));
        return std::vector<uint32_t>{rdram.u32(kVector), rdram.u32(kVector + 4), rdram.u32(kVector + 8)};
    });
}

TEST_F(MatrixKitReference, Normalise) {
    Inputs in(5);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        // Squares that underflow or overflow, the zero vector, and ordinary ones.
        const float scale = in.pick(std::array<float, 6>{1.0f, 1.0f, 1.0e-20f, 1.0e19f, 1.0e-40f, 0.0f});
        // One scale serves all three components, so they stay comparable in size while their
        // squares leave the float range. The braces fix the draws' order from left to right, which
        // keeps the cases equal under every compiler.
        cases.push_back(float_words({coordinate(in) * scale, coordinate(in) * scale, coordinate(in) * scale}));
    }
    check(kNormalise, 3, 3, cases, true, [&](const std::vector<uint32_t>& c) {
        // Written anew for each case, as the routine replaces its input with the result.
        for (uint32_t k = 0; k < 3; k++) {
            rdram.set_u32(kVector + 4 * k, c[k]);
        }
        xlate::test::call(func_80013B60, rdram, args_of({kVector, kVector + 4, kVector + 8}));
        return std::vector<uint32_t>{rdram.u32(kVector), rdram.u32(kVector + 4), rdram.u32(kVector + 8)};
    });
}

TEST_F(MatrixKitReference, Rotation) {
    Inputs in(6);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        // The draws stand in braces, which are evaluated left to right; as ordinary function
        // arguments their order would be up to the compiler.
        cases.push_back(float_words({angle(in), angle(in), angle(in)}));
    }
    check(kRotation, 3, 16, cases, true,
          [&](const std::vector<uint32_t>& c) { return call_and_read(func_8001C350, kMatrixA, c); });
}

TEST_F(MatrixKitReference, Position) {
    Inputs in(7);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        cases.push_back(
            float_words({angle(in), angle(in), angle(in), coordinate(in), coordinate(in), coordinate(in), coordinate(in)}));
    }
    check(kPosition, 7, 16, cases, true,
          [&](const std::vector<uint32_t>& c) { return call_and_read(func_8001C4F0, kMatrixA, c); });
}

TEST_F(MatrixKitReference, View) {
    Inputs in(8);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        std::vector<float> v;
        // Eye, target and up in that order, three components each. The first two special cases
        // below make a length 0 or a cross product vanish, and the host must then match what the
        // console makes of the division.
        for (int k = 0; k < 9; k++) {
            v.push_back(coordinate(in));
        }
        switch (in.below(8)) {
        case 0: // eye at the target
            v[3] = v[0], v[4] = v[1], v[5] = v[2];
            break;
        case 1: // up along the line of sight
            v[6] = v[3] - v[0], v[7] = v[4] - v[1], v[8] = v[5] - v[2];
            break;
        case 2: // the usual camera: up is +y
            v[6] = 0, v[7] = 1, v[8] = 0;
            break;
        default: break;
        }
        cases.push_back(float_words({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]}));
    }
    check(kView, 9, 16, cases, true,
          [&](const std::vector<uint32_t>& c) { return call_and_read(func_8001C020, kMatrixA, c); });
}

TEST_F(MatrixKitReference, Perspective) {
    Inputs in(9);
    // Near and far pairs around the normalisation's limits, with sums at, just above and below 2
    // and around 131072. Pairs with equal near and far also make the depth range 0, so its
    // division has no finite result.
    static const float kSums[][2] = {{1, 1},         {1, 1.0000002f}, {0.999f, 1.0f}, {100, 4000},
                                     {1, 131071},    {1, 131072},     {-10, 5},       {65536, 65536},
                                     {0.5f, 1.5f},   {0, 0},          {1, 3}};
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        float fovy = in.below(10) == 0 ? angle(in) : in.uniform(1.0f, 179.0f);
        const float aspect = in.below(10) == 0 ? coordinate(in) : in.uniform(0.5f, 3.0f);
        float znear = in.uniform(0.1f, 100.0f);
        // Far lies at least 1 beyond near, so these draws keep a usable depth range; the pairs
        // from the table replace both values at once.
        float zfar = znear + in.uniform(1.0f, 100000.0f);
        if (in.below(4) == 0) {
            const auto& s = kSums[in.below(std::size(kSums))];
            znear = s[0];
            zfar = s[1];
        }
        const float scale = in.below(8) == 0 ? coordinate(in) : 1.0f;
        cases.push_back(float_words({fovy, aspect, znear, zfar, scale}));
    }
    // The seventeenth output word is the normalisation halfword widened to 32 bits. It stays below
    // any NaN pattern, so it is compared exactly although `floats` is true.
    check(kPerspective, 5, 17, cases, true, [&](const std::vector<uint32_t>& c) {
        // Cleared so that the value of the case before can't stand in for a store that did not
        // happen.
        rdram.set_u32(kNorm & ~3u, 0);
        std::vector<uint32_t> out = call_and_read(func_8001BD90, kMatrixA, {kNorm, c[0], c[1], c[2], c[3], c[4]});
        out.push_back(rdram.u16(kNorm));
        return out;
    });
}

TEST_F(MatrixKitReference, Orthographic) {
    Inputs in(10);
    std::vector<std::vector<uint32_t>> cases;
    for (std::size_t i = 0; i < kCases; i++) {
        std::vector<float> v;
        for (int k = 0; k < 7; k++) {
            v.push_back(coordinate(in));
        }
        // Equal sides make the builder divide by 0, and the resulting infinities and NaNs have to
        // agree with the console's too.
        if (in.below(6) == 0) {
            v[1] = v[0]; // an empty width
        }
        cases.push_back(float_words({v[0], v[1], v[2], v[3], v[4], v[5], v[6]}));
    }
    check(kOrthographic, 7, 16, cases, true,
          [&](const std::vector<uint32_t>& c) { return call_and_read(func_8001C7B0, kMatrixA, c); });
}

} // namespace

} // namespace brx::test
