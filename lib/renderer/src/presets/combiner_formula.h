// The colour combiner and the blender of a draw call as text for the
// debugger: the (A - B) * C + D formula of each cycle with named inputs, and
// the blender's classification and lines under "Other mode low".
//
// The combine words are in command order: word 0 holds bits 0 to 23 of the
// set-combine command's first word (DrawCall::ccL), word 1 its second word
// (DrawCall::ccH).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Glint {

enum class CombinerChannel : uint32_t { Color, Alpha };
// The four inputs of a combiner cycle and of a blender cycle.
enum class CombinerInput : uint32_t { A, B, C, D };
enum class BlenderInput : uint32_t { P, A, M, B };

// Raw field value of one input in cycle 0 or 1.
uint32_t combinerField(uint32_t word0, uint32_t word1, uint32_t cycle, CombinerChannel channel, CombinerInput input);
// A colour field value in the unified numbering of combinerInputName.
uint32_t combinerColorInputIndex(CombinerInput input, uint32_t value);
// "C_COMBINED" to "C_ZERO" for 0 to 20, "C_UNKNOWN" otherwise.
const char* combinerInputName(uint32_t index);
// "A_COMBINED" ..., with the C input's own names for 0 and 6.
const char* combinerAlphaInputName(CombinerInput input, uint32_t value);
// "(N(a)(a) - N(b)(b)) * N(c)(c) + N(d)(d)" with the raw values in decimal.
std::string combinerFormulaText(uint32_t word0, uint32_t word1, uint32_t cycle, CombinerChannel channel);

// The 2-bit blender input of cycle 0 or 1 in otherModeL, and its name.
uint32_t blenderField(uint32_t otherModeL, uint32_t cycle, BlenderInput input);
const char* blenderInputName(BlenderInput input, uint32_t value);

struct BlenderAnalysis {
    struct Cycle {
        bool passthrough = false;
        bool numeratorCanOverflow = false;
        bool usesFramebufferColor = false;
    };

    int cyclesUsed = 0;
    int cyclesComputed = 0;
    Cycle cycles[2];
    bool simpleEmulation = false;
    // 0 none, 1 framebuffer colour as M in both cycles and nothing else,
    // 2 the same with free A inputs and P0 not the framebuffer.
    int approximation = 0;
};

BlenderAnalysis analyzeBlender(uint32_t otherModeL, uint32_t otherModeH);

struct BlenderLine {
    std::string text;
    bool indented = false; // inside a "Cycle #n:" group
};
// The lines the detail view draws, in order.
std::vector<BlenderLine> blenderLines(uint32_t otherModeL, uint32_t otherModeH);

} // namespace Glint
