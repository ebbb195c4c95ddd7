// The binary, unary and store operations of the live generator. Every request
// is checked whole before the first byte is emitted, so a refused instruction
// leaves nothing behind.
#include <cmath>

#include "emit/assembler.h"
#include "live/conversions.h"
#include "live/locations.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator {

using namespace emit;
using live::is_float_view;
using live::is_gpr;
using live::is_high_word;
using live::is_immediate;
using live::is_word_view;
using live::location;
using B = BinaryKind;
using U = UnaryKind;

namespace {

// These are the MIPS ELF relocation numbers for the two halves of an address. A reloc_type of 0
// means the instruction has no relocation.
constexpr uint8_t kRelocHi16 = 5;
constexpr uint8_t kRelocLo16 = 6;

// This is a range test on the enum's order, so a load kind added outside LoadDword to
// LoadWordRight would not count as a load and would lose its relocation support.
bool is_load(BinaryKind kind) {
    return kind >= B::LoadDword && kind <= B::LoadWordRight;
}

// UnorderedOrLessEqualDouble must stay the last enumerator, as anything above it is refused.
// Unused45 is a hole inside the range and is refused by name.
bool known_binary_kind(BinaryKind kind) {
    return kind <= B::UnorderedOrLessEqualDouble && kind != B::Unused45;
}

// Unlike the branch version, this gives the condition itself, not its opposite. The default stands
// for GreaterEqual, so callers may pass only the six integer comparisons.
Cond integer_condition(BinaryKind kind, bool is_signed) {
    switch (kind) {
        case B::Equal:
            return Cond::Equal;
        case B::NotEqual:
            return Cond::NotEqual;
        case B::Less:
            return is_signed ? Cond::Less : Cond::Below;
        case B::LessEqual:
            return is_signed ? Cond::LessEqual : Cond::BelowEqual;
        case B::Greater:
            return is_signed ? Cond::Greater : Cond::Above;
        default:
            return is_signed ? Cond::GreaterEqual : Cond::AboveEqual;
    }
}

struct FloatCompare {
    FCond cond;
    Precision precision;
};

// An empty result means the kind is no float comparison, and emit_binary_kind then goes on to its
// switch.
std::optional<FloatCompare> float_compare(BinaryKind kind) {
    switch (kind) {
        case B::EqualFloat:
            return FloatCompare{FCond::Equal, Precision::F32};
        case B::LessFloat:
            return FloatCompare{FCond::Less, Precision::F32};
        case B::LessEqualFloat:
            return FloatCompare{FCond::LessEqual, Precision::F32};
        case B::EqualDouble:
            return FloatCompare{FCond::Equal, Precision::F64};
        case B::LessDouble:
            return FloatCompare{FCond::Less, Precision::F64};
        case B::LessEqualDouble:
            return FloatCompare{FCond::LessEqual, Precision::F64};
        case B::UnorderedFloat:
            return FloatCompare{FCond::Unordered, Precision::F32};
        case B::UnorderedOrEqualFloat:
            return FloatCompare{FCond::UnorderedOrEqual, Precision::F32};
        case B::UnorderedOrLessFloat:
            return FloatCompare{FCond::UnorderedOrLess, Precision::F32};
        case B::UnorderedOrLessEqualFloat:
            return FloatCompare{FCond::UnorderedOrLessEqual, Precision::F32};
        case B::UnorderedDouble:
            return FloatCompare{FCond::Unordered, Precision::F64};
        case B::UnorderedOrEqualDouble:
            return FloatCompare{FCond::UnorderedOrEqual, Precision::F64};
        case B::UnorderedOrLessDouble:
            return FloatCompare{FCond::UnorderedOrLess, Precision::F64};
        case B::UnorderedOrLessEqualDouble:
            return FloatCompare{FCond::UnorderedOrLessEqual, Precision::F64};
        default:
            return std::nullopt;
    }
}

// No separate code is emitted for an accepted transform. The width of the operation covers it, or,
// for the integer comparisons, the condition chosen from AsSigned64.
bool allowed_first_transform(UnaryKind t) {
    return t == U::Copy || t == U::ZeroExtend32 || t == U::AsSigned64 || t == U::AsUnsigned64;
}

// The shift masks are left to the Mshl, Mlshr and Mashr operations at their own width.
// ShiftRightArith32 is the exception and masks its count itself.
bool allowed_second_transform(UnaryKind t) {
    return t == U::Copy || t == U::AsSigned64 || t == U::AsUnsigned64 || t == U::MaskLow5 || t == U::MaskLow6;
}

bool binary_request_valid(const BinaryOperation& op, const InstructionFields& f) {
    if (is_word_view(op.operands[0]) || is_word_view(op.operands[1])) {
        return false;
    }
    // A word view can only be the target of LoadWord, whose final move is narrowed to 32 bits for
    // it.
    if (is_word_view(op.output) && op.kind != B::LoadWord) {
        return false;
    }
    if (is_high_word(op.output) || is_high_word(op.operands[0]) || is_high_word(op.operands[1])) {
        return false;
    }
    // A relocation replaces the second operand with the low half of an address. That makes sense
    // only where this operand is an immediate added to a base, as in the two additions and the
    // loads.
    if (f.reloc_type != 0 && (f.reloc_type != kRelocLo16 || !is_immediate(op.operands[1]) ||
                              !(op.kind == B::Add32 || op.kind == B::Add64 || is_load(op.kind)))) {
        return false;
    }
    return allowed_first_transform(op.operand_transforms[0]) && allowed_second_transform(op.operand_transforms[1]) &&
           known_binary_kind(op.kind);
}

// FloorLongFromDouble must stay the last enumerator, or the kinds after it would be refused.
bool known_unary_kind(UnaryKind kind) {
    return kind <= U::FloorLongFromDouble;
}

// These kinds only describe how an operand is read. As operations of their own they have no case
// in emit_unary_kind, so they are refused beforehand.
bool transform_only(UnaryKind kind) {
    return kind == U::ZeroExtend32 || kind == U::AsSigned64 || kind == U::AsUnsigned64 || kind == U::MaskLow5 ||
           kind == U::MaskLow6;
}

bool unary_request_valid(const UnaryOperation& op, const InstructionFields& f) {
    if ((is_word_view(op.output) && is_word_view(op.input)) || is_high_word(op.output) || is_high_word(op.input)) {
        return false;
    }
    // The high half of an address can only go into a load-upper-immediate that takes its 16-bit
    // immediate.
    if (f.reloc_type != 0 &&
        !(op.kind == U::LoadUpperImmediate && op.input == OperandKind::ImmZeroExt16 && f.reloc_type == kRelocHi16)) {
        return false;
    }
    // emit_unary_kind reads the immediate's value straight out of the operand, which a register or
    // memory operand could not supply.
    if (op.kind == U::LoadUpperImmediate && !is_immediate(op.input)) {
        return false;
    }
    return known_unary_kind(op.kind) && !transform_only(op.kind);
}

} // namespace

// R0 = the relocated address: the section's run-time address, read when the
// code runs, plus the target's offset.
void LiveGenerator::emit_relocated_address(const InstructionFields& f) {
    Assembler& a = *assembler_;
    const uint32_t* table =
        f.reloc_is_reference ? inputs_.reference_section_addresses : inputs_.local_section_addresses;
    // The address of the table element is fixed in the code while its content is read on each run,
    // so a section address may change but the table must stay where it is.
    a.mov(Width::W64, reg(Reg::R0),
          imm(static_cast<int64_t>(reinterpret_cast<uintptr_t>(table + f.reloc_section_index))));
    a.load(Access::S32, Reg::R0, mem(Reg::R0));
    if (f.reloc_section_offset != 0) {
        // The sum wraps at 32 bits and is then sign-extended again, the form guest addresses have
        // in registers: 0x80FFFFF0 + 0x20 gives 0xFFFFFFFF81000010.
        a.op2(Op2::Add, Width::W32, reg(Reg::R0), reg(Reg::R0), imm(f.reloc_section_offset));
        a.mov_sx32(reg(Reg::R0), reg(Reg::R0));
    }
}

void LiveGenerator::process_binary_op(const BinaryOperation& op, const InstructionFields& f) {
    // An operation whose result goes to register zero emits nothing and succeeds. This test comes
    // before validation, so even a kind that would be refused passes here.
    if (live::writes_register_zero(op.output, f)) {
        return;
    }
    const uint32_t* table =
        f.reloc_is_reference ? inputs_.reference_section_addresses : inputs_.local_section_addresses;
    if (!binary_request_valid(op, f) || (f.reloc_type != 0 && table == nullptr)) {
        fail();
        return;
    }
    emit_binary_kind(op, f);
}

void LiveGenerator::emit_binary_kind(const BinaryOperation& op, const InstructionFields& f) {
    Assembler& a = *assembler_;
    // R1 is the scratch register for all three locations, which leaves R0 free for addresses and
    // intermediate results.
    const Operand d = location(a, op.output, f, Reg::R1);
    const Operand first = location(a, op.operands[0], f, Reg::R1);
    Operand second = location(a, op.operands[1], f, Reg::R1);
    if (f.reloc_type != 0) {
        emit_relocated_address(f);
        // Only the low 16 bits are used, as a signed number: for 0x80018000 the second operand
        // becomes -0x8000. The matching upper half in emit_unary_kind makes up for the sign.
        a.mov_sx16(reg(Reg::R0), reg(Reg::R0));
        second = reg(Reg::R0);
    }
    const auto r0 = reg(Reg::R0);
    const auto guest = mem_indexed(Reg::S0, Reg::R0);
    // Registers hold 32-bit results sign-extended, so the sum is formed in R0 and widened into the
    // target: 0x7FFFFFFF + 1 gives 0xFFFFFFFF80000000.
    const auto arith32 = [&](Op2 o) {
        a.op2(o, Width::W32, r0, first, second);
        a.mov_sx32(d, r0);
    };
    if (const auto fc = float_compare(op.kind)) {
        a.fcompare_to(fc->cond, fc->precision, d, first, second);
        return;
    }
    switch (op.kind) {
        case B::Add32:
            return arith32(Op2::Add);
        case B::Sub32:
            return arith32(Op2::Sub);
        case B::Add64:
            return a.op2(Op2::Add, Width::W64, d, first, second);
        case B::Sub64:
            return a.op2(Op2::Sub, Width::W64, d, first, second);
        case B::AddFloat:
        case B::AddDouble:
        case B::SubFloat:
        case B::SubDouble:
        case B::MulFloat:
        case B::MulDouble:
        case B::DivFloat:
        case B::DivDouble: {
            // This relies on the enum alternating single and double in the order add, subtract,
            // multiply, divide, and on FOp2 using the same order. MulDouble has index 5: odd, so
            // F64, and 5 / 2 = 2 selects the third operation.
            const int index = static_cast<int>(op.kind) - static_cast<int>(B::AddFloat);
            const Precision p = index % 2 == 0 ? Precision::F32 : Precision::F64;
            return a.fop2(static_cast<FOp2>(index / 2), p, d, first, second);
        }
        case B::And:
            return a.op2(Op2::And, Width::W64, d, first, second);
        case B::Or:
            return a.op2(Op2::Or, Width::W64, d, first, second);
        case B::Xor:
            return a.op2(Op2::Xor, Width::W64, d, first, second);
        case B::Nor:
            // There is no direct NOR here: the OR is built in R0, and XOR with -1 flips all its
            // bits.
            a.op2(Op2::Or, Width::W64, r0, first, second);
            return a.op2(Op2::Xor, Width::W64, d, r0, imm(-1));
        case B::ShiftLeft32:
            return arith32(Op2::Mshl);
        case B::ShiftLeft64:
            return a.op2(Op2::Mshl, Width::W64, d, first, second);
        case B::ShiftRightLogical32:
            return arith32(Op2::Mlshr);
        case B::ShiftRightLogical64:
            return a.op2(Op2::Mlshr, Width::W64, d, first, second);
        case B::ShiftRightArith32:
            // The 64-bit value shifts, so bits above 31 reach the low word.
            a.op2(Op2::And, Width::W32, r0, second, imm(31));
            // The count was cut to five bits first because a 64-bit shift would accept six. For a
            // register holding 0x180000000, a shift by 4 leaves 0x18000000, where a 32-bit shift
            // would give 0xF8000000.
            a.op2(Op2::Mashr, Width::W64, r0, first, r0);
            return a.mov_sx32(d, r0);
        case B::ShiftRightArith64:
            return a.op2(Op2::Mashr, Width::W64, d, first, second);
        case B::Equal:
        case B::NotEqual:
        case B::Less:
        case B::LessEqual:
        case B::Greater:
        case B::GreaterEqual:
            // The first operand's transform picks the condition. With -1 and 1, Less is true when
            // signed and false when unsigned, where -1 is the largest value.
            a.sub_flags(Width::W64, first, second);
            return a.flag_to(integer_condition(op.kind, op.operand_transforms[0] == U::AsSigned64), d);
        case B::LoadDword:
            // Guest memory is kept as 32-bit words in host order, so a 64-bit load on a
            // little-endian host brings the two words in swapped. The words 0x11223344 and
            // 0x55667788 arrive as 0x5566778811223344, and the rotation puts the first word back
            // on top.
            a.op2(Op2::Add, Width::W64, r0, first, second);
            a.load(Access::B64, Reg::R0, guest);
            a.rotl32(r0, r0);
            return a.mov(Width::W64, d, r0);
        case B::LoadWord:
        case B::LoadWordUnsigned:
            a.op2(Op2::Add, Width::W64, r0, first, second);
            a.load(op.kind == B::LoadWord ? Access::S32 : Access::U32, Reg::R0, guest);
            // A word view gets a 32-bit move, so the other half of its slot keeps its value. A
            // general register takes all 64 bits, already sign- or zero-extended by the load.
            return a.mov(is_word_view(op.output) ? Width::W32 : Width::W64, d, r0);
        case B::LoadHalf:
        case B::LoadHalfUnsigned:
        case B::LoadByte:
        case B::LoadByteUnsigned: {
            const bool half = op.kind == B::LoadHalf || op.kind == B::LoadHalfUnsigned;
            a.op2(Op2::Add, Width::W64, r0, first, second);
            // Within a host-order word the big-endian positions run backwards, so the low address
            // bits are flipped: byte 1 of a word is found at 1 ^ 3 = 2, and the half at offset 0
            // at 2.
            a.op2(Op2::Xor, Width::W64, r0, r0, imm(half ? 2 : 3));
            const Access access = op.kind == B::LoadHalf           ? Access::S16
                                  : op.kind == B::LoadHalfUnsigned ? Access::U16
                                  : op.kind == B::LoadByte         ? Access::S8
                                                                   : Access::U8;
            a.load(access, Reg::R0, guest);
            return a.mov(Width::W64, d, r0);
        }
        case B::LoadDwordLeft:
        case B::LoadDwordRight:
        case B::LoadWordLeft:
        case B::LoadWordRight:
            // The address stays unaligned in R0, because emit_unaligned_load needs its low bits to
            // work out the shift.
            a.op2(Op2::Add, Width::W64, r0, first, second);
            return emit_unaligned_load(op.kind, f);
        case B::ConstantFalse:
            return a.mov(Width::W64, d, imm(0));
        default:
            return; // refused before anything was emitted
    }
}

// The big-endian partial load of lwl/lwr/ldl/ldr with the address in R0:
// the aligned unit shifted into place under a mask, the register's other
// bits kept.
void LiveGenerator::emit_unaligned_load(BinaryKind kind, const InstructionFields& f) {
    // Take the word 0x11223344, register 0xAABBCCDD and offset 1. The left load shifts by 8 bits
    // under mask 0xFFFFFF00 and gives 0x223344DD. The right load shifts by (3 - 1) * 8 = 16 under
    // mask 0x0000FFFF and gives 0xAABB1122.
    Assembler& a = *assembler_;
    const bool dword = kind == B::LoadDwordLeft || kind == B::LoadDwordRight;
    const bool left = kind == B::LoadDwordLeft || kind == B::LoadWordLeft;
    const int64_t k = dword ? 7 : 3;
    const auto r0 = reg(Reg::R0), r1 = reg(Reg::R1), r2 = reg(Reg::R2);
    const Operand d = live::gpr_slot(f.rt);
    // R1 takes the offset within the unit before the next step clears those bits from R0.
    a.op2(Op2::And, Width::W64, r1, r0, imm(k));
    a.op2(Op2::And, Width::W64, r0, r0, imm(~k));
    if (dword) {
        a.load(Access::B64, Reg::R0, mem_indexed(Reg::S0, Reg::R0));
        a.rotl32(r0, r0);
    } else {
        a.load(Access::S32, Reg::R0, mem_indexed(Reg::S0, Reg::R0));
    }
    if (!left) {
        // A right load counts from the unit's last byte, so offset k needs no shift and offset 0
        // the largest.
        a.op2(Op2::Sub, Width::W64, r1, imm(k), r1);
    }
    a.op2(Op2::Mshl, Width::W64, r1, r1, imm(3));
    const Width mask_width = dword ? Width::W64 : Width::W32;
    a.op2(left ? Op2::Mshl : Op2::Mlshr, mask_width, r2, imm(dword ? int64_t{-1} : int64_t{0xFFFFFFFF}), r1);
    if (!dword) {
        // Widening the mask decides the register's upper half. A mask with bit 31 set also covers
        // the upper 32 bits, so they take the loaded word's sign. A right load that shifts has a
        // mask with bit 31 clear, and those bits stay as they were.
        a.mov_sx32(r2, r2);
    }
    a.op2(left ? Op2::Mshl : Op2::Mlshr, Width::W64, r0, r0, r1);
    // The 64-bit shift pushed bits past bit 31, so the sign is taken again from the new bit 31:
    // 0x11883344 shifted by 8 must end as 0xFFFFFFFF88334400.
    if (kind == B::LoadWordLeft) {
        a.mov_sx32(r0, r0);
    }
    a.op2(Op2::And, Width::W64, r0, r0, r2);
    a.not_(Width::W64, r2, r2);
    // The old register value is read here, before the final OR overwrites it.
    a.op2(Op2::And, Width::W64, r2, r2, d);
    a.op2(Op2::Or, Width::W64, d, r2, r0);
}

void LiveGenerator::process_unary_op(const UnaryOperation& op, const InstructionFields& f) {
    // As with binary operations, a result for register zero is dropped before validation and does
    // not fail.
    if (live::writes_register_zero(op.output, f)) {
        return;
    }
    if (!unary_request_valid(op, f) ||
        (f.reloc_type != 0 &&
         (f.reloc_is_reference ? inputs_.reference_section_addresses : inputs_.local_section_addresses) == nullptr)) {
        fail();
        return;
    }
    emit_unary_kind(op, f);
}

void LiveGenerator::emit_unary_kind(const UnaryOperation& op, const InstructionFields& f) {
    Assembler& a = *assembler_;
    Operand d = location(a, op.output, f, Reg::R2);
    const Operand in = location(a, op.input, f, Reg::R2);
    const auto r0 = reg(Reg::R0);
    if (f.reloc_type != 0) {
        emit_relocated_address(f);
        a.mov_sx16(reg(Reg::R1), r0);
        // Subtracting the signed low half rounds the upper half to suit the later signed addition.
        // For 0x80018000 the low half is -0x8000, so the result is 0x80020000, and adding -0x8000
        // gives the address back.
        a.op2(Op2::Sub, Width::W64, d, r0, reg(Reg::R1));
        return;
    }
    if (const auto call = live::conversion_call(op.kind)) {
        // The conversion functions take a double, so a single is widened on its way into FR0 and a
        // double is only moved there.
        if (call->from == Precision::F32) {
            a.fconv(Precision::F64, freg(FReg::FR0), in);
        } else {
            a.fmov(Precision::F64, freg(FReg::FR0), in);
        }
        a.call(call->fn, 0);
        // The call keeps no scratch register: the odd-register pointer again.
        d = location(a, op.output, f, Reg::R2);
        // A 32-bit result is written as one word, so the other half of the target slot is not
        // touched.
        a.mov(call->long_result ? Width::W64 : Width::W32, d, r0);
        return;
    }
    switch (op.kind) {
        case U::Copy:
            // A single is the slot's low word; its other half belongs to another register.
            return a.mov(is_word_view(op.output) || is_float_view(op.output) ? Width::W32 : Width::W64, d, in);
        case U::SignExtend32:
        case U::WordToSigned:
            a.mov_sx32(r0, in);
            return a.mov(Width::W64, d, r0);
        case U::LoadUpperImmediate:
            // The shift is done unsigned and the result is then sign-extended: 0x8001 gives
            // 0xFFFFFFFF80010000.
            return a.mov(Width::W64, d, imm(static_cast<int32_t>(static_cast<uint32_t>(in.imm) << 16)));
        case U::NegFloat:
            return a.fneg(Precision::F32, d, in);
        case U::NegDouble:
            return a.fneg(Precision::F64, d, in);
        case U::AbsFloat:
            return a.fabs(Precision::F32, d, in);
        case U::AbsDouble:
            return a.fabs(Precision::F64, d, in);
        case U::SqrtFloat:
        case U::SqrtDouble: {
            const Precision p = op.kind == U::SqrtFloat ? Precision::F32 : Precision::F64;
            a.fmov(p, freg(FReg::FR0), in);
            a.call(p == Precision::F32 ? reinterpret_cast<const void*>(&live::sqrt_single)
                                       : reinterpret_cast<const void*>(&live::sqrt_double),
                   0);
            a.default_nan(p);
            return a.fmov(p, d, freg(FReg::FR0));
        }
        // The first argument is the precision of the result and the second the width of the
        // integer read, so a word source does not pick up the other half of its slot.
        case U::CvtFloatFromWord:
            return a.fconv_from_int(Precision::F32, Width::W32, d, in);
        case U::CvtDoubleFromWord:
            return a.fconv_from_int(Precision::F64, Width::W32, d, in);
        case U::CvtFloatFromLong:
            return a.fconv_from_int(Precision::F32, Width::W64, d, in);
        case U::CvtDoubleFromLong:
            return a.fconv_from_int(Precision::F64, Width::W64, d, in);
        case U::CvtDoubleFromFloat:
            return a.fconv(Precision::F64, d, in);
        case U::CvtFloatFromDouble:
            return a.fconv(Precision::F32, d, in);
        default:
            return; // the integer conversions are calls, above; the rest was refused
    }
}

void LiveGenerator::process_store_op(const StoreOperation& op, const InstructionFields& f) {
    const uint32_t* table =
        f.reloc_is_reference ? inputs_.reference_section_addresses : inputs_.local_section_addresses;
    // StoreFprWord must stay the last store kind. There is no early exit for register zero as in
    // the other two operations, since storing a zero still changes memory.
    if (op.kind > StoreKind::StoreFprWord || is_high_word(op.value) ||
        (f.reloc_type != 0 && f.reloc_type != kRelocLo16) || (f.reloc_type != 0 && table == nullptr)) {
        fail();
        return;
    }
    Assembler& a = *assembler_;
    const Operand value = location(a, op.value, f, Reg::R1);
    const auto r0 = reg(Reg::R0);
    if (f.reloc_type == 0) {
        // The offset is signed: an immediate of 0xFFFC addresses four bytes below the base
        // register.
        a.op2(Op2::Add, Width::W64, r0, live::gpr_slot(f.rs), imm(static_cast<int16_t>(f.immediate)));
    } else {
        emit_relocated_address(f);
        // The relocated low half takes the immediate's place and is signed like it, so the base
        // register must hold the matching adjusted upper half.
        a.mov_sx16(r0, r0);
        a.op2(Op2::Add, Width::W64, r0, r0, live::gpr_slot(f.rs));
    }
    const auto guest = mem_indexed(Reg::S0, Reg::R0);
    switch (op.kind) {
        case StoreKind::StoreDword:
        case StoreKind::StoreFprDword:
            // This undoes the word swap of LoadDword. The swapped copy is made in R1 so that the
            // guest register itself does not change.
            a.rotl32(reg(Reg::R1), value);
            return a.store(Access::B64, guest, reg(Reg::R1));
        case StoreKind::StoreWord:
        case StoreKind::StoreFprWord:
            return a.store(Access::U32, guest, value);
        case StoreKind::StoreHalf:
            // The same address flip as in the half and byte loads, so a stored value is found
            // again by a load from the same guest address.
            a.op2(Op2::Xor, Width::W64, r0, r0, imm(2));
            return a.store(Access::U16, guest, value);
        case StoreKind::StoreByte:
            a.op2(Op2::Xor, Width::W64, r0, r0, imm(3));
            return a.store(Access::U8, guest, value);
        default:
            return emit_unaligned_store(op.kind, f);
    }
}

// swl/swr/sdl/sdr with the address in R0: the register's bytes shifted into
// place under a mask, the unit's other bytes kept.
void LiveGenerator::emit_unaligned_store(StoreKind kind, const InstructionFields& f) {
    // Take the word 0x11223344 in memory, register 0xAABBCCDD and offset 1. The left store shifts
    // the register right by 8 under mask 0x00FFFFFF and leaves 0x11AABBCC. The right store shifts
    // it left by 16 under mask 0xFFFF0000 and leaves 0xCCDD3344.
    Assembler& a = *assembler_;
    const bool dword = kind == StoreKind::StoreDwordLeft || kind == StoreKind::StoreDwordRight;
    const bool left = kind == StoreKind::StoreDwordLeft || kind == StoreKind::StoreWordLeft;
    const int64_t k = dword ? 7 : 3;
    const auto r0 = reg(Reg::R0), r1 = reg(Reg::R1), r2 = reg(Reg::R2), r3 = reg(Reg::R3);
    const auto unit = mem_indexed(Reg::S0, Reg::R0);
    const Operand value = live::gpr_slot(f.rt);
    a.op2(Op2::And, Width::W64, r1, r0, imm(k));
    // R0 must keep the aligned address until the end, because the same unit is read and then
    // written back. R2 holds the old unit and R3 the shifted value.
    a.op2(Op2::And, Width::W64, r0, r0, imm(~k));
    if (dword) {
        a.load(Access::B64, Reg::R2, unit);
        a.rotl32(r2, r2);
    } else {
        a.load(Access::S32, Reg::R2, unit);
    }
    if (!left) {
        a.op2(Op2::Sub, Width::W64, r1, imm(k), r1);
    }
    a.op2(Op2::Mshl, Width::W64, r1, r1, imm(3));
    // The value shifts at 64 bits, so for a left word store bits from above bit 31 move into the
    // low word. The mask then removes them.
    a.op2(left ? Op2::Mlshr : Op2::Mshl, Width::W64, r3, value, r1);
    const Width mask_width = dword ? Width::W64 : Width::W32;
    // The mask replaces the shift count in R1, so this must follow the value's shift, the other
    // use of the count.
    a.op2(left ? Op2::Mlshr : Op2::Mshl, mask_width, r1, imm(dword ? int64_t{-1} : int64_t{0xFFFFFFFF}), r1);
    a.op2(Op2::And, Width::W64, r3, r3, r1);
    a.not_(Width::W64, r1, r1);
    a.op2(Op2::And, Width::W64, r2, r2, r1);
    if (dword) {
        a.op2(Op2::Or, Width::W64, r3, r3, r2);
        // The unit was put in register order after loading, so its words are swapped back before
        // it is stored.
        a.rotl32(r3, r3);
        a.store(Access::B64, unit, r3);
    } else {
        // Only the low 32 bits are merged and stored, so whatever the mask left in the upper half
        // of R2 does not matter.
        a.op2(Op2::Or, Width::W32, r3, r3, r2);
        a.store(Access::U32, unit, r3);
    }
}

} // namespace Xlator
