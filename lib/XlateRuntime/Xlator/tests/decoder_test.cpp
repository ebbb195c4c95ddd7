// The decoder's flags, pseudo-form options, fields and targets.
#include <gtest/gtest.h>

#include <string>

#include "xlate/mods/mod_context_system.h"
#include "xlate/xlator/decoder.h"

namespace Xlator::test {
namespace {

// Fixes the decoder's observable results for hand-encoded instruction words: flags, names, fields,
// targets and text. The pseudo-form options are shared state that decode() reads without being
// passed them, so a result depends on the last set_decoder_options() or init_decoder_options()
// call. The fixture therefore saves the options before each test and restores them afterwards,
// even when an assertion fails. Each test sets the options it needs first and decodes after that.
class Decoder : public ::testing::Test {
protected:
    void SetUp() override { saved_ = decoder_options(); }
    void TearDown() override { set_decoder_options(saved_); }
    DecoderOptions saved_;
};

TEST_F(Decoder, DescriptorFlagsSayWhichRegisterAnInstructionWrites) {
    struct Case {
        uint32_t word;
        const char* name;
        // Expected answers of is_branch, modifies_rd and modifies_rt. Jumps (j, jal, jalr) don't
        // count as branches, and a link into $31 is not reported unless the word names it in rd:
        // bltzal and jal have both register flags false, while jalr has rd true.
        bool branch, rd, rt;
    };
    // sc and scd write their success flag into rt, unlike the other stores.
    const Case cases[] = {
        {0x8C820004, "lw", false, false, true},      {0x3C028000, "lui", false, false, true},
        {0x44020800, "mfc1", false, false, true},    {0x24420001, "addiu", false, false, true},
        {0xAC820004, "sw", false, false, false},     {0xC4800004, "lwc1", false, false, false},
        {0x00851021, "addu", false, true, false},    {0x0080F809, "jalr", false, true, false},
        {0x0C000100, "jal", false, false, false},    {0x08000100, "j", false, false, false},
        {0x10850003, "beq", true, false, false},     {0x14850003, "bne", true, false, false},
        {0x18800003, "blez", true, false, false},    {0x1C800003, "bgtz", true, false, false},
        {0x04800003, "bltz", true, false, false},    {0x04810003, "bgez", true, false, false},
        {0x04900003, "bltzal", true, false, false},  {0x04910003, "bgezal", true, false, false},
        {0x50850003, "beql", true, false, false},    {0x54850003, "bnel", true, false, false},
        {0x58800003, "blezl", true, false, false},   {0x5C800003, "bgtzl", true, false, false},
        {0x04820003, "bltzl", true, false, false},   {0x04830003, "bgezl", true, false, false},
        {0x04920003, "bltzall", true, false, false}, {0x04930003, "bgezall", true, false, false},
        {0x45000003, "bc1f", true, false, false},    {0x45010003, "bc1t", true, false, false},
        {0x45020003, "bc1fl", true, false, false},   {0x45030003, "bc1tl", true, false, false},
        {0x10000003, "b", true, false, false},       {0x00051023, "negu", false, true, false},
        {0x40026000, "mfc0", false, false, true},    {0x4442F800, "cfc1", false, false, true},
        {0xE0820000, "sc", false, false, true},      {0x00000010 | (2 << 11), "mfhi", false, true, false},
        {0xF0820000, "scd", false, false, true},     {0xC0820004, "ll", false, false, true},
        {0xD0820004, "lld", false, false, true},     {0xFC820000, "sd", false, false, false},
    };
    // The names "b" and "negu" in the table exist only as pseudo forms, so the options must be set
    // before the first decode. 0x10000003 is beq $0,$0 and 0x00051023 is subu $2,$0,$5.
    init_decoder_options();
    for (const Case& c : cases) {
        const Instruction i = decode(c.word, 0x80000000);
        EXPECT_EQ(mnemonic(i.id), c.name);
        EXPECT_EQ(is_branch(i.id), c.branch) << c.name;
        EXPECT_EQ(modifies_rd(i.id), c.rd) << c.name;
        EXPECT_EQ(modifies_rt(i.id), c.rt) << c.name;
    }
}

TEST_F(Decoder, TranslatorOptionsKeepOnlyBAndNegu) {
    struct Case {
        uint32_t word;
        const char* with_all; // every pseudo form on, as before the options are set
        const char* translator;
    };
    // Near misses stand beside the pseudo forms. 0x00801025 is or $2,$4,$0 and can read as move,
    // but 0x00051025 is or $2,$0,$5 and stays "or", since the zero register must be rt. Likewise
    // bgezal becomes bal only when rs is $0, and dsubu with rs $0 has no negated name here.
    const Case cases[] = {
        {0x00000000, "nop", "nop"},  {0x10000003, "b", "b"},           {0x00051023, "negu", "negu"},
        {0x10800003, "beqz", "beq"}, {0x14800003, "bnez", "bne"},      {0x04110003, "bal", "bgezal"},
        {0x00801025, "move", "or"},  {0x00801021, "move", "addu"},     {0x0080102D, "move", "daddu"},
        {0x00801027, "not", "nor"},  {0x00051025, "or", "or"},         {0x0005102F, "dsubu", "dsubu"},
        {0x10850003, "beq", "beq"},  {0x04910003, "bgezal", "bgezal"},
    };
    set_decoder_options(DecoderOptions{});
    for (const Case& c : cases) {
        EXPECT_EQ(mnemonic(decode(c.word, 0).id), c.with_all) << std::hex << c.word;
    }
    // The words are decoded a second time because the name is chosen inside decode(); changing the
    // options alone would not rename an instruction already decoded.
    init_decoder_options();
    for (const Case& c : cases) {
        EXPECT_EQ(mnemonic(decode(c.word, 0).id), c.translator) << std::hex << c.word;
    }
    const DecoderOptions options = decoder_options();
    EXPECT_TRUE(options.b && options.negu);
    // The member is spelled not_ because not is an operator token in C++.
    EXPECT_FALSE(options.beqz || options.bnez || options.move || options.not_ || options.bal);
    // negu keeps its operands: rd and rt, rs reading 0.
    const Instruction negu = decode(0x00051023, 0);
    EXPECT_EQ(negu.rs(), 0u);
    EXPECT_EQ(negu.rt(), 5u);
    EXPECT_EQ(negu.rd(), 2u);
    EXPECT_EQ(negu.text(), "negu\t$2,$5");
}

TEST_F(Decoder, FieldsTargetsAndTextWithAGivenTarget) {
    init_decoder_options();
    // beq $4,$5,-4 words: backward, across the address.
    const Instruction beq = decode(0x1085FFFC, 0x80001000);
    // The offset counts words from the delay slot: 0x80001000 + 4 - 4 * 4 = 0x80000FF4.
    EXPECT_EQ(beq.target(), 0x80000FF4u);
    EXPECT_EQ(beq.text(), "beq\t$4,$5,0x80000ff4");
    // A given label replaces only the printed target; the operands before it are the same.
    EXPECT_EQ(beq.text("L_80000FF4"), "beq\t$4,$5,L_80000FF4");
    // A jump in the last slot of a 256 MiB region lands in the next one.
    const Instruction j = decode(0x08000010, 0x8FFFFFFC);
    // The region comes from the delay slot's address, not the jump's: 0x8FFFFFFC + 4 = 0x90000000,
    // and the field 0x10 shifted left by 2 adds 0x40.
    EXPECT_EQ(j.target(), 0x90000040u);
    EXPECT_EQ(decode(0x0C000010, 0x80000000).target(), 0x80000040u);
    EXPECT_EQ(decode(0x03E00008, 0x80000000).target(), 0u); // jr has no fixed target

    const Instruction cfc1 = decode(0x4442F800, 0);
    // The control register sits in bits 11 to 15, where other formats keep rd: 0xF800 >> 11 = 31.
    EXPECT_EQ(cfc1.fp_control_register(), 31u);
    EXPECT_EQ(cfc1.rt(), 2u);
    const Instruction mtc0 = decode(0x40826000, 0);
    EXPECT_EQ(mnemonic(mtc0.id), "mtc0");
    EXPECT_EQ(mtc0.cop0_register(), 12u);
    const Instruction add_s = decode(0x46041080, 0); // add.s $f2,$f2,$f4
    EXPECT_EQ(add_s.text(), "add.s\t$f2,$f2,$f4");
    EXPECT_EQ(add_s.fd(), 2u);
    EXPECT_EQ(add_s.fs(), 2u);
    EXPECT_EQ(add_s.ft(), 4u);
    const Instruction lw = decode(0x8FBF001C, 0);
    // The field reads as 0x1C, while the text prints the same offset in decimal, 28.
    EXPECT_EQ(lw.immediate(), 0x1Cu);
    EXPECT_EQ(lw.text(), "lw\t$31,28($29)");
    // The double compares of conditions 8 and 10 carry the names c.df.d and c.deq.d, unlike the
    // single form c.seq.s below. Code that looks an instruction up by name has to follow this
    // spelling.
    EXPECT_EQ(mnemonic(decode(0x46220838, 0).id), "c.df.d");
    EXPECT_EQ(mnemonic(decode(0x4622083A, 0).id), "c.deq.d");
    EXPECT_EQ(mnemonic(decode(0x4602083A, 0).id), "c.seq.s");
}

TEST_F(Decoder, UndecodableWordsAreInvalidAndRefusedOnesStillNamed) {
    init_decoder_options();
    // Some of these differ from a valid word only in bits that must be zero: 0x00200010 is mfhi
    // with rs = 1, 0x000007CF is sync with its shift field at 31, and 0x45040001 is a bc1 form
    // with a condition code other than 0.
    for (const uint32_t word :
         {0x7C000000u, 0xCC000000u, 0x4C000000u, 0x00200010u, 0x000007CFu, 0x45040001u, 0xEC000000u}) {
        const Instruction i = decode(word, 0);
        EXPECT_FALSE(i.valid()) << std::hex << word;
        EXPECT_EQ(mnemonic(i.id), "invalid");
        EXPECT_EQ(i.text(), "invalid");
        // An invalid id has no flag set, so asking for the flags before checking valid() gives
        // false.
        EXPECT_FALSE(is_branch(i.id) || modifies_rd(i.id) || modifies_rt(i.id));
    }
    // Not translated, still decoded.
    for (const auto& [word, name] : {std::pair{0x42000008u, "tlbp"},
                                     {0x42000018u, "eret"},
                                     {0xBE3EDC0Au, "cache"},
                                     {0x0000000Fu, "sync"},
                                     {0xC386BBC4u, "ll"},
                                     {0x0000000Du, "break"},
                                     {0x4A001234u, "c2"},
                                     {0x46000820u, "c1"},
                                     {0x46800820u, "cvt.s.w"}}) {
        // A coprocessor word without a decoding of its own falls back to the general name:
        // 0x46000820 would convert single to single and is "c1", while 0x46800820, whose source
        // format is a word, is "cvt.s.w".
        EXPECT_EQ(mnemonic(decode(word, 0).id), name);
    }
}

TEST_F(Decoder, TheRuntimesTranslatorResetSetsTheOptions) {
    // Starting with every pseudo form on makes the check meaningful: 0x00801025 would still read
    // "move" if the reset left the options alone.
    set_decoder_options(DecoderOptions{});
    xlate::mods::ContextModSystem mods;
    mods.reset_translator();
    EXPECT_EQ(mnemonic(decode(0x00801025, 0).id), "or");
    EXPECT_EQ(mnemonic(decode(0x10000003, 0).id), "b");
}

} // namespace
} // namespace Xlator::test
