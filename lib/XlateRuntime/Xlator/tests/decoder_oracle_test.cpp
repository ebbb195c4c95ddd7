// The decoder against the MIPS binutils' disassembler (and capstone where that
// has nothing to say): over a million random words and over an object holding
// one of every instruction, as the assembler builds it from our own text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../src/decoder/tables.h"
#include "testsupport/files.h"
#include "tool_support.h"
#include "xlate/xlator/decoder.h"

namespace Xlator::test {
namespace {

constexpr const char* kObjdump = "mips-linux-gnu-objdump";
constexpr const char* kObjdumpOptions = " -M no-aliases,gpr-names=numeric ";

struct Listed {
    uint32_t address = 0;
    uint32_t word = 0;
    std::string text; // mnemonic, tab, operands; ".word" when undecoded
};

// Hex literals wider than 32 bits are the disassembler's 64-bit addresses.
std::string narrow_addresses(const std::string& operands) {
    std::string out;
    std::size_t i = 0;
    while (i < operands.size()) {
        const std::size_t at = operands.find("0x", i);
        if (at == std::string::npos) {
            break;
        }
        std::size_t digits = at + 2;
        while (digits < operands.size() && std::isxdigit(static_cast<unsigned char>(operands[digits]))) {
            ++digits;
        }
        out += operands.substr(i, at - i);
        if (digits - at - 2 > 8) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "0x%x",
                          static_cast<uint32_t>(std::stoull(operands.substr(at + 2, digits - at - 2), nullptr, 16)));
            out += buffer;
        } else {
            out += operands.substr(at, digits - at);
        }
        i = digits;
    }
    return out + operands.substr(std::min(i, operands.size()));
}

// "$a,$b" as its two parts.
bool split_pair(const std::string& operands, std::string& first, std::string& second) {
    const std::size_t comma = operands.find(',');
    if (comma == std::string::npos || operands.find(',', comma + 1) != std::string::npos) {
        return false;
    }
    first = operands.substr(0, comma);
    second = operands.substr(comma + 1);
    return true;
}

// The forms the disassembler prints even without aliases, and the aliases
// the translator's options keep, written as our decoder writes them.
std::string normalise(const std::string& mnemonic, const std::string& operands) {
    // Aliases for a zero source register: rs of the subtractions, rs of ori.
    static const std::map<std::string, std::string> zero_rs = {
        {"dli", "ori"}, {"dnegu", "dsubu"}, {"neg", "sub"}, {"dneg", "dsub"}};
    std::string first, second;
    if (const auto it = zero_rs.find(mnemonic); it != zero_rs.end() && split_pair(operands, first, second)) {
        return it->second + "\t" + first + ",$0," + second;
    }
    if (mnemonic == "beq" && operands.starts_with("$0,$0,")) {
        return "b\t" + operands.substr(6);
    }
    if (mnemonic == "sll" && operands == "$0,$0,0x0") {
        return "nop";
    }
    // The signalling double compares under the names the tables use.
    if (mnemonic == "c.sf.d") {
        return "c.df.d\t" + operands;
    }
    if (mnemonic == "c.seq.d") {
        return "c.deq.d\t" + operands;
    }
    return operands.empty() ? mnemonic : mnemonic + "\t" + operands;
}

// Lines "  addr:\tword \tmnemonic\toperands" of `objdump -d`.
std::vector<Listed> parse_listing(const std::string& listing) {
    std::vector<Listed> out;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(":\t");
        if (colon == std::string::npos || line.size() < colon + 12 || line[colon + 10] != ' ' ||
            line[colon + 11] != '\t') {
            continue;
        }
        Listed l;
        try {
            l.address = static_cast<uint32_t>(std::stoull(line.substr(0, colon), nullptr, 16));
            l.word = static_cast<uint32_t>(std::stoul(line.substr(colon + 2, 8), nullptr, 16));
        } catch (const std::exception&) {
            continue;
        }
        const std::string rest = line.substr(colon + 12);
        const std::size_t tab = rest.find('\t');
        std::string mnemonic = rest.substr(0, tab);
        while (!mnemonic.empty() && mnemonic.back() == ' ') {
            mnemonic.pop_back();
        }
        const std::string operands = tab == std::string::npos ? "" : narrow_addresses(rest.substr(tab + 1));
        l.text = mnemonic == ".word" ? ".word" : normalise(mnemonic, operands);
        out.push_back(l);
    }
    return out;
}

std::string hex_word(uint32_t w) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", w);
    return buffer;
}

class DecoderOracle : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = decoder_options();
        init_decoder_options();
    }
    void TearDown() override { set_decoder_options(saved_); }
    DecoderOptions saved_;
};

TEST_F(DecoderOracle, MillionRandomWordsDecodeAsTheDisassemblerDecodesThem) {
    XLATOR_REQUIRE_TOOL(kObjdump);
    constexpr std::size_t kWords = 1'000'000;
    std::mt19937 random(0x4300);
    std::vector<uint32_t> words(kWords);
    std::vector<uint8_t> bytes(kWords * 4);
    for (std::size_t i = 0; i < kWords; ++i) {
        words[i] = static_cast<uint32_t>(random());
        for (int b = 0; b < 4; ++b) {
            bytes[i * 4 + b] = static_cast<uint8_t>(words[i] >> (24 - 8 * b));
        }
    }
    const auto dir = xlate::test::fresh_dir("xlator-random");
    xlate::test::write_file(dir / "words.bin", bytes);
    int status = 0;
    const std::string listing = run_capture(std::string(kObjdump) + " -D -b binary -m mips:4300 -EB" + kObjdumpOptions +
                                                (dir / "words.bin").string(),
                                            status);
    ASSERT_EQ(status, 0);
    const std::vector<Listed> listed = parse_listing(listing);
    ASSERT_EQ(listed.size(), kWords);

    std::size_t decoded = 0, mismatches = 0;
    for (const Listed& l : listed) {
        ASSERT_EQ(l.word, words[l.address / 4]);
        const Instruction instruction = decode(l.word, l.address);
        const std::string ours = instruction.valid() ? instruction.text() : ".word";
        decoded += instruction.valid();
        if (ours != l.text && ++mismatches <= 40) {
            ADD_FAILURE() << hex_word(l.word) << " at 0x" << std::hex << l.address << ": objdump \"" << l.text
                          << "\", ours \"" << ours << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // Most of the space is some instruction; a decoder that gave up would not be.
    EXPECT_GT(decoded, kWords / 2);
}

// One word of every instruction, its operand fields random, and the pseudo
// forms the translator's options keep. jalr with rd equal to rs is left out:
// the assembler refuses it.
std::vector<uint32_t> every_encoding() {
    std::mt19937 random(0x0300);
    std::vector<uint32_t> words = {0x00000000, 0x10000010, 0x00051023};
    for (const decoder::Descriptor& d : decoder::descriptors()) {
        bool found = false;
        for (int attempt = 0; attempt < 256 && !found; ++attempt) {
            const uint32_t word = d.match | (static_cast<uint32_t>(random()) & ~d.mask);
            const Instruction instruction = decode(word, 0);
            found = instruction.id == d.id && !(d.id == InstrId::jalr && instruction.rd() == instruction.rs());
            if (found) {
                words.push_back(word);
            }
        }
        EXPECT_TRUE(found) << mnemonic(d.id);
    }
    return words;
}

// Our text in the assembler's own spelling: branch targets relative to the
// instruction, the names the assembler knows.
std::string assembler_line(const Instruction& instruction) {
    std::string target;
    if (has_target(instruction.id) && !is_jump(instruction.id)) {
        const int64_t distance = static_cast<int64_t>(instruction.target()) - instruction.vram;
        target = distance < 0 ? ".-" + std::to_string(-distance) : ".+" + std::to_string(distance);
    } else if (has_target(instruction.id)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%x", instruction.target());
        target = buffer;
    }
    std::string line = instruction.text(target);
    static const std::vector<std::pair<std::string, std::string>> spellings = {
        {"c.df.d", "c.sf.d"}, {"c.deq.d", "c.seq.d"}, {"c1_fcsr", "$31"}, {"c1_fir", "$0"}};
    for (const auto& [ours, theirs] : spellings) {
        if (const std::size_t at = line.find(ours); at != std::string::npos) {
            line.replace(at, ours.size(), theirs);
        }
    }
    return line;
}

TEST_F(DecoderOracle, EveryInstructionAssemblesFromItsTextAndDisassemblesAlike) {
    for (const char* tool : {"mips-linux-gnu-as", "mips-linux-gnu-ld", "mips-linux-gnu-objcopy", kObjdump}) {
        XLATOR_REQUIRE_TOOL(tool);
    }
    constexpr uint32_t kBase = 0x80000000;
    const std::vector<uint32_t> words = every_encoding();
    std::string source = ".set mips3\n.set noreorder\n.set noat\n.set nomacro\n.text\n";
    std::vector<Instruction> instructions;
    for (std::size_t i = 0; i < words.size(); ++i) {
        instructions.push_back(decode(words[i], kBase + static_cast<uint32_t>(i) * 4));
        source += assembler_line(instructions.back()) + "\n";
    }
    const auto dir = xlate::test::fresh_dir("xlator-encodings");
    xlate::test::write_text(dir / "all.s", source);
    const std::string d = dir.string() + "/";
    int status = 0;
    run_capture("mips-linux-gnu-as -march=vr4300 -mabi=32 -EB -non_shared -o " + d + "all.o " + d + "all.s 2>&1",
                status);
    ASSERT_EQ(status, 0) << source;
    run_capture("mips-linux-gnu-ld -EB -Ttext=0x80000000 -e 0x80000000 -o " + d + "all.elf " + d +
                    "all.o && mips-linux-gnu-objcopy -O binary -j .text " + d + "all.elf " + d + "all.bin",
                status);
    ASSERT_EQ(status, 0);
    const std::vector<Listed> listed =
        parse_listing(run_capture(std::string(kObjdump) + " -D -b binary -m mips:4300 -EB --adjust-vma=0x80000000" +
                                      kObjdumpOptions + d + "all.bin",
                                  status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(listed.size(), words.size());

    std::vector<bool> seen(static_cast<std::size_t>(InstrId::count));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const Instruction& ours = instructions[i];
        seen[static_cast<std::size_t>(ours.id)] = true;
        EXPECT_EQ(listed[i].word, ours.word) << "assembled from \"" << assembler_line(ours) << "\"";
        EXPECT_EQ(listed[i].text, ours.text()) << hex_word(ours.word);
    }
    // Only the pseudo forms the options switch off are missing.
    for (std::size_t id = 1; id < seen.size(); ++id) {
        const InstrId i = static_cast<InstrId>(id);
        const bool off =
            i == InstrId::beqz || i == InstrId::bnez || i == InstrId::bal || i == InstrId::move || i == InstrId::not_;
        EXPECT_EQ(seen[id], !off) << mnemonic(i);
    }
}

// Capstone's reading (MIPS64, big-endian) of the same words: where it reads
// one, it names the same instruction, up to its own aliases. It gives the
// second-coprocessor loads and stores and the spare COP1 space to later
// extensions (Octeon, MSA), so those are not asked. It stops at the first
// word it cannot read; the run goes on after that word.
TEST_F(DecoderOracle, CapstoneNamesTheSameInstructions) {
    XLATOR_REQUIRE_TOOL("cstool");
    static const std::map<std::string, std::string> aliases = {
        {"move", "or"}, {"neg", "sub"},       {"dnegu", "dsubu"},    {"dneg", "dsub"},
        {"not", "nor"}, {"beqz", "beq"},      {"bnez", "bne"},       {"bal", "bgezal"},
        {"li", "ori"},  {"c.sf.d", "c.df.d"}, {"c.seq.d", "c.deq.d"}};
    std::vector<uint32_t> words;
    for (const uint32_t word : every_encoding()) {
        const InstrId id = decode(word, 0).id;
        if (id != InstrId::lwc2 && id != InstrId::ldc2 && id != InstrId::swc2 && id != InstrId::sdc2 &&
            id != InstrId::c1) {
            words.push_back(word);
        }
    }
    std::size_t next = 0, read = 0;
    while (next < words.size()) {
        std::string hex_words;
        for (std::size_t i = next; i < words.size(); ++i) {
            hex_words += hex_word(words[i]);
        }
        int status = 0;
        std::istringstream out(run_capture("cstool mips64be " + hex_words + " 2>/dev/null", status));
        std::string line;
        std::size_t lines = 0;
        // " 4  00 85 10 21  addu\t$v0, $a0, $a1"
        while (std::getline(out, line)) {
            if (line.size() < 19 || line.find("  ") == std::string::npos || line.find("ERROR") != std::string::npos) {
                continue;
            }
            const std::size_t start =
                line.find_first_not_of(' ', line.find("  ", line.find_first_not_of(' ')) + 2 + 11);
            if (start == std::string::npos) {
                continue;
            }
            std::string theirs = line.substr(start, line.find_first_of("\t ", start) - start);
            if (const auto it = aliases.find(theirs); it != aliases.end()) {
                theirs = it->second;
            }
            const uint32_t word = words[next + lines];
            std::string ours(mnemonic(decode(word, 0).id));
            EXPECT_TRUE(theirs == ours || (ours == "negu" && theirs == "subu") || (ours == "b" && theirs == "beq"))
                << hex_word(word) << ": capstone " << theirs << ", ours " << ours;
            ++lines;
        }
        read += lines;
        next += lines + 1;
    }
    EXPECT_GT(read, words.size() / 2);
}

} // namespace
} // namespace Xlator::test
