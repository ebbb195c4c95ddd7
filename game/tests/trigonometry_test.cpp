// The system library's sine, cosine, square root and arctangents over a data
// segment fixture, called through f12/f14 and f0 like the game calls them, and
// checked bit for bit against a C reference of the same steps run on the
// console's CPU.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "game/system_library/addresses.h"
#include "game/system_library/trigonometry.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"

namespace brx::test {

namespace {

using namespace brx::syslib;
using xlate::test::append_double;
using xlate::test::append_float;
using xlate::test::float_word;
using xlate::test::word_float;

// Every constant distinct and simple, so a result shows which one was read.
constexpr TrigData kMarkerData = {
    {{0.0, 0.0, 0.0, 0.0}, 0.5, 2.0, 0.25, 42.0f},
    {{0.0, 0.0, 0.0, 0.0}, 0.5, 2.0, 0.25, -42.0f},
    0x7FC12345,
    {100.0, -100.0, 7.0f, 10.0, 20.0},
};

// Gives each test its own RDRAM with the real constants already in place. A test that needs other
// constants calls place() again, which affects that test alone, since GoogleTest builds a new
// fixture object for each one.
class Trigonometry : public testing::Test {
protected:
    void SetUp() override { place(kTrigData); }

    void place(const TrigData& data) { place_trig_data(rdram_, data); }

    // One-argument routines leave f14 at its default. For the two-argument arctangent f12 carries
    // y and f14 carries x.
    float call(xlate_func_t* fn, float f12, float f14 = 0.0f) {
        return xlate::test::call(fn, rdram_, {.f12 = f12, .f14 = f14, .stack = {}}).f0;
    }

    // The reference's constants block for a routine, read back from RDRAM.
    std::vector<uint32_t> periodic_constants(uint32_t routine, uint32_t coefficients, uint32_t inverse_pi,
                                             uint32_t pi_high, uint32_t pi_low, uint32_t huge) const {
        // The block is purely positional, with no tags or lengths: the routine number, the doubles
        // in this order, then two single words. Reordering a line here means the reference takes
        // one constant for another.
        std::vector<uint32_t> words = {routine};
        for (uint32_t i = 0; i < 4; i++) {
            // Reading back from RDRAM rather than from kTrigData hands the reference the same
            // values the routine loads. The coefficients are consecutive doubles, hence the stride
            // of 8 bytes.
            append_double(words, rdram_.f64(coefficients + 8 * i));
        }
        append_double(words, rdram_.f64(inverse_pi));
        append_double(words, rdram_.f64(pi_high));
        append_double(words, rdram_.f64(pi_low));
        words.push_back(rdram_.u32(huge));
        // Sine and cosine share this one NaN word, so its address is not a parameter like the
        // others.
        words.push_back(rdram_.u32(kTrigQuietNan));
        return words;
    }

    xlate::test::Rdram rdram_;
};

// Comparing bit patterns tells -0 from +0 and one NaN from another, which == on floats cannot do.
uint32_t bits(float f) { return float_word(f); }
// NaN is the one value that differs from itself, so this holds for a NaN of any sign or payload.
bool is_nan(float f) { return f != f; }

// ---- Edge cases ------------------------------------------------------------

constexpr float kNan = std::bit_cast<float>(0x7FC00000u);
constexpr float kInf = std::bit_cast<float>(0x7F800000u);
constexpr float kTwoTo28 = 268435456.0f;

// The cases sit in the ranges that skip or strain the normal reduction: tiny arguments, signed
// zero, magnitudes from 2^28 up, and NaN. NaN results are compared by pattern here, because the
// routines return a stored constant for them.
TEST_F(Trigonometry, SineAndCosineEdgeCases) {
    struct Case {
        const char* what;
        xlate_func_t* fn;
        float x;
        uint32_t expected;
    };
    const Case cases[] = {
        {"sine of 1e-5 is the argument", func_8001C970, 1e-5f, bits(1e-5f)},
        {"sine keeps -0", func_8001C970, -0.0f, 0x80000000},
        {"sine of 2^28", func_8001C970, kTwoTo28, bits(kTrigData.sine.huge)},
        {"sine of -infinity", func_8001C970, -kInf, bits(kTrigData.sine.huge)},
        {"sine of NaN", func_8001C970, kNan, kConsoleQuietNan},
        // n = 1 and m = 0.5: the polynomial gives -1 and the odd n negates it.
        {"cosine of 1e-5", func_8001CB30, 1e-5f, bits(1.0f)},
        {"cosine of -0", func_8001CB30, -0.0f, bits(1.0f)},
        {"cosine of 2^28", func_8001CB30, kTwoTo28, bits(kTrigData.cosine.huge)},
        {"cosine of infinity", func_8001CB30, kInf, bits(kTrigData.cosine.huge)},
        {"cosine of NaN", func_8001CB30, -kNan, kConsoleQuietNan},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(call(c.fn, c.x)), c.expected) << c.what;
    }
}

TEST_F(Trigonometry, SineAndCosineFollowTheCircle) {
    // Within a few float steps of the true values, in every quadrant and
    // after many turns of reduction.
    struct Case {
        float x;
        float sine;
        float cosine;
    };
    const Case cases[] = {
        {0.5f, 0.47942554f, 0.87758256f},       {1.0f, 0.84147098f, 0.54030231f},
        {2.0f, 0.90929743f, -0.41614684f},      {-2.5f, -0.59847214f, -0.80114362f},
        {4.0f, -0.75680250f, -0.65364362f},     {-5.5f, 0.70554033f, 0.70866977f},
        {100.0f, -0.50636564f, 0.86231887f},    {-1000.0f, -0.82687954f, 0.56237907f},
    };
    for (const Case& c : cases) {
        // Floats just below 1 are 2^-24 apart, about 6e-8, so the tolerance allows roughly five
        // steps.
        EXPECT_NEAR(call(func_8001C970, c.x), c.sine, 3e-7f) << "sine of " << c.x;
        EXPECT_NEAR(call(func_8001CB30, c.x), c.cosine, 3e-7f) << "cosine of " << c.x;
        // Evenness has to hold exactly: two results that both pass the tolerance above could still
        // differ from each other by a few steps.
        EXPECT_EQ(bits(call(func_8001CB30, -c.x)), bits(call(func_8001CB30, c.x))) << "cosine is even at " << c.x;
    }
}

// Pattern 0x00000001 is 2^-149, whose root is sqrt(2) * 2^-75. It shows that subnormal input is
// not flushed to zero. -0 belongs with the ordinary cases because its root is -0, not NaN.
TEST_F(Trigonometry, SquareRootEdgeCases) {
    struct Case {
        float x;
        uint32_t expected;
    };
    const Case cases[] = {
        {+0.0f, 0x00000000}, {-0.0f, 0x80000000}, {4.0f, bits(2.0f)}, {2.0f, 0x3FB504F3},
        {kInf, 0x7F800000},  {std::bit_cast<float>(0x00000001u), bits(0x1.6a09e6p-75f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bits(call(func_80013BF0, c.x)), c.expected) << "square root of " << c.x;
    }
    // Any value below zero gives NaN, down to the smallest negative subnormal. Just the fact of a
    // NaN is checked, not its pattern.
    for (float x : {-1.0f, -kInf, -std::bit_cast<float>(0x00000001u), kNan}) {
        EXPECT_TRUE(is_nan(call(func_80013BF0, x))) << "square root of " << x;
    }
}

TEST_F(Trigonometry, ArctangentsFollowTheCircle) {
    struct Case {
        float x;
        float expected;
    };
    const Case atan_cases[] = {
        {0.0f, 0.0f},        {0.5f, 0.46364761f}, {1.0f, 0.78539816f},    {-1.0f, -0.78539816f},
        {2.0f, 1.10714872f}, {-3.0f, -1.24904577f}, {1e6f, 1.57079533f}, {-1e6f, -1.57079533f},
    };
    for (const Case& c : atan_cases) {
        EXPECT_NEAR(call(func_80005080, c.x), c.expected, 3e-7f) << "arctangent of " << c.x;
    }
    struct Case2 {
        float y;
        float x;
        float expected;
    };
    // One direction in each quadrant, then both halves of the y axis, where x = 0 rules out a
    // plain division by x.
    const Case2 atan2_cases[] = {
        {1.0f, 1.0f, 0.78539816f},   {1.0f, -1.0f, 2.35619449f}, {-1.0f, -1.0f, -2.35619449f},
        {-1.0f, 1.0f, -0.78539816f}, {2.0f, 0.0f, 1.57079633f},  {-2.0f, 0.0f, -1.57079633f},
    };
    for (const Case2& c : atan2_cases) {
        // Arguments go in as y, x while the message prints the point as (x, y). Results between 2
        // and 4 are 2^-22 apart, about 2.4e-7, so the tolerance is little more than one step
        // there.
        EXPECT_NEAR(call(func_80005208, c.y, c.x), c.expected, 3e-7f) << "angle of (" << c.x << ", " << c.y << ")";
    }
}

// These results differ from C's atan2, which for the second, third and fourth calls gives -pi, -0
// and pi. The routine ignores the sign of a zero, so std::atan2 cannot serve as the expected value
// on this axis.
TEST_F(Trigonometry, TwoArgumentArctangentOnTheXAxis) {
    EXPECT_EQ(bits(call(func_80005208, 0.0f, -1.0f)), bits(kHalfTurn));
    EXPECT_EQ(bits(call(func_80005208, -0.0f, -1.0f)), bits(kHalfTurn));
    EXPECT_EQ(bits(call(func_80005208, -0.0f, 1.0f)), 0u);
    EXPECT_EQ(bits(call(func_80005208, 0.0f, -0.0f)), 0u);
    EXPECT_TRUE(is_nan(call(func_80005208, kNan, 1.0f)));
}

TEST_F(Trigonometry, ConstantsComeFromTheirAddresses) {
    // Replaces the constants SetUp placed. From here a result that still matches the real ones
    // would show a value read from the wrong address or built into the code.
    place(kMarkerData);
    struct Case {
        const char* what;
        xlate_func_t* fn;
        float f12;
        float f14;
        uint32_t expected;
    };
    const Case cases[] = {
        // Zero coefficients leave the reduced argument: t = 1.5, n = 2, 3 - 2 * 2 - 2 * 0.25.
        {"sine reduction", func_8001C970, 3.0f, 0.0f, bits(-1.5f)},
        // t = 2, n = 2, m = 1.5: 3 - 1.5 * 2 - 1.5 * 0.25.
        {"cosine reduction", func_8001CB30, 3.0f, 0.0f, bits(-0.375f)},
        {"sine huge result", func_8001C970, kTwoTo28, 0.0f, bits(42.0f)},
        {"cosine huge result", func_8001CB30, -kTwoTo28, 0.0f, bits(-42.0f)},
        {"sine quiet NaN", func_8001C970, kNan, 0.0f, 0x7FC12345},
        {"cosine quiet NaN", func_8001CB30, kNan, 0.0f, 0x7FC12345},
        {"upper quarter turn", func_80005208, 1.0f, 0.0f, bits(10.0f)},
        {"lower quarter turn", func_80005208, -1.0f, 0.0f, bits(-20.0f)},
        {"negative x axis", func_80005208, 0.0f, -3.0f, bits(7.0f)},
    };
    // The lower quarter turn is stored as 20.0 and expected back as -20: the sign comes from the
    // routine, not from the data.
    for (const Case& c : cases) {
        EXPECT_EQ(bits(call(c.fn, c.f12, c.f14)), c.expected) << c.what;
    }
}

TEST_F(Trigonometry, ArctangentReflectsOnlyBeyondOne) {
    // Beyond +-1 the result is the reflection constant less the arctangent of
    // 1 / x; with the constants at +-100 a reflected result stands out.
    const float just_above = 0x1.000002p+0f;
    // Both values have to be taken before the marker data goes in, while the real constants are in
    // force. Their arguments are at most 1, so they do not depend on the reflection.
    const float at_one = call(func_80005080, 1.0f);
    const float inner = call(func_80005080, 1.0f / just_above);
    place(kMarkerData);
    // Exactly +-1 must give the same bits under either set of constants, which proves the limit
    // itself is not reflected.
    EXPECT_EQ(bits(call(func_80005080, 1.0f)), bits(at_one));
    EXPECT_EQ(bits(call(func_80005080, -1.0f)), bits(-at_one));
    // The subtraction is done in double and rounded once to float. With inner near 0.785 the
    // result is about 99.215, and the negative side mirrors it at -99.215.
    EXPECT_EQ(bits(call(func_80005080, just_above)), bits(static_cast<float>(100.0 - inner)));
    EXPECT_EQ(bits(call(func_80005080, -just_above)), bits(static_cast<float>(-100.0 + inner)));
}

// ---- Agreement with the reference --------------------------------------------

enum Routine : uint32_t { kSine = 0, kCosine = 1, kSquareRoot = 2, kArctangent = 3, kArctangent2 = 4 };

// Floats around a bit pattern, `reach` steps to each side.
void append_around(std::vector<float>& out, float centre, int reach) {
    // Consecutive integers of one sign are consecutive floats, so adding to the pattern walks
    // along them. For 1.0f, 0x3F800000, a reach of 3 gives the seven patterns 0x3F7FFFFD to
    // 0x3F800003. The centre must lie more than reach steps from zero, or the walk leaves its
    // sign.
    const int32_t b = std::bit_cast<int32_t>(centre);
    for (int i = -reach; i <= reach; i++) {
        out.push_back(std::bit_cast<float>(b + i));
    }
}

// Random magnitudes spread evenly over the exponents from 2^lo to 2^hi, both signs.
void append_log_uniform(std::vector<float>& out, std::mt19937& rng, int lo, int hi, int count) {
    // 127 is the exponent bias. Both ends are included, so hi = 30 reaches values just under 2^31.
    // Keep lo at -126 or above and hi at 127 or below, or subnormals, infinities and NaNs appear.
    std::uniform_int_distribution<uint32_t> exponent(static_cast<uint32_t>(127 + lo), static_cast<uint32_t>(127 + hi));
    std::uniform_int_distribution<uint32_t> fraction(0, 0x7FFFFF);
    std::uniform_int_distribution<uint32_t> sign(0, 1);
    for (int i = 0; i < count; i++) {
        // Sign, 8-bit exponent and 23-bit fraction occupy separate bits, so OR joins them without
        // carries.
        out.push_back(std::bit_cast<float>(sign(rng) << 31 | exponent(rng) << 23 | fraction(rng)));
    }
}

// Spreads evenly by value, which makes small magnitudes rare; the logarithmic spread above fills
// those in.
void append_uniform(std::vector<float>& out, std::mt19937& rng, float lo, float hi, int count) {
    std::uniform_real_distribution<float> d(lo, hi);
    for (int i = 0; i < count; i++) {
        out.push_back(d(rng));
    }
}

// Besides zeros, infinities and NaN: the smallest subnormal, the largest subnormal negated, and
// the largest finite float.
const std::vector<float> kSpecials = {0.0f, -0.0f, kInf, -kInf, kNan, std::bit_cast<float>(0x00000001u),
                                      -std::bit_cast<float>(0x007FFFFFu), std::bit_cast<float>(0x7F7FFFFFu)};

// Compares result i with reference word i: bit for bit, except that a NaN
// result only has to be a NaN (the host and the console's FPU make
// different NaNs). Lists the first few differences.
template <typename Describe>
void expect_agreement(const std::vector<float>& results, const std::vector<uint32_t>& reference, Describe describe) {
    // A fatal failure returns from this function at once, which keeps the loop from indexing past
    // a short reference.
    ASSERT_EQ(reference.size(), results.size());
    int shown = 0;
    int differences = 0;
    for (std::size_t i = 0; i < results.size(); i++) {
        const float want = word_float(reference[i]);
        // A NaN result against a numeric reference still fails, since the bits differ, and so does
        // +0 against -0.
        const bool same = is_nan(want) ? is_nan(results[i]) : bits(results[i]) == reference[i];
        if (!same) {
            differences++;
            // Printing stops after ten differences but counting goes on, so the check after the
            // loop reports the full total.
            if (shown++ < 10) {
                ADD_FAILURE() << describe(i) << ": got 0x" << std::hex << bits(results[i]) << ", reference 0x"
                              << reference[i];
            }
        }
    }
    EXPECT_EQ(differences, 0) << "of " << results.size() << " cases";
}

class TrigonometryReference : public Trigonometry {
protected:
    // The input arrives holding the routine's constants block and gains one word per argument.
    // Results are collected in the same order, which is what lets expect_agreement pair them by
    // index after a single run of the reference.
    void check_unary(Routine routine, xlate_func_t* fn, std::vector<uint32_t> input, const std::vector<float>& xs) {
        std::vector<float> results;
        for (float x : xs) {
            append_float(input, x);
            results.push_back(call(fn, x));
        }
        const std::vector<uint32_t> reference = xlate::test::run_mips_reference("trigonometry", input);
        expect_agreement(results, reference, [&](std::size_t i) {
            return testing::Message() << "routine " << routine << " of 0x" << std::hex << bits(xs[i]) << " ("
                                      << xs[i] << ")";
        });
    }
    // The fixed seed and a new fixture per test make the arguments repeat from run to run,
    // whichever tests run before.
    std::mt19937 rng_{20240611};
};

// Arguments for sine and cosine: every range limit, the reduction's steps at
// the multiples of pi / 2, and spreads over the ranges in between.
std::vector<float> periodic_arguments(std::mt19937& rng) {
    std::vector<float> xs = kSpecials;
    // Each limit is approached from both sides, so a comparison that is off by one float, or
    // strict where it should not be, shows up.
    for (float limit : {0x1.0p-12f, 1.5f, kTwoTo28}) {
        append_around(xs, limit, 16);
        append_around(xs, -limit, 16);
    }
    // Takes every multiple from 1 to 64, then strides of 37: 101, 138 and so on up to 1988. Since
    // 37 is odd, the strides alternate between odd and even multiples.
    for (int k = 1; k <= 2000; k += (k < 64 ? 1 : 37)) {
        // Rounding to float moves the multiple slightly off, so three neighbours on each side are
        // added to cover both sides of the step.
        const float multiple = static_cast<float>(k * kQuarterTurn);
        append_around(xs, multiple, 3);
        append_around(xs, -multiple, 3);
    }
    append_uniform(xs, rng, -8.0f, 8.0f, 8000);
    append_uniform(xs, rng, -5000.0f, 5000.0f, 4000);
    // Runs well past both the 2^-12 and the 2^28 limits, so the tiny and huge paths get random
    // arguments too.
    append_log_uniform(xs, rng, -30, 30, 8000);
    return xs;
}

TEST_F(TrigonometryReference, SineAgrees) {
    check_unary(kSine, func_8001C970,
                periodic_constants(kSine, kSineCoefficients, kSineInversePi, kSinePiHigh, kSinePiLow, kSineHugeResult),
                periodic_arguments(rng_));
}

// Cosine has its own copies of the coefficients and reduction constants, at addresses separate
// from sine's.
TEST_F(TrigonometryReference, CosineAgrees) {
    check_unary(kCosine, func_8001CB30,
                periodic_constants(kCosine, kCosineCoefficients, kCosineInversePi, kCosinePiHigh, kCosinePiLow,
                                   kCosineHugeResult),
                periodic_arguments(rng_));
}

TEST_F(TrigonometryReference, SquareRootAgrees) {
    std::vector<float> xs = kSpecials;
    // The default range covers all 32-bit patterns, so about half the inputs are negative and some
    // are infinities, NaNs or subnormals. The uniform spread below adds plain positive values.
    std::uniform_int_distribution<uint32_t> any;
    for (int i = 0; i < 3000; i++) {
        xs.push_back(std::bit_cast<float>(any(rng_)));
    }
    append_uniform(xs, rng_, 0.0f, 100.0f, 1000);
    // The square root takes no constants from RDRAM, so its block is the routine number alone.
    check_unary(kSquareRoot, func_80013BF0, {kSquareRoot}, xs);
}

// The two-argument block is the one-argument block plus three constants at the end, because both
// forms use the reflection values.
std::vector<uint32_t> arctangent_constants(const xlate::test::Rdram& rdram, Routine routine) {
    std::vector<uint32_t> words = {routine};
    append_double(words, rdram.f64(kAtanReflectAbove));
    append_double(words, rdram.f64(kAtanReflectBelow));
    if (routine == kArctangent2) {
        words.push_back(rdram.u32(kAtan2NegativeXAxis));
        append_double(words, rdram.f64(kAtan2QuarterTurnUpper));
        append_double(words, rdram.f64(kAtan2QuarterTurnLower));
    }
    return words;
}

TEST_F(TrigonometryReference, ArctangentAgrees) {
    std::vector<float> xs = kSpecials;
    append_around(xs, 1.0f, 64);
    append_around(xs, -1.0f, 64);
    append_uniform(xs, rng_, -4.0f, 4.0f, 20000);
    // Large magnitudes drive 1 / x towards zero, where the result settles at the reflection
    // constant.
    append_log_uniform(xs, rng_, -40, 60, 20000);
    check_unary(kArctangent, func_80005080, arctangent_constants(rdram_, kArctangent), xs);
}

TEST_F(TrigonometryReference, TwoArgumentArctangentAgrees) {
    std::vector<float> ys;
    std::vector<float> xs;
    // Pairs each special with each, 64 pairs in all, to cover combinations such as infinity over
    // infinity and zero over zero.
    for (float y : kSpecials) {
        for (float x : kSpecials) {
            ys.push_back(y);
            xs.push_back(x);
        }
    }
    // a holds the y values and b the x values, matched by index, so each append to one needs an
    // equal append to the other.
    std::vector<float> a;
    std::vector<float> b;
    append_uniform(a, rng_, -10.0f, 10.0f, 10000);
    append_uniform(b, rng_, -10.0f, 10.0f, 10000);
    append_log_uniform(a, rng_, -30, 30, 10000);
    append_log_uniform(b, rng_, -30, 30, 10000);
    // Directions next to the diagonals, where x / y crosses +-1.
    for (float y : {1.0f, -1.0f, 3.5f, -1e-3f}) {
        std::vector<float> around;
        // Gives 17 x values per y. Each is used with both signs, which puts the ratio close to 1
        // and then close to -1.
        append_around(around, y, 8);
        for (float x : around) {
            a.push_back(y);
            b.push_back(x);
            a.push_back(y);
            b.push_back(-x);
        }
    }
    ys.insert(ys.end(), a.begin(), a.end());
    xs.insert(xs.end(), b.begin(), b.end());

    // Built here rather than through check_unary because each case takes two words, y then x, for
    // one result.
    std::vector<uint32_t> input = arctangent_constants(rdram_, kArctangent2);
    std::vector<float> results;
    for (std::size_t i = 0; i < ys.size(); i++) {
        append_float(input, ys[i]);
        append_float(input, xs[i]);
        results.push_back(call(func_80005208, ys[i], xs[i]));
    }
    const std::vector<uint32_t> reference = xlate::test::run_mips_reference("trigonometry", input);
    expect_agreement(results, reference, [&](std::size_t i) {
        return testing::Message() << "angle of y 0x" << std::hex << bits(ys[i]) << ", x 0x" << bits(xs[i]);
    });
}

} // namespace

} // namespace brx::test
