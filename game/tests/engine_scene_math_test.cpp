// The scene code's vector, matrix and angle routines: bit-for-bit agreement
// with a C version run on the console's CPU over a few thousand inputs, the
// edge cases of the rotations, the inverse perspective and the angle wrap, and
// what each routine leaves alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/engine/scene_math.h"
#include "game/rom_data.h"
#include "game/system_library/addresses.h"
#include "matrix_fixture.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"

namespace brx::test {

namespace {

using xlate::test::CallArgs;
using xlate::test::float_word;
using xlate::test::sx;
using xlate::test::word_float;

constexpr uint32_t kSceneMatrix = 0x80100000;
// The row transform writes only the first and third of these, so the second serves as a check word
// in one test.
constexpr uint32_t kOut = 0x80100100; // three result floats
constexpr uint32_t kVector = 0x80100200;

// Divided in double and rounded to float once. The fixture and the reference input both use this
// constant, so the two sides start from the same bits.
constexpr float kDegreeFactor = static_cast<float>(kPi / 180.0);
// U, P, L, Q of the angle wrap.
constexpr double kWrap[4] = {180.0, 360.0, -180.0, 360.0};

class SceneMath : public testing::Test {
protected:
    // Puts in place the constants that the routines read from memory: the sine and cosine tables,
    // the degree factor and the four wrap bounds, 8 bytes apart. This has to precede every call,
    // and the fixture does it anew for each test.
    void SetUp() override {
        place_sine_and_cosine(rdram);
        rdram.set_f32(rom::kSceneDegreeFactor.address, kDegreeFactor);
        for (uint32_t i = 0; i < 4; i++) {
            rdram.set_f64(rom::kAngleWrapBounds.address + 8 * i, kWrap[i]);
        }
    }

    // An address, then float bits in a1..a3 and on the stack from sp + 0x10;
    // sp must come back.
    void run(xlate_func_t* fn, uint32_t address, const std::vector<uint32_t>& words) {
        CallArgs args;
        args.a0 = sx(address);
        // Words 0 to 2 go in a1 to a3 and the rest on the stack in order. The facing routine's six
        // floats, for example, split into three and three. Floats travel as integer bits here
        // because the first argument is an address, which under this calling convention keeps the
        // others out of the float registers.
        uint64_t* regs[] = {&args.a1, &args.a2, &args.a3};
        for (std::size_t i = 0; i < words.size(); i++) {
            if (i < 3) {
                *regs[i] = sx(words[i]);
            } else {
                args.stack.push_back(words[i]);
            }
        }
        // The context starts from the same stack pointer as the arguments, so the comparison after
        // the call shows whether the routine restored it.
        xlate_context ctx = xlate::test::make_context(args.sp);
        xlate::test::call(fn, rdram, ctx, args);
        EXPECT_EQ(ctx.r29, sx(args.sp)) << "stack pointer not given back";
    }
    // For the routines whose arguments are all floats. These do use float registers: f12 and f14
    // going in, f0 coming back.
    float run_angle(xlate_func_t* fn, float a, float b = 0.0f) {
        CallArgs args;
        args.f12 = a;
        args.f14 = b;
        return xlate::test::call(fn, rdram, args).f0;
    }
    // Marks sixteen words with values that differ from one another, so an element that a routine
    // skips keeps a word that tells which one it is.
    void scribble(uint32_t addr) {
        for (uint32_t k = 0; k < 16; k++) {
            rdram.set_u32(addr + 4 * k, 0x7F7F0000 + k);
        }
    }
    Matrix matrix() const { return rdram.floats<16>(kSceneMatrix); }

    xlate::test::Rdram rdram;
};

// Turns floats into their raw bits, the form `run` takes, so that they can be mixed with output
// addresses in one list.
std::vector<uint32_t> floats(std::initializer_list<float> values) {
    std::vector<uint32_t> w;
    for (float v : values) {
        w.push_back(float_word(v));
    }
    return w;
}

// Appends one set of trigonometric constants in the order the reference program reads them: all
// doubles except the last, which is a single float.
void append_trig(std::vector<uint32_t>& words, const TrigConstants& t) {
    for (double p : t.p) {
        xlate::test::append_double(words, p);
    }
    xlate::test::append_double(words, t.inv_pi);
    xlate::test::append_double(words, t.pi_high);
    xlate::test::append_double(words, t.pi_low);
    xlate::test::append_float(words, t.huge);
}

// The start of every reference input: both constant sets, the NaN word, the degree factor, the
// wrap bounds, then the routine number and the case count. The cases follow directly. The
// reference program expects this order, so a change here needs the same change there.
std::vector<uint32_t> reference_header(uint32_t routine, uint32_t cases) {
    std::vector<uint32_t> words;
    append_trig(words, kSine);
    append_trig(words, kCosine);
    words.push_back(kConsoleQuietNan);
    xlate::test::append_float(words, kDegreeFactor);
    for (double d : kWrap) {
        xlate::test::append_double(words, d);
    }
    words.push_back(routine);
    words.push_back(cases);
    return words;
}

// One routine of the reference: how many input floats a case takes, how many
// words it answers, and how the translated one is run on a case.
struct Routine {
    const char* name;
    // Sent to the reference program in the header, and also what the two switches in the test go
    // by, so the three have to agree.
    uint32_t number;
    uint32_t inputs;
    // Words in one answer. It sets the stride at which a case's answer is found in the reference
    // output.
    uint32_t outputs;
};

// Cases for each routine; with eight routines that makes 5120 in all.
constexpr uint32_t kCases = 640;

} // namespace

// Makes random inputs for a routine, sends all its cases to the reference program in one run, then
// runs the translated routine on the same floats and compares the words.
TEST_F(SceneMath, AgreesBitForBitWithTheConsoleReference) {
    const Routine routines[] = {
        {"rotation", 0, 3, 16},         {"y rotation", 1, 1, 16},
        {"facing", 2, 6, 16},           {"inverse perspective", 3, 4, 16},
        {"column transform", 4, 19, 3}, {"row transform", 5, 19, 2},
        {"angle wrap", 6, 1, 1},        {"angle difference", 7, 2, 1},
    };
    // A fixed seed repeats the same inputs on every run. The routines share one generator, so a
    // further draw in one of them shifts the inputs of all that follow.
    std::mt19937 random(14);
    // Spans several full turns in both directions, so the wrap has to repeat its step for many of
    // the cases.
    std::uniform_real_distribution<float> angle(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    std::uniform_real_distribution<float> fovy(1.0f, 170.0f);
    std::uniform_real_distribution<float> positive(0.5f, 5000.0f);

    for (const Routine& r : routines) {
        SCOPED_TRACE(r.name);
        std::vector<std::vector<float>> cases;
        for (uint32_t i = 0; i < kCases; i++) {
            std::vector<float> c;
            switch (r.number) {
                case 0:
                case 1:
                case 6:
                case 7:
                    for (uint32_t k = 0; k < r.inputs; k++) {
                        // The first eight cases step through the multiples of 45 degrees, from
                        // -180 for i = 0 to 135 for i = 7. All inputs of such a case are equal, so
                        // the angle difference also meets a difference of zero.
                        c.push_back(i < 8 ? 45.0f * static_cast<float>(i) - 180.0f : angle(random));
                    }
                    break;
                case 2:
                    for (uint32_t k = 0; k < 6; k++) {
                        c.push_back(coordinate(random));
                    }
                    // In 40 of the 640 cases the two points share their z, so one component of the
                    // direction is exactly zero, which random values would hardly ever give.
                    if (i % 16 == 0) {
                        c[5] = c[2]; // straight along x
                    }
                    break;
                case 3:
                    // Adding 2.5 moves the aspect into 0.5 to 4.5, away from zero. The last two
                    // are drawn independently, so near may also be larger than far.
                    c = {fovy(random), unit(random) + 2.5f, positive(random), positive(random)};
                    break;
                default:
                    // Both transforms take 19 floats: a whole matrix, then the vector.
                    for (uint32_t k = 0; k < 16; k++) {
                        c.push_back(unit(random));
                    }
                    for (uint32_t k = 0; k < 3; k++) {
                        c.push_back(coordinate(random));
                    }
                    break;
            }
            cases.push_back(c);
        }
        std::vector<uint32_t> input = reference_header(r.number, kCases);
        for (const std::vector<float>& c : cases) {
            for (float v : c) {
                input.push_back(float_word(v));
            }
        }
        const std::vector<uint32_t> want = xlate::test::run_mips_reference("scene_math", input);
        // Stops before the comparison if the answer has the wrong length, because the loop below
        // indexes into it by case and word.
        ASSERT_EQ(want.size(), kCases * r.outputs);

        for (uint32_t i = 0; i < kCases; i++) {
            const std::vector<float>& c = cases[i];
            std::vector<uint32_t> got;
            switch (r.number) {
                case 0:
                    // The marks of `scribble` are put down again for every case, so an element the
                    // routine leaves out cannot pass on the previous case's result.
                    scribble(kSceneMatrix);
                    run(func_80008BD0, kSceneMatrix, floats({c[0], c[1], c[2]}));
                    break;
                case 1:
                    scribble(kSceneMatrix);
                    run(func_80008D54, kSceneMatrix, floats({c[0]}));
                    break;
                case 2:
                    scribble(kSceneMatrix);
                    run(func_80008DEC, kSceneMatrix, floats({c[0], c[1], c[2], c[3], c[4], c[5]}));
                    break;
                case 3:
                    scribble(kSceneMatrix);
                    run(func_80008F60, kSceneMatrix, floats({c[0], c[1], c[2], c[3]}));
                    break;
                case 4:
                case 5: {
                    rdram.set_floats(kSceneMatrix, std::span<const float>(c.data(), 16));
                    std::vector<uint32_t> words = floats({c[16], c[17], c[18]});
                    if (r.number == 4) {
                        // The output addresses follow the three coordinates and so land on the
                        // stack. The column transform takes three of them, the row transform below
                        // two, for x and z.
                        words.insert(words.end(), {kOut, kOut + 4, kOut + 8});
                        run(func_80009024, kSceneMatrix, words);
                    } else {
                        words.insert(words.end(), {kOut, kOut + 8});
                        run(func_800090C8, kSceneMatrix, words);
                    }
                    got.push_back(rdram.u32(kOut));
                    // The second word read back is y for the column transform but z for the row
                    // transform, which has no y.
                    got.push_back(rdram.u32(kOut + (r.number == 4 ? 4 : 8)));
                    if (r.number == 4) {
                        got.push_back(rdram.u32(kOut + 8));
                    }
                    break;
                }
                case 6:
                    got.push_back(float_word(run_angle(func_80009158, c[0])));
                    break;
                case 7:
                    got.push_back(float_word(run_angle(func_800091FC, c[0], c[1])));
                    break;
            }
            // Only the matrix builders leave `got` empty, so their sixteen words are collected
            // here in one place. The transforms and angle routines have filled it already.
            if (got.empty()) {
                for (uint32_t k = 0; k < 16; k++) {
                    got.push_back(rdram.u32(kSceneMatrix + 4 * k));
                }
            }
            for (uint32_t k = 0; k < r.outputs; k++) {
                // Compares bits and not float values, so a zero of the wrong sign or a different
                // NaN counts as a mismatch. The first mismatch ends the whole test, including the
                // routines not yet reached.
                ASSERT_EQ(got[k], want[i * r.outputs + k])
                    << "case " << i << " word " << k << ": " << word_float(got[k]) << " vs "
                    << word_float(want[i * r.outputs + k]);
            }
        }
    }
}

// At 90 degrees the sine elements are m[2] = -1 and m[8] = 1. The two cosine elements may miss
// zero by rounding, hence the tolerance.
TEST_F(SceneMath, YRotationByNinetyDegreesTurnsXIntoMinusZ) {
    scribble(kSceneMatrix);
    run(func_80008D54, kSceneMatrix, floats({90.0f}));
    const Matrix m = matrix();
    EXPECT_FLOAT_EQ(m[2], -1.0f);
    EXPECT_FLOAT_EQ(m[8], 1.0f);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[10], 0.0f, 1e-6f);
    // Compared as bits, so these elements have to be positive zero; a negative zero would fail.
    for (uint32_t k : {1u, 3u, 4u, 6u, 7u, 9u, 11u, 12u, 13u, 14u}) {
        EXPECT_EQ(float_word(m[k]), 0u) << "element " << k;
    }
    EXPECT_EQ(m[5], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
}

// With near 1 and far 3 the two depth elements fit (near - far) / (2 * near * far) = -2/6 and
// (near + far) / (2 * near * far) = 4/6.
TEST_F(SceneMath, InversePerspectiveOfNearOneAndFarThree) {
    scribble(kSceneMatrix);
    run(func_80008F60, kSceneMatrix, floats({60.0f, 1.5f, 1.0f, 3.0f}));
    const Matrix m = matrix();
    EXPECT_EQ(m[11], -1.0f / 3.0f);
    EXPECT_EQ(m[15], 2.0f / 3.0f);
    EXPECT_EQ(m[14], -1.0f);
    EXPECT_EQ(float_word(m[10]), 0u);
    EXPECT_NEAR(m[5], 0.57735f, 1e-5f); // tan 30 degrees
    // The x scale is the y scale times the aspect of 1.5, exact to the last bit.
    EXPECT_EQ(m[0], 1.5f * m[5]);
    for (uint32_t k : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u}) {
        EXPECT_EQ(m[k], 0.0f) << "element " << k << " keeps the identity";
    }
}

// Tries both sides of each bound. The bounds differ in kind: 180 itself stays, while -180 itself
// is moved up to 180, so results lie above -180 and up to 180.
TEST_F(SceneMath, AngleWrapAtItsBounds) {
    struct Case {
        float in, want;
    };
    const Case cases[] = {
        {180.0f, 180.0f},   // exactly U: the upper test is strict
        {180.5f, -179.5f},  // just above: P taken once
        {900.0f, 180.0f},   // P taken twice, stopping at U
        {0.0f, 0.0f},       // the upper branch
        {-180.0f, 180.0f},  // exactly L: Q added once
        {-179.5f, -179.5f}, // above L: unchanged
        {-900.0f, 180.0f},  // Q added three times
    };
    // Exact comparison is possible because all inputs and steps are multiples of one half, which
    // floats hold without rounding. For -900 the sums run -540, -180, 180; at -180 one more step
    // is taken, since that bound itself still counts as too low.
    for (const Case& c : cases) {
        EXPECT_EQ(run_angle(func_80009158, c.in), c.want) << c.in;
    }
    EXPECT_EQ(run_angle(func_800091FC, 170.0f, -170.0f), 20.0f) << "b - a = -340 wraps to 20";
}

TEST_F(SceneMath, WritesOnlyWhatEachRoutineNames) {
    // The row transform keeps no y: the word between its x and z stays.
    rdram.set_floats(kSceneMatrix, identity());
    rdram.set_u32(kOut + 4, 0xDEADBEEF);
    // With an identity matrix x and z come through unchanged, so the only question left is whether
    // the word between them was touched.
    run(func_800090C8, kSceneMatrix, {float_word(1.0f), float_word(2.0f), float_word(3.0f), kOut, kOut + 8});
    EXPECT_EQ(rdram.f32(kOut), 1.0f);
    EXPECT_EQ(rdram.u32(kOut + 4), 0xDEADBEEFu);
    EXPECT_EQ(rdram.f32(kOut + 8), 3.0f);

    // The translation setter leaves the other thirteen elements.
    scribble(kSceneMatrix);
    run(func_80008D34, kSceneMatrix, floats({4.0f, 5.0f, 6.0f}));
    for (uint32_t k = 0; k < 16; k++) {
        // Elements 12 to 14 hold the translation. There k - 8 gives 4, 5 and 6, the values passed
        // in; everywhere else the mark from `scribble` must remain.
        const bool set = k >= 12 && k < 15;
        EXPECT_EQ(rdram.u32(kSceneMatrix + 4 * k), set ? float_word(static_cast<float>(k - 8)) : 0x7F7F0000 + k)
            << "element " << k;
    }

    // Sixteen bytes are marked but the routine stores three floats, so the fourth word shows a
    // write that goes too far.
    rdram.fill(kVector, 16, 0xAA);
    run(func_80006934, kVector, floats({-1.5f, 2.5f, 1e20f}));
    EXPECT_EQ(rdram.f32(kVector), -1.5f);
    EXPECT_EQ(rdram.f32(kVector + 4), 2.5f);
    EXPECT_EQ(rdram.f32(kVector + 8), 1e20f);
    EXPECT_EQ(rdram.u32(kVector + 12), 0xAAAAAAAAu);
}

TEST_F(SceneMath, MatrixSetUpLeavesNothingOutsideItsFrame) {
    // Everything from well below the stack to the top of RDRAM is marked; the
    // kit's builders keep their degree factors in two statics, which it may
    // rewrite with the value they already hold.
    rdram.set_f32(syslib::kRotationDegreeFactor, kDegreeFactor);
    // All four values are set to the factor beforehand, so a routine that stores it again changes
    // no byte and the comparison below stays quiet.
    rdram.set_f32(syslib::kPositionDegreeFactor, kDegreeFactor);
    xlate::write(rdram, syslib::kRotationFactorCopy, kDegreeFactor);
    xlate::write(rdram, syslib::kPositionFactorCopy, kDegreeFactor);
    // The fill covers 0x1000 bytes on each side of the stack pointer, so a write to the stack
    // stands out against 0x5A on both sides.
    constexpr uint32_t kFrameFloor = xlate::test::kDefaultTestSp - 0x1000;
    rdram.fill(kFrameFloor, 0x2000, 0x5A);
    // A copy of all 8 MB of RDRAM, so a stray write anywhere is found and not only one near the
    // stack.
    const std::vector<uint8_t> before = rdram.bytes(0x80000000, 0x800000);
    xlate_context ctx = xlate::test::make_context();
    xlate::test::call(func_80008B0C, rdram, ctx, CallArgs{});
    EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
    const std::vector<uint8_t> after = rdram.bytes(0x80000000, 0x800000);
    uint32_t lowest_change = 0xFFFFFFFF;
    for (uint32_t i = 0; i < before.size(); i++) {
        if (before[i] != after[i]) {
            const uint32_t address = 0x80000000 + i;
            // Nothing at or above the stack pointer may change. Changes below it are allowed here
            // and limited afterwards through the lowest address seen.
            EXPECT_LT(address, xlate::test::kDefaultTestSp) << "changed at " << std::hex << address;
            lowest_change = std::min(lowest_change, address);
        }
    }
    EXPECT_NE(lowest_change, 0xFFFFFFFFu) << "the matrices were built in the frame";
    // A change in low memory would also pull the lowest address under this limit. Together with
    // the check in the loop, every changed byte thus lies in the 0x200 bytes below the stack
    // pointer.
    EXPECT_GE(lowest_change, xlate::test::kDefaultTestSp - 0x200) << "only its own frame";
}

} // namespace brx::test
