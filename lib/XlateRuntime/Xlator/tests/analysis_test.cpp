// Jump-table analysis over hand-written sequences: what each sequence leaves
// as tables, the refused stack offsets and the tables that cannot be sized.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xlate/xlator/analysis.h"

namespace Xlator::test {
namespace {

// Encoders of the few instructions the sequences use.
uint32_t i_type(uint32_t op, uint32_t rs, uint32_t rt, int32_t imm) {
    // The mask keeps a negative immediate from smearing its sign bits over the register and opcode
    // fields. For sw(2, -8, 29) the immediate becomes 0xFFF8 and the word 0xAFA2FFF8; without the
    // mask the upper half would be all ones.
    return (op << 26) | (rs << 21) | (rt << 16) | (static_cast<uint32_t>(imm) & 0xFFFF);
}
uint32_t lui(uint32_t rt, uint32_t imm) {
    return i_type(15, 0, rt, static_cast<int32_t>(imm));
}
uint32_t addiu(uint32_t rt, uint32_t rs, int32_t imm) {
    return i_type(9, rs, rt, imm);
}
uint32_t lw(uint32_t rt, int32_t offset, uint32_t base) {
    return i_type(35, base, rt, offset);
}
uint32_t sw(uint32_t rt, int32_t offset, uint32_t base) {
    return i_type(43, base, rt, offset);
}
uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) {
    // Register-form instructions leave the opcode field 0 and are told apart by the low six bits,
    // here 0x21. The destination sits at bit 11, not at bit 16 where the immediate forms put it.
    return (rs << 21) | (rt << 16) | (rd << 11) | 0x21;
}
uint32_t or_(uint32_t rd, uint32_t rs, uint32_t rt) {
    return (rs << 21) | (rt << 16) | (rd << 11) | 0x25;
}
uint32_t sll(uint32_t rd, uint32_t rt, uint32_t sa) {
    return (rt << 16) | (rd << 11) | (sa << 6);
}
uint32_t jr(uint32_t rs) {
    return (rs << 21) | 0x08;
}
// The all-zero word is sll $0, $0, 0, which changes nothing, so padding with it leaves the tracked
// registers alone.
constexpr uint32_t kNop = 0;

// Its low half is zero, so a small offset from here never carries into the half that lui loads.
constexpr uint32_t kAnalysisVram = 0x80400000;
constexpr uint32_t kRom = 0x100; // the function's offset in the image
// Register numbers. In the plain sequences kA builds the table address and kT is the addend; in
// the GOT sequences kT builds the address and kI is the addend.
constexpr uint32_t kA = 2, kT = 3, kI = 4;

// The three arguments of analyze_function, kept in step by scene(). The instructions are decoded
// once, so later edits to the image change the data the analysis reads but not the code it walks.
struct Scene {
    Context context;
    Function function;
    std::vector<Instruction> instructions;
};

// Stores a word big-endian at a byte offset and grows the image when needed, so writing past the
// end extends it. 0x80400028 is stored as 80 40 00 28.
void put_word(std::vector<uint8_t>& image, std::size_t offset, uint32_t w) {
    if (image.size() < offset + 4) {
        image.resize(offset + 4);
    }
    for (int b = 0; b < 4; ++b) {
        image[offset + b] = static_cast<uint8_t>(w >> (24 - 8 * b));
    }
}

// A function of `code` padded to `words` words at kAnalysisVram, with `data` words
// after it in the same section, the section spanning both.
Scene scene(const std::vector<uint32_t>& code, std::size_t words, const std::vector<uint32_t>& data,
            std::optional<uint32_t> got = std::nullopt) {
    Scene s;
    s.function.vram = kAnalysisVram;
    s.function.rom = kRom;
    // Only the length matters to the scene here; the code itself goes into the image and into the
    // decoded instructions.
    s.function.words.assign(words, 0);
    // Index 0 names the single section pushed below.
    s.function.section_index = 0;
    Section section;
    section.rom = kRom;
    section.vram = kAnalysisVram;
    section.size = static_cast<uint32_t>((words + data.size()) * 4);
    section.got_address = got;
    s.context.sections.push_back(section);
    // The filler before the function makes a read at a wrong offset visible: 0xEEEEEEEE is no
    // address inside the function, so it could not pass for a table entry.
    s.context.code_image.assign(kRom, 0xEE);
    for (std::size_t i = 0; i < words; ++i) {
        put_word(s.context.code_image, kRom + i * 4, i < code.size() ? code[i] : kNop);
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        put_word(s.context.code_image, kRom + (words + i) * 4, data[i]);
    }
    for (std::size_t i = 0; i < words; ++i) {
        // Decodes the same words that went into the image, each at its own address, since the
        // expected messages and table fields quote those addresses.
        s.instructions.push_back(
            decode(i < code.size() ? code[i] : kNop, kAnalysisVram + static_cast<uint32_t>(i) * 4));
    }
    return s;
}

// Entry words inside the 64-word function.
constexpr uint32_t at(uint32_t word) {
    // Word 10 is 0x80400028. The result is inside the function only for words 0 to 63.
    return kAnalysisVram + word * 4;
}
// 0x80400100, which holds only for scenes built with 64 words; another length moves the data.
constexpr uint32_t kData = kAnalysisVram + 64 * 4; // the first data word

struct Expected {
    uint32_t address;
    uint8_t addend;
    std::vector<uint32_t> entries;
};

// One sequence with its exact output on both streams. The tables are compared only when ok is
// true, so failing cases leave them empty.
struct Case {
    const char* name;
    std::vector<uint32_t> code;
    std::vector<uint32_t> data;
    bool ok;
    std::vector<Expected> tables;
    std::string err;
    std::string out;
};

// The decoder options are shared by the whole process, so each test starts from the initial ones
// and hands back what it found.
class Analysis : public ::testing::Test {
protected:
    void SetUp() override {
        // Saving has to come before the reset, or TearDown would restore the reset values.
        saved_ = decoder_options();
        init_decoder_options();
    }
    void TearDown() override { set_decoder_options(saved_); }
    DecoderOptions saved_;
};

TEST_F(Analysis, SequencesGiveTheirTables) {
    // The load sign-extends its offset, so a low half of 0x8000 or more would need an upper half
    // one higher. Here 0x8040 and 0x0100 add up to kData directly.
    const uint32_t hi = kData >> 16, lo = kData & 0xFFFF; // lo below 0x8000
    // The fourth word is no address in the function and so ends the table after three entries.
    const std::vector<uint32_t> three = {at(10), at(12), at(14), 0x12345678};
    // Refused stack offsets report on stderr and unsized tables on stdout. Alignment is checked
    // before sign, so -6 is reported as misaligned and -8 as negative. A table also ends where the
    // next begins: with tables at lo and lo + 8 the first gets two entries although the third word
    // is a valid target, and two tables at one address leave the first with none, which fails. The
    // quoted 0x8040000C is word 3, the jr.
    const std::vector<Case> cases = {
        {"lui / addu / lw lo / jr",
         {lui(kA, hi), sll(kT, kI, 2), addu(kA, kA, kT), lw(kA, static_cast<int32_t>(lo), kA), jr(kA)},
         three,
         true,
         {{kData, kT, {at(10), at(12), at(14)}}},
         "",
         ""},
        {"lui / addiu / addu / lw 0 / jr",
         {lui(kA, hi), addiu(kA, kA, static_cast<int32_t>(lo)), addu(kA, kA, kT), lw(kA, 0, kA), jr(kA)},
         three,
         true,
         {{kData, kT, {at(10), at(12), at(14)}}},
         "",
         ""},
        {"the addend first in addu",
         {lui(kA, hi), addu(kA, kT, kA), lw(kA, static_cast<int32_t>(lo), kA), jr(kA)},
         three,
         true,
         {{kData, kT, {at(10), at(12), at(14)}}},
         "",
         ""},
        {"a load offset after addiu clears",
         {lui(kA, hi), addiu(kA, kA, static_cast<int32_t>(lo)), addu(kA, kA, kT), lw(kA, 4, kA), jr(kA)},
         three,
         true,
         {},
         "",
         ""},
        {"two addiu clear",
         {lui(kA, hi), addiu(kA, kA, 4), addiu(kA, kA, 4), addu(kA, kA, kT), lw(kA, 0, kA), jr(kA)},
         three,
         true,
         {},
         "",
         ""},
        {"spilled and reloaded",
         {lui(kA, hi), addu(kA, kA, kT), sw(kA, 16, 29), addiu(kA, 0, 1), lw(5, 16, 29),
          lw(5, static_cast<int32_t>(lo), 5), jr(5)},
         three,
         true,
         {{kData, kT, {at(10), at(12), at(14)}}},
         "",
         ""},
        {"a stack word never stored", {lw(5, 16, 29), lw(5, 0, 5), jr(5)}, three, true, {}, "", ""},
        {"or with register 0 copies",
         {lui(kA, hi), addu(kA, kA, kT), or_(6, kA, 0), lw(6, static_cast<int32_t>(lo), 6), jr(6)},
         three,
         true,
         {{kData, kT, {at(10), at(12), at(14)}}},
         "",
         ""},
        {"addu with register 0 and no upper or GOT state copies",
         {lui(kA, hi), addu(kA, kA, kT), lw(kA, static_cast<int32_t>(lo), kA), addu(6, kA, 0), jr(6)},
         three,
         true,
         {{kData, kT, {at(10), at(12), at(14)}}},
         "",
         ""},
        {"a write clears",
         {lui(kA, hi), addu(kA, kA, kT), sll(kA, kA, 1), lw(kA, static_cast<int32_t>(lo), kA), jr(kA)},
         three,
         true,
         {},
         "",
         ""},
        {"jr ra only", {jr(31)}, three, true, {}, "", ""},
        {"sw to 2", {sw(kA, 2, 29)}, {}, false, {}, "Invalid alignment on offset for sw to stack: 2\n", ""},
        {"sw to -8", {sw(kA, -8, 29)}, {}, false, {}, "Negative offset for sw to stack: -8\n", ""},
        {"sw to -6", {sw(kA, -6, 29)}, {}, false, {}, "Invalid alignment on offset for sw to stack: -6\n", ""},
        {"lw from 2", {lw(kA, 2, 29)}, {}, false, {}, "Invalid alignment on offset for lw from stack: 2\n", ""},
        {"lw from -8", {lw(kA, -8, 29)}, {}, false, {}, "Negative offset for lw from stack: -8\n", ""},
        {"a first word outside the function",
         {lui(kA, hi), addu(kA, kA, kT), lw(kA, static_cast<int32_t>(lo), kA), jr(kA)},
         {0x80000000, at(3)},
         false,
         {},
         "",
         "Failed to determine size of jump table at 0x80400100 for instruction at 0x8040000C\n"},
        {"two tables at one address",
         {lui(kA, hi), addu(kA, kA, kT), lw(kA, static_cast<int32_t>(lo), kA), jr(kA), lui(kA, hi), addu(kA, kA, kT),
          lw(kA, static_cast<int32_t>(lo), kA), jr(kA)},
         three,
         false,
         {},
         "",
         "Failed to determine size of jump table at 0x80400100 for instruction at 0x8040000C\n"},
        {"the next table ends the first",
         {lui(kA, hi), addu(kA, kA, kT), lw(kA, static_cast<int32_t>(lo), kA), jr(kA), lui(kA, hi), addu(kA, kA, kT),
          lw(kA, static_cast<int32_t>(lo + 8), kA), jr(kA)},
         {at(1), at(2), at(3), at(4), 0},
         true,
         {{kData, kT, {at(1), at(2)}}, {kData + 8, kT, {at(3), at(4)}}},
         "",
         ""},
        {"a table that runs off the image",
         {lui(kA, hi), addu(kA, kA, kT), lw(kA, static_cast<int32_t>(lo), kA), jr(kA)},
         {at(1), at(2), at(3)},
         true,
         {{kData, kT, {at(1), at(2), at(3)}}},
         "",
         ""},
    };
    for (const Case& c : cases) {
        Scene s = scene(c.code, 64, c.data);
        FunctionAnalysis analysis;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // Both captures are closed before the first expectation, so that a failure message is
        // printed and not swallowed into the captured text.
        const bool ok = analyze_function(s.context, s.function, s.instructions, analysis);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(err, c.err) << c.name;
        EXPECT_EQ(out, c.out) << c.name;
        if (!c.ok) {
            continue;
        }
        // A size mismatch must stop the test, because the loop below indexes both lists by the
        // same t.
        ASSERT_EQ(analysis.jump_tables.size(), c.tables.size()) << c.name;
        for (std::size_t t = 0; t < c.tables.size(); ++t) {
            const JumpTable& table = analysis.jump_tables[t];
            EXPECT_EQ(table.address, c.tables[t].address) << c.name;
            EXPECT_EQ(table.addend_register, c.tables[t].addend) << c.name;
            EXPECT_EQ(table.entries, c.tables[t].entries) << c.name;
            // The table at 0x80400100 lies 0x100 into the section, so its offset in the image is
            // 0x100 + 0x100 = 0x200.
            EXPECT_EQ(table.image_offset, kRom + (table.address - kAnalysisVram)) << c.name;
            EXPECT_FALSE(table.got_offset.has_value()) << c.name;
        }
    }
}

// A section that claims more than the image holds: the scan ends with the
// image, and a table that starts past it has no entries.
TEST_F(Analysis, ReadsEndWithTheImageWhateverTheSectionClaims) {
    const uint32_t hi = kData >> 16, lo = kData & 0xFFFF;
    Scene s = scene({lui(kA, hi), addu(kA, kA, kT), lw(kA, static_cast<int32_t>(lo), kA), jr(kA)}, 64, {at(1), at(2)});
    // The section now reaches far beyond the two data words, leaving the end of the image as the
    // only thing that stops the scan.
    s.context.sections[0].size += 0x10000;
    FunctionAnalysis analysis;
    ASSERT_TRUE(analyze_function(s.context, s.function, s.instructions, analysis));
    ASSERT_EQ(analysis.jump_tables.size(), 1u);
    EXPECT_EQ(analysis.jump_tables[0].entries, (std::vector<uint32_t>{at(1), at(2)}));

    // Cuts the image to 0x200 bytes, exactly where the table would start. The jump is still found,
    // as the instructions were decoded earlier, but no entry can be read and the analysis fails.
    s.context.code_image.resize(kRom + 64 * 4); // the table's words gone
    FunctionAnalysis cut;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(analyze_function(s.context, s.function, s.instructions, cut));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Failed to determine size of jump table at 0x80400100 for instruction at 0x8040000C\n");
}

TEST_F(Analysis, InstructionAddressesOfATable) {
    const uint32_t hi = kData >> 16, lo = kData & 0xFFFF;
    // The nop puts the jr at word 5, so the jump address cannot be mistaken for the one right
    // after the load.
    Scene s =
        scene({lui(kA, hi), addiu(kA, kA, static_cast<int32_t>(lo)), addu(kA, kA, kT), lw(kA, 0, kA), kNop, jr(kA)}, 64,
              {at(9)});
    FunctionAnalysis analysis;
    ASSERT_TRUE(analyze_function(s.context, s.function, s.instructions, analysis));
    ASSERT_EQ(analysis.jump_tables.size(), 1u);
    const JumpTable& t = analysis.jump_tables[0];
    EXPECT_EQ(t.add_address, at(2));
    EXPECT_EQ(t.load_address, at(3));
    EXPECT_EQ(t.jump_address, at(5));
    EXPECT_EQ(t.section_index, 0);
}

TEST_F(Analysis, StackWordsGrowToTheLargestOffset) {
    std::vector<JumpTable> tables;
    RegisterFile registers{};
    std::vector<TrackedRegister> stack;
    // Marks the register as if a lui had written it, so the check below shows that the load
    // replaced this state.
    registers[kA].has_upper = true;
    // 0x7FFC is the largest word-aligned offset a signed 16-bit immediate can hold. The stack
    // starts empty, so the load itself has to grow it.
    ASSERT_TRUE(analyze_instruction(decode(lw(kA, 0x7FFC, 29), 0), tables, registers, stack, false));
    EXPECT_EQ(stack.size(), kMaxStackWords);
    EXPECT_FALSE(registers[kA].has_upper); // a word never stored
}

// lw t, off($28) / addu t, t, i / lw t, lo(t) / addu t, t, $28 / jr t: the
// table's address is lo plus the GOT word plus the section's vram, and the GOT
// address is added to each entry word.
TEST_F(Analysis, TablesThroughTheGlobalOffsetTable) {
    // The scene spans 0x500 bytes: code up to 0x100, the table at 0x1C0, the GOT at 0x200 and its
    // entry at 0x210.
    constexpr uint32_t kGot = kAnalysisVram + 0x200; // the GOT's address
    constexpr uint32_t kGotOffset = 0x10;            // the entry
    constexpr uint32_t kTableInGot = 0x40;           // what the GOT entry holds
    constexpr uint32_t kLo = 0x180;                  // table = kLo + kTableInGot + section vram
    const std::vector<uint32_t> code = {lw(kT, kGotOffset, 28), addu(kT, kT, kI), lw(kT, kLo, kT), addu(kT, kT, 28),
                                        jr(kT)};
    // Entries are stored less the GOT address.
    std::vector<uint32_t> data(0x100, 0);
    Scene s = scene(code, 64, data, kGot);
    const uint32_t table = kLo + kTableInGot; // offset from kAnalysisVram
    // The image offset is 0x100 + 0x200 + 0x10 = 0x310. These writes follow scene(), which filled
    // the area with zeros.
    put_word(s.context.code_image, kRom + (kGot - kAnalysisVram) + kGotOffset, kTableInGot);
    // The subtraction wraps: 0x80400050 - 0x80400200 is 0xFFFFFE50, and adding the GOT address
    // modulo 2^32 gives the target back.
    put_word(s.context.code_image, kRom + table, at(20) - kGot);
    put_word(s.context.code_image, kRom + table + 4, at(21) - kGot);
    // With the GOT address added this becomes 0x80400200, outside the function's 0x80400000 to
    // 0x804000FF, so the table ends after two entries.
    put_word(s.context.code_image, kRom + table + 8, 0); // below the function once G is added
    FunctionAnalysis analysis;
    ASSERT_TRUE(analyze_function(s.context, s.function, s.instructions, analysis));
    ASSERT_EQ(analysis.jump_tables.size(), 1u);
    const JumpTable& t = analysis.jump_tables[0];
    EXPECT_EQ(t.address, kAnalysisVram + table);
    EXPECT_EQ(t.got_offset, kGotOffset);
    // Both kI and $28 are added to kT along the way; the addend must be the index, not the GOT
    // pointer.
    EXPECT_EQ(t.addend_register, kI);
    EXPECT_EQ(t.entries, (std::vector<uint32_t>{at(20), at(21)}));

    // Without a GOT address in the section the loads through $28 are not tracked.
    s.context.sections[0].got_address.reset();
    FunctionAnalysis without;
    // A jr whose register is not tracked is no error: the call succeeds and simply records no
    // table.
    ASSERT_TRUE(analyze_function(s.context, s.function, s.instructions, without));
    EXPECT_TRUE(without.jump_tables.empty());
}

TEST_F(Analysis, AGotEntryOutsideTheImageFailsRatherThanReadingPastIt) {
    const std::vector<uint32_t> code = {lw(kT, 0x7FF0, 28), addu(kT, kT, kI), lw(kT, 0, kT), addu(kT, kT, 28), jr(kT)};
    // The entry would be at image offset 0x100 + 0x10000 + 0x7FF0 = 0x180F0, while the image holds
    // 0x200 bytes.
    Scene s = scene(code, 64, {}, kAnalysisVram + 0x10000);
    FunctionAnalysis analysis;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(analyze_function(s.context, s.function, s.instructions, analysis));
    // Matches only the start of the message, leaving the printed address open.
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Failed to determine size of jump table"),
              std::string::npos);
}

TEST_F(Analysis, AFunctionNamingNoSectionIsRefused) {
    Scene s = scene({jr(31)}, 4, {});
    // The context has one section, so index 3 names none. A lone jr $31 succeeds otherwise, which
    // leaves the index as the cause of the refusal.
    s.function.section_index = 3;
    FunctionAnalysis analysis;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(analyze_function(s.context, s.function, s.instructions, analysis));
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
}

} // namespace
} // namespace Xlator::test
