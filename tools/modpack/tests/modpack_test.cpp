// The packer's ELF reader and its refusals, over the linked test mod the
// runtime's tests build: cut or corrupted images and side descriptions the
// files cannot express give a reason, never a crash or a partial mod.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "elf32.h"
#include "mod_pack.h"
#include "testsupport/build_path.h"

namespace modpack::test {

namespace {

namespace fs = std::filesystem;

// Takes the raw bytes with no skipping of white space. A file that cannot be opened gives an empty
// vector, which then fails the reader's assertion at the start of each test.
std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> test_elf() {
    return read_bytes(fs::path(xlate::test::build_path("BRX_TEST_MOD_DIR")) / "code_mod_tables.elf");
}

// Parses the file anew on each call, so a test may alter its copy without touching the next case.
// Bad JSON throws here and fails the test.
nlohmann::json test_side() {
    std::ifstream in(fs::path(xlate::test::build_path("BRX_TEST_MOD_SOURCE_DIR")) / "code_mod.json");
    return nlohmann::json::parse(in);
}

// Overwrites four bytes in place, highest first: 0x7F454C47 becomes 7F 45 4C 47. The caller keeps
// at + 3 inside the vector.
void put_be32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// File offset of section `index`'s header field at `field`.
std::size_t header_field(const std::vector<uint8_t>& elf, std::size_t index, std::size_t field) {
    // Offset 32 of an ELF32 header holds the file offset of the section header table, and each
    // entry takes 40 bytes. With the table at 0x1000, field 16 of section 2 lies at 0x1000 + 80 +
    // 16 = 0x1060.
    return read_be32(elf, 32) + index * 40 + field;
}

// Index 0 is the reserved null section in ELF, so it can double as "not found".
std::size_t section_named(const ElfImage& image, const std::string& name) {
    for (std::size_t i = 0; i < image.sections.size(); ++i) {
        if (image.sections[i].name == name) {
            return i;
        }
    }
    return 0;
}

} // namespace

// The whole image has to be accepted first; otherwise the refusals below would prove nothing about
// the cuts.
TEST(ModpackElf, CutImagesAreRefused) {
    const std::vector<uint8_t> elf = test_elf();
    ElfImage image;
    std::string error;
    ASSERT_TRUE(read_elf32_be(elf, image, error)) << error;
    // An index equal to the section count gives the end of the header table. As this is also the
    // end of the file, every cut loses at least part of the last header.
    const std::size_t headers_end = header_field(elf, image.sections.size(), 0);
    ASSERT_EQ(headers_end, elf.size()) << "the linker puts the section headers last";
    // The step of 13 shares no factor with the 4-byte words or 40-byte headers, so the cuts fall
    // at changing places inside them, with far fewer runs than a cut at every byte. The first cut
    // is the empty image.
    for (std::size_t cut = 0; cut < elf.size(); cut += 13) {
        ElfImage partial;
        EXPECT_FALSE(read_elf32_be(std::span(elf).first(cut), partial, error)) << cut;
        EXPECT_FALSE(error.empty());
    }
}

TEST(ModpackElf, CorruptedFieldsGiveTheirReason) {
    const std::vector<uint8_t> good = test_elf();
    ElfImage image;
    std::string error;
    ASSERT_TRUE(read_elf32_be(good, image, error));
    const std::size_t rel = section_named(image, ".rel.text");
    const std::size_t symtab = section_named(image, ".symtab");
    const std::size_t text = section_named(image, ".text");
    // The product is zero as soon as one of the three sections was not found, and the offsets
    // below would then point into the wrong header.
    ASSERT_NE(rel * symtab * text, 0u);
    // One case overwrites a single 32-bit word; the reason need only be a part of the message.
    struct Case {
        std::size_t at;
        uint32_t value;
        std::string reason;
    };
    // The section header fields used are 0 for the name, 16 for the file offset, 24 for the link
    // and 28 for the info. The first case changes only the last byte of the magic number, 0x46 to
    // 0x47; the second keeps the 32-bit class but marks the data as little-endian. In a
    // relocation's info word the upper 24 bits are the symbol, so 0xFFFFFF05 names symbol
    // 16777215.
    const std::vector<Case> cases = {
        {0, 0x7F454C47, "not an ELF file"},
        {4, 0x01010100, "not a 32-bit big-endian ELF file"},
        {32, 0xFFFFFF00, "section headers outside the file"},
        {header_field(good, text, 16), 0xFFFFFF00, "section " + std::to_string(text) + " lies outside the file"},
        {header_field(good, text, 0), 0x00FFFFFF, "has a name outside the name table"},
        {header_field(good, symtab, 24), 999, "the symbol table names no string table"},
        {header_field(good, rel, 28), 999, "relocation section .rel.text applies to no section"},
        // The first relocation's info word: symbol 0xFFFFFF.
        {image.sections[rel].offset + 4, 0xFFFFFF05, "names symbol 16777215 past the symbol table"},
    };
    for (const Case& c : cases) {
        // Each case starts from the good bytes, so exactly one field is wrong and the offsets
        // worked out from the good image still hold.
        std::vector<uint8_t> bad = good;
        put_be32(bad, c.at, c.value);
        ElfImage out;
        // Without this, a message left by the case before could stand in for one the reader failed
        // to set.
        error.clear();
        EXPECT_FALSE(read_elf32_be(bad, out, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// The unchanged description must pack first, so each refusal further down comes from the one
// change its case makes.
TEST(ModpackSide, DescriptionsTheFilesCannotExpressAreRefused) {
    const std::vector<uint8_t> elf = test_elf();
    ElfImage image;
    std::string error;
    ASSERT_TRUE(read_elf32_be(elf, image, error));
    PackedMod mod;
    ASSERT_TRUE(pack_mod(image, test_side(), mod, error)) << error;
    EXPECT_FALSE(mod.symbols.empty());

    // The change is a plain function pointer, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* what;
        void (*change)(nlohmann::json&);
        std::string reason;
    };
    // The changes address entry 0 of the lists, so code_mod.json has to keep at least one export,
    // hook, import and event. 0x100000000 is one past the largest 32-bit value and gives the same
    // message as a number that is absent.
    const std::vector<Case> cases = {
        {"no import entry", [](nlohmann::json& s) { s["imports"] = nlohmann::json::array(); },
         "symbol xlate_alloc is neither an import nor an event of the mod"},
        {"unknown function", [](nlohmann::json& s) { s["exports"][0]["function"] = "nothing"; },
         "no function nothing in the image"},
        {"hook without vram", [](nlohmann::json& s) { s["hooks"][0].erase("vram"); }, "missing 32-bit number \"vram\""},
        {"vram past 32 bits", [](nlohmann::json& s) { s["hooks"][0]["vram"] = "0x100000000"; },
         "missing 32-bit number \"vram\""},
        {"import without name", [](nlohmann::json& s) { s["imports"][0].erase("name"); }, "missing text \"name\""},
        {"event that is no name", [](nlohmann::json& s) { s["events"][0] = 5; }, "an event is no name"},
    };
    for (const Case& c : cases) {
        nlohmann::json side = test_side();
        c.change(side);
        error.clear();
        EXPECT_FALSE(pack_mod(image, side, mod, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    std::string script;
    // Both names get the very address passed in, with no spacing between them. The text is
    // compared exactly, so a change to the names in code_mod.json has to be repeated here.
    ASSERT_TRUE(link_symbols(test_side(), 0x80400000, script, error));
    EXPECT_EQ(script, "xlate_alloc = 0x80400000;\nframe_done = 0x80400000;\n");
}

} // namespace modpack::test
