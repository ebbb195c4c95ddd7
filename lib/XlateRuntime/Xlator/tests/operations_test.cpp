// The four operation tables row by row, the compare kinds' meaning and the
// generator's dispatch table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "xlate/xlator/generator.h"
#include "xlate/xlator/operations.h"

namespace Xlator::test {
namespace {

using O = OperandKind;
using U = UnaryKind;
using B = BinaryKind;
using S = StoreKind;

// Turns an instruction's printed name into its id, so the expected rows can be written with the
// mnemonics an assembler uses. The map is built on the first call by running mnemonic() over the
// ids from 1 up to, but not including, count, and it is kept for later calls.
InstrId id_of(const std::string& text) {
    static const std::map<std::string, InstrId> ids = [] {
        std::map<std::string, InstrId> out;
        for (std::size_t i = 1; i < static_cast<std::size_t>(InstrId::count); ++i) {
            // emplace leaves an existing entry alone, so if two ids print the same name the
            // lower-numbered one is found.
            out.emplace(std::string(mnemonic(static_cast<InstrId>(i))), static_cast<InstrId>(i));
        }
        return out;
    }();
    // An unknown name gives InstrId::invalid instead of throwing, which lets expect_rows fail with
    // the misspelt or missing mnemonic in its message.
    const auto it = ids.find(text);
    return it == ids.end() ? InstrId::invalid : it->second;
}

// Compares a table with its expected rows in both directions. Each expected row has to be found
// and equal, and since both sizes must match count, a table row that nobody listed shows up as a
// size difference. That reasoning needs distinct names in rows: a name listed twice would use up
// the place of another row.
template <typename Record>
void expect_rows(const OperationTable<Record>& table, const std::vector<std::pair<std::string, Record>>& rows,
                 std::size_t count) {
    // The two sizes are checked apart, so a failure tells whether the table or the expected list
    // has the wrong length. Adding an instruction means changing the table, the list and the count
    // passed by the caller.
    EXPECT_EQ(table.size(), count);
    EXPECT_EQ(rows.size(), count);
    for (const auto& [name, expected] : rows) {
        const InstrId id = id_of(name);
        // The ASSERT forms return from this helper at the first bad name, before the iterator
        // below could be dereferenced at end(). They don't stop the calling test, which goes on
        // with whatever follows the call.
        ASSERT_NE(id, InstrId::invalid) << name;
        const auto it = table.find(id);
        ASSERT_NE(it, table.end()) << name;
        // Compared through the record's own operator== inside EXPECT_TRUE, so a mismatch reports
        // the mnemonic and not the contents of the two records.
        EXPECT_TRUE(it->second == expected) << name;
    }
}

// Each row reads as kind, output operand, input operand, then the fr and nan flags. Every row with
// the nan flag also has the fr flag, but not the reverse: mov.s and the conversions to or from a
// word carry fr alone. The moves between general and floating registers carry neither. mtc1 is a
// plain Copy while mfc1 is WordToSigned, because MIPS sign-extends the word it puts into a 64-bit
// general register.
TEST(OperationTables, UnaryRows) {
    // The underscore stands for false, so the flags that are set stand out in the columns.
    const bool F = true, N = true, _ = false;
    auto u = [](U k, O o, O i, bool fr, bool nan) { return UnaryOperation{k, o, i, fr, nan}; };
    expect_rows(unary_operations(),
                {
                    {"lui", u(U::LoadUpperImmediate, O::GprRt, O::ImmZeroExt16, _, _)},
                    {"mthi", u(U::Copy, O::HiRegister, O::GprRs, _, _)},
                    {"mtlo", u(U::Copy, O::LoRegister, O::GprRs, _, _)},
                    {"mfhi", u(U::Copy, O::GprRd, O::HiRegister, _, _)},
                    {"mflo", u(U::Copy, O::GprRd, O::LoRegister, _, _)},
                    {"mtc1", u(U::Copy, O::FprFsWord, O::GprRt, _, _)},
                    {"mfc1", u(U::WordToSigned, O::GprRt, O::FprFsWord, _, _)},
                    {"dmtc1", u(U::Copy, O::FprFsDword, O::GprRt, _, _)},
                    {"dmfc1", u(U::Copy, O::GprRt, O::FprFsDword, _, _)},
                    {"mov.s", u(U::Copy, O::FprFdFloat, O::FprFsFloat, F, _)},
                    {"mov.d", u(U::Copy, O::FprFdDouble, O::FprFsDouble, F, _)},
                    {"neg.s", u(U::NegFloat, O::FprFdFloat, O::FprFsFloat, F, N)},
                    {"abs.s", u(U::AbsFloat, O::FprFdFloat, O::FprFsFloat, F, N)},
                    {"sqrt.s", u(U::SqrtFloat, O::FprFdFloat, O::FprFsFloat, F, N)},
                    {"neg.d", u(U::NegDouble, O::FprFdDouble, O::FprFsDouble, F, N)},
                    {"abs.d", u(U::AbsDouble, O::FprFdDouble, O::FprFsDouble, F, N)},
                    {"sqrt.d", u(U::SqrtDouble, O::FprFdDouble, O::FprFsDouble, F, N)},
                    {"cvt.s.w", u(U::CvtFloatFromWord, O::FprFdFloat, O::FprFsWord, F, _)},
                    {"cvt.w.s", u(U::CvtWordFromFloat, O::FprFdWord, O::FprFsFloat, F, _)},
                    {"cvt.d.w", u(U::CvtDoubleFromWord, O::FprFdDouble, O::FprFsWord, F, _)},
                    {"cvt.w.d", u(U::CvtWordFromDouble, O::FprFdWord, O::FprFsDouble, F, _)},
                    {"cvt.d.s", u(U::CvtDoubleFromFloat, O::FprFdDouble, O::FprFsFloat, F, N)},
                    {"cvt.s.d", u(U::CvtFloatFromDouble, O::FprFdFloat, O::FprFsDouble, F, N)},
                    {"cvt.d.l", u(U::CvtDoubleFromLong, O::FprFdDouble, O::FprFsDword, F, _)},
                    {"cvt.l.d", u(U::CvtLongFromDouble, O::FprFdDword, O::FprFsDouble, F, N)},
                    {"cvt.s.l", u(U::CvtFloatFromLong, O::FprFdFloat, O::FprFsDword, F, _)},
                    {"cvt.l.s", u(U::CvtLongFromFloat, O::FprFdDword, O::FprFsFloat, F, N)},
                    {"trunc.w.s", u(U::TruncWordFromFloat, O::FprFdWord, O::FprFsFloat, F, _)},
                    {"round.w.s", u(U::RoundWordFromFloat, O::FprFdWord, O::FprFsFloat, F, _)},
                    {"ceil.w.s", u(U::CeilWordFromFloat, O::FprFdWord, O::FprFsFloat, F, _)},
                    {"floor.w.s", u(U::FloorWordFromFloat, O::FprFdWord, O::FprFsFloat, F, _)},
                    {"trunc.w.d", u(U::TruncWordFromDouble, O::FprFdWord, O::FprFsDouble, F, _)},
                    {"round.w.d", u(U::RoundWordFromDouble, O::FprFdWord, O::FprFsDouble, F, _)},
                    {"ceil.w.d", u(U::CeilWordFromDouble, O::FprFdWord, O::FprFsDouble, F, _)},
                    {"floor.w.d", u(U::FloorWordFromDouble, O::FprFdWord, O::FprFsDouble, F, _)},
                },
                35);
}

// Expects 92 rows: 52 written out one by one and 20 for each of the two floating precisions,
// generated from name and kind pairs. The columns are kind, output, the transform of each input,
// the two inputs, and the fr and nan flags.
TEST(OperationTables, BinaryRows) {
    const bool F = true, N = true, _ = false;
    const U C = U::Copy;
    // Regroups the flat columns into the record's nested pairs. Transforms and inputs match by
    // position: ta belongs to input a and tb to input bb, so swapping the inputs of a row means
    // swapping its transforms too.
    auto b = [](B k, O o, U ta, U tb, O a, O bb, bool fr, bool nan) {
        return BinaryOperation{k, o, {ta, tb}, {a, bb}, fr, nan};
    };
    // Shifts list rt first, as the value, and the amount second. The register forms mask the
    // amount, to 5 bits for the 32-bit shifts and 6 for the 64-bit ones: an amount of 33 in a
    // register makes sllv shift by 1 and dsllv by 33. The immediate forms need no mask, as their
    // field has 5 bits. sltiu combines an unsigned compare with a sign-extended immediate, as MIPS
    // defines it, so 0xFFFF acts as the largest unsigned value. The trapping forms, such as add,
    // expect the same record as addu.
    std::vector<std::pair<std::string, BinaryOperation>> rows = {
        {"addu", b(B::Add32, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"add", b(B::Add32, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"negu", b(B::Sub32, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"subu", b(B::Sub32, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"sub", b(B::Sub32, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"daddu", b(B::Add64, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"dadd", b(B::Add64, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"dsubu", b(B::Sub64, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"dsub", b(B::Sub64, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"addi", b(B::Add32, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"addiu", b(B::Add32, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"daddi", b(B::Add64, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"daddiu", b(B::Add64, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"and", b(B::And, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"or", b(B::Or, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"nor", b(B::Nor, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"xor", b(B::Xor, O::GprRd, C, C, O::GprRs, O::GprRt, _, _)},
        {"andi", b(B::And, O::GprRt, C, C, O::GprRs, O::ImmZeroExt16, _, _)},
        {"ori", b(B::Or, O::GprRt, C, C, O::GprRs, O::ImmZeroExt16, _, _)},
        {"xori", b(B::Xor, O::GprRt, C, C, O::GprRs, O::ImmZeroExt16, _, _)},
        {"sllv", b(B::ShiftLeft32, O::GprRd, C, U::MaskLow5, O::GprRt, O::GprRs, _, _)},
        {"dsllv", b(B::ShiftLeft64, O::GprRd, C, U::MaskLow6, O::GprRt, O::GprRs, _, _)},
        {"srlv", b(B::ShiftRightLogical32, O::GprRd, U::ZeroExtend32, U::MaskLow5, O::GprRt, O::GprRs, _, _)},
        {"dsrlv", b(B::ShiftRightLogical64, O::GprRd, U::AsUnsigned64, U::MaskLow6, O::GprRt, O::GprRs, _, _)},
        {"srav", b(B::ShiftRightArith32, O::GprRd, U::AsSigned64, U::MaskLow5, O::GprRt, O::GprRs, _, _)},
        {"dsrav", b(B::ShiftRightArith64, O::GprRd, U::AsSigned64, U::MaskLow6, O::GprRt, O::GprRs, _, _)},
        {"sll", b(B::ShiftLeft32, O::GprRd, C, C, O::GprRt, O::ShiftAmount, _, _)},
        {"dsll", b(B::ShiftLeft64, O::GprRd, C, C, O::GprRt, O::ShiftAmount, _, _)},
        {"dsll32", b(B::ShiftLeft64, O::GprRd, C, C, O::GprRt, O::ShiftAmountPlus32, _, _)},
        {"srl", b(B::ShiftRightLogical32, O::GprRd, U::ZeroExtend32, C, O::GprRt, O::ShiftAmount, _, _)},
        {"dsrl", b(B::ShiftRightLogical64, O::GprRd, U::AsUnsigned64, C, O::GprRt, O::ShiftAmount, _, _)},
        {"dsrl32", b(B::ShiftRightLogical64, O::GprRd, U::AsUnsigned64, C, O::GprRt, O::ShiftAmountPlus32, _, _)},
        {"sra", b(B::ShiftRightArith32, O::GprRd, U::AsSigned64, C, O::GprRt, O::ShiftAmount, _, _)},
        {"dsra", b(B::ShiftRightArith64, O::GprRd, U::AsSigned64, C, O::GprRt, O::ShiftAmount, _, _)},
        {"dsra32", b(B::ShiftRightArith64, O::GprRd, U::AsSigned64, C, O::GprRt, O::ShiftAmountPlus32, _, _)},
        {"slt", b(B::Less, O::GprRd, U::AsSigned64, U::AsSigned64, O::GprRs, O::GprRt, _, _)},
        {"sltu", b(B::Less, O::GprRd, U::AsUnsigned64, U::AsUnsigned64, O::GprRs, O::GprRt, _, _)},
        {"slti", b(B::Less, O::GprRt, U::AsSigned64, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"sltiu", b(B::Less, O::GprRt, U::AsUnsigned64, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"ld", b(B::LoadDword, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lw", b(B::LoadWord, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lwu", b(B::LoadWordUnsigned, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lh", b(B::LoadHalf, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lhu", b(B::LoadHalfUnsigned, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lb", b(B::LoadByte, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lbu", b(B::LoadByteUnsigned, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"ldl", b(B::LoadDwordLeft, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"ldr", b(B::LoadDwordRight, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lwl", b(B::LoadWordLeft, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lwr", b(B::LoadWordRight, O::GprRt, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"lwc1", b(B::LoadWord, O::FprFtWord, C, C, O::GprRs, O::ImmSignExt16, _, _)},
        {"ldc1", b(B::LoadDword, O::FprFtDword, C, C, O::GprRs, O::ImmSignExt16, F, _)},
    };
    // The precision string serves twice: it selects the kinds and operands here, and it becomes
    // the suffix of the mnemonic. Each pass appends 4 arithmetic rows and 16 compare rows.
    for (const char* precision : {"s", "d"}) {
        const bool d = precision[0] == 'd';
        // The operand kinds depend on the precision alone, so they are picked once and shared by
        // the 20 rows of this pass.
        const O fd = d ? O::FprFdDouble : O::FprFdFloat, fs = d ? O::FprFsDouble : O::FprFsFloat,
                ft = d ? O::FprFtDouble : O::FprFtFloat;
        // The names here lack their suffix: "add" becomes "add.s" or "add.d" below, which keeps it
        // apart from the integer add in the fixed rows.
        const std::pair<const char*, B> arithmetic[] = {{"add", d ? B::AddDouble : B::AddFloat},
                                                        {"sub", d ? B::SubDouble : B::SubFloat},
                                                        {"mul", d ? B::MulDouble : B::MulFloat},
                                                        {"div", d ? B::DivDouble : B::DivFloat}};
        // Arithmetic rows set both flags. The compares further down set fr but leave nan off,
        // since a NaN operand is an ordinary input to a compare and decides the unordered
        // conditions.
        for (const auto& [name, kind] : arithmetic) {
            rows.push_back({std::string(name) + "." + precision, b(kind, fd, C, C, fs, ft, F, N)});
        }
        // The sixteen conditions in encoding order.
        const std::pair<const char*, B> compares[] = {
            {"f", B::ConstantFalse},
            {"un", d ? B::UnorderedDouble : B::UnorderedFloat},
            {"eq", d ? B::EqualDouble : B::EqualFloat},
            {"ueq", d ? B::UnorderedOrEqualDouble : B::UnorderedOrEqualFloat},
            {"olt", d ? B::LessDouble : B::LessFloat},
            {"ult", d ? B::UnorderedOrLessDouble : B::UnorderedOrLessFloat},
            {"ole", d ? B::LessEqualDouble : B::LessEqualFloat},
            {"ule", d ? B::UnorderedOrLessEqualDouble : B::UnorderedOrLessEqualFloat},
            {d ? "df" : "sf", B::ConstantFalse},
            {"ngle", d ? B::UnorderedDouble : B::UnorderedFloat},
            {d ? "deq" : "seq", d ? B::EqualDouble : B::EqualFloat},
            {"ngl", d ? B::UnorderedOrEqualDouble : B::UnorderedOrEqualFloat},
            {"lt", d ? B::LessDouble : B::LessFloat},
            {"nge", d ? B::UnorderedOrLessDouble : B::UnorderedOrLessFloat},
            {"le", d ? B::LessEqualDouble : B::LessEqualFloat},
            {"ngt", d ? B::UnorderedOrLessEqualDouble : B::UnorderedOrLessEqualFloat},
        };
        // The last eight conditions repeat the kinds of the first eight in the same order, so
        // c.lt.s expects the same record as c.olt.s, and c.ngle.s the same as c.un.s. In MIPS the
        // two halves differ in whether a quiet NaN signals an exception, and the records make no
        // such distinction. The result goes to the condition flag, which bc1f and bc1t read. The
        // names have to match the decoder's own spelling, hence df and deq for doubles beside sf
        // and seq for floats.
        for (const auto& [name, kind] : compares) {
            rows.push_back(
                {std::string("c.") + name + "." + precision, b(kind, O::FpConditionFlag, C, C, fs, ft, F, _)});
        }
    }
    // 52 fixed rows plus 2 * (4 + 16) generated ones make 92.
    expect_rows(binary_operations(), rows, 92);
}

// Ten branch forms are listed and each is expected twice, plain and likely, giving 20 rows. The
// ten store rows follow in the same test.
TEST(OperationTables, BranchAndStoreRows) {
    const U C = U::Copy, Sg = U::AsSigned64;
    // One transform is enough as a parameter: the second input is either rt in an equality test or
    // the constant zero, and both are expected with Copy.
    auto br = [](B k, U t, O a, O b, bool link, bool likely) {
        return ConditionalBranch{k, {t, U::Copy}, {a, b}, link, likely};
    };
    std::vector<std::pair<std::string, ConditionalBranch>> rows;
    // Branches against zero read rs through AsSigned64, since their outcome depends on its sign;
    // beq and bne compare for equality and need no reinterpretation. The two coprocessor branches
    // are written as compares of the condition flag with zero: bc1f is taken when the flag equals
    // 0, bc1t when it doesn't. The last column marks the forms that also write the link register.
    const std::tuple<const char*, B, U, O, O, bool> forms[] = {
        {"beq", B::Equal, C, O::GprRs, O::GprRt, false},
        {"bne", B::NotEqual, C, O::GprRs, O::GprRt, false},
        {"bgez", B::GreaterEqual, Sg, O::GprRs, O::ZeroValue, false},
        {"bgtz", B::Greater, Sg, O::GprRs, O::ZeroValue, false},
        {"blez", B::LessEqual, Sg, O::GprRs, O::ZeroValue, false},
        {"bltz", B::Less, Sg, O::GprRs, O::ZeroValue, false},
        {"bgezal", B::GreaterEqual, Sg, O::GprRs, O::ZeroValue, true},
        {"bltzal", B::Less, Sg, O::GprRs, O::ZeroValue, true},
        {"bc1f", B::Equal, C, O::FpConditionFlag, O::ZeroValue, false},
        {"bc1t", B::NotEqual, C, O::FpConditionFlag, O::ZeroValue, false},
    };
    // The likely form differs from the plain one by the flag and an appended "l": beq gives beql,
    // and bgezal gives bgezall.
    for (const auto& [name, kind, transform, a, b, link] : forms) {
        rows.push_back({name, br(kind, transform, a, b, link, false)});
        rows.push_back({std::string(name) + "l", br(kind, transform, a, b, link, true)});
    }
    expect_rows(conditional_branches(), rows, 20);

    // A store row names its kind and the operand holding the value to write. The address has no
    // column here, unlike the loads, whose base and offset are the two inputs of a binary row.
    expect_rows(store_operations(),
                {{"sd", {S::StoreDword, O::GprRt}},
                 {"sdl", {S::StoreDwordLeft, O::GprRt}},
                 {"sdr", {S::StoreDwordRight, O::GprRt}},
                 {"sw", {S::StoreWord, O::GprRt}},
                 {"swl", {S::StoreWordLeft, O::GprRt}},
                 {"swr", {S::StoreWordRight, O::GprRt}},
                 {"sh", {S::StoreHalf, O::GprRt}},
                 {"sb", {S::StoreByte, O::GprRt}},
                 {"sdc1", {S::StoreFprDword, O::FprFtDword}},
                 {"swc1", {S::StoreFprWord, O::FprFtWord}}},
                10);
}

// Decodes raw instruction words with the options set by init_decoder_options() and checks that
// their ids have table rows. Aliases are the concern: a register move reported as InstrId::move
// would find no row, while the or or addu behind it has one.
TEST(OperationTables, TheTranslatorsDecodingReachesTheRowsItNeeds) {
    // The options are shared by later decode() calls, so they are saved here and put back below.
    // The checks in between are EXPECT forms, which don't return early and so can't skip the
    // restore.
    const DecoderOptions saved = decoder_options();
    init_decoder_options();
    // negu and b stay, register moves decode as their instructions.
    EXPECT_TRUE(binary_operations().contains(decode(0x00051023, 0).id)); // negu $2,$5
    EXPECT_EQ(decode(0x00051023, 0).id, InstrId::negu);
    // This word is beq $0,$0 with an offset of 3. It is expected to keep the alias b, although b
    // is no row of the branch table tested above.
    EXPECT_EQ(decode(0x10000003, 0).id, InstrId::b);
    // In order: or, addu, daddu and nor of $4 with $0 into $2, then beq $4,$0 and bgezal $0. With
    // $0 as an operand, assemblers write these as move, not, beqz and bal. For example, 0x00801025
    // has rs = 4, rt = 0, rd = 2 and function 0x25, which is or.
    for (const uint32_t word : {0x00801025u, 0x00801021u, 0x0080102Du, 0x00801027u, 0x10800003u, 0x04110003u}) {
        const InstrId id = decode(word, 0).id;
        EXPECT_NE(id, InstrId::move);
        // Accepts a row in either table, because the first four words are arithmetic and the last
        // two are branches.
        EXPECT_TRUE(binary_operations().contains(id) || conditional_branches().contains(id)) << mnemonic(id);
    }
    // Confirms that the loop above tests something real: neither table could serve a word that
    // decoded as move.
    EXPECT_FALSE(binary_operations().contains(InstrId::move));
    EXPECT_FALSE(unary_operations().contains(InstrId::move));
    set_decoder_options(saved);

    // Splits a word whose fields are easy to tell apart: rs = 29 is the base, rt = 31 the
    // destination and 0x1C the offset of 28. A bare word carries no relocation, so the type is
    // expected to be 0.
    const InstructionFields fields = instruction_fields(decode(0x8FBF001C, 0)); // lw $31,28($29)
    EXPECT_EQ(fields.rs, 29u);
    EXPECT_EQ(fields.rt, 31u);
    EXPECT_EQ(fields.immediate, 0x1C);
    EXPECT_EQ(fields.reloc_type, 0);
}

// Runs each floating compare kind over seven operand pairs, covering both orders, equality, a NaN
// on either or both sides, and zeros of opposite sign. Every expected string has one digit per
// pair. For LessEqualFloat, "1010001" means true for (1, 2), (1, 1) and (0.0, -0.0) and false for
// the rest, as a NaN fails every ordered compare.
TEST(EvaluateCompare, EveryFloatingCompareKindOverTheOperandPairs) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> pairs[] = {{1, 2}, {2, 1}, {1, 1}, {nan, 1}, {1, nan}, {nan, nan}, {0.0, -0.0}};
    // Expected results over the pairs, in order: 1<2, 2>1, equal, NaN left, NaN right, both, +0 = -0.
    const std::pair<B, const char*> kinds[] = {
        {B::ConstantFalse, "0000000"},
        {B::EqualFloat, "0010001"},
        {B::LessFloat, "1000000"},
        {B::LessEqualFloat, "1010001"},
        {B::UnorderedFloat, "0001110"},
        {B::UnorderedOrEqualFloat, "0011111"},
        {B::UnorderedOrLessFloat, "1001110"},
        {B::UnorderedOrLessEqualFloat, "1011111"},
    };
    // The strings are indexed by pair, so a new pair needs one more digit in each of them, at the
    // same position.
    for (const auto& [kind, expected] : kinds) {
        for (std::size_t i = 0; i < std::size(pairs); ++i) {
            const bool want = expected[i] == '1';
            // evaluate_compare can return no value, and an empty result equals neither true nor
            // false, so a kind it doesn't handle fails here as well.
            EXPECT_EQ(evaluate_compare(kind, pairs[i].first, pairs[i].second), want)
                << static_cast<int>(kind) << " pair " << i;
            // The double kind of the same meaning.
            const B twin = kind == B::ConstantFalse    ? kind
                           : kind <= B::LessEqualFloat ? static_cast<B>(static_cast<uint32_t>(kind) + 3)
                                                       : static_cast<B>(static_cast<uint32_t>(kind) + 4);
            // The twin is found by enum arithmetic and depends on the order in which the kinds are
            // declared. Three ordered float kinds are followed by their doubles, hence + 3
            // (EqualFloat to EqualDouble), and four unordered ones by theirs, hence + 4. The test
            // against LessEqualFloat tells the groups apart. Inserting or reordering kinds there
            // means adjusting these offsets. ConstantFalse has no separate double kind and is
            // evaluated again as itself.
            EXPECT_EQ(evaluate_compare(twin, pairs[i].first, pairs[i].second), want) << static_cast<int>(twin);
        }
    }
    // Kinds outside the floating compares give an empty result and not false. Less counts among
    // them even though it is a compare, because it is the integer kind behind slt.
    EXPECT_FALSE(evaluate_compare(B::Less, 1, 2).has_value());
    EXPECT_FALSE(evaluate_compare(B::Add32, 1, 2).has_value());
}

// The dispatch table, read through the Itanium C++ ABI's pointers to virtual
// members (vtable offset + 1): the 32 operations in slot order from slot 0,
// so no destructor comes first.
template <typename Member>
std::ptrdiff_t slot_of(Member member) {
    // A pointer to a member function occupies two words in this ABI: the function or vtable entry
    // first, then the adjustment of this. The assertion below stops the build where the size
    // differs.
    std::ptrdiff_t words[2];
    static_assert(sizeof(member) == sizeof(words));
    // The language has no cast from a member pointer to an integer, so its bytes are copied out.
    std::memcpy(words, &member, sizeof words);
    // The first word is the byte offset in the vtable plus 1. With 8-byte pointers, slot 2 is
    // stored as 17, and (17 - 1) / 8 gives 2 again.
    return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Pins the order of the virtual methods, which is a binary interface for any code compiled against
// it separately. Inserting, removing or swapping methods in Generator shifts the slots and fails
// here.
TEST(GeneratorInterface, OperationsSitInTheirSlotsWithNoDestructor) {
    // A virtual destructor would take up vtable entries of its own and move the operations
    // declared after it.
    static_assert(!std::has_virtual_destructor_v<Generator>);
    static_assert(std::is_abstract_v<Generator>);
    const std::ptrdiff_t slots[] = {
        slot_of(&Generator::process_binary_op),
        slot_of(&Generator::process_unary_op),
        slot_of(&Generator::process_store_op),
        slot_of(&Generator::emit_function_start),
        slot_of(&Generator::emit_function_end),
        slot_of(&Generator::emit_function_call_lookup),
        slot_of(&Generator::emit_function_call_by_register),
        slot_of(&Generator::emit_function_call_reference_symbol),
        slot_of(&Generator::emit_function_call),
        slot_of(&Generator::emit_named_function_call),
        slot_of(&Generator::emit_goto),
        slot_of(&Generator::emit_label),
        slot_of(&Generator::emit_jump_table_addend),
        slot_of(&Generator::emit_branch_condition),
        slot_of(&Generator::emit_branch_close),
        slot_of(&Generator::emit_switch),
        slot_of(&Generator::emit_switch_case),
        slot_of(&Generator::emit_switch_out_of_range),
        slot_of(&Generator::emit_switch_end),
        slot_of(&Generator::emit_return),
        slot_of(&Generator::emit_fr_check),
        slot_of(&Generator::emit_nan_check),
        slot_of(&Generator::emit_cop0_status_read),
        slot_of(&Generator::emit_cop0_status_write),
        slot_of(&Generator::emit_cop1_cs_read),
        slot_of(&Generator::emit_cop1_cs_write),
        slot_of(&Generator::emit_muldiv),
        slot_of(&Generator::emit_syscall),
        slot_of(&Generator::emit_do_break),
        slot_of(&Generator::emit_pause_self),
        slot_of(&Generator::emit_trigger_event),
        slot_of(&Generator::emit_note),
    };
    // The array is written in the expected order, so each method's slot has to equal its index.
    // The first mismatch points at the place where the order changed. The bound of 32 has to
    // change together with the list.
    for (std::ptrdiff_t i = 0; i < 32; ++i) {
        EXPECT_EQ(slots[i], i);
    }
}

} // namespace
} // namespace Xlator::test
