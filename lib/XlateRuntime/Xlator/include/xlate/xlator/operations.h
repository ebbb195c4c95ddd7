// The translator's operation model: operand kinds, unary, binary and store
// kinds and the records that tie a decoded instruction to them, looked up in
// four tables by instruction id. The generator (xlate/xlator/generator.h)
// receives a record and the instruction's fields for each table-driven
// instruction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "xlate/xlator/decoder.h"

namespace Xlator {

enum class OperandKind : uint32_t {
    GprRd = 0,
    GprRs = 1,
    GprRt = 2,
    FprFdFloat = 3,
    FprFsFloat = 4,
    FprFtFloat = 5,
    FprFdDouble = 6,
    FprFsDouble = 7,
    FprFtDouble = 8,
    FprFdWord = 9, // odd registers through the odd-register pointer
    FprFsWord = 10,
    FprFtWord = 11,
    FprFdWordHigh = 12, // not supported by the live generator
    FprFsWordHigh = 13,
    FprFtWordHigh = 14,
    FprFdDword = 15,
    FprFsDword = 16,
    FprFtDword = 17,
    ImmZeroExt16 = 18,
    ImmSignExt16 = 19,
    ShiftAmount = 20,
    ShiftAmountPlus32 = 21,
    FpConditionFlag = 22,
    HiRegister = 23,
    LoRegister = 24,
    ZeroValue = 25,
};

// Also the per-operand transform of binary operations and branches; kinds 2,
// 3, 4, 6 and 7 occur only as transforms.
enum class UnaryKind : uint32_t {
    Copy = 0,
    SignExtend32 = 1,
    ZeroExtend32 = 2,
    AsSigned64 = 3,
    AsUnsigned64 = 4,
    LoadUpperImmediate = 5,
    MaskLow5 = 6,
    MaskLow6 = 7,
    WordToSigned = 8,
    NegFloat = 9,
    NegDouble = 10,
    AbsFloat = 11,
    AbsDouble = 12,
    SqrtFloat = 13,
    SqrtDouble = 14,
    CvtFloatFromWord = 15,
    CvtWordFromFloat = 16, // in the current rounding mode, as are the other Cvt...From... to integers
    CvtDoubleFromWord = 17,
    CvtWordFromDouble = 18,
    CvtDoubleFromFloat = 19,
    CvtFloatFromDouble = 20,
    CvtDoubleFromLong = 21,
    CvtLongFromDouble = 22,
    CvtFloatFromLong = 23,
    CvtLongFromFloat = 24,
    TruncWordFromFloat = 25,
    TruncWordFromDouble = 26,
    TruncLongFromFloat = 27,
    TruncLongFromDouble = 28,
    // To nearest with halves to even, as round.w and round.l do (xlate/fpu.h).
    RoundWordFromFloat = 29,
    RoundWordFromDouble = 30,
    RoundLongFromFloat = 31,
    RoundLongFromDouble = 32,
    CeilWordFromFloat = 33,
    CeilWordFromDouble = 34,
    CeilLongFromFloat = 35,
    CeilLongFromDouble = 36,
    FloorWordFromFloat = 37,
    FloorWordFromDouble = 38,
    FloorLongFromFloat = 39,
    FloorLongFromDouble = 40,
};

enum class BinaryKind : uint32_t {
    Add32 = 0, // 32-bit results are sign-extended; nothing traps
    Sub32 = 1,
    Add64 = 2,
    Sub64 = 3,
    AddFloat = 4,
    AddDouble = 5,
    SubFloat = 6,
    SubDouble = 7,
    MulFloat = 8,
    MulDouble = 9,
    DivFloat = 10,
    DivDouble = 11,
    And = 12,
    Or = 13,
    Nor = 14,
    Xor = 15,
    ShiftLeft32 = 16,
    ShiftLeft64 = 17,
    ShiftRightLogical32 = 18,
    ShiftRightLogical64 = 19,
    ShiftRightArith32 = 20,
    ShiftRightArith64 = 21,
    // Integer compares: signed when the first transform is AsSigned64.
    Equal = 22,
    NotEqual = 23,
    Less = 24,
    LessEqual = 25,
    Greater = 26,
    GreaterEqual = 27,
    // Ordered compares: 0 when an operand is NaN.
    EqualFloat = 28,
    LessFloat = 29,
    LessEqualFloat = 30,
    EqualDouble = 31,
    LessDouble = 32,
    LessEqualDouble = 33,
    LoadDword = 34,
    LoadWord = 35,
    LoadWordUnsigned = 36,
    LoadHalf = 37,
    LoadHalfUnsigned = 38,
    LoadByte = 39,
    LoadByteUnsigned = 40,
    LoadDwordLeft = 41,
    LoadDwordRight = 42,
    LoadWordLeft = 43,
    LoadWordRight = 44,
    Unused45 = 45, // no row gives it; the live generator refuses it
    ConstantFalse = 46,
    // Unordered compares: 1 when an operand is NaN.
    UnorderedFloat = 47,
    UnorderedOrEqualFloat = 48,
    UnorderedOrLessFloat = 49,
    UnorderedOrLessEqualFloat = 50,
    UnorderedDouble = 51,
    UnorderedOrEqualDouble = 52,
    UnorderedOrLessDouble = 53,
    UnorderedOrLessEqualDouble = 54,
};

// The address is always rs plus the sign-extended immediate.
enum class StoreKind : uint32_t {
    StoreDword = 0,
    StoreDwordLeft = 1,
    StoreDwordRight = 2,
    StoreWord = 3,
    StoreWordLeft = 4,
    StoreWordRight = 5,
    StoreHalf = 6,
    StoreByte = 7,
    StoreFprDword = 8,
    StoreFprWord = 9,
};

struct InstructionFields {
    uint32_t rd = 0;
    uint32_t rs = 0;
    uint32_t rt = 0;
    uint32_t sa = 0;
    uint32_t fd = 0;
    uint32_t fs = 0;
    uint32_t ft = 0;
    uint32_t fp_control_register = 0;
    uint16_t immediate = 0;
    bool reloc_is_reference = false; // the target is a base-program symbol, an import or an event
    uint8_t reloc_type = 0;          // 0, 5 (HI16) or 6 (LO16)
    uint32_t reloc_section_index = 0;
    uint32_t reloc_section_offset = 0;
};

// The fields of a decoded instruction, no relocation.
InstructionFields instruction_fields(const Instruction& instruction);

struct UnaryOperation {
    UnaryKind kind = UnaryKind::Copy;
    OperandKind output = OperandKind::GprRd;
    OperandKind input = OperandKind::GprRs;
    bool needs_fr_check = false;
    bool needs_nan_check = false;
    bool operator==(const UnaryOperation&) const = default;
};

struct BinaryOperation {
    BinaryKind kind = BinaryKind::Add32;
    OperandKind output = OperandKind::GprRd;
    std::array<UnaryKind, 2> operand_transforms{UnaryKind::Copy, UnaryKind::Copy};
    std::array<OperandKind, 2> operands{OperandKind::GprRs, OperandKind::GprRt};
    bool needs_fr_check = false;
    bool needs_nan_check = false;
    bool operator==(const BinaryOperation&) const = default;
};

struct StoreOperation {
    StoreKind kind = StoreKind::StoreWord;
    OperandKind value = OperandKind::GprRt;
    bool operator==(const StoreOperation&) const = default;
};

struct ConditionalBranch {
    BinaryKind comparison = BinaryKind::Equal; // one of Equal .. GreaterEqual
    std::array<UnaryKind, 2> operand_transforms{UnaryKind::Copy, UnaryKind::Copy};
    std::array<OperandKind, 2> operands{OperandKind::GprRs, OperandKind::GprRt};
    bool and_link = false; // also writes the return address
    bool likely = false;   // the delay slot runs only when taken
    bool operator==(const ConditionalBranch&) const = default;
};

struct InstrIdHash {
    std::size_t operator()(InstrId id) const { return static_cast<std::size_t>(id); }
};

template <typename Record>
using OperationTable = std::unordered_map<InstrId, Record, InstrIdHash>;

// Built once, on first use, from constant data; never changed, so any number
// of translations read them at once. A missing id is not a table-driven form.
const OperationTable<UnaryOperation>& unary_operations();
const OperationTable<BinaryOperation>& binary_operations();
const OperationTable<ConditionalBranch>& conditional_branches();
const OperationTable<StoreOperation>& store_operations();

// What a floating-point compare kind (ConstantFalse, the ordered and the
// unordered compares of either precision) gives for a and b; a single
// compares as the double it widens to exactly. Empty for any other kind.
std::optional<bool> evaluate_compare(BinaryKind kind, double a, double b);

} // namespace Xlator
