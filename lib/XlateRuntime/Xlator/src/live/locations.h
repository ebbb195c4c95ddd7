// Where each operand kind lives in generated code: context slots through S1,
// the odd-register pointer for odd word views, immediates, and the saved
// registers that hold the condition flag, HI and LO.
#pragma once

#include <cstddef>
#include <cstdint>

#include "emit/assembler.h"
#include "xlate/xlate_context.h"
#include "xlate/xlator/operations.h"

namespace Xlator::live {

inline constexpr int32_t kFprSlots = offsetof(xlate_context, f0);
inline constexpr int32_t kOddPointer = offsetof(xlate_context, f_odd);
inline constexpr emit::Reg kConditionFlag = emit::Reg::S2;
inline constexpr emit::Reg kHi = emit::Reg::S3;
inline constexpr emit::Reg kLo = emit::Reg::S4;

// Register 0 reads as the constant 0.
inline emit::Operand gpr_slot(uint32_t r) {
    return r == 0 ? emit::imm(0) : emit::mem(emit::Reg::S1, static_cast<int32_t>(8 * r));
}
inline emit::Operand fpr_slot(uint32_t n) {
    return emit::mem(emit::Reg::S1, kFprSlots + static_cast<int32_t>(8 * n));
}

bool is_gpr(OperandKind kind);
bool is_word_view(OperandKind kind);
bool is_high_word(OperandKind kind);
bool is_immediate(OperandKind kind);
bool is_float_view(OperandKind kind); // the single-precision kinds
// The register number a register kind names in the fields.
uint32_t register_of(OperandKind kind, const InstructionFields& fields);
// A general register output naming register 0: the write is dropped.
bool writes_register_zero(OperandKind output, const InstructionFields& fields);

// The operand's location; an odd word view first loads the odd-register
// pointer into `odd_scratch`. Never called for a high-word kind.
emit::Operand location(emit::Assembler& assembler, OperandKind kind, const InstructionFields& fields,
                       emit::Reg odd_scratch);

} // namespace Xlator::live
