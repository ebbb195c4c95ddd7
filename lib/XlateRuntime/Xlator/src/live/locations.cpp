/*
 * Turns an operand kind and an instruction's fields into the place that generated code reads or
 * writes. The small predicates sort the kinds into families, register_of picks the field that
 * holds the number, and location combines the two into an immediate, a saved register or a context
 * slot. Only an odd word view makes location emit code of its own.
 */
#include "live/locations.h"

namespace Xlator::live {

using K = OperandKind;

bool is_gpr(OperandKind kind) {
    return kind == K::GprRd || kind == K::GprRs || kind == K::GprRt;
}

bool is_word_view(OperandKind kind) {
    return kind == K::FprFdWord || kind == K::FprFsWord || kind == K::FprFtWord;
}

bool is_high_word(OperandKind kind) {
    return kind == K::FprFdWordHigh || kind == K::FprFsWordHigh || kind == K::FprFtWordHigh;
}

bool is_immediate(OperandKind kind) {
    return kind == K::ImmZeroExt16 || kind == K::ImmSignExt16 || kind == K::ShiftAmount ||
           kind == K::ShiftAmountPlus32 || kind == K::ZeroValue;
}

bool is_float_view(OperandKind kind) {
    return kind == K::FprFdFloat || kind == K::FprFsFloat || kind == K::FprFtFloat;
}

uint32_t register_of(OperandKind kind, const InstructionFields& fields) {
    switch (kind) {
        case K::GprRd:
            return fields.rd;
        case K::GprRs:
            return fields.rs;
        case K::GprRt:
            return fields.rt;
        case K::FprFdFloat:
        case K::FprFdDouble:
        case K::FprFdWord:
        case K::FprFdWordHigh:
        case K::FprFdDword:
            return fields.fd;
        case K::FprFsFloat:
        case K::FprFsDouble:
        case K::FprFsWord:
        case K::FprFsWordHigh:
        case K::FprFsDword:
            return fields.fs;
        case K::FprFtFloat:
        case K::FprFtDouble:
        case K::FprFtWord:
        case K::FprFtWordHigh:
        case K::FprFtDword:
            return fields.ft;
        // Kinds that name no register give 0, the same answer as register 0, so the kind has to be
        // tested as well, as writes_register_zero does with is_gpr.
        default:
            return 0;
    }
}

bool writes_register_zero(OperandKind output, const InstructionFields& fields) {
    return is_gpr(output) && register_of(output, fields) == 0;
}

emit::Operand location(emit::Assembler& assembler, OperandKind kind, const InstructionFields& fields,
                       emit::Reg odd_scratch) {
    switch (kind) {
        case K::ImmZeroExt16:
            return emit::imm(fields.immediate);
        case K::ImmSignExt16:
            // The cast makes 0xFFFC into -4; the zero-extended kind above keeps it as 65532.
            return emit::imm(static_cast<int16_t>(fields.immediate));
        case K::ShiftAmount:
            return emit::imm(fields.sa);
        case K::ShiftAmountPlus32:
            return emit::imm(fields.sa + 32);
        case K::ZeroValue:
            return emit::imm(0);
        case K::FpConditionFlag:
            return emit::reg(kConditionFlag);
        case K::HiRegister:
            return emit::reg(kHi);
        case K::LoRegister:
            return emit::reg(kLo);
        default:
            break;
    }
    const uint32_t n = register_of(kind, fields);
    if (is_gpr(kind)) {
        return gpr_slot(n);
    }
    // Register 1 is at offset 0 from the pointer and register 5 at offset 32. Even word views and
    // the float, double and dword views use their own slot instead. The load is emitted at once,
    // so the scratch register must keep its value until the operand is used, and two odd operands
    // in use together need two different ones.
    if (is_word_view(kind) && (n & 1) != 0) {
        // Odd word views move with the FR bit: the runtime keeps the pointer current.
        assembler.mov(emit::Width::W64, emit::reg(odd_scratch), emit::mem(emit::Reg::S1, kOddPointer));
        return emit::mem(odd_scratch, static_cast<int32_t>(8 * (n - 1)));
    }
    return fpr_slot(n);
}

} // namespace Xlator::live
