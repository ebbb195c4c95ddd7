// Requests the live generator cannot honour set its error flag and emit
// nothing for the instruction; emitted code is never writable and executable.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "live_fixture.h"
#include "testsupport/call.h"
#include "xlate/xlator/operations.h"

namespace Xlator::test {
namespace {

using K = OperandKind;
using B = BinaryKind;
using U = UnaryKind;

// Builds one operand set shared by the cases. The three float register numbers 3, 5 and 7 are all
// odd, so a word view of any of them takes the odd-register path. The argument is the MIPS
// relocation type: 0 for none, 5 for HI16, 6 for LO16. Section index 1 selects the entry
// 0x80100000 of the table in the test below.
InstructionFields odd_fields(uint8_t reloc_type = 0) {
    InstructionFields f;
    f.rd = 2;
    f.rs = 4;
    f.rt = 5;
    f.fd = 3;
    f.fs = 5;
    f.ft = 7; // odd: a word view would load the odd-register pointer first
    f.reloc_type = reloc_type;
    f.reloc_section_index = 1;
    return f;
}

// Arguments run output first, then the operands, then their transforms. ta applies to a and tb to
// b, and Copy leaves an operand unchanged, so a case spells out a transform only when that is what
// it tests.
BinaryOperation binary(B kind, K output, K a, K b, U ta = U::Copy, U tb = U::Copy) {
    return BinaryOperation{kind, output, {ta, tb}, {a, b}};
}

TEST(LiveRefusal, EachRefusedRequestSetsTheFlagAndEmitsNothing) {
    // Index 1 matches the section index in odd_fields, so a relocation case with tables is not
    // refused merely for lacking a section address.
    const uint32_t sections[2] = {0, 0x80100000};
    struct Case {
        const char* what;
        std::function<void(LiveGenerator&)> request;
        // Cleared by the single case that needs a relocation with no section address to resolve
        // it.
        bool with_tables = true;
    };
    const Case cases[] = {
        {"binary word-view operand",
         [](LiveGenerator& g) {
             g.process_binary_op(binary(B::Add32, K::GprRd, K::FprFsWord, K::GprRt), odd_fields());
         }},
        {"binary word-view second operand",
         [](LiveGenerator& g) { g.process_binary_op(binary(B::Or, K::GprRd, K::GprRs, K::FprFtWord), odd_fields()); }},
        {"binary word-view output of an unsigned load",
         [](LiveGenerator& g) {
             // The word view is the destination here, so the refusal must come before the load is
             // emitted, not at the write-back.
             g.process_binary_op(binary(B::LoadWordUnsigned, K::FprFtWord, K::GprRs, K::ImmSignExt16), odd_fields());
         }},
        {"binary high-word operand",
         [](LiveGenerator& g) {
             g.process_binary_op(binary(B::AddFloat, K::FprFdFloat, K::FprFsWordHigh, K::FprFtFloat), odd_fields());
         }},
        {"binary high-word output",
         [](LiveGenerator& g) {
             g.process_binary_op(binary(B::Add32, K::FprFdWordHigh, K::GprRs, K::GprRt), odd_fields());
         }},
        {"HI16 on an add immediate",
         [](LiveGenerator& g) { g.process_binary_op(binary_operations().at(InstrId::addiu), odd_fields(5)); }},
        {"LO16 on a logical immediate",
         [](LiveGenerator& g) { g.process_binary_op(binary_operations().at(InstrId::ori), odd_fields(6)); }},
        {"LO16 on a register operand",
         [](LiveGenerator& g) { g.process_binary_op(binary_operations().at(InstrId::addu), odd_fields(6)); }},
        {"an unknown relocation type on a load",
         [](LiveGenerator& g) { g.process_binary_op(binary_operations().at(InstrId::lw), odd_fields(4)); }},
        {"LO16 without a section table",
         [](LiveGenerator& g) { g.process_binary_op(binary_operations().at(InstrId::lw), odd_fields(6)); }, false},
        {"a mask as the first transform",
         [](LiveGenerator& g) {
             // A variable shift masks its amount, which is the second operand. Here the mask sits
             // on the value being shifted, a slot the generator does not accept it in.
             g.process_binary_op(binary(B::ShiftLeft32, K::GprRd, K::GprRt, K::GprRs, U::MaskLow5), odd_fields());
         }},
        {"zero extension as the second transform",
         [](LiveGenerator& g) {
             g.process_binary_op(binary(B::Less, K::GprRd, K::GprRs, K::GprRt, U::Copy, U::ZeroExtend32), odd_fields());
         }},
        {"binary kind 45",
         [](LiveGenerator& g) {
             // This value has a name in the enumeration but no operation behind it, unlike the
             // next case, whose number has no enumerator at all.
             g.process_binary_op(binary(B::Unused45, K::GprRd, K::GprRs, K::GprRt), odd_fields());
         }},
        {"a binary kind outside the enumeration",
         [](LiveGenerator& g) {
             g.process_binary_op(binary(static_cast<B>(55), K::GprRd, K::GprRs, K::GprRt), odd_fields());
         }},
        {"unary between two word views",
         [](LiveGenerator& g) {
             g.process_unary_op(UnaryOperation{U::Copy, K::FprFdWord, K::FprFsWord}, odd_fields());
         }},
        {"unary high-word input",
         [](LiveGenerator& g) {
             g.process_unary_op(UnaryOperation{U::WordToSigned, K::GprRt, K::FprFsWordHigh}, odd_fields());
         }},
        {"unary high-word output",
         [](LiveGenerator& g) {
             g.process_unary_op(UnaryOperation{U::Copy, K::FprFsWordHigh, K::GprRt}, odd_fields());
         }},
        {"a transform as a unary kind",
         [](LiveGenerator& g) {
             // UnaryKind serves two roles: the operation of a unary request and the transform of a
             // binary operand. A mask belongs to the second role only, so it is refused as an
             // operation.
             g.process_unary_op(UnaryOperation{U::MaskLow6, K::GprRd, K::GprRs}, odd_fields());
         }},
        {"zero extension as a unary kind",
         [](LiveGenerator& g) {
             g.process_unary_op(UnaryOperation{U::ZeroExtend32, K::GprRd, K::GprRs}, odd_fields());
         }},
        {"lui of a register",
         [](LiveGenerator& g) {
             g.process_unary_op(UnaryOperation{U::LoadUpperImmediate, K::GprRt, K::GprRs}, odd_fields());
         }},
        {"a unary kind outside the enumeration",
         [](LiveGenerator& g) {
             g.process_unary_op(UnaryOperation{static_cast<U>(41), K::GprRd, K::GprRs}, odd_fields());
         }},
        {"LO16 on lui",
         [](LiveGenerator& g) { g.process_unary_op(unary_operations().at(InstrId::lui), odd_fields(6)); }},
        {"HI16 on a move",
         [](LiveGenerator& g) { g.process_unary_op(unary_operations().at(InstrId::mfc1), odd_fields(5)); }},
        {"HI16 on lui of a sign-extended immediate",
         [](LiveGenerator& g) {
             // The relocation type suits lui, so it is the operand kind paired with it that this
             // request gets wrong.
             g.process_unary_op(UnaryOperation{U::LoadUpperImmediate, K::GprRt, K::ImmSignExt16}, odd_fields(5));
         }},
        {"HI16 on a store",
         [](LiveGenerator& g) { g.process_store_op(store_operations().at(InstrId::sw), odd_fields(5)); }},
        {"a store kind outside the enumeration",
         [](LiveGenerator& g) {
             g.process_store_op(StoreOperation{static_cast<StoreKind>(10), K::GprRt}, odd_fields());
         }},
        {"a high-word store value",
         [](LiveGenerator& g) {
             g.process_store_op(StoreOperation{StoreKind::StoreFprWord, K::FprFtWordHigh}, odd_fields());
         }},
        {"a call by name", [](LiveGenerator& g) { g.emit_named_function_call("osSendMesg"); }},
        {"a status read without the runtime's routine", [](LiveGenerator& g) { g.emit_cop0_status_read(2); }},
    };
    // Each request gets its own inputs and generator, so an error flag or bytes left by one case
    // cannot decide the next. The checks are EXPECT, so one failure does not hide the remaining
    // cases, and the label tells which request failed.
    for (const Case& c : cases) {
        LiveGeneratorInputs inputs;
        if (c.with_tables) {
            inputs.local_section_addresses = sections;
            inputs.reference_section_addresses = sections;
        }
        Snippet snippet(inputs);
        c.request(snippet.generator());
        EXPECT_TRUE(snippet.generator().error()) << c.what;
        // The flag alone would not show a request that emitted half its code before refusing, so
        // the size is checked too.
        EXPECT_EQ(snippet.body_size(), 0u) << c.what;
    }
}

// Every mapping of the process, as /proc/self/maps lists it: start, end, permissions.
struct Mapping {
    uintptr_t start = 0, end = 0;
    std::string permissions;
};

// Takes a snapshot by reading the first two fields of each line. A line starting "1000-3000 r-xp"
// gives start 0x1000, end 0x3000 and "r-xp". If the file cannot be opened the result is empty, and
// permissions_at then answers "unmapped".
std::vector<Mapping> mappings() {
    std::ifstream maps("/proc/self/maps");
    std::vector<Mapping> out;
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        Mapping m;
        fields >> range >> m.permissions;
        const std::size_t dash = range.find('-');
        m.start = std::stoull(range.substr(0, dash), nullptr, 16);
        m.end = std::stoull(range.substr(dash + 1), nullptr, 16);
        out.push_back(m);
    }
    return out;
}

// Reads the map afresh on each call, so a change of protection between two calls shows. The end
// address is exclusive: in 0x1000-0x3000, address 0x2FFF matches and 0x3000 does not.
std::string permissions_at(const void* p) {
    for (const Mapping& m : mappings()) {
        if (reinterpret_cast<uintptr_t>(p) >= m.start && reinterpret_cast<uintptr_t>(p) < m.end) {
            return m.permissions;
        }
    }
    return "unmapped";
}

// The targets return nothing, so this global is how the test learns which of them the emitted code
// reached.
int g_called = 0;
void first_target(uint8_t*, xlate_context*) {
    g_called = 1;
}
void second_target(uint8_t*, xlate_context*) {
    g_called = 2;
}

TEST(LiveCodeMemory, CodeIsExecutableAndNeverWritableAtOnceAlsoAcrossAPatch) {
    emit::Assembler a;
    a.enter();
    // The returned offset locates the call's 64-bit target inside the code. It has to be kept,
    // since patch_u64 below needs it to redirect the same call.
    const std::size_t site = a.call_rewritable(reinterpret_cast<uintptr_t>(&first_target), 0);
    a.leave();
    emit::CodeMemory code;
    // An ASSERT, because the code is run further down and must not be entered if loading failed.
    ASSERT_EQ(code.load(a.code()), emit::CodeMemoryError::None);
    // The fourth character tells private from shared mappings and does not matter here, so only
    // the first three are compared.
    EXPECT_EQ(permissions_at(code.data()).substr(0, 3), "r-x");
    xlate::test::Rdram rdram;
    xlate_context ctx = xlate::test::make_context();
    code.entry<xlate_func_t>()(rdram.base(), &ctx);
    EXPECT_EQ(g_called, 1);

    // Only the target address changes. The second run enters the same code without a new load, so
    // g_called moving from 1 to 2 shows that the patched call took effect.
    ASSERT_EQ(code.patch_u64(site, reinterpret_cast<uintptr_t>(&second_target)), emit::CodeMemoryError::None);
    EXPECT_EQ(permissions_at(code.data()).substr(0, 3), "r-x");
    code.entry<xlate_func_t>()(rdram.base(), &ctx);
    EXPECT_EQ(g_called, 2);
    // Eight bytes written from four before the end would run four bytes past it, so the patch must
    // be rejected.
    EXPECT_EQ(code.patch_u64(code.size() - 4, 0), emit::CodeMemoryError::OutOfRange);

    // Looks at the whole process, so a writable and executable region other than the one behind
    // code.data() is found as well.
    for (const Mapping& m : mappings()) {
        EXPECT_FALSE(m.permissions.find('w') != std::string::npos && m.permissions.find('x') != std::string::npos)
            << std::hex << m.start << "-" << m.end << " " << m.permissions;
    }
}

} // namespace
} // namespace Xlator::test
