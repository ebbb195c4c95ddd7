// The analysis over gcc -O2 switch code (tests/mods/switches.c, built by the
// test-mod helper with and without jump tables): every table gcc emitted is
// found at its address and sized to its entries. gcc's tables are the
// R_MIPS_32 relocations the link keeps (--emit-relocs): one per entry, each
// entry a case label.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/build_path.h"
#include "testsupport/files.h"
#include "tool_support.h"
#include "xlate/xlator/analysis.h"

namespace Xlator::test {
namespace {

// Load address of the mod's .text. Subtracting it from any address in the mod gives the offset
// into the text bytes, so the tests use it for function rom values and for table slots alike.
constexpr uint32_t kModVram = 0x80400000;

// What the external tools say about one build of the mod. The analysis is given the text and the
// function ranges. The relocations are kept apart as the answer to compare it with.
struct Mod {
    std::vector<uint8_t> text;                                      // .text as loaded at kModVram
    std::map<std::string, std::pair<uint32_t, uint32_t>> functions; // name: vram, size
    std::set<uint32_t> word_relocs;                                 // addresses of R_MIPS_32 relocations
};

// Runs objcopy once for the bytes and readelf twice, for symbols and for relocations. The function
// returns a value, so it can't use ASSERT macros. A failed extraction is recorded here, and the
// callers then stop on an empty text.
Mod read_switch_mod(const std::string& variant) {
    Mod mod;
    const std::string elf = std::string(xlate::test::build_path("BRX_TEST_MOD_DIR")) + "/switches_" + variant + ".elf";
    const auto dir = xlate::test::fresh_dir("xlator-switches");
    int status = 0;
    run_capture(std::string(BRX_MIPS_OBJCOPY) + " -O binary -j .text " + elf + " " + (dir / "text.bin").string(),
                status);
    EXPECT_EQ(status, 0);
    mod.text = xlate::test::read_bytes(dir / "text.bin");

    std::istringstream symbols(run_capture(std::string(BRX_MIPS_READELF) + " -sW " + elf, status));
    std::string line;
    while (std::getline(symbols, line)) {
        std::istringstream fields(line);
        std::string num, value, size, type, bind, vis, ndx, name;
        // Headings and blank lines drop out here, since they have too few fields or another type.
        // In readelf's table the value is hexadecimal without a prefix and the size is decimal,
        // hence the different bases below.
        if (fields >> num >> value >> size >> type >> bind >> vis >> ndx >> name && type == "FUNC") {
            mod.functions[name] = {static_cast<uint32_t>(std::stoul(value, nullptr, 16)),
                                   static_cast<uint32_t>(std::stoul(size))};
        }
    }
    std::istringstream relocs(run_capture(std::string(BRX_MIPS_READELF) + " -rW " + elf, status));
    while (std::getline(relocs, line)) {
        std::istringstream fields(line);
        std::string offset, info, type;
        // In a linked file the offset column holds the address of the relocated word, so it can be
        // compared directly with a table slot's address.
        if (fields >> offset >> info >> type && type == "R_MIPS_32") {
            mod.word_relocs.insert(static_cast<uint32_t>(std::stoul(offset, nullptr, 16)));
        }
    }
    return mod;
}

// Reads a big-endian word, so the bytes 80 40 00 10 give 0x80400010. The caller must keep offset +
// 3 inside the image. Widening before the shift keeps a high first byte out of the sign bit of an
// int.
uint32_t word_at(const std::vector<uint8_t>& image, uint32_t offset) {
    return (uint32_t{image[offset]} << 24) | (uint32_t{image[offset + 1]} << 16) | (uint32_t{image[offset + 2]} << 8) |
           image[offset + 3];
}

// Each function analysed as the translator will: its words decoded at their addresses.
std::map<std::string, FunctionAnalysis> analyse(const Mod& mod) {
    Context context;
    context.code_image = mod.text;
    // One section at rom 0 covers the whole text, so a rom offset is also an index into the image,
    // and the tables lying in .text can be read through the context.
    Section section;
    section.rom = 0;
    section.vram = kModVram;
    section.size = static_cast<uint32_t>(mod.text.size());
    context.sections.push_back(section);
    std::map<std::string, FunctionAnalysis> out;
    for (const auto& [name, range] : mod.functions) {
        Function function;
        function.vram = range.first;
        function.rom = range.first - kModVram;
        function.section_index = 0;
        std::vector<Instruction> instructions;
        for (uint32_t i = 0; i < range.second / 4; ++i) {
            const uint32_t w = word_at(mod.text, function.rom + i * 4);
            function.words.push_back(w);
            instructions.push_back(decode(w, function.vram + i * 4));
        }
        FunctionAnalysis analysis;
        // A function that fails is reported by name and the loop goes on, so one failure doesn't
        // hide the others.
        EXPECT_TRUE(analyze_function(context, function, instructions, analysis)) << name;
        out[name] = std::move(analysis);
    }
    return out;
}

class JumpTableMods : public ::testing::Test {
protected:
    void SetUp() override {
        // The decoder options are shared by the whole process. They must be saved before the init
        // call replaces them, or TearDown would have nothing to restore.
        saved_ = decoder_options();
        init_decoder_options();
    }
    void TearDown() override { set_decoder_options(saved_); }
    DecoderOptions saved_;
};

TEST_F(JumpTableMods, EveryTableGccEmittedIsFoundAndSizedToItsLabels) {
    const Mod mod = read_switch_mod("tables");
    ASSERT_FALSE(mod.text.empty());
    ASSERT_EQ(mod.functions.count("dense"), 1u);
    const std::map<std::string, FunctionAnalysis> analyses = analyse(mod);
    // Looked up with at(), which throws for a name not listed here. A function added to the mod
    // therefore fails the test until its table count is entered.
    const std::map<std::string, std::size_t> expected_tables = {
        {"sink", 0}, {"dense", 1}, {"sparse", 1}, {"nested", 2}, {"spilled", 1}};
    std::set<uint32_t> found;
    for (const auto& [name, analysis] : analyses) {
        EXPECT_EQ(analysis.jump_tables.size(), expected_tables.at(name)) << name;
        const auto [vram, size] = mod.functions.at(name);
        for (const JumpTable& table : analysis.jump_tables) {
            EXPECT_EQ(table.image_offset, table.address - kModVram) << name;
            for (std::size_t e = 0; e < table.entries.size(); ++e) {
                // Entries are four bytes apart: entry 2 of a table at 0x80400100 is the slot
                // 0x80400108.
                const uint32_t slot = table.address + static_cast<uint32_t>(e) * 4;
                EXPECT_TRUE(mod.word_relocs.contains(slot)) << name << " entry at 0x" << std::hex << slot;
                EXPECT_EQ(table.entries[e], word_at(mod.text, slot - kModVram)) << name;
                // A case label lies inside the function that switches on it, so each target must
                // fall in the half-open range from the function's start to its end.
                EXPECT_GE(table.entries[e], vram);
                EXPECT_LT(table.entries[e], vram + size);
                found.insert(slot);
            }
        }
    }
    // 8 dense cases, 16 sparse slots (10 to 25), 5 + 6 nested, 6 spilled.
    EXPECT_EQ(found.size(), 41u);
    // Equality covers both directions: a table cut short leaves relocations over, and one read too
    // far adds slots that have none.
    EXPECT_EQ(found, mod.word_relocs);
}

TEST_F(JumpTableMods, WithoutJumpTablesNothingIsFound) {
    const Mod mod = read_switch_mod("flat");
    ASSERT_FALSE(mod.text.empty());
    // Checks the premise first: this build has no table words, so any table reported below would
    // be ordinary code or data taken for one.
    EXPECT_TRUE(mod.word_relocs.empty());
    for (const auto& [name, analysis] : analyse(mod)) {
        EXPECT_TRUE(analysis.jump_tables.empty()) << name;
    }
}

} // namespace
} // namespace Xlator::test
