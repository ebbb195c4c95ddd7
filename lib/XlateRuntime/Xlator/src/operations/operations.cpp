/*
 * Describes MIPS instructions as data: four tables map an instruction id to a record of what to
 * compute, on which kinds of operand and with which casts and checks. The constexpr helpers fill
 * in what the rows share, the rows stay in constant arrays, and build turns each array into a
 * lookup table the first time its getter runs. A record names operand kinds, not registers;
 * instruction_fields supplies the numbers of one instruction to go with it. evaluate_compare
 * spells out the floating-point compare kinds in plain C++.
 */
#include "xlate/xlator/operations.h"

#include <cmath>
#include <utility>

namespace Xlator {
namespace {

using I = InstrId;
using O = OperandKind;
using U = UnaryKind;
using B = BinaryKind;
using S = StoreKind;

constexpr bool FR = true;
constexpr bool NaN = true;

constexpr UnaryOperation unary(U kind, O output, O input, bool fr = false, bool nan = false) {
    return {kind, output, input, fr, nan};
}

// The cast ta belongs to operand a and tb to operand b; Copy, the default, takes the operand as it
// is. A row that sets fr or nan has to spell out both casts first, because the arguments go by
// position.
constexpr BinaryOperation binary(B kind, O output, O a, O b, U ta = U::Copy, U tb = U::Copy, bool fr = false,
                                 bool nan = false) {
    return {kind, output, {ta, tb}, {a, b}, fr, nan};
}

// The bool picks only the operand views, while the kind carries its own width, so AddFloat has to
// come with kS and AddDouble with kD.
constexpr BinaryOperation float_op(B kind, bool is_double) {
    return is_double ? binary(kind, O::FprFdDouble, O::FprFsDouble, O::FprFtDouble, U::Copy, U::Copy, FR, NaN)
                     : binary(kind, O::FprFdFloat, O::FprFsFloat, O::FprFtFloat, U::Copy, U::Copy, FR, NaN);
}

// The result goes to the condition flag, which the bc1f and bc1t rows test. The NaN flag stays
// off: a NaN operand has a defined answer here, true for the unordered kinds and false for the
// others.
constexpr BinaryOperation compare(B kind, bool is_double) {
    return is_double ? binary(kind, O::FpConditionFlag, O::FprFsDouble, O::FprFtDouble, U::Copy, U::Copy, FR)
                     : binary(kind, O::FpConditionFlag, O::FprFsFloat, O::FprFtFloat, U::Copy, U::Copy, FR);
}

// The operands are the base register and the signed offset, so an immediate of 0xFFF8 means -8.
// The left and right forms also merge with the old contents of rt, as MIPS defines them, and the
// record does not list that as an operand.
constexpr BinaryOperation load(B kind, O output = O::GprRt, bool fr = false) {
    return binary(kind, output, O::GprRs, O::ImmSignExt16, U::Copy, U::Copy, fr);
}

// Only the first operand takes a cast; the second is rt or zero in the rows below and is copied.
constexpr ConditionalBranch branch(B comparison, O a, O b, U ta, bool link, bool likely) {
    return {comparison, {ta, U::Copy}, {a, b}, link, likely};
}

// The coprocessor moves carry no flag. mfc1 widens the word with its sign, so 0x80000000 arrives
// as 0xFFFFFFFF80000000. Among the floating-point rows, the moves, the conversions from an integer
// and those to a word set FR alone; arithmetic, conversions between float and double, and cvt_l_s
// and cvt_l_d set NaN too. The trunc, round, ceil and floor kinds name their own rounding, while
// in MIPS the cvt forms follow the current rounding mode.
constexpr std::pair<I, UnaryOperation> kUnary[] = {
    {I::lui, unary(U::LoadUpperImmediate, O::GprRt, O::ImmZeroExt16)},
    {I::mthi, unary(U::Copy, O::HiRegister, O::GprRs)},
    {I::mtlo, unary(U::Copy, O::LoRegister, O::GprRs)},
    {I::mfhi, unary(U::Copy, O::GprRd, O::HiRegister)},
    {I::mflo, unary(U::Copy, O::GprRd, O::LoRegister)},
    {I::mtc1, unary(U::Copy, O::FprFsWord, O::GprRt)},
    {I::mfc1, unary(U::WordToSigned, O::GprRt, O::FprFsWord)},
    {I::dmtc1, unary(U::Copy, O::FprFsDword, O::GprRt)},
    {I::dmfc1, unary(U::Copy, O::GprRt, O::FprFsDword)},
    {I::mov_s, unary(U::Copy, O::FprFdFloat, O::FprFsFloat, FR)},
    {I::mov_d, unary(U::Copy, O::FprFdDouble, O::FprFsDouble, FR)},
    {I::neg_s, unary(U::NegFloat, O::FprFdFloat, O::FprFsFloat, FR, NaN)},
    {I::abs_s, unary(U::AbsFloat, O::FprFdFloat, O::FprFsFloat, FR, NaN)},
    {I::sqrt_s, unary(U::SqrtFloat, O::FprFdFloat, O::FprFsFloat, FR, NaN)},
    {I::neg_d, unary(U::NegDouble, O::FprFdDouble, O::FprFsDouble, FR, NaN)},
    {I::abs_d, unary(U::AbsDouble, O::FprFdDouble, O::FprFsDouble, FR, NaN)},
    {I::sqrt_d, unary(U::SqrtDouble, O::FprFdDouble, O::FprFsDouble, FR, NaN)},
    {I::cvt_s_w, unary(U::CvtFloatFromWord, O::FprFdFloat, O::FprFsWord, FR)},
    {I::cvt_w_s, unary(U::CvtWordFromFloat, O::FprFdWord, O::FprFsFloat, FR)},
    {I::cvt_d_w, unary(U::CvtDoubleFromWord, O::FprFdDouble, O::FprFsWord, FR)},
    {I::cvt_w_d, unary(U::CvtWordFromDouble, O::FprFdWord, O::FprFsDouble, FR)},
    {I::cvt_d_s, unary(U::CvtDoubleFromFloat, O::FprFdDouble, O::FprFsFloat, FR, NaN)},
    {I::cvt_s_d, unary(U::CvtFloatFromDouble, O::FprFdFloat, O::FprFsDouble, FR, NaN)},
    {I::cvt_d_l, unary(U::CvtDoubleFromLong, O::FprFdDouble, O::FprFsDword, FR)},
    {I::cvt_l_d, unary(U::CvtLongFromDouble, O::FprFdDword, O::FprFsDouble, FR, NaN)},
    {I::cvt_s_l, unary(U::CvtFloatFromLong, O::FprFdFloat, O::FprFsDword, FR)},
    {I::cvt_l_s, unary(U::CvtLongFromFloat, O::FprFdDword, O::FprFsFloat, FR, NaN)},
    {I::trunc_w_s, unary(U::TruncWordFromFloat, O::FprFdWord, O::FprFsFloat, FR)},
    {I::round_w_s, unary(U::RoundWordFromFloat, O::FprFdWord, O::FprFsFloat, FR)},
    {I::ceil_w_s, unary(U::CeilWordFromFloat, O::FprFdWord, O::FprFsFloat, FR)},
    {I::floor_w_s, unary(U::FloorWordFromFloat, O::FprFdWord, O::FprFsFloat, FR)},
    {I::trunc_w_d, unary(U::TruncWordFromDouble, O::FprFdWord, O::FprFsDouble, FR)},
    {I::round_w_d, unary(U::RoundWordFromDouble, O::FprFdWord, O::FprFsDouble, FR)},
    {I::ceil_w_d, unary(U::CeilWordFromDouble, O::FprFdWord, O::FprFsDouble, FR)},
    {I::floor_w_d, unary(U::FloorWordFromDouble, O::FprFdWord, O::FprFsDouble, FR)},
};

constexpr bool kS = false, kD = true;

// add and addu share a kind, so the record asks for no overflow trap. Variable shifts take the
// value from rt and the amount from rs, masked: 33 shifts by 1 under sllv and by 33 under dsllv.
// srl and srlv drop the upper half first; otherwise 0xFFFFFFFF80000000 shifted by 4 would have
// 0xF8000000 as its low word in place of 0x08000000. sltiu sign-extends its immediate and then
// compares unsigned, so 0xFFFF stands for the largest 64-bit value.
constexpr std::pair<I, BinaryOperation> kBinary[] = {
    {I::addu, binary(B::Add32, O::GprRd, O::GprRs, O::GprRt)},
    {I::add, binary(B::Add32, O::GprRd, O::GprRs, O::GprRt)},
    {I::negu, binary(B::Sub32, O::GprRd, O::GprRs, O::GprRt)}, // rs is register 0
    {I::subu, binary(B::Sub32, O::GprRd, O::GprRs, O::GprRt)},
    {I::sub, binary(B::Sub32, O::GprRd, O::GprRs, O::GprRt)},
    {I::daddu, binary(B::Add64, O::GprRd, O::GprRs, O::GprRt)},
    {I::dadd, binary(B::Add64, O::GprRd, O::GprRs, O::GprRt)},
    {I::dsubu, binary(B::Sub64, O::GprRd, O::GprRs, O::GprRt)},
    {I::dsub, binary(B::Sub64, O::GprRd, O::GprRs, O::GprRt)},
    {I::addi, binary(B::Add32, O::GprRt, O::GprRs, O::ImmSignExt16)},
    {I::addiu, binary(B::Add32, O::GprRt, O::GprRs, O::ImmSignExt16)},
    {I::daddi, binary(B::Add64, O::GprRt, O::GprRs, O::ImmSignExt16)},
    {I::daddiu, binary(B::Add64, O::GprRt, O::GprRs, O::ImmSignExt16)},
    {I::and_, binary(B::And, O::GprRd, O::GprRs, O::GprRt)},
    {I::or_, binary(B::Or, O::GprRd, O::GprRs, O::GprRt)},
    {I::nor, binary(B::Nor, O::GprRd, O::GprRs, O::GprRt)},
    {I::xor_, binary(B::Xor, O::GprRd, O::GprRs, O::GprRt)},
    {I::andi, binary(B::And, O::GprRt, O::GprRs, O::ImmZeroExt16)},
    {I::ori, binary(B::Or, O::GprRt, O::GprRs, O::ImmZeroExt16)},
    {I::xori, binary(B::Xor, O::GprRt, O::GprRs, O::ImmZeroExt16)},
    {I::sllv, binary(B::ShiftLeft32, O::GprRd, O::GprRt, O::GprRs, U::Copy, U::MaskLow5)},
    {I::dsllv, binary(B::ShiftLeft64, O::GprRd, O::GprRt, O::GprRs, U::Copy, U::MaskLow6)},
    {I::srlv, binary(B::ShiftRightLogical32, O::GprRd, O::GprRt, O::GprRs, U::ZeroExtend32, U::MaskLow5)},
    {I::dsrlv, binary(B::ShiftRightLogical64, O::GprRd, O::GprRt, O::GprRs, U::AsUnsigned64, U::MaskLow6)},
    {I::srav, binary(B::ShiftRightArith32, O::GprRd, O::GprRt, O::GprRs, U::AsSigned64, U::MaskLow5)},
    {I::dsrav, binary(B::ShiftRightArith64, O::GprRd, O::GprRt, O::GprRs, U::AsSigned64, U::MaskLow6)},
    {I::sll, binary(B::ShiftLeft32, O::GprRd, O::GprRt, O::ShiftAmount)},
    {I::dsll, binary(B::ShiftLeft64, O::GprRd, O::GprRt, O::ShiftAmount)},
    {I::dsll32, binary(B::ShiftLeft64, O::GprRd, O::GprRt, O::ShiftAmountPlus32)},
    {I::srl, binary(B::ShiftRightLogical32, O::GprRd, O::GprRt, O::ShiftAmount, U::ZeroExtend32)},
    {I::dsrl, binary(B::ShiftRightLogical64, O::GprRd, O::GprRt, O::ShiftAmount, U::AsUnsigned64)},
    {I::dsrl32, binary(B::ShiftRightLogical64, O::GprRd, O::GprRt, O::ShiftAmountPlus32, U::AsUnsigned64)},
    {I::sra, binary(B::ShiftRightArith32, O::GprRd, O::GprRt, O::ShiftAmount, U::AsSigned64)},
    {I::dsra, binary(B::ShiftRightArith64, O::GprRd, O::GprRt, O::ShiftAmount, U::AsSigned64)},
    {I::dsra32, binary(B::ShiftRightArith64, O::GprRd, O::GprRt, O::ShiftAmountPlus32, U::AsSigned64)},
    {I::slt, binary(B::Less, O::GprRd, O::GprRs, O::GprRt, U::AsSigned64, U::AsSigned64)},
    {I::sltu, binary(B::Less, O::GprRd, O::GprRs, O::GprRt, U::AsUnsigned64, U::AsUnsigned64)},
    {I::slti, binary(B::Less, O::GprRt, O::GprRs, O::ImmSignExt16, U::AsSigned64)},
    {I::sltiu, binary(B::Less, O::GprRt, O::GprRs, O::ImmSignExt16, U::AsUnsigned64)},
    {I::add_s, float_op(B::AddFloat, kS)},
    {I::sub_s, float_op(B::SubFloat, kS)},
    {I::mul_s, float_op(B::MulFloat, kS)},
    {I::div_s, float_op(B::DivFloat, kS)},
    {I::add_d, float_op(B::AddDouble, kD)},
    {I::sub_d, float_op(B::SubDouble, kD)},
    {I::mul_d, float_op(B::MulDouble, kD)},
    {I::div_d, float_op(B::DivDouble, kD)},
    // The signalling forms compare as the quiet ones (the invalid-operation
    // trap is never enabled); the negated forms are the unordered ones.
    {I::c_f_s, compare(B::ConstantFalse, kS)},
    {I::c_sf_s, compare(B::ConstantFalse, kS)},
    {I::c_un_s, compare(B::UnorderedFloat, kS)},
    {I::c_ngle_s, compare(B::UnorderedFloat, kS)},
    {I::c_eq_s, compare(B::EqualFloat, kS)},
    {I::c_seq_s, compare(B::EqualFloat, kS)},
    {I::c_ueq_s, compare(B::UnorderedOrEqualFloat, kS)},
    {I::c_ngl_s, compare(B::UnorderedOrEqualFloat, kS)},
    {I::c_olt_s, compare(B::LessFloat, kS)},
    {I::c_lt_s, compare(B::LessFloat, kS)},
    {I::c_ult_s, compare(B::UnorderedOrLessFloat, kS)},
    {I::c_nge_s, compare(B::UnorderedOrLessFloat, kS)},
    {I::c_ole_s, compare(B::LessEqualFloat, kS)},
    {I::c_le_s, compare(B::LessEqualFloat, kS)},
    {I::c_ule_s, compare(B::UnorderedOrLessEqualFloat, kS)},
    {I::c_ngt_s, compare(B::UnorderedOrLessEqualFloat, kS)},
    {I::c_f_d, compare(B::ConstantFalse, kD)},
    {I::c_df_d, compare(B::ConstantFalse, kD)},
    {I::c_un_d, compare(B::UnorderedDouble, kD)},
    {I::c_ngle_d, compare(B::UnorderedDouble, kD)},
    {I::c_eq_d, compare(B::EqualDouble, kD)},
    {I::c_deq_d, compare(B::EqualDouble, kD)},
    {I::c_ueq_d, compare(B::UnorderedOrEqualDouble, kD)},
    {I::c_ngl_d, compare(B::UnorderedOrEqualDouble, kD)},
    {I::c_olt_d, compare(B::LessDouble, kD)},
    {I::c_lt_d, compare(B::LessDouble, kD)},
    {I::c_ult_d, compare(B::UnorderedOrLessDouble, kD)},
    {I::c_nge_d, compare(B::UnorderedOrLessDouble, kD)},
    {I::c_ole_d, compare(B::LessEqualDouble, kD)},
    {I::c_le_d, compare(B::LessEqualDouble, kD)},
    {I::c_ule_d, compare(B::UnorderedOrLessEqualDouble, kD)},
    {I::c_ngt_d, compare(B::UnorderedOrLessEqualDouble, kD)},
    {I::ld, load(B::LoadDword)},
    {I::lw, load(B::LoadWord)},
    {I::lwu, load(B::LoadWordUnsigned)},
    {I::lh, load(B::LoadHalf)},
    {I::lhu, load(B::LoadHalfUnsigned)},
    {I::lb, load(B::LoadByte)},
    {I::lbu, load(B::LoadByteUnsigned)},
    {I::ldl, load(B::LoadDwordLeft)},
    {I::ldr, load(B::LoadDwordRight)},
    {I::lwl, load(B::LoadWordLeft)},
    {I::lwr, load(B::LoadWordRight)},
    {I::lwc1, load(B::LoadWord, O::FprFtWord)},
    {I::ldc1, load(B::LoadDword, O::FprFtDword, FR)},
};

// In MIPS a likely branch runs its delay slot only when taken, and a linking branch writes the
// return address whether it is taken or not.
constexpr bool kLink = true, kLikely = true;

// Compares with zero cast the register to signed: 0xFFFFFFFFFFFFFFFF has to count as -1, and in an
// unsigned compare bgez would always be taken and bltz never. Equality needs no cast, because the
// same bits are equal either way. The bc1 rows compare the condition flag with 0.
constexpr std::pair<I, ConditionalBranch> kBranches[] = {
    {I::beq, branch(B::Equal, O::GprRs, O::GprRt, U::Copy, false, false)},
    {I::beql, branch(B::Equal, O::GprRs, O::GprRt, U::Copy, false, kLikely)},
    {I::bne, branch(B::NotEqual, O::GprRs, O::GprRt, U::Copy, false, false)},
    {I::bnel, branch(B::NotEqual, O::GprRs, O::GprRt, U::Copy, false, kLikely)},
    {I::bgez, branch(B::GreaterEqual, O::GprRs, O::ZeroValue, U::AsSigned64, false, false)},
    {I::bgezl, branch(B::GreaterEqual, O::GprRs, O::ZeroValue, U::AsSigned64, false, kLikely)},
    {I::bgtz, branch(B::Greater, O::GprRs, O::ZeroValue, U::AsSigned64, false, false)},
    {I::bgtzl, branch(B::Greater, O::GprRs, O::ZeroValue, U::AsSigned64, false, kLikely)},
    {I::blez, branch(B::LessEqual, O::GprRs, O::ZeroValue, U::AsSigned64, false, false)},
    {I::blezl, branch(B::LessEqual, O::GprRs, O::ZeroValue, U::AsSigned64, false, kLikely)},
    {I::bltz, branch(B::Less, O::GprRs, O::ZeroValue, U::AsSigned64, false, false)},
    {I::bltzl, branch(B::Less, O::GprRs, O::ZeroValue, U::AsSigned64, false, kLikely)},
    {I::bgezal, branch(B::GreaterEqual, O::GprRs, O::ZeroValue, U::AsSigned64, kLink, false)},
    {I::bgezall, branch(B::GreaterEqual, O::GprRs, O::ZeroValue, U::AsSigned64, kLink, kLikely)},
    {I::bltzal, branch(B::Less, O::GprRs, O::ZeroValue, U::AsSigned64, kLink, false)},
    {I::bltzall, branch(B::Less, O::GprRs, O::ZeroValue, U::AsSigned64, kLink, kLikely)},
    {I::bc1f, branch(B::Equal, O::FpConditionFlag, O::ZeroValue, U::Copy, false, false)},
    {I::bc1fl, branch(B::Equal, O::FpConditionFlag, O::ZeroValue, U::Copy, false, kLikely)},
    {I::bc1t, branch(B::NotEqual, O::FpConditionFlag, O::ZeroValue, U::Copy, false, false)},
    {I::bc1tl, branch(B::NotEqual, O::FpConditionFlag, O::ZeroValue, U::Copy, false, kLikely)},
};

// A row gives the kind of store and the register that supplies the value; the base and offset of
// the address are not part of it.
constexpr std::pair<I, StoreOperation> kStores[] = {
    {I::sd, {S::StoreDword, O::GprRt}},
    {I::sdl, {S::StoreDwordLeft, O::GprRt}},
    {I::sdr, {S::StoreDwordRight, O::GprRt}},
    {I::sw, {S::StoreWord, O::GprRt}},
    {I::swl, {S::StoreWordLeft, O::GprRt}},
    {I::swr, {S::StoreWordRight, O::GprRt}},
    {I::sh, {S::StoreHalf, O::GprRt}},
    {I::sb, {S::StoreByte, O::GprRt}},
    {I::sdc1, {S::StoreFprDword, O::FprFtDword}},
    {I::swc1, {S::StoreFprWord, O::FprFtWord}},
};

// Taking the array by reference keeps its length in the type, so a new row needs no count changed
// anywhere.
template <typename Record, std::size_t N>
OperationTable<Record> build(const std::pair<I, Record> (&rows)[N]) {
    return OperationTable<Record>(std::begin(rows), std::end(rows));
}

} // namespace

// The static is built once, on the first call, even with several threads. A static initializer
// elsewhere can therefore call this before kTablesBuilt is set and still get a full table. The
// other three getters work the same way.
const OperationTable<UnaryOperation>& unary_operations() {
    static const OperationTable<UnaryOperation> table = build(kUnary);
    return table;
}

const OperationTable<BinaryOperation>& binary_operations() {
    static const OperationTable<BinaryOperation> table = build(kBinary);
    return table;
}

const OperationTable<ConditionalBranch>& conditional_branches() {
    static const OperationTable<ConditionalBranch> table = build(kBranches);
    return table;
}

const OperationTable<StoreOperation>& store_operations() {
    static const OperationTable<StoreOperation> table = build(kStores);
    return table;
}

namespace {
// Built before the program's main code runs, as the translator expects.
[[maybe_unused]] const bool kTablesBuilt =
    (unary_operations(), binary_operations(), conditional_branches(), store_operations(), true);
} // namespace

// Each field is read whatever the instruction's format, though the encodings overlap: fs uses the
// bits of rd, ft those of rt and fd those of sa. The operand kinds in the record decide which of
// them mean something. They also settle the sign of the immediate, through ImmSignExt16 or
// ImmZeroExt16.
InstructionFields instruction_fields(const Instruction& instruction) {
    InstructionFields fields;
    fields.rd = instruction.rd();
    fields.rs = instruction.rs();
    fields.rt = instruction.rt();
    fields.sa = instruction.sa();
    fields.fd = instruction.fd();
    fields.fs = instruction.fs();
    fields.ft = instruction.ft();
    fields.fp_control_register = instruction.fp_control_register();
    fields.immediate = instruction.immediate();
    return fields;
}

// Float kinds share the double path because widening a float to double is exact and changes no
// comparison. With a = 1 and b = NaN, LessFloat gives false and UnorderedOrLessFloat true; with a
// = 1 and b = 2 both give true.
std::optional<bool> evaluate_compare(BinaryKind kind, double a, double b) {
    const bool unordered = std::isnan(a) || std::isnan(b);
    switch (kind) {
        case B::ConstantFalse:
            return false;
        case B::EqualFloat:
        case B::EqualDouble:
            return !unordered && a == b;
        case B::LessFloat:
        case B::LessDouble:
            return !unordered && a < b;
        case B::LessEqualFloat:
        case B::LessEqualDouble:
            return !unordered && a <= b;
        case B::UnorderedFloat:
        case B::UnorderedDouble:
            return unordered;
        case B::UnorderedOrEqualFloat:
        case B::UnorderedOrEqualDouble:
            // C++ makes ==, < and <= false when an operand is NaN, so the test of unordered is
            // what turns these kinds true.
            return unordered || a == b;
        case B::UnorderedOrLessFloat:
        case B::UnorderedOrLessDouble:
            return unordered || a < b;
        case B::UnorderedOrLessEqualFloat:
        case B::UnorderedOrLessEqualDouble:
            return unordered || a <= b;
        default:
            // An empty result says that the kind is not a floating-point compare, which false
            // could not show.
            return std::nullopt;
    }
}

} // namespace Xlator
