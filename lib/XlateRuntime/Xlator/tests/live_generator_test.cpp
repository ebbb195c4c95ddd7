// The live generator's cases the CPU emulator cannot judge: the console's
// zero-divisor results, relocated immediates, the host bytes behind guest
// addresses, writes to register 0 and FCR31's modelled bits.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "live_fixture.h"
#include "testsupport/call.h"
#include "xlate/fpu.h"
#include "xlate/xlator/operations.h"

namespace Xlator::test {
namespace {

using xlate::test::sx;
using K = OperandKind;
using U = UnaryKind;

// Fills only the fields an immediate instruction needs. For addiu and the loads rs is the source
// or base and rt the target; for a store rt is the value stored. The immediate is the raw 16-bit
// field, so -1 is passed as 0xFFFF.
InstructionFields fields_of(uint32_t rs, uint32_t rt, uint16_t immediate = 0) {
    InstructionFields f;
    f.rs = rs;
    f.rt = rt;
    f.immediate = immediate;
    return f;
}

// Carries the state both ways: a test sets the context and saved values before run_body, then
// reads the results from the same object.
struct Outcome {
    xlate_context ctx = xlate::test::make_context();
    SavedRegisters saved;
};

// Emits through `body`, then runs it over `rdram` from `run`'s context.
void run_body(xlate::test::Rdram& rdram, Outcome& run, const std::function<void(LiveGenerator&)>& body,
              const LiveGeneratorInputs& inputs = {}) {
    Snippet snippet(inputs);
    body(snippet.generator());
    // ASSERT_TRUE returns from run_body alone. If finish fails, the caller carries on and its
    // checks see the state it had set up itself.
    ASSERT_TRUE(snippet.finish());
    // Can be set after emission because the code loads these values through the block's address
    // when it runs.
    snippet.saved = run.saved;
    snippet.run(rdram, run.ctx);
    run.saved = snippet.saved;
}

// Covers the divisions C++ leaves undefined: a zero divisor, and the lowest integer divided by -1.
// The expected values are therefore written out by hand instead of being computed.
TEST(LiveGenerator, ZeroDivisorsAndTheOverflowingQuotientGiveTheConsolesResults) {
    struct Case {
        InstrId id;
        uint64_t dividend, divisor, lo, hi;
    };
    const uint64_t min64 = 0x8000000000000000;
    // With a zero divisor HI is the dividend, and LO is all ones, except that a negative dividend
    // in a signed division gives 1: -7 / 0 leaves LO = 1 and HI = -7. The 32-bit forms sign-extend
    // both results, divu included, so 0x80000005 comes back in HI with its upper half set. For the
    // lowest integer over -1 the quotient wraps to the dividend and the remainder is 0.
    const Case cases[] = {
        {InstrId::div, 7, 0, ~0ull, 7},
        {InstrId::div, sx(-7), 0, 1, sx(-7)},
        {InstrId::divu, 5, 0, ~0ull, 5},
        {InstrId::divu, sx(0x80000005), 0, ~0ull, sx(0x80000005)},
        {InstrId::div, sx(0x80000000), ~0ull, sx(0x80000000), 0},
        {InstrId::ddiv, min64, ~0ull, min64, 0},
        {InstrId::ddiv, sx(-5), 0, 1, sx(-5)},
        {InstrId::ddivu, min64, 0, ~0ull, min64},
        {InstrId::ddiv, 0, 0, ~0ull, 0},
    };
    xlate::test::Rdram rdram;
    for (const Case& c : cases) {
        Outcome run;
        xlate::reg(&run.ctx, 4) = c.dividend;
        xlate::reg(&run.ctx, 5) = c.divisor;
        run_body(rdram, run, [&](LiveGenerator& g) { g.emit_muldiv(c.id, 4, 5); });
        EXPECT_EQ(run.saved.lo, c.lo) << mnemonic(c.id) << " " << c.dividend << " / " << c.divisor;
        EXPECT_EQ(run.saved.hi, c.hi) << mnemonic(c.id) << " " << c.dividend << " / " << c.divisor;
    }
}

// Guest register 0 must keep reading as zero, so an instruction whose target is register 0 has no
// effect to emit. All three calls name it as rt: addiu from register 4, lui, and the FCR31 read.
// Nothing is run; the size of the body is the whole check.
TEST(LiveGenerator, AWriteToRegisterZeroEmitsNothing) {
    Snippet snippet;
    snippet.generator().process_binary_op(binary_operations().at(InstrId::addiu), fields_of(4, 0, 1));
    snippet.generator().process_unary_op(unary_operations().at(InstrId::lui), fields_of(0, 0, 0x8000));
    snippet.generator().emit_cop1_cs_read(0);
    EXPECT_EQ(snippet.body_size(), 0u);
    EXPECT_FALSE(snippet.generator().error());
}

TEST(LiveGenerator, Fcr31WritesSetTheRoundingModeOnlyAndReadBackItsField) {
    xlate::test::Rdram rdram;
    for (const uint64_t flag : {0ull, 1ull}) {
        Outcome run;
        run.saved.flag = flag;
        // Bit 23, the condition bit, is set along with rounding field 3. Running with the flag at
        // 0 and at 1 shows that the write neither sets nor clears it, and the read returns 3
        // without it.
        xlate::reg(&run.ctx, 4) = 0x00800003;
        run_body(rdram, run, [](LiveGenerator& g) {
            g.emit_cop1_cs_write(4);
            g.emit_cop1_cs_read(2);
        });
        EXPECT_EQ(xlate::reg(&run.ctx, 2), 3u);
        EXPECT_EQ(run.saved.flag, flag);
        EXPECT_EQ(get_rounding_mode(), 3) << "the host rounds toward minus infinity";
        // The mode set by the snippet outlives the call, so it must be put back before the next
        // pass and the tests that follow.
        set_rounding_mode(0);
    }
}

TEST(LiveGenerator, BytesAndHalvesLandOnTheirHostBytes) {
    xlate::test::Rdram rdram;
    Outcome run;
    xlate::reg(&run.ctx, 4) = sx(0x80000000);
    xlate::reg(&run.ctx, 5) = 0xA1B2C3D4;
    // Clears two guest words, so that any byte the two stores should not have touched can be
    // checked for zero afterwards.
    std::fill_n(rdram.base(), 8, uint8_t{0});
    run_body(rdram, run, [](LiveGenerator& g) {
        g.process_store_op(store_operations().at(InstrId::sb), fields_of(4, 5, 1));
        g.process_store_op(store_operations().at(InstrId::sh), fields_of(4, 5, 2));
    });
    const uint8_t* host = rdram.base();
    EXPECT_EQ(host[2], 0xD4);                  // 0x80000001 ^ 3
    EXPECT_EQ(host[0] | host[1] << 8, 0xC3D4); // 0x80000002 ^ 2, host order
    // Host byte 3 is guest byte 0, and bytes 4 to 7 are the next guest word. A store wider than
    // its operand, or one at the wrong place, would leave something here.
    EXPECT_EQ(host[3] | host[4] | host[5] | host[6] | host[7], 0);
}

// A register wider than the 32-bit CPU's: the upper half is kept or the word
// result sign-extended, as on the 64-bit console.
TEST(LiveGenerator, PartialWordsOverAWholeRegister) {
    struct Case {
        InstrId id;
        uint16_t offset;
        uint64_t expected_reg;
        uint32_t expected_word;
    };
    // Memory holds the bytes 11 22 33 44. lwl at 1 puts 22 33 44 above the kept BB and
    // sign-extends the word; lwr at 2 puts 11 22 33 below the kept BB and leaves the upper half at
    // AAAAAAAA. lwr at 3 loads the full word, so it sign-extends too. swl at 1 writes CC DD EE to
    // bytes 1 to 3, and swr at 2 writes DD EE FF to bytes 0 to 2. The stores leave the register as
    // it was.
    const Case cases[] = {
        {InstrId::lwl, 1, 0x00000000223344BB, 0x11223344}, {InstrId::lwr, 2, 0xAAAAAAAABB112233, 0x11223344},
        {InstrId::lwl, 0, 0x0000000011223344, 0x11223344}, {InstrId::lwr, 3, 0x0000000011223344, 0x11223344},
        {InstrId::swl, 1, 0xAAAAAAAACCDDEEFF, 0x11CCDDEE}, {InstrId::swr, 2, 0xAAAAAAAACCDDEEFF, 0xDDEEFF44},
    };
    xlate::test::Rdram rdram;
    for (const Case& c : cases) {
        Outcome run;
        const bool load = c.id == InstrId::lwl || c.id == InstrId::lwr;
        xlate::reg(&run.ctx, 4) = sx(kWindow);
        xlate::reg(&run.ctx, 2) = load ? 0xAAAAAAAABBBBBBBB : 0xAAAAAAAACCDDEEFF;
        // Written again for each case, since the store cases change the word.
        rdram.set_u32(kWindow, 0x11223344);
        run_body(rdram, run, [&](LiveGenerator& g) {
            // The partial loads are in the binary table and the partial stores in the store table,
            // so the lookup has to follow the kind of case.
            if (load) {
                g.process_binary_op(binary_operations().at(c.id), fields_of(4, 2, c.offset));
            } else {
                g.process_store_op(store_operations().at(c.id), fields_of(4, 2, c.offset));
            }
        });
        EXPECT_EQ(xlate::reg(&run.ctx, 2), c.expected_reg) << mnemonic(c.id) << " at " << c.offset;
        EXPECT_EQ(rdram.u32(kWindow), c.expected_word) << mnemonic(c.id) << " at " << c.offset;
    }
}

// HI16 and LO16 read the section table when the code runs, so an address
// filled in after generation is the one used.
TEST(LiveGenerator, RelocatedPairsRebuildTheAddressFromTheSectionTable) {
    xlate::test::Rdram rdram;
    uint32_t sections[3] = {0, 0, 0};
    LiveGeneratorInputs inputs;
    inputs.local_section_addresses = sections;
    // Leaves the immediate at 0, so the address can come only from the section's table entry plus
    // the relocation offset. Types 5 and 6 are HI16 and LO16.
    auto relocated = [](uint32_t rs, uint32_t rt, uint8_t type, uint32_t offset) {
        InstructionFields f = fields_of(rs, rt);
        f.reloc_type = type;
        f.reloc_section_index = 2;
        f.reloc_section_offset = offset;
        return f;
    };
    Snippet snippet(inputs);
    LiveGenerator& g = snippet.generator();
    // Offset 0xBABC has its top bit set, so addiu adds it as -0x4544. The high half must then be
    // 0x8013: 0x80130000 - 0x4544 = 0x8012BABC. Offset 0x10 needs no such carry, and the lw and sw
    // that follow share one lui.
    g.process_unary_op(unary_operations().at(InstrId::lui), relocated(0, 2, 5, 0xBABC));
    g.process_binary_op(binary_operations().at(InstrId::addiu), relocated(2, 3, 6, 0xBABC));
    g.process_unary_op(unary_operations().at(InstrId::lui), relocated(0, 5, 5, 0x10));
    g.process_binary_op(binary_operations().at(InstrId::lw), relocated(5, 6, 6, 0x10));
    g.process_store_op(store_operations().at(InstrId::sw), relocated(5, 7, 6, 0x14));
    ASSERT_TRUE(snippet.finish());
    // Filled in once the code is already loaded. Had the zero entry been built into the code,
    // register 2 would hold 0x00010000 instead of 0x80130000.
    sections[2] = 0x80120000;
    rdram.set_u32(0x80120010, 0xCAFEF00D);
    xlate_context ctx = xlate::test::make_context();
    xlate::reg(&ctx, 7) = 0x600DD00D;
    snippet.run(rdram, ctx);
    EXPECT_EQ(xlate::reg(&ctx, 2), sx(0x80130000)); // rounded up past the negative low half
    EXPECT_EQ(xlate::reg(&ctx, 3), sx(0x8012BABC));
    EXPECT_EQ(xlate::reg(&ctx, 6), sx(0xCAFEF00D));
    EXPECT_EQ(rdram.u32(0x80120014), 0x600DD00Du);
}

// Searches by exact spelling and returns invalid when no mnemonic matches, so a misspelt name
// shows up only at the table lookup that follows.
InstrId id_named(const std::string& name) {
    for (std::size_t i = 1; i < static_cast<std::size_t>(InstrId::count); ++i) {
        if (mnemonic(static_cast<InstrId>(i)) == name) {
            return static_cast<InstrId>(i);
        }
    }
    return InstrId::invalid;
}

// The emitted compares and the kinds' meaning as a plain function agree.
TEST(LiveGenerator, EveryCompareGivesWhatItsKindMeans) {
    constexpr const char* conditions[] = {"f",  "un",   "eq",  "ueq", "olt", "ult", "ole", "ule",
                                          "sf", "ngle", "seq", "ngl", "lt",  "nge", "le",  "ngt"};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Covers less, greater, equal, NaN on either side and on both, infinities, and zeros of
    // opposite sign, which compare equal. Each value is exact as a float too, so one expected
    // result serves both the .s and the .d form.
    const std::pair<double, double> pairs[] = {{1, 2},     {2, 1},     {1, 1},      {nan, 1},    {1, nan},
                                               {nan, nan}, {inf, inf}, {-inf, inf}, {0.0, -0.0}, {-0.0, 0.0}};
    xlate::test::Rdram rdram;
    for (const bool is_double : {false, true}) {
        for (const char* cond : conditions) {
            std::string name = std::string("c.") + cond + (is_double ? ".d" : ".s");
            // The double forms of sf and seq are spelt df and deq in the mnemonics, and id_named
            // would not find them otherwise.
            name = name == "c.sf.d" ? "c.df.d" : name == "c.seq.d" ? "c.deq.d" : name;
            const BinaryOperation& op = binary_operations().at(id_named(name));
            InstructionFields f;
            f.fs = 4;
            f.ft = 6;
            for (const auto& [a, b] : pairs) {
                Outcome run;
                // Starting from 7 also catches a compare that leaves the flag alone, which a start
                // of 0 or 1 could hide.
                run.saved.flag = 7; // every compare writes 0 or 1
                if (is_double) {
                    xlate::fpr_slot(&run.ctx, 4).d = a;
                    xlate::fpr_slot(&run.ctx, 6).d = b;
                } else {
                    xlate::fpr_slot(&run.ctx, 4).fl = static_cast<float>(a);
                    xlate::fpr_slot(&run.ctx, 6).fl = static_cast<float>(b);
                }
                run_body(rdram, run, [&](LiveGenerator& g) { g.process_binary_op(op, f); });
                EXPECT_EQ(run.saved.flag, evaluate_compare(op.kind, a, b).value() ? 1u : 0u)
                    << name << " (" << a << ", " << b << ")";
            }
        }
    }
}

// Labels are names: a jump to one bound later skips code, and a label bound
// first is a loop's head.
TEST(LiveGenerator, GotosReachTheirLabelsForwardAndBack) {
    xlate::test::Rdram rdram;
    Outcome run;
    xlate::reg(&run.ctx, 4) = 5;
    run_body(rdram, run, [](LiveGenerator& g) {
        // Jumps over the addiu to a name that is not bound yet. Had that addiu run, register 2
        // would end as 100. finish accepts the snippet only once every such label is bound.
        g.emit_goto("skip_0");
        g.process_binary_op(binary_operations().at(InstrId::addiu), fields_of(0, 2, 100)); // skipped
        g.emit_label("skip_0");
        g.emit_label("L_80001000");
        g.process_binary_op(binary_operations().at(InstrId::addiu), fields_of(3, 3, 2));
        // 0xFFFF is -1 after sign extension, so register 4 counts 5, 4, 3, 2, 1, 0 while register
        // 3 gains 2 a pass and ends at 10.
        g.process_binary_op(binary_operations().at(InstrId::addiu), fields_of(4, 4, 0xFFFF));
        emit::Assembler& a = g.assembler();
        const emit::Label out = a.new_label();
        // Tests register 4 in its context slot, 8 bytes a register from S1, so the decrement must
        // have been written back to memory by this point. The exit uses a plain assembler label,
        // bound after the backward jump.
        a.compare_jump(emit::Cond::Equal, emit::Width::W64, emit::mem(emit::Reg::S1, 8 * 4), emit::imm(0), out);
        g.emit_goto("L_80001000");
        a.bind(out);
    });
    EXPECT_EQ(xlate::reg(&run.ctx, 2), 0u);
    EXPECT_EQ(xlate::reg(&run.ctx, 3), 10u);
    EXPECT_EQ(xlate::reg(&run.ctx, 4), 0u);
}

// The long conversions have no row the 32-bit CPU runs: the emitted code
// against xlate/fpu.h, the helpers the CPU-checked tests hold to.
TEST(LiveGenerator, LongConversionsGiveTheFpuHelpersResults) {
    // The expected function takes a double for both sources; from_double tells whether the slot is
    // filled, and read by the emitted code, as a double or as a float.
    struct Kind {
        U kind;
        bool from_double;
        int64_t (*expected)(double);
    };
    const Kind kinds[] = {
        {U::CvtLongFromFloat, false, &xlate::cvt_l},     {U::CvtLongFromDouble, true, &xlate::cvt_l},
        {U::TruncLongFromFloat, false, &xlate::trunc_l}, {U::TruncLongFromDouble, true, &xlate::trunc_l},
        {U::RoundLongFromFloat, false, &xlate::round_l}, {U::RoundLongFromDouble, true, &xlate::round_l},
        {U::CeilLongFromFloat, false, &xlate::ceil_l},   {U::CeilLongFromDouble, true, &xlate::ceil_l},
        {U::FloorLongFromFloat, false, &xlate::floor_l}, {U::FloorLongFromDouble, true, &xlate::floor_l},
    };
    // The halves tell the rounding directions apart: 2.5 to nearest is 2 and 3.5 is 4, while
    // upward 2.5 is 3. 1e10 does not fit in 32 bits, 4503599627370497 is 2^52 + 1, and 9.3e18 lies
    // above the int64 range, whose lowest value follows it. NaN and infinity have no integer
    // result at all.
    const double values[] = {2.5,
                             -2.5,
                             3.5,
                             -0.5,
                             1e10,
                             -1e10,
                             4503599627370497.0,
                             9.3e18,
                             -9223372036854775808.0,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    xlate::test::Rdram rdram;
    for (const Kind& k : kinds) {
        for (int32_t mode = 0; mode < 4; ++mode) {
            for (const double v : values) {
                Outcome run;
                // A float case must give the helper the value the slot really holds: 2^52 + 1
                // narrows to 2^52. Both narrowings happen before the mode is set, because under
                // upward rounding they could give a different float.
                const double input = k.from_double ? v : static_cast<double>(static_cast<float>(v));
                if (k.from_double) {
                    xlate::fpr_slot(&run.ctx, 4).d = v;
                } else {
                    xlate::fpr_slot(&run.ctx, 4).fl = static_cast<float>(v);
                }
                InstructionFields f;
                f.fd = 2;
                f.fs = 4;
                // Built by hand instead of looked up in the operation table, so each kind is
                // tested directly with its own source operand.
                const UnaryOperation op{k.kind, K::FprFdDword, k.from_double ? K::FprFsDouble : K::FprFsFloat};
                // The helper and the emitted code must run under the same mode, since the cvt
                // kinds round by it.
                set_rounding_mode(mode);
                const int64_t expected = k.expected(input);
                run_body(rdram, run, [&](LiveGenerator& g) { g.process_unary_op(op, f); });
                // Reset before the check and before the next value is narrowed to float.
                set_rounding_mode(0);
                EXPECT_EQ(static_cast<int64_t>(xlate::fpr_slot(&run.ctx, 2).u64), expected)
                    << static_cast<int>(k.kind) << " of " << input << " in mode " << mode;
            }
        }
    }
}

} // namespace
} // namespace Xlator::test
