// A SPIR-V module indexed once for repeated specialisation: every
// instruction, the id graph between them, the specialisation constants by
// SpecId and an order in which each instruction follows what it depends on.
// Parsed once and then only read, so any number of threads specialise it at
// the same time; each keeps its scratch in thread-local lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Glint {

// One constant handed to the specialiser: its SpecId and its literal words.
struct SpecConstant {
    uint32_t specId = 0;
    std::vector<uint32_t> values;
};

class SpirvShader {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kMaxVersion = 0x10600; // SPIR-V 1.6

    struct Instruction {
        uint32_t wordIndex;
        uint32_t adjacentListIndex; // head of the edges out of it, kNone when empty
    };
    // An edge of the graph: the instruction at the other end and the next edge.
    struct ListNode {
        uint32_t instructionIndex;
        uint32_t nextListIndex;
    };
    struct SpecConstant {
        uint32_t constantInstructionIndex;
        uint32_t decorationInstructionIndex;
    };
    // type 0 unresolved, 1 constant (value holds it), 2 not a compile-time constant.
    struct Resolution {
        uint32_t type;
        uint32_t value;
    };
    // Where an opcode's id operands lie (see operandIds).
    struct OperandLayout {
        uint32_t start = 0;
        uint32_t count = 0; // kNone: until the instruction ends
        uint32_t stride = 1;
        uint32_t skipped = kNone; // operand index of a literal
        bool skippedIsString = false;
    };

    SpirvShader() = default;

    // Indexes `byteSize` bytes of words, which the caller keeps alive.
    // Prints the first fault to standard error and returns false on it.
    bool parse(const uint32_t* words, size_t byteSize);
    // Writes the module with the constants patched in; with `optimize` also
    // folds the branches they decide and drops what nothing uses any more.
    // Returns false with a message on malformed input (the out list is then
    // not a module).
    bool specialize(const Glint::SpecConstant* constants, uint32_t constantCount, std::vector<uint32_t>& outWords,
                    bool optimize) const;

    static OperandLayout operandIds(uint32_t opcode);
    // Calls visit(id) for each id operand of the instruction at `w` by its
    // opcode's layout, stopping at the instruction's end or when visit
    // returns false (then returns false).
    template <typename Visit>
    static bool forEachOperandId(const uint32_t* w, Visit&& visit);
    // The opcode's name as the SPIR-V grammar spells it, "Unknown" for none.
    static const char* opcodeName(uint32_t opcode);
    static bool isSupported(uint32_t opcode);

    const uint32_t* words = nullptr;
    uint64_t wordCount = 0;
    std::vector<Instruction> instructions;
    std::vector<uint32_t> inDegrees;
    std::vector<uint32_t> outDegrees;
    std::vector<uint32_t> instructionOrder;
    std::vector<uint32_t> results;
    std::vector<SpecConstant> specConstants;
    std::vector<uint32_t> decorations;
    std::vector<uint32_t> phis;
    std::vector<ListNode> listNodes;
    uint32_t defaultSwitchConstantId = kNone;

private:
    bool parseWords();
    bool buildGraph();
    bool sort();
    bool addResultTypeEdge(uint32_t index);
    bool addOperandEdges(uint32_t index);
    bool addControlFlowEdges(uint32_t index);
    bool addLabelEdge(uint32_t index, uint32_t labelId);
    void addEdge(uint32_t from, uint32_t to);
    uint32_t opcodeAt(uint32_t index) const { return words[instructions[index].wordIndex] & 0xFFFFu; }
    uint32_t wordCountAt(uint32_t index) const { return words[instructions[index].wordIndex] >> 16; }

    friend class SpirvSpecializer;
};

template <typename Visit>
bool SpirvShader::forEachOperandId(const uint32_t* w, Visit&& visit) {
    const uint32_t count = w[0] >> 16;
    const OperandLayout layout = operandIds(w[0] & 0xFFFFu);
    uint32_t at = layout.start;
    for (uint32_t k = 0; (layout.count == kNone || k < layout.count) && at < count; k++) {
        if (k != layout.skipped) {
            if (!visit(w[at])) {
                return false;
            }
            at += layout.stride;
        } else if (!layout.skippedIsString) {
            at++;
        } else {
            // A nul-terminated string in whole words, read no further than the instruction.
            const auto* bytes = reinterpret_cast<const char*>(w + at);
            uint32_t length = 0;
            while (length < (count - at) * 4 && bytes[length] != '\0') {
                length++;
            }
            at += (length + 4) / 4;
        }
    }
    return true;
}

} // namespace Glint
