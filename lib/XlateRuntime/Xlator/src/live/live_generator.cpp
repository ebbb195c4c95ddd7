/*
 * Emits host code for the multiplies and divides and for moves to and from the COP0 status and the
 * rounding mode. Operands are read from context slots behind S1 into scratch registers and worked
 * on there; 32-bit results are stored sign-extended. HI and LO live in saved registers, so they
 * survive the calls that the status and rounding moves make. The generator starts with one start
 * slot per function, which the link at the end of the mod relies on.
 */
#include "xlate/xlator/live_generator.h"

#include <limits>

#include "emit/assembler.h"
#include "live/generator_state.h"
#include "live/locations.h"

namespace Xlator {

using namespace emit;
using live::gpr_slot;
using live::kHi;
using live::kLo;

// A slot stays empty until its function is started. One still empty at the link fails any call to
// that function, or else gives a null function pointer in the output.
LiveGenerator::LiveGenerator(std::size_t function_count, const LiveGeneratorInputs& inputs)
    : assembler_(std::make_unique<Assembler>()), inputs_(inputs),
      state_(std::make_unique<LiveGeneratorState>(function_count)) {}

// Defaulted here because unique_ptr needs the complete LiveGeneratorState to delete it.
LiveGenerator::~LiveGenerator() = default;

void LiveGenerator::emit_muldiv(InstrId id, int reg_rs, int reg_rt) {
    Assembler& a = *assembler_;
    const Operand rs = gpr_slot(static_cast<uint32_t>(reg_rs));
    const Operand rt = gpr_slot(static_cast<uint32_t>(reg_rt));
    const auto r0 = reg(Reg::R0), r1 = reg(Reg::R1);
    switch (id) {
        case InstrId::mult:
        case InstrId::multu:
            // Once the operands are widened, the whole product fits in R0: multu of 0xFFFFFFFF by
            // 2 gives 0x1FFFFFFFE, so HI is 1 and LO is 0xFFFFFFFE, sign-extended. Under mult the
            // same bits are -1 times 2, so HI is -1 and LO is -2.
            if (id == InstrId::mult) {
                a.mov_sx32(r0, rs);
                a.mov_sx32(r1, rt);
            } else {
                a.mov_zx32(r0, rs);
                a.mov_zx32(r1, rt);
            }
            a.lmul(id == InstrId::mult);
            a.op2(Op2::Mashr, Width::W64, reg(kHi), r0, imm(32));
            a.mov_sx32(reg(kLo), r0);
            return;
        case InstrId::dmult:
        case InstrId::dmultu:
            a.mov(Width::W64, r0, rs);
            a.mov(Width::W64, r1, rt);
            a.lmul(id == InstrId::dmult);
            a.mov(Width::W64, reg(kHi), r1);
            a.mov(Width::W64, reg(kLo), r0);
            return;
        case InstrId::div:
        case InstrId::divu:
        case InstrId::ddiv:
        case InstrId::ddivu:
            return emit_divide(id, reg_rs, reg_rt);
        default:
            return; // not a multiply or divide: nothing, and no error
    }
}

// A zero divisor gives HI = the dividend and LO = -1 or 1 by its sign (all
// ones unsigned); the most negative value by -1 gives itself, without a fault.
void LiveGenerator::emit_divide(InstrId id, int reg_rs, int reg_rt) {
    Assembler& a = *assembler_;
    const bool wide = id == InstrId::ddiv || id == InstrId::ddivu;
    const bool is_signed = id == InstrId::div || id == InstrId::ddiv;
    const Operand rs = gpr_slot(static_cast<uint32_t>(reg_rs));
    const Operand rt = gpr_slot(static_cast<uint32_t>(reg_rt));
    const auto r0 = reg(Reg::R0), r1 = reg(Reg::R1), r2 = reg(Reg::R2), r3 = reg(Reg::R3);
    if (wide) {
        a.mov(Width::W64, r0, rs);
        a.mov(Width::W64, r1, rt);
    } else if (is_signed) {
        a.mov_sx32(r0, rs);
        a.mov_sx32(r1, rt);
    } else {
        a.mov_zx32(r0, rs);
        a.mov_zx32(r1, rt);
    }
    // The OR is zero only for the most negative dividend with a divisor of -1. A divisor of 1 then
    // gives the wanted quotient and a remainder of 0. The 32-bit div needs no such step: its
    // operands are sign-extended, so -2^31 by -1 is 2^31 in 64 bits, and mov_sx32 turns that back
    // into -2^31.
    if (id == InstrId::ddiv) {
        a.op2(Op2::Xor, Width::W64, r2, r0, imm(std::numeric_limits<int64_t>::min()));
        a.op2(Op2::Xor, Width::W64, r3, r1, imm(-1));
        a.op2(Op2::Or, Width::W64, r2, r2, r3);
        a.select(Cond::Equal, Reg::R1, imm(1));
    }
    const Label zero = a.new_label();
    const Label end = a.new_label();
    // Tested before the divide, since a host divide by zero can fault.
    a.compare_jump(Cond::Equal, Width::W64, r1, imm(0), zero);
    a.divmod(id == InstrId::ddivu ? DivMod::UW : id == InstrId::divu ? DivMod::U32 : DivMod::SW);
    if (wide) {
        a.mov(Width::W64, reg(kHi), r1);
        a.mov(Width::W64, reg(kLo), r0);
    } else {
        a.mov_sx32(reg(kHi), r1);
        a.mov_sx32(reg(kLo), r0);
    }
    a.jump(end);
    a.bind(zero);
    if (wide) {
        a.mov(Width::W64, reg(kHi), r0);
    } else {
        a.mov_sx32(reg(kHi), r0);
    }
    // R0 still holds the dividend. For 5, the NOT is negative, the shift gives -1 and the OR keeps
    // it; for -5, the NOT is 4, the shift gives 0 and the OR makes it 1. A dividend of 0 gives -1.
    if (is_signed) {
        a.not_(Width::W64, reg(kLo), r0);
        a.op2(Op2::Mashr, Width::W64, reg(kLo), reg(kLo), imm(63));
        a.op2(Op2::Or, Width::W64, reg(kLo), reg(kLo), imm(1));
    } else {
        a.mov(Width::W64, reg(kLo), imm(-1));
    }
    a.bind(end);
}

void LiveGenerator::emit_cop0_status_read(int r) {
    // Register 0 has no slot to write, as gpr_slot gives a constant for it. Testing it first also
    // means that such a read needs no callback.
    if (r == 0) {
        return;
    }
    if (inputs_.cop0_status_read == nullptr) {
        return fail();
    }
    Assembler& a = *assembler_;
    a.mov(Width::W64, reg(Reg::R0), reg(Reg::S1));
    a.call(reinterpret_cast<const void*>(inputs_.cop0_status_read), 1);
    // A 32-bit result leaves the host register's upper half undefined.
    a.mov_sx32(reg(Reg::R0), reg(Reg::R0));
    a.mov(Width::W64, gpr_slot(static_cast<uint32_t>(r)), reg(Reg::R0));
}

void LiveGenerator::emit_cop0_status_write(int r) {
    if (inputs_.cop0_status_write == nullptr) {
        return fail();
    }
    Assembler& a = *assembler_;
    a.mov(Width::W64, reg(Reg::R0), reg(Reg::S1));
    a.mov(Width::W64, reg(Reg::R1), gpr_slot(static_cast<uint32_t>(r)));
    a.call(reinterpret_cast<const void*>(inputs_.cop0_status_write), 2);
}

void LiveGenerator::emit_cop1_cs_read(int r) {
    if (r == 0) {
        return;
    }
    Assembler& a = *assembler_;
    a.call(reinterpret_cast<const void*>(&get_rounding_mode), 0);
    a.mov_sx32(gpr_slot(static_cast<uint32_t>(r)), reg(Reg::R0));
}

void LiveGenerator::emit_cop1_cs_write(int r) {
    Assembler& a = *assembler_;
    a.mov(Width::W64, reg(Reg::R0), gpr_slot(static_cast<uint32_t>(r)));
    a.call(reinterpret_cast<const void*>(&set_rounding_mode), 1);
}

// What the live generator leaves out on purpose.
void LiveGenerator::emit_jump_table_addend(const JumpTable&, int) {}
void LiveGenerator::emit_switch_case(int, const std::string&) {}
void LiveGenerator::emit_switch_out_of_range(uint32_t, uint32_t) {}
void LiveGenerator::emit_switch_end() {}
void LiveGenerator::emit_fr_check(int) {}
void LiveGenerator::emit_nan_check(int, bool) {}
void LiveGenerator::emit_note(const std::string&) {}

} // namespace Xlator
