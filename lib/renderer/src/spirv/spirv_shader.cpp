// Parsing a SPIR-V module into its instruction list, id graph and order.
#include "spirv/spirv_shader.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.hpp>

namespace Glint {

namespace {

constexpr uint32_t kMagic = 0x07230203u;
// Instructions start right after the header, at word 5. Of the header words, parseWords reads 0
// (magic), 1 (version) and 3 (id bound).
constexpr uint32_t kHeaderWords = 5;
// The largest SpecId taken: the list is indexed by it.
constexpr uint32_t kSpecIdLimit = 0x10000;

struct OpcodeName {
    uint32_t opcode;
    const char* name;
};
// The rows must ascend by opcode, because opcodeName finds them with a binary search; a row out of
// order could make lookups miss.
constexpr OpcodeName kOpcodeNames[] = {
#include "spirv/spirv_opcode_names.inc"
};

// Both ends belong to the range, so {46, 46} admits opcode 46 alone.
struct OpcodeRange {
    uint16_t first;
    uint16_t last;
};
// The opcodes the embedded raster modules use; glslangValidator writes an
// OpSourceExtension per GLSL extension the source names.
constexpr OpcodeRange kSupported[] = {
    {1, 1},     {3, 6},     {10, 12},   {14, 17},   {19, 30},   {32, 33},   {41, 44},   {46, 46},   {50, 50},
    {54, 57},   {59, 59},   {61, 62},   {65, 65},   {71, 72},   {79, 84},   {86, 100},  {103, 103}, {106, 106},
    {109, 112}, {124, 124}, {126, 152}, {154, 155}, {164, 191}, {194, 205}, {207, 209}, {245, 255}, {400, 400},
};

// An opcode the SPIR-V header does not know reports neither a result nor a type. parseWords
// therefore steps over it by its word count, and buildGraph is where it gets rejected by name.
void resultAndType(uint32_t opcode, bool& hasResult, bool& hasType) {
    spv::HasResultAndType(spv::Op(opcode), &hasResult, &hasType);
}

// The words an instruction needs: its result and type, and the fixed operands
// the graph and the specialiser read by position (decoration targets, branch
// conditions and labels), which a shorter one would take from the next.
uint32_t minimumWordCount(uint32_t opcode) {
    switch (opcode) {
        case spv::OpBranch:
            return 2;
        case spv::OpDecorate:
        case spv::OpSelectionMerge:
        case spv::OpSwitch:
            return 3;
        case spv::OpMemberDecorate:
        case spv::OpLoopMerge:
        case spv::OpBranchConditional:
            return 4;
        default:
            break;
    }
    bool hasResult = false;
    bool hasType = false;
    resultAndType(opcode, hasResult, hasType);
    // The leading 1 is the word holding the opcode and count, so a word count of 0 is below every
    // minimum and the walk in parseWords cannot stall. OpLoad, with a type and a result, comes to
    // 3.
    return 1 + (hasResult ? 1 : 0) + (hasType ? 1 : 0);
}

} // namespace

bool SpirvShader::isSupported(uint32_t opcode) {
    return std::any_of(std::begin(kSupported), std::end(kSupported),
                       [opcode](const OpcodeRange& r) { return opcode >= r.first && opcode <= r.last; });
}

const char* SpirvShader::opcodeName(uint32_t opcode) {
    const auto* it = std::lower_bound(std::begin(kOpcodeNames), std::end(kOpcodeNames), opcode,
                                      [](const OpcodeName& row, uint32_t op) { return row.opcode < op; });
    return it != std::end(kOpcodeNames) && it->opcode == opcode ? it->name : "Unknown";
}

// Tells where an instruction keeps the ids it consumes, so that edges are not built from literals.
// The first number is the word index of the first id, counting the opcode word as 0; the second is
// how many ids follow, kNone meaning up to the end; the third is the step between them. The
// fourth, unless kNone, is the position, counted from the first id, of an operand that is not an
// id. Result ids, type ids and branch labels are left out, as other functions handle those.
SpirvShader::OperandLayout SpirvShader::operandIds(uint32_t opcode) {
    switch (opcode) {
        // OpExtInst has its instruction set id at word 3 and the literal instruction number at
        // word 4, which is position 1, then ids again.
        case 12:
            return {3, kNone, 1, 1, false};
        // OpEntryPoint has its name between the function id and the interface ids. The name is a
        // string of varying length, hence the flag that only this opcode sets.
        case 15:
            return {2, kNone, 1, 1, true};
        // Only the first operand counts here: the decorated target, the branch condition, the
        // switch selector or the returned value. The labels of 250 and 251 get their edges in
        // addControlFlowEdges.
        case 16:
        case 71:
        case 72:
        case 250:
        case 251:
        case 254:
            return {1, 1, 1, kNone, false};
        case 23:
        case 25:
        case 27:
        case 29:
            return {2, 1, 1, kNone, false};
        case 28:
            return {2, 2, 1, kNone, false};
        case 30:
        case 33:
            return {2, kNone, 1, kNone, false};
        case 32:
        case 61:
        case 81:
        case 83:
        case 84:
        case 100:
        case 106:
        case 109:
        case 110:
        case 111:
        case 112:
        case 124:
        case 126:
        case 127:
        case 154:
        case 155:
        case 168:
        case 200:
        case 204:
        case 205:
        case 207:
        case 208:
        case 209:
        case 400:
            return {3, 1, 1, kNone, false};
        case 44:
        case 57:
        case 65:
        case 80:
            return {3, kNone, 1, kNone, false};
        case 54:
        case 59:
            return {4, 1, 1, kNone, false};
        case 62:
            return {1, 2, 1, kNone, false};
        // Image operations carry a literal mask of optional operands after their fixed ids. Here
        // it follows image and coordinate, at word 3 + 2 = 5; the group below has one more id
        // before it, which moves the mask to word 6.
        case 87:
        case 88:
        case 91:
        case 92:
        case 95:
        case 98:
            return {3, kNone, 1, 2, false};
        case 89:
        case 90:
        case 93:
        case 94:
        case 96:
        case 97:
            return {3, kNone, 1, 3, false};
        case 99:
            return {1, kNone, 1, 3, false};
        case 169:
        case 202:
        case 203:
            return {3, 3, 1, kNone, false};
        case 201:
            return {3, 4, 1, kNone, false};
        // OpPhi alternates value and parent label from word 3, so a step of 2 picks the values at
        // 3, 5 and so on. addControlFlowEdges takes the parents at 4, 6 and so on.
        case 245:
            return {3, kNone, 2, kNone, false};
        default:
            break;
    }
    if (opcode == 79 || opcode == 82 || opcode == 86 || opcode == 103 || (opcode >= 128 && opcode <= 152) ||
        (opcode >= 164 && opcode <= 167) || (opcode >= 170 && opcode <= 191) || (opcode >= 194 && opcode <= 199)) {
        return {3, 2, 1, kNone, false};
    }
    // No id operands. This also covers OpBranch and the merge instructions, whose labels become
    // edges in addControlFlowEdges.
    return {0, 0, 1, kNone, false};
}

// Runs three stages, each needing the one before: parseWords lists the instructions and maps ids
// to them, buildGraph links definitions to users, and sort orders the result. The first failure
// prints its reason and ends the parse with false, leaving the lists partly filled. Everything is
// cleared first, so one object can parse several modules in turn. The words are not copied: the
// caller's memory must stay valid while the instruction list is in use, since its entries are
// offsets into it. Bytes past the last whole word are ignored.
bool SpirvShader::parse(const uint32_t* moduleWords, size_t byteSize) {
    words = moduleWords;
    wordCount = byteSize / 4;
    instructions.clear();
    inDegrees.clear();
    outDegrees.clear();
    instructionOrder.clear();
    results.clear();
    specConstants.clear();
    decorations.clear();
    phis.clear();
    listNodes.clear();
    defaultSwitchConstantId = kNone;
    return parseWords() && buildGraph() && sort();
}

bool SpirvShader::parseWords() {
    if (wordCount < kHeaderWords) {
        std::fprintf(stderr, "Not enough words in SPIR-V.\n");
        return false;
    }
    // This also turns away a module stored in the opposite byte order, since no words are swapped.
    if (words[0] != kMagic) {
        std::fprintf(stderr, "Invalid SPIR-V Magic Number on header.\n");
        return false;
    }
    // The version word holds the major number above the minor one, so a plain integer comparison
    // orders versions correctly.
    if (words[1] > kMaxVersion) {
        std::fprintf(stderr, "SPIR-V Version is too new for the library. Max version for the library is 0x%X.\n",
                     kMaxVersion);
        return false;
    }
    const uint32_t bound = words[3];
    // Every id is defined by an instruction of at least two words.
    if (bound > wordCount) {
        std::fprintf(stderr, "SPIR-V Parsing error. Bound %u is larger than the module allows.\n", bound);
        return false;
    }
    instructions.reserve(bound);
    listNodes.reserve(bound);
    // kNone marks an id that no instruction has defined. The edge builders test for it before they
    // index the instruction list.
    results.assign(bound, kNone);
    // The position is 64 bits wide so that adding a word count to it cannot wrap before the
    // comparison with the module size.
    for (uint64_t at = kHeaderWords; at < wordCount;) {
        const uint32_t opcode = words[at] & 0xFFFFu;
        const uint32_t count = words[at] >> 16;
        bool hasResult = false;
        bool hasType = false;
        resultAndType(opcode, hasResult, hasType);
        if (count < minimumWordCount(opcode) || at + count > wordCount) {
            std::fprintf(stderr, "SPIR-V Parsing error. Instruction at word %llu has an invalid word count %u.\n",
                         static_cast<unsigned long long>(at), count);
            return false;
        }
        const uint32_t index = uint32_t(instructions.size());
        if (hasResult) {
            // The result id comes after the type id when there is one: word 2 for OpLoad, word 1
            // for OpLabel.
            const uint32_t id = words[at + (hasType ? 2 : 1)];
            if (id >= bound) {
                std::fprintf(stderr, "SPIR-V Parsing error. Invalid Result ID: %u.\n", id);
                return false;
            }
            results[id] = index;
        }
        if (opcode == spv::OpDecorate || opcode == spv::OpMemberDecorate) {
            decorations.push_back(index);
        } else if (opcode == spv::OpPhi) {
            phis.push_back(index);
        }
        instructions.push_back({uint32_t(at), kNone});
        at += count;
    }
    return true;
}

// Adds to the front of the source's linked list, so a walk meets the newest edge first: adding 3
// to 7 and then 3 to 9 yields 9, 7. Links are indices into listNodes, which stay valid when the
// vector grows.
void SpirvShader::addEdge(uint32_t from, uint32_t to) {
    listNodes.push_back({to, instructions[from].adjacentListIndex});
    instructions[from].adjacentListIndex = uint32_t(listNodes.size() - 1);
}

bool SpirvShader::addResultTypeEdge(uint32_t index) {
    const uint32_t* w = words + instructions[index].wordIndex;
    const uint32_t type = w[1];
    if (type >= results.size()) {
        std::fprintf(stderr, "SPIR-V Parsing error. Invalid Type ID: %u.\n", type);
        return false;
    }
    if (results[type] == kNone) {
        std::fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", type);
        return false;
    }
    // The edge runs from definition to user, so the type sorts ahead of what is declared with it.
    addEdge(results[type], index);
    // Remembers the id, not the instruction index, of the first integer OpConstant in the module.
    // buildGraph demands one when the module contains an OpSwitch.
    if ((w[0] & 0xFFFFu) == spv::OpConstant && opcodeAt(results[type]) == spv::OpTypeInt &&
        defaultSwitchConstantId == kNone) {
        defaultSwitchConstantId = w[2];
    }
    return true;
}

// Links the definition of each consumed id to this instruction. An id used twice gives two edges,
// which sort counts and removes alike.
bool SpirvShader::addOperandEdges(uint32_t index) {
    return forEachOperandId(words + instructions[index].wordIndex, [&](uint32_t id) {
        if (id >= results.size()) {
            std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", id);
            return false;
        }
        if (results[id] == kNone) {
            std::fprintf(stderr, "SPIR-V Parsing error. Result %u is not valid.\n", id);
            return false;
        }
        addEdge(results[id], index);
        return true;
    });
}

// The direction is the reverse of an operand edge: the branch or merge instruction is the source,
// so the label it names sorts after it.
bool SpirvShader::addLabelEdge(uint32_t index, uint32_t labelId) {
    if (labelId >= results.size() || results[labelId] == kNone) {
        std::fprintf(stderr, "SPIR-V Parsing error. Invalid Operand ID: %u.\n", labelId);
        return false;
    }
    addEdge(index, results[labelId]);
    return true;
}

bool SpirvShader::addControlFlowEdges(uint32_t index) {
    const uint32_t* w = words + instructions[index].wordIndex;
    const uint32_t opcode = w[0] & 0xFFFFu;
    const uint32_t count = w[0] >> 16;
    // Links n label words starting at the given one, stopping at the end of the instruction. For
    // OpBranchConditional, labels(2, 2) takes words 2 and 3 and leaves optional branch weights
    // alone.
    auto labels = [&](uint32_t first, uint32_t n) {
        for (uint32_t i = first; i < first + n && i < count; i++) {
            if (!addLabelEdge(index, w[i])) {
                return false;
            }
        }
        return true;
    };
    switch (opcode) {
        case spv::OpPhi:
            for (uint32_t i = 4; i < count; i += 2) {
                if (w[i] >= results.size() || results[w[i]] == kNone) {
                    std::fprintf(stderr, "SPIR-V Parsing error. Invalid Parent ID: %u.\n", w[i]);
                    return false;
                }
                addEdge(results[w[i]], index);
            }
            return true;
        case spv::OpSelectionMerge:
        case spv::OpBranch:
            return labels(1, 1);
        case spv::OpLoopMerge:
            return labels(1, 2);
        case spv::OpBranchConditional:
            return labels(2, 2);
        case spv::OpSwitch:
            if (!labels(2, 1)) {
                return false;
            }
            // Word 2 is the default label; after it come pairs of literal and label, so the case
            // labels are at words 4, 6 and so on.
            for (uint32_t i = 4; i < count; i += 2) {
                if (!addLabelEdge(index, w[i])) {
                    return false;
                }
            }
            return true;
        case spv::OpDecorate:
            if (count >= 4 && w[2] == spv::DecorationSpecId) {
                const uint32_t specId = w[3];
                if (specId >= kSpecIdLimit) {
                    std::fprintf(stderr, "SPIR-V Parsing error. SpecId %u is too large.\n", specId);
                    return false;
                }
                // The list is indexed by SpecId and gaps stay at kNone: a first SpecId of 5 grows
                // it to six entries with 0 to 4 empty. A SpecId met again replaces the earlier
                // entry.
                if (specId >= specConstants.size()) {
                    specConstants.resize(specId + 1, {kNone, kNone});
                }
                // The target id can index results unchecked only because buildGraph calls
                // addOperandEdges first, which has already verified it.
                specConstants[specId] = {results[w[1]], index};
            }
            return true;
        default:
            return true;
    }
}

// Runs after parseWords has seen the whole module, so operands and labels may refer to
// instructions further on.
bool SpirvShader::buildGraph() {
    bool hasSwitch = false;
    for (uint32_t index = 0; index < instructions.size(); index++) {
        const uint32_t opcode = opcodeAt(index);
        if (!isSupported(opcode)) {
            std::fprintf(stderr, "%s is not supported yet.\n", opcodeName(opcode));
            return false;
        }
        bool hasResult = false;
        bool hasType = false;
        resultAndType(opcode, hasResult, hasType);
        // The order matters: addControlFlowEdges relies on the operand checks made just before it.
        if ((hasType && !addResultTypeEdge(index)) || !addOperandEdges(index) || !addControlFlowEdges(index)) {
            return false;
        }
        hasSwitch = hasSwitch || opcode == spv::OpSwitch;
    }
    if (hasSwitch && defaultSwitchConstantId == kNone) {
        std::fprintf(stderr, "Unable to find an OpConstantInt to use as replacement for switches. Adding this "
                             "instruction automatically is not supported yet.\n");
        return false;
    }
    return true;
}

// Orders the instructions so that each comes after everything with an edge to it. The first pass
// repeatedly takes instructions with no remaining incoming edges; the second ranks them by depth,
// making the final order independent of how the stack was emptied.
bool SpirvShader::sort() {
    const uint32_t n = uint32_t(instructions.size());
    inDegrees.assign(n, 0);
    outDegrees.assign(n, 0);
    for (uint32_t i = 0; i < n; i++) {
        for (uint32_t e = instructions[i].adjacentListIndex; e != kNone; e = listNodes[e].nextListIndex) {
            outDegrees[i]++;
            inDegrees[listNodes[e].instructionIndex]++;
        }
    }
    // Counted down in a copy, so that inDegrees keeps the full counts.
    std::vector<uint32_t> pending(inDegrees);
    std::vector<uint32_t> stack;
    stack.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        if (pending[i] == 0) {
            stack.push_back(i);
        }
    }
    instructionOrder.reserve(n);
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        instructionOrder.push_back(i);
        for (uint32_t e = instructions[i].adjacentListIndex; e != kNone; e = listNodes[e].nextListIndex) {
            if (--pending[listNodes[e].instructionIndex] == 0) {
                stack.push_back(listNodes[e].instructionIndex);
            }
        }
    }
    // Instructions on a cycle, and those reachable from one, never drop to 0 and so are missing
    // from the order.
    if (instructionOrder.size() < n) {
        std::fprintf(stderr, "Sorting shader failed, possibly due to a cyclic dependency in the instruction graph "
                             "(possibly from loop operations).\n");
        return false;
    }
    std::vector<uint32_t>& levels = pending; // all 0 again after the sort
    for (uint32_t i : instructionOrder) {
        for (uint32_t e = instructions[i].adjacentListIndex; e != kNone; e = listNodes[e].nextListIndex) {
            uint32_t& level = levels[listNodes[e].instructionIndex];
            // A level is the length of the longest path leading to the instruction. Walking in
            // topological order means levels[i] is final when read. With edges A to B, A to C and
            // B to C, the levels are 0, 1 and 2.
            level = std::max(level, levels[i] + 1);
        }
    }
    // Every edge leads to a higher level, so sorting by level keeps definitions ahead of users.
    // Equal levels fall back to module order, which leaves no ties.
    std::sort(instructionOrder.begin(), instructionOrder.end(),
              [&](uint32_t a, uint32_t b) { return levels[a] != levels[b] ? levels[a] < levels[b] : a < b; });
    return true;
}

} // namespace Glint
