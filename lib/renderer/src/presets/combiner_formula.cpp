/*
 * Decodes the bit fields of the combine words and of the blender mode, and turns them into
 * readable text. For the combiner, combinerFormulaText reads each input with combinerField, maps
 * the raw value to a name and formats the formula. For the blender, blenderLines takes the
 * classification from analyzeBlender and reads the fields again for their names. Everything is
 * computed from the arguments and constant tables, so no call depends on an earlier one.
 */
#include "presets/combiner_formula.h"

#include <cstdio>
#include <iterator>

namespace Glint {

namespace {

// Where one input sits: which combine word, the lowest bit, and the width in bits.
struct FieldPlace {
    uint8_t word;
    uint8_t shift;
    uint8_t bits;
};

// [channel][cycle][input A, B, C, D]
constexpr FieldPlace kFieldPlaces[2][2][4] = {
    {{{0, 20, 4}, {1, 28, 4}, {0, 15, 5}, {1, 15, 3}}, {{0, 5, 4}, {1, 24, 4}, {0, 0, 5}, {1, 6, 3}}},
    {{{0, 12, 3}, {1, 12, 3}, {0, 9, 3}, {1, 9, 3}}, {{1, 21, 3}, {1, 3, 3}, {1, 18, 3}, {1, 0, 3}}},
};

// Indexed by the unified numbering, so the order is tied to kOne, kZero and the literal indices in
// combinerColorInputIndex; a new name in the middle would shift them all.
constexpr const char* kColorInputNames[] = {
    "C_COMBINED",    "C_TEXEL0",    "C_TEXEL1",         "C_PRIMITIVE",     "C_SHADE",        "C_ENVIRONMENT",
    "C_KEY_CENTER",  "C_KEY_SCALE", "C_COMBINED_ALPHA", "C_TEXEL0_ALPHA",  "C_TEXEL1_ALPHA", "C_PRIMITIVE_ALPHA",
    "C_SHADE_ALPHA", "C_ENV_ALPHA", "C_LOD_FRACTION",   "C_PRIM_LOD_FRAC", "C_NOISE",        "C_K4",
    "C_K5",          "C_ONE",       "C_ZERO",
};

constexpr const char* kAlphaInputNames[] = {"A_COMBINED", "A_TEXEL0",      "A_TEXEL1", "A_PRIMITIVE",
                                            "A_SHADE",    "A_ENVIRONMENT", "A_ONE",    "A_ZERO"};

// [input P/M, A, B][value]
constexpr const char* kBlenderInputNames[3][4] = {
    {"CC_OR_BLENDER", "FRAMEBUFFER_COLOR", "BLEND_COLOR", "FOG_COLOR"},
    {"CC_ALPHA", "FOG_ALPHA", "SHADE_ALPHA", "ZERO"},
    {"ONE_MINUS_A", "FRAMEBUFFER_ALPHA", "ONE", "ZERO"},
};

constexpr uint32_t kForceBlendBit = 1u << 14;
constexpr uint32_t kOne = 19;
constexpr uint32_t kZero = 20;

// The blend is P * A + M * B. It passes one colour through when either weight is the ZERO input,
// or when P and M are the same colour weighted A and 1 - A. B value 0 makes the weights add up to
// one, so only other B choices can push the sum past the range.
BlenderAnalysis::Cycle cycleFlags(uint32_t p, uint32_t a, uint32_t m, uint32_t b) {
    BlenderAnalysis::Cycle cycle;
    cycle.passthrough = a == 3 || b == 3 || (p == m && b == 0);
    cycle.numeratorCanOverflow = !cycle.passthrough && b != 0;
    cycle.usesFramebufferColor = p == 1 || m == 1;
    return cycle;
}

// Text beyond 159 characters is cut off, not overrun. Arguments go through C varargs, so strings
// must be passed as const char* and types must match the pattern.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), pattern, args...);
    return buffer;
}

} // namespace

uint32_t combinerField(uint32_t word0, uint32_t word1, uint32_t cycle, CombinerChannel channel, CombinerInput input) {
    // The masks keep the table lookup in bounds; a cycle of 2 reads as cycle 0.
    const FieldPlace& place =
        kFieldPlaces[static_cast<uint32_t>(channel) & 1][cycle & 1][static_cast<uint32_t>(input) & 3];
    const uint32_t word = place.word == 0 ? word0 : word1;
    return (word >> place.shift) & ((1u << place.bits) - 1);
}

uint32_t combinerColorInputIndex(CombinerInput input, uint32_t value) {
    // Values 0 to 5 mean the same for all four inputs; from 6 on, each input has its own meaning.
    if (value <= 5) {
        return value;
    }
    switch (input) {
        case CombinerInput::A:
            return value == 6 ? kOne : value == 7 ? 16 : kZero;
        case CombinerInput::B:
            return value == 6 ? 6 : value == 7 ? 17 : kZero;
        case CombinerInput::C: {
            // Indexed by value - 6. Value 15 picks the last entry, 18, which is C_K5; the jump
            // from 15 to 18 skips C_NOISE and C_K4, which belong to inputs A and B.
            static constexpr uint32_t kFrom6[] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 18};
            return value <= 15 ? kFrom6[value - 6] : kZero;
        }
        case CombinerInput::D:
            break;
    }
    // Input D ends up here.
    return value == 6 ? kOne : kZero;
}

const char* combinerInputName(uint32_t index) {
    return index < std::size(kColorInputNames) ? kColorInputNames[index] : "C_UNKNOWN";
}

const char* combinerAlphaInputName(CombinerInput input, uint32_t value) {
    if (input == CombinerInput::C) {
        if (value == 0) {
            return "A_LOD_FRACTION";
        }
        if (value == 6) {
            return "A_PRIM_LOD_FRAC";
        }
    }
    return kAlphaInputNames[value & 7];
}

std::string combinerFormulaText(uint32_t word0, uint32_t word1, uint32_t cycle, CombinerChannel channel) {
    uint32_t values[4];
    const char* names[4];
    for (uint32_t i = 0; i < 4; i++) {
        // Relies on the enumerators running A, B, C, D from 0, the same order as the formula and
        // the field table.
        const auto input = static_cast<CombinerInput>(i);
        values[i] = combinerField(word0, word1, cycle, channel, input);
        names[i] = channel == CombinerChannel::Color ? combinerInputName(combinerColorInputIndex(input, values[i]))
                                                     : combinerAlphaInputName(input, values[i]);
    }
    return format("(%s(%u) - %s(%u)) * %s(%u) + %s(%u)", names[0], values[0], names[1], values[1], names[2], values[2],
                  names[3], values[3]);
}

uint32_t blenderField(uint32_t otherModeL, uint32_t cycle, BlenderInput input) {
    // Inputs are four bits apart with the two cycles interleaved: P is at bits 30 and 28, A at 26
    // and 24, M at 22 and 20, B at 18 and 16.
    const uint32_t shift = 30 - 4 * static_cast<uint32_t>(input) - 2 * (cycle & 1);
    return (otherModeL >> shift) & 3;
}

const char* blenderInputName(BlenderInput input, uint32_t value) {
    switch (input) {
        case BlenderInput::A:
            return kBlenderInputNames[1][value & 3];
        case BlenderInput::B:
            return kBlenderInputNames[2][value & 3];
        case BlenderInput::P:
        case BlenderInput::M:
            break;
    }
    return kBlenderInputNames[0][value & 3];
}

BlenderAnalysis analyzeBlender(uint32_t otherModeL, uint32_t otherModeH) {
    BlenderAnalysis analysis;
    const uint32_t cycleType = (otherModeH >> 20) & 3;
    // Cycle types 2 and 3 count as no blender cycles at all.
    analysis.cyclesUsed = cycleType == 0 ? 1 : cycleType == 1 ? 2 : 0;
    if ((otherModeL & kForceBlendBit) != 0) {
        analysis.cyclesComputed = analysis.cyclesUsed;
    } else {
        // Without the force-blend bit the last cycle is not computed, so a one-cycle mode computes
        // none.
        analysis.cyclesComputed = analysis.cyclesUsed > 0 ? analysis.cyclesUsed - 1 : 0;
    }
    // The per-cycle flags stay false here; blenderLines does not print them for simple emulation.
    if (analysis.cyclesComputed == 0) {
        analysis.simpleEmulation = true;
        return analysis;
    }
    uint32_t p[2], a[2], m[2], b[2];
    for (uint32_t c = 0; c < 2; c++) {
        p[c] = blenderField(otherModeL, c, BlenderInput::P);
        a[c] = blenderField(otherModeL, c, BlenderInput::A);
        m[c] = blenderField(otherModeL, c, BlenderInput::M);
        b[c] = blenderField(otherModeL, c, BlenderInput::B);
    }
    const BlenderAnalysis::Cycle first = cycleFlags(p[0], a[0], m[0], b[0]);
    analysis.cycles[0] = first;
    if (analysis.cyclesComputed == 1) {
        analysis.simpleEmulation = !(first.usesFramebufferColor && first.numeratorCanOverflow);
        return analysis;
    }
    const BlenderAnalysis::Cycle second = cycleFlags(p[1], a[1], m[1], b[1]);
    analysis.cycles[1] = second;
    // Stricter on cycle 0 than the one-cycle case: any real mix with the framebuffer there rules
    // out simple emulation, even if it cannot overflow.
    analysis.simpleEmulation = !((first.usesFramebufferColor && !first.passthrough) ||
                                 (second.usesFramebufferColor && second.numeratorCanOverflow));
    if (!analysis.simpleEmulation) {
        // The upper half holds all eight blender fields. 0x0050 sets just bits 22 and 20, so M is
        // 1 in both cycles and the rest are 0. It has to be tested first because it also meets the
        // conditions of approximation 2.
        if ((otherModeL >> 16) == 0x0050) {
            analysis.approximation = 1;
        } else if (m[0] == 1 && m[1] == 1 && b[0] == 0 && b[1] == 0 && p[1] == 0 && p[0] != 1) {
            analysis.approximation = 2;
        }
    }
    return analysis;
}

std::vector<BlenderLine> blenderLines(uint32_t otherModeL, uint32_t otherModeH) {
    const BlenderAnalysis analysis = analyzeBlender(otherModeL, otherModeH);
    std::vector<BlenderLine> lines;
    lines.push_back({format("Blender cycles used: %d", analysis.cyclesUsed)});
    lines.push_back({format("Blender cycles computed: %d", analysis.cyclesComputed)});
    lines.push_back({format("Blender simple emulation: %d", analysis.simpleEmulation ? 1 : 0)});
    if (!analysis.simpleEmulation) {
        lines.push_back({format("Blender approximation: %d", analysis.approximation)});
    }
    // Both cycles are listed even when fewer are used or computed.
    for (uint32_t c = 0; c < 2; c++) {
        const char* p = blenderInputName(BlenderInput::P, blenderField(otherModeL, c, BlenderInput::P));
        const char* a = blenderInputName(BlenderInput::A, blenderField(otherModeL, c, BlenderInput::A));
        const char* m = blenderInputName(BlenderInput::M, blenderField(otherModeL, c, BlenderInput::M));
        const char* b = blenderInputName(BlenderInput::B, blenderField(otherModeL, c, BlenderInput::B));
        lines.push_back({format("Cycle #%u:", c)});
        lines.push_back({format("P: %s", p), true});
        lines.push_back({format("M: %s", m), true});
        lines.push_back({format("A: %s", a), true});
        lines.push_back({format("B: %s", b), true});
        std::string color = format("Color = (%s * %s + %s * %s)", p, a, m, b);
        // Only the last computed cycle shows the division by A + B. With none computed the right
        // side is -1 and matches neither cycle.
        if (static_cast<int>(c) == analysis.cyclesComputed - 1) {
            color += format(" / (%s + %s)", a, b);
        }
        lines.push_back({color, true});
        if (!analysis.simpleEmulation) {
            const BlenderAnalysis::Cycle& flags = analysis.cycles[c];
            lines.push_back({format("Passthrough: %d", flags.passthrough ? 1 : 0), true});
            lines.push_back({format("Numerator can overflow: %d", flags.numeratorCanOverflow ? 1 : 0), true});
            lines.push_back({format("Uses framebuffer color: %d", flags.usesFramebufferColor ? 1 : 0), true});
        }
    }
    return lines;
}

} // namespace Glint
