// The packed colour and depth conversions and the combiner and blender text
// of the debugger, as tables of edge cases.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presets/color_conversions.h"
#include "presets/combiner_formula.h"

namespace Glint::test {

namespace {

// Checks the colour and depth conversions and the text the debugger shows for combiner and blender
// settings, largely through tables of input and expected output. The combiner tests go from raw
// command words to fields, from fields to input names, and from those to a whole formula. The
// blender tests first check the analysis of the two other-mode words and then the lines printed
// from it, so a wrong classification can also show up as a wrong or shifted line.
TEST(ColorConversions, PackedColoursAndDepths) {
    struct Case5551 {
        uint16_t color;
        Float4 expected;
    };
    // Widening a 5-bit channel repeats its top bits below: 16 becomes 16 << 3 | 16 >> 2 = 132, and
    // 31 becomes 248 | 7 = 255, so full intensity is exactly 1. Alpha is the lowest bit alone.
    for (const Case5551& c : std::vector<Case5551>{
             {0xFFFF, {1, 1, 1, 1}},
             {0xFFFE, {1, 1, 1, 0}},
             {0x0001, {0, 0, 0, 1}},
             // 16 in each 5-bit channel widens to 132.
             {(16 << 11) | (16 << 6) | (16 << 1), {132 / 255.0f, 132 / 255.0f, 132 / 255.0f, 0}},
         }) {
        EXPECT_EQ(rgba5551ToFloat4(c.color), c.expected) << std::hex << c.color;
    }

    struct CaseRgba8 {
        Float4 color;
        uint32_t expected;
    };
    // Out-of-range channels are clamped and NaN becomes 0. 127.5 / 255 is exactly 0.5, and the tie
    // goes down to 127, where rounding half up or half to even would give 128.
    for (const CaseRgba8& c : std::vector<CaseRgba8>{
             {{1, 0, 0, 1}, 0xFF0000FF},
             {{2, -1, 0, 0}, 0xFF000000},
             {{127.5f / 255.0f, 0, 0, 0}, 0x7F000000},
             {{127.6f / 255.0f, 0, 0, 0}, 0x80000000},
             {{0, 0, 0, __builtin_nanf("")}, 0x00000000},
         }) {
        EXPECT_EQ(float4ToRgba8(c.color), c.expected) << c.color[0];
    }
    EXPECT_EQ(rgba8ToFloat4(0x80402010), (Float4{128 / 255.0f, 64 / 255.0f, 32 / 255.0f, 16 / 255.0f}));

    struct CaseDepth {
        uint16_t depth;
        float expected;
    };
    // The top three bits are an exponent and the next eleven a mantissa; the exponent picks a base
    // and a shift. 0x2000 has exponent 1 and mantissa 0, which is the base 0x20000 = 131072.
    // 0xFFFC has exponent 7 and mantissa 0x7FF, giving 0x3F800 + 0x7FF = 262143, the largest
    // depth.
    for (const CaseDepth& c : std::vector<CaseDepth>{
             {0x0000, 0.0f},
             {0xFFFC, 1.0f},
             {0xFFFF, 1.0f},
             {0x2000, 131072.0f / 262143.0f},
             {0x0007, 64.0f / 262143.0f},   // e 0, m 1, low bits ignored
             {0xC004, 0x3F001 / 262143.0f}, // e 6: no shift
         }) {
        EXPECT_EQ(n64DepthToFloat(c.depth), c.expected) << std::hex << c.depth;
    }
}

TEST(CombinerFormula, FieldsNamesAndText) {
    // Colour cycle 0: A word 0 bits 20-23, B word 1 bits 28-31, C word 0
    // bits 15-19, D word 1 bits 15-17.
    const uint32_t word0 = (1u << 20) | (31u << 15);
    const uint32_t word1 = (4u << 28);
    EXPECT_EQ(combinerFormulaText(word0, word1, 0, CombinerChannel::Color),
              "(C_TEXEL0(1) - C_SHADE(4)) * C_ZERO(31) + C_COMBINED(0)");
    // Alpha cycle 1: A word 1 bits 21-23, B 3-5, C 18-20, D 0-2.
    const uint32_t alpha1 = (6u << 21) | (7u << 3) | (0u << 18) | (5u << 0);
    EXPECT_EQ(combinerFormulaText(0, alpha1, 1, CombinerChannel::Alpha),
              "(A_ONE(6) - A_ZERO(7)) * A_LOD_FRACTION(0) + A_ENVIRONMENT(5)");
    // The same field value names different inputs: 0 is the combined alpha in A, B and D but the
    // LOD fraction in C.
    EXPECT_EQ(combinerFormulaText(0, 0, 0, CombinerChannel::Alpha),
              "(A_COMBINED(0) - A_COMBINED(0)) * A_LOD_FRACTION(0) + A_COMBINED(0)");

    struct Case {
        CombinerInput input;
        uint32_t value;
        const char* name;
    };
    // A value has a meaning only together with its input. 6 is one in A and D, the key centre in B
    // and the key scale in C, so the pair is first turned into a common index and the name is
    // looked up by that.
    for (const Case& c : std::vector<Case>{
             {CombinerInput::A, 5, "C_ENVIRONMENT"},
             {CombinerInput::A, 6, "C_ONE"},
             {CombinerInput::A, 7, "C_NOISE"},
             {CombinerInput::A, 15, "C_ZERO"},
             {CombinerInput::B, 6, "C_KEY_CENTER"},
             {CombinerInput::B, 7, "C_K4"},
             {CombinerInput::B, 8, "C_ZERO"},
             {CombinerInput::C, 6, "C_KEY_SCALE"},
             {CombinerInput::C, 7, "C_COMBINED_ALPHA"},
             {CombinerInput::C, 14, "C_PRIM_LOD_FRAC"},
             {CombinerInput::C, 15, "C_K5"},
             {CombinerInput::C, 16, "C_ZERO"},
             {CombinerInput::D, 6, "C_ONE"},
             {CombinerInput::D, 7, "C_ZERO"},
         }) {
        EXPECT_STREQ(combinerInputName(combinerColorInputIndex(c.input, c.value)), c.name) << c.value;
    }
    // An index without a name must still give printable text.
    EXPECT_STREQ(combinerInputName(21), "C_UNKNOWN");
    EXPECT_STREQ(combinerAlphaInputName(CombinerInput::C, 6), "A_PRIM_LOD_FRAC");
    EXPECT_STREQ(combinerAlphaInputName(CombinerInput::D, 6), "A_ONE");

    // Every field of both channels and cycles lands on its own bits.
    struct Place {
        CombinerChannel channel;
        uint32_t cycle;
        CombinerInput input;
        uint32_t word0, word1, value;
    };
    for (const Place& p : std::vector<Place>{
             {CombinerChannel::Color, 1, CombinerInput::A, 0xFu << 5, 0, 15},
             {CombinerChannel::Color, 1, CombinerInput::B, 0, 0xFu << 24, 15},
             {CombinerChannel::Color, 1, CombinerInput::C, 0x1F, 0, 31},
             {CombinerChannel::Color, 1, CombinerInput::D, 0, 7u << 6, 7},
             {CombinerChannel::Alpha, 0, CombinerInput::A, 7u << 12, 0, 7},
             {CombinerChannel::Alpha, 0, CombinerInput::B, 0, 7u << 12, 7},
             {CombinerChannel::Alpha, 0, CombinerInput::C, 7u << 9, 0, 7},
             {CombinerChannel::Alpha, 0, CombinerInput::D, 0, 7u << 9, 7},
         }) {
        // Ones in just this field must read back as its full value. The next check inverts the
        // words, so all the other bits are set and the field must read 0, which shows that no
        // neighbouring bit leaks in. The first word is cut to 24 bits because its top byte holds
        // the opcode.
        EXPECT_EQ(combinerField(p.word0, p.word1, p.cycle, p.channel, p.input), p.value);
        EXPECT_EQ(combinerField(~p.word0 & 0xFFFFFF, ~p.word1, p.cycle, p.channel, p.input), 0u);
    }
}

// The cycle type occupies bits 20-21 of the high word, where 0 is one-cycle mode. Force blend is
// bit 14 of the low word, so the two kinds of constant go to different arguments.
constexpr uint32_t kTwoCycle = 1u << 20;
constexpr uint32_t kCopy = 2u << 20;
constexpr uint32_t kFill = 3u << 20;
constexpr uint32_t kForceBlend = 1u << 14;

TEST(BlenderAnalysis, Classification) {
    struct Case {
        const char* name;
        uint32_t otherModeL, otherModeH;
        int used, computed;
        bool simple;
        int approximation;
    };
    // The low word holds eight 2-bit selectors from bit 31 down: P, A, M and B, each for cycle 0
    // and then cycle 1. 0x00500000 sets bits 22 and 20, so M is 1, the framebuffer colour, in both
    // cycles. Without force blend the last cycle is not computed, which gives 0 of 1 or 1 of 2;
    // copy and fill use no blender cycle even with the bit set.
    const std::vector<Case> cases = {
        {"copy", 0x00500000, kCopy, 0, 0, true, 0},
        {"fill", 0xFFFF0000 | kForceBlend, kFill, 0, 0, true, 0},
        {"one cycle without force blend", 0x00400000, 0, 1, 0, true, 0},
        // P0 framebuffer, B0 framebuffer alpha: the numerator can overflow.
        {"one cycle over the framebuffer", 0x40040000 | kForceBlend, 0, 1, 1, false, 0},
        {"one cycle, B0 zero", 0x40000000 | kForceBlend, 0, 1, 1, true, 0},
        {"two cycles, M framebuffer in both", 0x00500000 | kForceBlend, kTwoCycle, 2, 2, false, 1},
        {"two cycles, free A inputs", 0x89500000 | kForceBlend, kTwoCycle, 2, 2, false, 2},
        {"two cycles, M framebuffer in the first only", 0x00400000 | kForceBlend, kTwoCycle, 2, 2, false, 0},
        // P0 and M0 alike with B0 0 pass through; cycle 1 reads none.
        {"two cycles, P0 and M0 framebuffer", 0x40500000 | kForceBlend, kTwoCycle, 2, 2, true, 0},
        {"two cycles, first passes through", 0x0C400000 | kForceBlend, kTwoCycle, 2, 2, true, 0},
        {"two cycles without force blend", 0x00500000, kTwoCycle, 2, 1, true, 0},
    };
    for (const Case& c : cases) {
        const BlenderAnalysis a = analyzeBlender(c.otherModeL, c.otherModeH);
        EXPECT_EQ(a.cyclesUsed, c.used) << c.name;
        EXPECT_EQ(a.cyclesComputed, c.computed) << c.name;
        EXPECT_EQ(a.simpleEmulation, c.simple) << c.name;
        EXPECT_EQ(a.approximation, c.approximation) << c.name;
    }
    // Looks at the per-cycle flags behind the non-simple result above. A is the combiner alpha and
    // B the framebuffer alpha, two unrelated weights whose sum can exceed 1.
    const BlenderAnalysis overflow = analyzeBlender(0x40040000 | kForceBlend, 0);
    EXPECT_FALSE(overflow.cycles[0].passthrough);
    EXPECT_TRUE(overflow.cycles[0].numeratorCanOverflow);
    EXPECT_TRUE(overflow.cycles[0].usesFramebufferColor);
}

// Joins the indentation flag into the string, so that comparing two lists checks the nesting along
// with the words.
std::vector<std::string> texts(uint32_t otherModeL, uint32_t otherModeH) {
    std::vector<std::string> out;
    for (const BlenderLine& line : blenderLines(otherModeL, otherModeH)) {
        out.push_back((line.indented ? "  " : "") + line.text);
    }
    return out;
}

TEST(BlenderAnalysis, Lines) {
    // Two cycles without force blend compute one: the divisor follows cycle 0.
    const std::vector<std::string> oneComputed = texts(0x00500000, kTwoCycle);
    const std::vector<std::string> expected = {
        "Blender cycles used: 2",
        "Blender cycles computed: 1",
        "Blender simple emulation: 1",
        "Cycle #0:",
        "  P: CC_OR_BLENDER",
        "  M: FRAMEBUFFER_COLOR",
        "  A: CC_ALPHA",
        "  B: ONE_MINUS_A",
        "  Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A) / (CC_ALPHA + ONE_MINUS_A)",
        "Cycle #1:",
        "  P: CC_OR_BLENDER",
        "  M: FRAMEBUFFER_COLOR",
        "  A: CC_ALPHA",
        "  B: ONE_MINUS_A",
        "  Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A)",
    };
    EXPECT_EQ(oneComputed, expected);

    // With force blend the divisor follows cycle 1, and the flags are shown.
    const std::vector<std::string> both = texts(0x00500000 | kForceBlend, kTwoCycle);
    // Four heading lines and two cycles of nine lines each: a title, four inputs, the formula and
    // three flags. The assert stops the test before the fixed indices below could run past a
    // shorter list.
    ASSERT_EQ(both.size(), 22u);
    EXPECT_EQ(both[3], "Blender approximation: 1");
    EXPECT_EQ(both[9], "  Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A)");
    EXPECT_EQ(both[10], "  Passthrough: 0");
    EXPECT_EQ(both[11], "  Numerator can overflow: 0");
    EXPECT_EQ(both[12], "  Uses framebuffer color: 1");
    EXPECT_EQ(both[18], "  Color = (CC_OR_BLENDER * CC_ALPHA + FRAMEBUFFER_COLOR * ONE_MINUS_A) / (CC_ALPHA + "
                        "ONE_MINUS_A)");

    const std::vector<std::string> copy = texts(0xFFFF0000, kCopy);
    EXPECT_EQ(copy[0], "Blender cycles used: 0");
    EXPECT_EQ(copy[2], "Blender simple emulation: 1");
    // No approximation line comes before the first cycle here. The selectors are listed even
    // though copy mode uses no blender cycle, and with all their bits set M reads as fog and both
    // A and B as zero.
    EXPECT_EQ(copy[3], "Cycle #0:");
    EXPECT_EQ(copy[5], "  M: FOG_COLOR");
    EXPECT_EQ(copy[6], "  A: ZERO");
    EXPECT_EQ(copy[7], "  B: ZERO");
}

} // namespace

} // namespace Glint::test
