// Code mods built from C by the cross compiler and packed by modpack, read
// back from their ".xlm" through the zip handle: the functions and
// relocations the reader finds match what the cross readelf lists for the
// linked image, the code matches its objcopy, and the side description's
// links arrive as described. Built with and without jump tables.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/build_path.h"
#include "xlate/mods/file_handle.h"
#include "xlate/mods/manifest.h"
#include "xlate/mods/mod_symbols.h"

namespace xlate::mods::test {

namespace {

namespace fs = std::filesystem;

// The one ROM address the parser is told of as a game section; it is the key of the map passed to
// parse_mod_symbols below.
constexpr uint32_t kGameVrom = 0x1000;

// Collects what the command prints on standard output. A pipe that cannot be opened gives an empty
// string and the exit status is dropped, so a tool that failed shows up only as missing text in
// the checks that follow.
std::string run_tool(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    std::size_t n = 0;
    // A short read still appends just the n bytes it got, so zeros in the output survive; 0 ends
    // the loop at the end of the stream or on an error.
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        out.append(buffer, n);
    }
    pclose(pipe);
    return out;
}

// Values and offsets are kept as the addresses readelf prints for the linked image, so they
// compare directly with the vram and address fields of the parsed context.
struct ReadElf {
    std::map<std::string, std::pair<uint32_t, uint32_t>> functions; // name -> value, size
    std::vector<std::pair<uint32_t, uint8_t>> relocs;               // offset, type, as listed
};

// `readelf -s -r -W`: the FUNC symbols of a section and the kept relocations.
ReadElf read_elf(const fs::path& elf) {
    ReadElf out;
    std::istringstream lines(run_tool(std::string(BRX_MIPS_READELF) + " -s -r -W " + elf.string()));
    // The numbers are the MIPS ELF relocation types, the same ones the parsed relocations carry in
    // their type field. A type outside this table is skipped and so is not expected in the mod.
    const std::map<std::string, uint8_t> kept = {
        {"R_MIPS_32", 2}, {"R_MIPS_26", 4}, {"R_MIPS_HI16", 5}, {"R_MIPS_LO16", 6}};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        // Splitting on blanks turns columns into indices. A symbol row reads number, value, size,
        // type, bind, visibility, section, name; a relocation row starts with offset, info, type.
        // Titles and blank lines match neither test below.
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (w.size() >= 3 && kept.contains(w[2])) {
            out.relocs.push_back({static_cast<uint32_t>(std::stoul(w[0], nullptr, 16)), kept.at(w[2])});
        } else if (w.size() == 8 && w[3] == "FUNC" && w[6] != "UND" && w[6] != "ABS") {
            // The value column is hexadecimal but the size column is decimal, hence the different
            // stoul calls. A name listed again overwrites the earlier entry.
            out.functions[w[7]] = {static_cast<uint32_t>(std::stoul(w[1], nullptr, 16)),
                                   static_cast<uint32_t>(std::stoul(w[2]))};
        }
    }
    return out;
}

// The raw section goes to a file beside the ELF and is read back from there. If that file cannot
// be opened the result is empty, and the size comparison in the test fails.
std::vector<uint8_t> objcopy_text(const fs::path& elf) {
    const fs::path out = elf.string() + ".text.bin";
    run_tool(std::string(BRX_MIPS_OBJCOPY) + " -O binary --only-section=.text " + elf.string() + " " + out.string());
    std::ifstream in(out, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> bytes_of(const std::vector<char>& chars) {
    return std::vector<uint8_t>(chars.begin(), chars.end());
}

// Reads a MIPS word, most significant byte first, whatever the host's order: 80 40 00 10 gives
// 0x80400010. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would
// overflow a signed int. The caller must leave four bytes from `at`.
uint32_t be32(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

} // namespace

// The archive and the ELF of a variant share one base path, such as code_mod_flat.xlm and
// code_mod_flat.elf, so both sides of each comparison come from the same build. A failed ASSERT
// leaves the whole test, so a broken "tables" build keeps "flat" from running.
TEST(ModPackedCode, BothBuildsRoundTripThroughTheArchive) {
    for (const std::string variant : {"tables", "flat"}) {
        SCOPED_TRACE(variant);
        const fs::path base = fs::path(xlate::test::build_path("BRX_TEST_MOD_DIR")) / ("code_mod_" + variant);
        ModOpenError error = ModOpenError::Good;
        ZipModFileHandle zip(base.string() + ".xlm", error);
        ASSERT_EQ(error, ModOpenError::Good);
        bool found_syms = false;
        bool found_binary = false;
        bool found_manifest = false;
        const std::vector<uint8_t> syms = bytes_of(zip.read_file("mod_syms.bin", found_syms, 1 << 20));
        const std::vector<uint8_t> code = bytes_of(zip.read_file("mod_binary.bin", found_binary, 1 << 20));
        const std::vector<char> manifest_bytes = zip.read_file("mod.json", found_manifest, kManifestSizeLimit);
        ASSERT_TRUE(found_syms && found_binary && found_manifest);

        ModManifest manifest;
        std::string detail;
        ASSERT_EQ(parse_manifest(manifest, manifest_bytes, detail, nullptr), ModOpenError::Good) << detail;
        EXPECT_EQ(manifest.mod_id, "test.code_mod");

        Xlator::Context context;
        // The game section gets index 3, which differs from the mod's own section 0, so a
        // relocation wrongly resolved to the game would fail the target_section check further
        // down.
        ASSERT_EQ(parse_mod_symbols(syms, code, {{kGameVrom, 3}}, context), SymbolFileResult::Ok);
        ASSERT_EQ(context.sections.size(), 1u);
        const Xlator::Section& text = context.sections[0];
        EXPECT_EQ(text.vram, 0x80400000u);
        EXPECT_GE(text.bss_size, 12u) << "counter and total";

        // The section's bytes are the linked .text, word for word.
        const std::vector<uint8_t> linked = objcopy_text(base.string() + ".elf");
        // The sizes must agree first: std::equal takes its length from `linked` alone and would
        // otherwise read past the section's bytes.
        ASSERT_EQ(linked.size(), text.size);
        EXPECT_TRUE(std::equal(linked.begin(), linked.end(), code.begin() + text.rom));

        // Every function readelf lists, at its address and size, once.
        const ReadElf elf = read_elf(base.string() + ".elf");
        ASSERT_FALSE(elf.functions.empty());
        // Sets of address and size leave names out, since functions are matched by place here; two
        // symbols for the same range count as one.
        std::set<std::pair<uint32_t, uint32_t>> listed;
        for (const auto& [name, where] : elf.functions) {
            listed.insert(where);
        }
        std::set<std::pair<uint32_t, uint32_t>> read;
        for (const Xlator::Function& function : context.functions) {
            read.insert({function.vram, function.size});
            ASSERT_EQ(function.words.size() * 4, function.size);
            if (!function.words.empty()) {
                uint32_t first = 0;
                // The words keep the byte order of the file, so the first one is copied raw and
                // not passed through be32.
                std::memcpy(&first, code.data() + function.rom, 4);
                EXPECT_EQ(function.words[0], first);
            }
        }
        EXPECT_EQ(read, listed);

        // The same relocations, in address order.
        std::vector<std::pair<uint32_t, uint8_t>> expected = elf.relocs;
        // A stable sort keeps relocations that share an address in the order readelf listed them,
        // and the comparison below depends on that order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<uint32_t, uint8_t>> relocs;
        for (const Xlator::Reloc& reloc : text.relocs) {
            relocs.push_back({reloc.address, reloc.type});
        }
        EXPECT_EQ(relocs, expected);

        // Targets: words and jumps into the mod name the address they hold;
        // the import and the event are named by index.
        const auto function_at = [&](const std::string& name) -> const Xlator::Function& {
            const uint32_t vram = elf.functions.at(name).first;
            return context.functions[context.functions_by_vram.at(vram).front()];
        };
        std::size_t words = 0;
        std::size_t to_event = 0;
        std::size_t to_import = 0;
        for (const Xlator::Reloc& reloc : text.relocs) {
            // Turns the relocation's address into an offset in the code file: with vram
            // 0x80400000, address 0x80400010 is the word at rom + 0x10.
            const uint32_t word = be32(code, text.rom + (reloc.address - text.vram));
            if (reloc.target_section == Xlator::kSectionEvent) {
                ++to_event;
                EXPECT_EQ(reloc.symbol_index, 0u);
                continue;
            }
            if (reloc.target_section == Xlator::kSectionImport) {
                ++to_import;
                EXPECT_EQ(context.imports.at(reloc.symbol_index).name, "xlate_alloc");
                continue;
            }
            ASSERT_EQ(reloc.target_section, 0u);
            EXPECT_FALSE(reloc.via_symbol);
            // The bound includes the bss, because code may point at variables that have an address
            // after the section's bytes but no bytes in the file.
            EXPECT_LT(reloc.target_offset, text.size + text.bss_size);
            if (reloc.type == Xlator::kRelocMips32) {
                ++words;
                EXPECT_EQ(word, text.vram + reloc.target_offset);
            } else if (reloc.type == Xlator::kRelocMips26) {
                // A jump holds bits 2 to 27 of its target; the top four bits come from the program
                // counter and are masked off. For 0x80400100 the field is 0x100040, and shifted
                // left by 2 it gives 0x400100.
                EXPECT_EQ((word & 0x03FFFFFF) << 2, (text.vram + reloc.target_offset) & 0x0FFFFFFF);
            } else if (reloc.type == Xlator::kRelocMipsHi16) {
                // The low half is added as a signed number, so the high half is rounded up when
                // bit 15 is set: 0x80408010 is split into 0x8041 and 0x8010, and 0x80410000 -
                // 0x7FF0 gives the address back.
                EXPECT_EQ(word & 0xFFFF, ((text.vram + reloc.target_offset + 0x8000) >> 16) & 0xFFFF);
            } else {
                EXPECT_EQ(word & 0xFFFF, (text.vram + reloc.target_offset) & 0xFFFF);
            }
        }
        EXPECT_EQ(to_event, 1u);
        EXPECT_EQ(to_import, 1u);
        // The two function pointers in `ops`, plus the jump table's entries.
        if (variant == "flat") {
            // Without a jump table the pointers in `ops` are the only 32-bit address words, so the
            // count is exact; with one, the number of entries is left to the compiler.
            EXPECT_EQ(words, 2u);
        } else {
            EXPECT_GT(words, 2u);
        }

        // The side description's links.
        EXPECT_EQ(context.dependencies, (std::vector<std::string>{"*", "."}));
        ASSERT_EQ(context.imports.size(), 1u);
        // Index 0 is "*" and index 1 is ".", in the order of the dependency list: the import
        // belongs to the first and the dependency event below to the second.
        EXPECT_EQ(context.imports[0].dependency_index, 0u);
        ASSERT_EQ(context.events.size(), 1u);
        EXPECT_EQ(context.events[0].name, "frame_done");
        EXPECT_EQ(function_at("make").name, "make");
        // The exported name replaces the C name: the function readelf calls "pick" arrives as
        // "pick_op".
        EXPECT_EQ(function_at("pick").name, "pick_op");
        ASSERT_EQ(context.exported_functions.size(), 2u);
        ASSERT_EQ(context.dependency_events.size(), 1u);
        EXPECT_EQ(context.dependency_events[0].dependency_index, 1u);
        EXPECT_EQ(context.dependency_events[0].event_name, "frame_done");
        ASSERT_EQ(context.callbacks.size(), 1u);
        // Callbacks, hooks and replacements hold an index into the function list, so each is
        // followed to an address and compared with the one readelf gives for the C function.
        EXPECT_EQ(context.functions[context.callbacks[0].function_index].vram, elf.functions.at("on_frame").first);
        ASSERT_EQ(context.hooks.size(), 1u);
        EXPECT_EQ(context.functions[context.hooks[0].function_index].vram, elf.functions.at("entry_hook").first);
        EXPECT_EQ(context.hooks[0].hooked_vram, 0x80001000u);
        EXPECT_EQ(context.hooks[0].flags, 0u);
        ASSERT_EQ(context.replacements.size(), 1u);
        EXPECT_EQ(context.functions[context.replacements[0].function_index].vram, elf.functions.at("divide").first);
        EXPECT_EQ(context.replacements[0].flags, 1u);
    }
}

} // namespace xlate::mods::test
