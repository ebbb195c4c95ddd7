// Specialising a parsed SPIR-V module: constants patched in, the integer and
// boolean expressions over them evaluated, the branches they decide folded
// and what no longer has a use removed, on a copy of the words.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "spirv/spirv_shader.h"

#define SPV_ENABLE_UTILITY_CODE
#include <spirv/unified1/spirv.hpp>

namespace Glint {

namespace {

// Written over every word of a removed instruction, and also returned in place of an id or index
// that does not exist.
constexpr uint32_t kNone = SpirvShader::kNone;
// compact() leaves these leading words where they are; the instructions follow them.
constexpr uint32_t kHeaderWords = 5;
// The values of Resolution::type. kUnresolved has to differ from kVariable, because resolve()
// treats an operand that has not been reached as an error and one that is merely unknown as
// normal.
enum : uint32_t { kUnresolved = 0, kConstant = 1, kVariable = 2 };

// Per-thread lists, grown to the largest module and then reused.
struct Scratch {
    // By instruction index. For a label it is the number of branches and merges that still name
    // it; removeBlock() counts it down and clears the block at zero.
    std::vector<uint32_t> inDegrees;
    // By instruction index: uses of the result that are still left, counted down by
    // removeUnused().
    std::vector<uint32_t> useCounts;
    // By result id, not by instruction index.
    std::vector<SpirvShader::Resolution> resolutions;
    // Values dropped from phis by fixPhi(), waiting for their use to be released.
    std::vector<uint32_t> removeStack;
    // Labels that have lost one reference, drained by removeBlock().
    std::vector<uint32_t> labelStack;
    // Operand ids of removed instructions. An id is pushed once per lost use, so duplicates
    // matter.
    std::vector<uint32_t> operandStack;
    // Targets a folded switch no longer reaches, copied out before its words are overwritten.
    std::vector<uint32_t> droppedLabels;
};
// Shared by all specialisations on a thread, so one must finish before the next starts there.
// reset() refills it each time.
thread_local Scratch tScratch;

// Relies on the SPIR-V numbering, where OpBranch to OpUnreachable are consecutive and all of them
// end a block.
bool isTerminator(uint32_t opcode) {
    return opcode >= spv::OpBranch && opcode <= spv::OpUnreachable;
}

// Instructions that only go with their block or function: a call's effects,
// a function's frame and a label are never dropped for lack of uses.
bool keptWithoutUses(uint32_t opcode) {
    return opcode == spv::OpFunction || opcode == spv::OpFunctionParameter || opcode == spv::OpFunctionCall ||
           opcode == spv::OpLabel;
}

// When an instruction has a result type, that type takes word 1 and pushes the result id to word
// 2; without one, as in OpLabel, the id is in word 1. Returns kNone for instructions with no
// result, such as stores and branches.
uint32_t resultIdOf(const uint32_t* w) {
    bool hasResult = false;
    bool hasType = false;
    spv::HasResultAndType(spv::Op(w[0] & 0xFFFFu), &hasResult, &hasType);
    return hasResult ? w[hasType ? 2 : 1] : kNone;
}

// Guards evaluateBinary(): for other opcodes words 3 and 4 may be literals, and evaluate() must
// not use those as ids into the resolutions. An opcode added here also needs a case there.
bool isBinaryFoldable(uint32_t opcode) {
    switch (opcode) {
        case spv::OpIAdd:
        case spv::OpISub:
        case spv::OpIMul:
        case spv::OpUDiv:
        case spv::OpSDiv:
        case spv::OpLogicalEqual:
        case spv::OpLogicalNotEqual:
        case spv::OpLogicalOr:
        case spv::OpLogicalAnd:
        case spv::OpIEqual:
        case spv::OpINotEqual:
        case spv::OpUGreaterThan:
        case spv::OpSGreaterThan:
        case spv::OpUGreaterThanEqual:
        case spv::OpSGreaterThanEqual:
        case spv::OpULessThan:
        case spv::OpSLessThan:
        case spv::OpULessThanEqual:
        case spv::OpSLessThanEqual:
        case spv::OpShiftRightLogical:
        case spv::OpShiftRightArithmetic:
        case spv::OpShiftLeftLogical:
        case spv::OpBitwiseOr:
        case spv::OpBitwiseXor:
        case spv::OpBitwiseAnd:
            return true;
        default:
            return false;
    }
}

// Works on raw 32-bit words, read as signed only where the opcode is signed: 0xFFFFFFFF > 1 holds
// for OpUGreaterThan but not for OpSGreaterThan, where it is -1. Unsigned arithmetic wraps, so 0 -
// 1 gives 0xFFFFFFFF. Returns false when there is no defined result, and the caller then treats
// the value as variable.
bool evaluateBinary(uint32_t opcode, uint32_t a, uint32_t b, uint32_t& out) {
    const auto sa = int32_t(a);
    const auto sb = int32_t(b);
    switch (opcode) {
        case spv::OpIAdd:
            out = a + b;
            return true;
        case spv::OpISub:
            out = a - b;
            return true;
        case spv::OpIMul:
            out = a * b;
            return true;
        case spv::OpUDiv:
            if (b == 0) {
                return false;
            }
            out = a / b;
            return true;
        case spv::OpSDiv:
            // The lowest integer divided by -1 does not fit in 32 bits and, like division by zero,
            // is undefined in C++, so neither is computed here.
            if (b == 0 || (sa == std::numeric_limits<int32_t>::min() && sb == -1)) {
                return false;
            }
            out = uint32_t(sa / sb);
            return true;
        case spv::OpLogicalEqual:
            // Booleans are compared by truth, so any two nonzero words count as equal.
            out = (a != 0) == (b != 0);
            return true;
        case spv::OpLogicalNotEqual:
            out = (a != 0) != (b != 0);
            return true;
        case spv::OpLogicalOr:
            out = (a != 0) || (b != 0);
            return true;
        case spv::OpLogicalAnd:
            out = (a != 0) && (b != 0);
            return true;
        case spv::OpIEqual:
            out = a == b;
            return true;
        case spv::OpINotEqual:
            out = a != b;
            return true;
        case spv::OpUGreaterThan:
            out = a > b;
            return true;
        case spv::OpSGreaterThan:
            out = sa > sb;
            return true;
        case spv::OpUGreaterThanEqual:
            out = a >= b;
            return true;
        case spv::OpSGreaterThanEqual:
            out = sa >= sb;
            return true;
        case spv::OpULessThan:
            out = a < b;
            return true;
        case spv::OpSLessThan:
            out = sa < sb;
            return true;
        case spv::OpULessThanEqual:
            out = a <= b;
            return true;
        case spv::OpSLessThanEqual:
            out = sa <= sb;
            return true;
        case spv::OpShiftRightLogical:
            // Shifting a 32-bit value by 32 or more is undefined in C++. The remainder keeps the
            // amount within 0 to 31, so a shift by 33 acts as a shift by 1.
            out = a >> (b % 32);
            return true;
        case spv::OpShiftRightArithmetic:
            // The signed operand carries the sign bit down: -8 shifted by 1 gives -4, where the
            // logical shift would give a large positive number.
            out = uint32_t(sa >> (b % 32));
            return true;
        case spv::OpShiftLeftLogical:
            out = a << (b % 32);
            return true;
        case spv::OpBitwiseOr:
            out = a | b;
            return true;
        case spv::OpBitwiseXor:
            out = a ^ b;
            return true;
        case spv::OpBitwiseAnd:
            out = a & b;
            return true;
        default:
            return false;
    }
}

} // namespace

// One specialisation: the module read-only, the out words and the thread's scratch.
class SpirvSpecializer {
public:
    SpirvSpecializer(const SpirvShader& shader, std::vector<uint32_t>& out, Scratch& scratch)
        : s(shader), out(out), k(scratch) {}

    bool run(const SpecConstant* constants, uint32_t count, bool optimize);

private:
    void reset();
    bool patch(const SpecConstant& constant);
    bool resolve(uint32_t index);
    void resolvePhi(uint32_t index, uint32_t id);
    SpirvShader::Resolution evaluate(const uint32_t* w);
    void foldBranch(uint32_t index);
    void foldSwitch(uint32_t index);
    void removeUnused(std::vector<uint32_t>& stack);
    void removeBlock(uint32_t labelId);
    bool fixPhi(uint32_t index);
    bool branchesTo(uint32_t parentLabelIndex, uint32_t labelId) const;
    void removeDeadDecorations();
    void compact(bool optimize);

    // The offsets of the parsed module also hold in the copy, because every edit is made in place
    // and nothing moves until compact().
    uint32_t* at(uint32_t index) { return out.data() + s.instructions[index].wordIndex; }
    const uint32_t* at(uint32_t index) const { return out.data() + s.instructions[index].wordIndex; }
    // The first word is enough to tell, since remove() fills the whole instruction. Ask this
    // before reading an opcode or operand: a cleared word would read as opcode 0xFFFF with 65535
    // words.
    bool removed(uint32_t index) const { return *at(index) == kNone; }
    uint32_t opcode(uint32_t index) const { return *at(index) & 0xFFFFu; }
    // Call it once per instruction. The length comes from the first word, and a cleared one would
    // give a length of 65535 and wipe what follows.
    void remove(uint32_t index) {
        uint32_t* w = at(index);
        std::fill(w, w + (w[0] >> 16), kNone);
    }
    // Fills the words of the instruction at `index` from word `from` on.
    void clearFrom(uint32_t index, uint32_t from, uint32_t count) {
        std::fill(at(index) + from, at(index) + count, kNone);
    }

    const SpirvShader& s;
    std::vector<uint32_t>& out;
    Scratch& k;
};

// Takes fresh copies of the counts, since folding uses them up while the shader stays read-only.
// The out vector must not be the storage behind s.words, because assign() may not read from the
// vector it fills.
void SpirvSpecializer::reset() {
    k.inDegrees.assign(s.inDegrees.begin(), s.inDegrees.end());
    k.useCounts.assign(s.outDegrees.begin(), s.outDegrees.end());
    k.resolutions.assign(s.results.size(), {kUnresolved, 0});
    k.removeStack.clear();
    k.labelStack.clear();
    k.operandStack.clear();
    k.droppedLabels.clear();
    out.assign(s.words, s.words + s.wordCount);
}

// Turns a specialisation constant into an ordinary one of the same length. A SpecId the module
// does not have is ignored and counts as success. The same SpecId given twice fails, because the
// second call finds an opcode that is already patched.
bool SpirvSpecializer::patch(const SpecConstant& constant) {
    if (constant.specId >= s.specConstants.size() ||
        s.specConstants[constant.specId].constantInstructionIndex == kNone) {
        return true;
    }
    const SpirvShader::SpecConstant& entry = s.specConstants[constant.specId];
    uint32_t* w = at(entry.constantInstructionIndex);
    const uint32_t count = w[0] >> 16;
    switch (w[0] & 0xFFFFu) {
        case spv::OpSpecConstantTrue:
        case spv::OpSpecConstantFalse:
            if (constant.values.empty()) {
                std::fprintf(stderr,
                             "Optimization error. Value count for specialization constant %u differs from the "
                             "expected size.\n",
                             constant.specId);
                return false;
            }
            // Booleans carry their value in the opcode, so only that changes. Any nonzero first
            // word means true, and further words are not looked at.
            w[0] = (count << 16) | (constant.values[0] == 0 ? spv::OpConstantFalse : spv::OpConstantTrue);
            break;
        case spv::OpSpecConstant:
            if (count < 4) {
                std::fprintf(stderr, "Optimization error. Specialization constant has less words than expected.\n");
                return false;
            }
            // The opcode word, type and result id take three words and the rest is the literal: a
            // four-word constant expects one value, a five-word one expects two.
            if (constant.values.size() != count - 3) {
                std::fprintf(stderr,
                             "Optimization error. Value count for specialization constant %u differs from the "
                             "expected size.\n",
                             constant.specId);
                return false;
            }
            w[0] = (count << 16) | spv::OpConstant;
            std::copy(constant.values.begin(), constant.values.end(), w + 3);
            break;
        default:
            std::fprintf(stderr, "Optimization error. Can't patch opCode %u.\n", w[0] & 0xFFFFu);
            return false;
    }
    // SpecId may only decorate a specialisation constant, which this no longer is, so the
    // decoration goes too.
    remove(entry.decorationInstructionIndex);
    return true;
}

// Expects the id operands to be resolved as constants, which resolve() checks first.
// Specialisation constants that were not patched have no case here and come out variable, so their
// default values never decide a branch.
SpirvShader::Resolution SpirvSpecializer::evaluate(const uint32_t* w) {
    const uint32_t op = w[0] & 0xFFFFu;
    const uint32_t count = w[0] >> 16;
    auto value = [&](uint32_t word) { return k.resolutions[w[word]].value; };
    // Too short for its operands (the parser walked only what is there).
    const uint32_t needed = op == spv::OpSelect                                                   ? 6
                            : op == spv::OpBitcast || op == spv::OpLogicalNot || op == spv::OpNot ? 4
                                                                                                  : 5;
    // The constants are exempt because they are shorter than five words by nature; OpConstant
    // checks its own length below.
    if (op != spv::OpConstantTrue && op != spv::OpConstantFalse && op != spv::OpConstant && count < needed) {
        return {kVariable, 0};
    }
    switch (op) {
        case spv::OpConstantTrue:
            return {kConstant, 1};
        case spv::OpConstantFalse:
            return {kConstant, 0};
        case spv::OpConstant: {
            const uint32_t* type = at(s.results[w[1]]);
            // Only 32-bit integers in a single literal word are tracked. Floats and other widths
            // become variable, and so does whatever is computed from them. Signedness is not
            // checked, as the opcodes decide how the bits are read.
            const bool int32 = (type[0] & 0xFFFFu) == spv::OpTypeInt && type[2] == 32 && (w[0] >> 16) == 4;
            return int32 ? SpirvShader::Resolution{kConstant, w[3]} : SpirvShader::Resolution{kVariable, 0};
        }
        case spv::OpBitcast:
            return {kConstant, value(3)};
        case spv::OpLogicalNot:
            return {kConstant, value(3) == 0 ? 1u : 0u};
        case spv::OpNot:
            return {kConstant, ~value(3)};
        case spv::OpSelect:
            // Passes on the resolution of the chosen operand: word 4 when the condition is
            // nonzero, word 5 otherwise.
            return k.resolutions[value(3) != 0 ? w[4] : w[5]];
        default:
            break;
    }
    // Only the table's opcodes read operands as ids; their values are 32 bits.
    uint32_t result = 0;
    if (isBinaryFoldable(op) && evaluateBinary(op, value(3), value(4), result)) {
        return {kConstant, result};
    }
    return {kVariable, 0};
}

// Runs after fixPhi(), so only parents that still branch here are left. One remaining pair makes
// five words and the phi takes that value; with two or more it stays variable, even if the values
// are equal. A value not resolved yet, as can come from a loop's back edge, counts as variable and
// is not an error.
void SpirvSpecializer::resolvePhi(uint32_t index, uint32_t id) {
    const uint32_t* w = at(index);
    const uint32_t count = w[0] >> 16;
    SpirvShader::Resolution r{kVariable, 0};
    bool variable = false;
    for (uint32_t i = 3; i + 1 < count; i += 2) {
        variable = variable || k.resolutions[w[i]].type != kConstant;
    }
    if (!variable && count == 5) {
        r = k.resolutions[w[3]];
    }
    k.resolutions[id] = r;
}

// Records what is known about one result and leaves its words alone; the value matters only to
// later expressions and folds. Relies on instructionOrder having brought the operands first. Phis
// take their own path, since their values may come later in the order.
bool SpirvSpecializer::resolve(uint32_t index) {
    const uint32_t* w = at(index);
    const uint32_t id = resultIdOf(w);
    if (opcode(index) == spv::OpPhi) {
        if (!fixPhi(index)) {
            return false;
        }
        resolvePhi(index, id);
        return true;
    }
    bool variable = false;
    uint32_t unsolved = kNone;
    SpirvShader::forEachOperandId(w, [&](uint32_t operand) {
        // Returning false ends the walk at the first unresolved operand, which is the one named in
        // the message.
        if (k.resolutions[operand].type == kUnresolved) {
            unsolved = operand;
            return false;
        }
        variable = variable || k.resolutions[operand].type == kVariable;
        return true;
    });
    if (unsolved != kNone) {
        std::fprintf(stderr, "Error in resolution of the operations. Operand %u was not solved.\n", unsolved);
        return false;
    }
    k.resolutions[id] = variable ? SpirvShader::Resolution{kVariable, 0} : evaluate(w);
    return true;
}

// The branch is rewritten before any block goes: a block that holds the
// branch itself (a malformed loop back to it) would otherwise be read after
// its words were cleared.
void SpirvSpecializer::foldBranch(uint32_t index) {
    uint32_t* w = at(index);
    const uint32_t condition = w[1];
    const SpirvShader::Resolution r = k.resolutions[condition];
    if (r.type != kConstant) {
        return;
    }
    // Word 2 is the target for true and word 3 the target for false.
    const uint32_t taken = r.value != 0 ? w[2] : w[3];
    const uint32_t notTaken = r.value != 0 ? w[3] : w[2];
    const uint32_t count = w[0] >> 16;
    uint32_t* start = w;
    uint32_t merge = kNone;
    // A selection merge directly before the branch is overwritten with it, because an
    // unconditional branch has no selection to merge. With a four-word branch, seven words become
    // a two-word OpBranch and five cleared ones. A loop merge does not match and stays.
    if (index > 0 && s.instructions[index - 1].wordIndex + 3 == s.instructions[index].wordIndex &&
        *at(index - 1) == ((3u << 16) | spv::OpSelectionMerge)) {
        merge = at(index - 1)[1];
        start = at(index - 1);
    }
    std::fill(start, w + count, kNone);
    start[0] = (2u << 16) | spv::OpBranch;
    start[1] = taken;
    removeBlock(notTaken);
    // The overwritten merge instruction also held a reference to its label. The block goes only if
    // no branch leads to it any more.
    if (merge != kNone) {
        removeBlock(merge);
    }
    // The branch was overwritten and not passed through a removal, so the use of its condition is
    // released by hand.
    k.operandStack.push_back(condition);
    removeUnused(k.operandStack);
}

// As for a branch, the labels are taken and the switch rewritten first.
void SpirvSpecializer::foldSwitch(uint32_t index) {
    uint32_t* w = at(index);
    const uint32_t selector = w[1];
    const SpirvShader::Resolution r = k.resolutions[selector];
    if (r.type != kConstant) {
        return;
    }
    const uint32_t count = w[0] >> 16;
    uint32_t target = w[2];
    bool matched = false;
    k.droppedLabels.clear();
    // Pairs of literal and label start at word 3. With selector 2, cases 1:A, 2:B, 2:C and default
    // D, the target is B and A, C and D are dropped. Without a match the default stays the target
    // and all case labels are dropped.
    for (uint32_t i = 3; i + 1 < count; i += 2) {
        if (w[i] == r.value && !matched) {
            target = w[i + 1];
            matched = true;
        } else {
            k.droppedLabels.push_back(w[i + 1]);
        }
    }
    if (matched) {
        k.droppedLabels.push_back(w[2]);
    }
    // It remains a switch, cut down to a constant selector and a default target, so a merge
    // instruction before it can stay as it is.
    std::fill(w + 3, w + count, kNone);
    w[0] = (3u << 16) | spv::OpSwitch;
    w[1] = s.defaultSwitchConstantId;
    w[2] = target;
    // Counted before the old selector is released: if both are the same id, its count must not
    // reach zero in between.
    k.useCounts[s.results[s.defaultSwitchConstantId]]++;
    for (uint32_t label : k.droppedLabels) {
        removeBlock(label);
    }
    k.operandStack.push_back(selector);
    removeUnused(k.operandStack);
}

// Each entry stands for one lost use. When the last use goes, the instruction is cleared and its
// own operands are pushed, so a whole chain of expressions can disappear from one dropped
// condition. The stack is empty on return.
void SpirvSpecializer::removeUnused(std::vector<uint32_t>& stack) {
    while (!stack.empty()) {
        const uint32_t id = stack.back();
        stack.pop_back();
        const uint32_t index = s.results[id];
        // A count already at zero is skipped, as the unsigned decrement would wrap around.
        if (removed(index) || k.useCounts[index] == 0) {
            continue;
        }
        if (--k.useCounts[index] > 0 || keptWithoutUses(opcode(index))) {
            continue;
        }
        // The operands must be read before remove() clears the words they are in.
        SpirvShader::forEachOperandId(at(index), [&](uint32_t operand) {
            stack.push_back(operand);
            return true;
        });
        remove(index);
    }
}

// Takes away one reference to a label, and clears the block only when that was the last. The
// labels named by a cleared block lose a reference in turn, so unreachable code goes as far as
// nothing else leads into it. Uses held by the cleared instructions are released at the end in one
// go.
void SpirvSpecializer::removeBlock(uint32_t labelId) {
    k.labelStack.push_back(labelId);
    while (!k.labelStack.empty()) {
        const uint32_t label = s.results[k.labelStack.back()];
        k.labelStack.pop_back();
        // A label already at zero has been dealt with, and decrementing it again would wrap.
        if (k.inDegrees[label] == 0 || --k.inDegrees[label] > 0) {
            continue;
        }
        for (uint32_t i = label; i < s.instructions.size(); i++) {
            if (removed(i)) {
                continue;
            }
            const uint32_t* w = at(i);
            const uint32_t op = w[0] & 0xFFFFu;
            const uint32_t count = w[0] >> 16;
            // Pushes up to n labels from word `first`, `step` words apart, within the instruction.
            // For a seven-word switch, first 2 and step 2 give words 2, 4 and 6: the default and
            // both case labels.
            auto push = [&](uint32_t first, uint32_t n, uint32_t step) {
                for (uint32_t j = first; j < count && (j - first) / step < n; j += step) {
                    k.labelStack.push_back(w[j]);
                }
            };
            if (op == spv::OpLoopMerge) {
                push(1, 2, 1);
            } else if (op == spv::OpSelectionMerge || op == spv::OpBranch) {
                push(1, 1, 1);
            } else if (op == spv::OpBranchConditional) {
                push(2, 2, 1);
            } else if (op == spv::OpSwitch) {
                push(2, kNone, 2);
            }
            SpirvShader::forEachOperandId(w, [&](uint32_t operand) {
                k.operandStack.push_back(operand);
                return true;
            });
            remove(i);
            // The terminator closes the block, so the next block is left untouched. `op` was read
            // before the words were cleared.
            if (isTerminator(op)) {
                break;
            }
        }
    }
    removeUnused(k.operandStack);
}

// Looks at the first terminator still present after the parent's label, as it stands after
// folding. A target that was folded away therefore no longer counts as a branch.
bool SpirvSpecializer::branchesTo(uint32_t parentLabelIndex, uint32_t labelId) const {
    for (uint32_t i = parentLabelIndex + 1; i < s.instructions.size(); i++) {
        if (removed(i) || !isTerminator(opcode(i))) {
            continue;
        }
        const uint32_t* w = at(i);
        const uint32_t count = w[0] >> 16;
        switch (w[0] & 0xFFFFu) {
            case spv::OpBranch:
                return w[1] == labelId;
            case spv::OpBranchConditional:
                return w[2] == labelId || w[3] == labelId;
            case spv::OpSwitch:
                if (w[2] == labelId) {
                    return true;
                }
                for (uint32_t j = 4; j < count; j += 2) {
                    if (w[j] == labelId) {
                        return true;
                    }
                }
                return false;
            default:
                return false;
        }
    }
    return false;
}

// Drops the pairs whose parent block is gone or no longer branches to this one, as a phi may only
// list actual predecessors. Repeating it is harmless: pairs already dropped are no longer in the
// word count, so their uses are not released twice.
bool SpirvSpecializer::fixPhi(uint32_t index) {
    uint32_t label = index;
    // Walks back to the nearest remaining label, which is the block the phi belongs to.
    do {
        if (label == 0) {
            std::fprintf(stderr, "Unable to find a label before OpPhi.\n");
            return false;
        }
        label--;
    } while (removed(label) || opcode(label) != spv::OpLabel);
    const uint32_t labelId = at(label)[1];
    uint32_t* w = at(index);
    const uint32_t count = w[0] >> 16;
    uint32_t kept = 0;
    for (uint32_t i = 3; i + 1 < count; i += 2) {
        const uint32_t value = w[i];
        const uint32_t parent = s.results[w[i + 1]];
        if (!removed(parent) && branchesTo(parent, labelId)) {
            // Kept pairs move down in place, and the write position never passes the read
            // position. If one of two pairs is kept, seven words become five and the last two are
            // cleared.
            w[3 + 2 * kept] = value;
            w[4 + 2 * kept] = w[i + 1];
            kept++;
        } else {
            k.removeStack.push_back(value);
        }
    }
    const uint32_t newCount = 3 + 2 * kept;
    std::fill(w + newCount, w + count, kNone);
    w[0] = (newCount << 16) | spv::OpPhi;
    removeUnused(k.removeStack);
    return true;
}

// Runs after all folding, when it is settled which targets are gone. The decoration itself is
// checked first, because word 1 of a cleared one is not an id.
void SpirvSpecializer::removeDeadDecorations() {
    for (uint32_t index : s.decorations) {
        if (!removed(index) && removed(s.results[at(index)[1]])) {
            remove(index);
        }
    }
}

// Slides the remaining instructions down over the cleared words. The write position never gets
// ahead of the instruction being read, so copying forward within the same vector works.
// Instruction offsets no longer match afterwards, so this has to be the last step.
void SpirvSpecializer::compact(bool optimize) {
    size_t to = std::min<size_t>(kHeaderWords, out.size());
    for (uint32_t i = 0; i < s.instructions.size(); i++) {
        const uint32_t* w = at(i);
        // A cleared first word would otherwise decode as 65535 words.
        const uint32_t count = w[0] == kNone ? 0 : w[0] >> 16;
        const uint32_t op = w[0] & 0xFFFFu;
        // Source and name records are debug information, which the optimised module does without.
        if (count == 0 || (optimize && (op == spv::OpSource || op == spv::OpName || op == spv::OpMemberName))) {
            continue;
        }
        std::copy(w, w + count, out.begin() + ptrdiff_t(to));
        to += count;
    }
    out.resize(to);
}

// All constants are patched before anything is evaluated, so an expression sees the final values
// whatever order they are passed in. Without `optimize`, only patching, phi cleanup and compaction
// take place.
bool SpirvSpecializer::run(const SpecConstant* constants, uint32_t count, bool optimize) {
    reset();
    for (uint32_t c = 0; c < count; c++) {
        if (!patch(constants[c])) {
            return false;
        }
    }
    if (optimize) {
        for (uint32_t index : s.instructionOrder) {
            // An earlier fold may already have cleared instructions that come later in the order.
            if (removed(index)) {
                continue;
            }
            const uint32_t op = opcode(index);
            if (resultIdOf(at(index)) != kNone) {
                if (!resolve(index)) {
                    return false;
                }
            } else if (op == spv::OpBranchConditional) {
                foldBranch(index);
            } else if (op == spv::OpSwitch) {
                foldSwitch(index);
            }
        }
        removeDeadDecorations();
    }
    // Repeated after the main pass, since a branch folded after a phi was resolved, such as one on
    // a loop's back edge, can still take away a parent.
    for (uint32_t phi : s.phis) {
        if (!removed(phi) && !fixPhi(phi)) {
            return false;
        }
    }
    compact(optimize);
    return true;
}

// The shader is only read; everything that changes is in outWords and the calling thread's
// scratch, so each concurrent call needs its own outWords.
bool SpirvShader::specialize(const Glint::SpecConstant* constants, uint32_t constantCount,
                             std::vector<uint32_t>& outWords, bool optimize) const {
    SpirvSpecializer specializer(*this, outWords, tScratch);
    return specializer.run(constants, constantCount, optimize);
}

} // namespace Glint
