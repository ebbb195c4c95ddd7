// The reader of "mod_syms.bin" and "mod_binary.bin": a full file read into
// the context, then a table of malformed files with their results and
// messages, each leaving the context empty.
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "mods_symbol_file.h"
#include "xlate/mods/mod_symbols.h"

namespace xlate::test {

namespace {

using mods::SymbolFileResult;

constexpr uint32_t kGameVrom = 0x1000;
// Index 7 is no section of the mods built here with one or two sections, so finding it in a
// relocation shows that the target came from this map.
const std::unordered_map<uint32_t, uint16_t> kSectionsByRom = {{kGameVrom, 7}};

// Two sections (the first relocating into the second, an import and a game
// section, out of address order), a dependency and a dependency event given
// twice, two functions exported under one name.
SymFile baseline() {
    SymFile file;
    // The order of these calls fixes the offsets that expected messages quote: "*" starts at 0,
    // "dep.mod" at 1, "xlate_alloc" at 8, "on_frame" at 19, "my_export" at 27 and "my_event" at
    // 36. The pool ends at 44, already a multiple of 4, so it gets no padding.
    const auto star = file.name("*");
    const auto dep = file.name("dep.mod");
    const auto alloc = file.name("xlate_alloc");
    const auto frame = file.name("on_frame");
    const auto exported = file.name("my_export");
    const auto event = file.name("my_event");
    SymFileSection text;
    text.rom = 0;
    text.vram = 0x80400000;
    text.size = 0x20;
    // The two functions fill the section exactly, 0 to 8 and 8 to 0x20, so making the second one
    // any longer carries it past the end.
    text.functions = {{0, 8}, {8, 0x18}};
    // A target with the top bit set names a section of the mod, here section 1. The offsets are
    // out of order on purpose: messages number relocations as the file lists them, while the
    // context holds them sorted.
    text.relocs = {{0x0C, 4, 0x0, 0x80000001}, {0x04, 5, 0, mods::kRelocTargetImport}, {0x08, 6, 0x10, kGameVrom}};
    SymFileSection data;
    // Bit 0 marks a fixed address and bit 1 a globally loaded section; the reader accepts the two
    // only together, as the malformed cases with flags 1 and 6 show.
    data.flags = 3;
    data.rom = 0x20;
    data.vram = 0x80400020;
    data.size = 8;
    data.bss_size = 0x10;
    // Function indices run on across sections, so this is function 2, the one that the second
    // export, the callback and the hook refer to.
    data.functions = {{0, 8}};
    data.relocs = {{0x04, 2, 0, mods::kRelocTargetEvent}};
    file.sections = {text, data};
    // The third entry repeats the first and adds nothing to the context, so later records may only
    // use dependency indices 0 and 1.
    file.dependencies = {{0, star.first, star.second}, {0, dep.first, dep.second}, {0, star.first, star.second}};
    file.imports = {{alloc.first, alloc.second, 0}};
    // Both records describe the same event of the same dependency and end up as one, which leaves
    // 0 as the only index a callback can use.
    file.dependency_events = {{frame.first, frame.second, 1}, {frame.first, frame.second, 1}};
    file.replacements = {{0, kGameVrom, 0x80001000, 1}};
    file.exports = {{1, exported.first, exported.second}, {2, exported.first, exported.second}};
    file.callbacks = {{0, 2}};
    file.events = {{event.first, event.second}};
    file.hooks = {{2, kGameVrom, 0x80001010, 1}};
    return file;
}

// Adding 7 per byte gives 256 different values before the pattern repeats, so words read from a
// wrong offset do not match by chance. Byte 8, for example, is 57.
std::vector<uint8_t> code_bytes(std::size_t size) {
    std::vector<uint8_t> code(size);
    for (std::size_t i = 0; i < size; ++i) {
        code[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return code;
}

// A context with something in it, so a test sees the reset.
Xlator::Context filled_context() {
    Xlator::Context context;
    context.add_dependency("left.over");
    context.functions.resize(3);
    return context;
}

// Goes through the context's lists and maps one by one. A container added to the context needs its
// own line here, or leftovers in it would go unseen.
void expect_empty(const Xlator::Context& context) {
    EXPECT_TRUE(context.sections.empty());
    EXPECT_TRUE(context.functions.empty());
    EXPECT_TRUE(context.functions_by_vram.empty());
    EXPECT_TRUE(context.dependencies.empty());
    EXPECT_TRUE(context.imports.empty());
    EXPECT_TRUE(context.dependency_events.empty());
    EXPECT_TRUE(context.exported_functions.empty());
    EXPECT_TRUE(context.events.empty());
    EXPECT_TRUE(context.symbols_by_name.empty());
    EXPECT_TRUE(context.hooks.empty());
    EXPECT_TRUE(context.replacements.empty());
    EXPECT_TRUE(context.callbacks.empty());
}

// Runs the reader with standard output captured, since its messages are printed there and not
// returned. The capture has to end before another one starts, so it is closed before any check
// that could leave the test.
SymbolFileResult parse(std::span<const uint8_t> symbols, std::span<const uint8_t> code, Xlator::Context& context,
                       std::string& output) {
    testing::internal::CaptureStdout();
    const SymbolFileResult result = mods::parse_mod_symbols(symbols, code, kSectionsByRom, context);
    output = testing::internal::GetCapturedStdout();
    return result;
}

} // namespace

TEST(ModSymbols, FullFileFillsTheContext) {
    // 0x28 is exactly the end of the second section, rom 0x20 plus 8 bytes, so the good file uses
    // the code up to its last byte.
    const std::vector<uint8_t> code = code_bytes(0x28);
    Xlator::Context context = filled_context();
    std::string output;
    // The malformed cases each change this same baseline, so it has to pass without a message for
    // their results to mean anything.
    ASSERT_EQ(parse(baseline().bytes(), code, context, output), SymbolFileResult::Ok) << output;
    EXPECT_EQ(output, "");

    ASSERT_EQ(context.sections.size(), 2u);
    const Xlator::Section& text = context.sections[0];
    EXPECT_EQ(text.name, "mod_section_0");
    EXPECT_EQ(context.sections[1].name, "mod_section_1");
    EXPECT_TRUE(text.relocatable);
    EXPECT_FALSE(text.fixed_address);
    EXPECT_TRUE(context.sections[1].fixed_address);
    EXPECT_TRUE(context.sections[1].globally_loaded);
    EXPECT_EQ(context.sections[1].bss_size, 0x10u);
    EXPECT_FALSE(text.got_address.has_value());
    // Sorted by address; each target kind as the file names it.
    ASSERT_EQ(text.relocs.size(), 3u);
    // An address is the section's vram plus the offset in the file: 0x80400000 + 4. In the file
    // this relocation is the second one.
    EXPECT_EQ(text.relocs[0].address, 0x80400004u);
    EXPECT_EQ(text.relocs[0].target_section, Xlator::kSectionImport);
    EXPECT_EQ(text.relocs[0].symbol_index, 0u);
    EXPECT_TRUE(text.relocs[0].via_symbol);
    EXPECT_EQ(text.relocs[1].address, 0x80400008u);
    EXPECT_EQ(text.relocs[1].target_section, 7u);
    EXPECT_EQ(text.relocs[1].target_offset, 0x10u);
    EXPECT_EQ(text.relocs[1].type, Xlator::kRelocMipsLo16);
    // Targets outside the mod, an import or a game section, are marked as going through a symbol;
    // the one into the mod's own section 1 is not.
    EXPECT_TRUE(text.relocs[1].via_symbol);
    EXPECT_EQ(text.relocs[2].address, 0x8040000Cu);
    EXPECT_EQ(text.relocs[2].target_section, 1u);
    EXPECT_FALSE(text.relocs[2].via_symbol);
    ASSERT_EQ(context.sections[1].relocs.size(), 1u);
    EXPECT_EQ(context.sections[1].relocs[0].target_section, Xlator::kSectionEvent);

    // Two functions from the first section and one from the second, in one list.
    ASSERT_EQ(context.functions.size(), 3u);
    const Xlator::Function& second = context.functions[1];
    EXPECT_EQ(second.vram, 0x80400008u);
    // The section's rom of 0 plus the function's offset of 8, which is a position in the code
    // file.
    EXPECT_EQ(second.rom, 8u);
    EXPECT_EQ(second.section_index, 0u);
    // The size of 0x18 bytes gives 6 words of 4 bytes.
    ASSERT_EQ(second.words.size(), 6u);
    uint32_t first_word = 0;
    std::memcpy(&first_word, code.data() + 8, 4);
    EXPECT_EQ(second.words[0], first_word) << "words are kept as the file stores them";
    EXPECT_EQ(context.functions[0].name, "");
    EXPECT_EQ(second.name, "my_export");
    EXPECT_EQ(context.functions[2].name, "my_export") << "one name on two functions passes";
    EXPECT_EQ(context.functions[2].section_index, 1u);
    // The map leads from an address to indices in the function list; a vector, because an address
    // may have more than one function.
    EXPECT_EQ(context.functions_by_vram.at(0x80400020u), (std::vector<std::size_t>{2}));

    EXPECT_EQ(context.dependencies, (std::vector<std::string>{"*", "dep.mod"}));
    ASSERT_EQ(context.imports.size(), 1u);
    EXPECT_EQ(context.imports[0].name, "xlate_alloc");
    ASSERT_EQ(context.dependency_events.size(), 1u);
    // Index 1 is "dep.mod", unchanged by the dropped repeat because that one came after it.
    EXPECT_EQ(context.dependency_events[0].dependency_index, 1u);
    EXPECT_EQ(context.dependency_events[0].event_name, "on_frame");
    ASSERT_EQ(context.replacements.size(), 1u);
    EXPECT_EQ(context.replacements[0].replaced_vram, 0x80001000u);
    EXPECT_EQ(context.replacements[0].flags, 1u);
    // Holds function indices in the order of the export records; the names are put on the
    // functions themselves.
    EXPECT_EQ(context.exported_functions, (std::vector<std::size_t>{1, 2}));
    ASSERT_EQ(context.callbacks.size(), 1u);
    EXPECT_EQ(context.callbacks[0].function_index, 2u);
    ASSERT_EQ(context.events.size(), 1u);
    // An event can also be found by name, with the reserved section index in place of a real
    // section.
    EXPECT_EQ(context.symbols_by_name.at("my_event").section_index, Xlator::kSectionEvent);
    ASSERT_EQ(context.hooks.size(), 1u);
    EXPECT_EQ(context.hooks[0].hooked_vram, 0x80001010u);
    EXPECT_EQ(context.hooks[0].flags, 1u);
}

TEST(ModSymbols, EmptyFilesAndCodeAtTheVeryEnd) {
    Xlator::Context context = filled_context();
    std::string output;
    SymFile empty;
    // The context starts out filled, so this also shows that a successful read of an empty file
    // clears it.
    ASSERT_EQ(parse(empty.bytes(), {}, context, output), SymbolFileResult::Ok);
    // 8 bytes of magic, 4 of version, nine counts of 4 bytes each and 4 for the string size: 8 + 4
    // + 36 + 4 = 52.
    EXPECT_EQ(empty.bytes().size(), 52u);
    expect_empty(context);

    // A function of size 0 has no words; the last word may end the code file.
    SymFile file;
    SymFileSection section;
    section.size = 8;
    // The second function covers bytes 4 to 8 and ends together with the code, so a bounds check
    // that refused an end equal to the size would fail here.
    section.functions = {{0, 0}, {4, 4}};
    file.sections = {section};
    const std::vector<uint8_t> code = code_bytes(8);
    ASSERT_EQ(parse(file.bytes(), code, context, output), SymbolFileResult::Ok);
    EXPECT_TRUE(context.functions[0].words.empty());
    EXPECT_EQ(context.functions[1].words.size(), 1u);
    // One byte less and the last word is incomplete. The context still holds the previous good
    // result, which the refusal has to clear.
    EXPECT_EQ(parse(file.bytes(), std::span(code).first(7), context, output), SymbolFileResult::CodeOutOfRange);
    expect_empty(context);
    // A 4 GiB function is refused by the code file's size before any word is held.
    SymFile giant;
    SymFileSection whole;
    // The largest multiple of 4 that fits in 32 bits, so that the alignment checks pass and only
    // the size can be the reason for the refusal.
    whole.size = 0xFFFFFFFC;
    whole.functions = {{0, 0xFFFFFFFC}};
    giant.sections = {whole};
    EXPECT_EQ(parse(giant.bytes(), code, context, output), SymbolFileResult::CodeOutOfRange);
    expect_empty(context);
    // The section's own bytes must be in the code file too, functions or not.
    file.sections[0].functions.clear();
    EXPECT_EQ(parse(file.bytes(), std::span(code).first(7), context, output), SymbolFileResult::CodeOutOfRange);
    EXPECT_EQ(output, "Section 0 at 0x0 with 0x8 bytes lies beyond the end of the binary's 0x7 bytes\n");
}

TEST(ModSymbols, MalformedFilesAreRefusedWithTheirMessages) {
    // This is 44 for the baseline. The expected messages are built from it, so they follow a
    // change of the pool's size, though name starts such as 8 and 27 are written out.
    const uint32_t pool = baseline().pool_size();
    const std::string pool_text = std::to_string(pool);
    // `change` spoils one thing in a fresh baseline before it is turned into bytes, `what` names
    // the case in a failure, and `output` must match the printed text exactly, so an empty one
    // demands silence.
    struct Case {
        const char* what;
        std::function<void(SymFile&)> change;
        SymbolFileResult result;
        std::string output;
    };
    // Many cases sit just past a limit. The function at 8 with 0x1C bytes ends at 0x24, past 0x20;
    // a name at 42 with 7 bytes ends at 49, past 44; the section at 0x20 with 0x10 bytes ends at
    // 0x30, past 0x28. Others aim at sums that wrap in 32 bits: a name start of 0xFFFFFFFF plus a
    // size of 2 would be 1, and a relocation at 0xFFFFFFFC plus 4 would be 0, and both would look
    // in range.
    const std::vector<Case> cases = {
        {"version 2", [](SymFile& f) { f.version = 2; }, SymbolFileResult::BadVersion, ""},
        {"string size 6", [](SymFile& f) { f.string_size = 6; }, SymbolFileResult::BadBody,
         "String data size of 6 is not a multiple of 4\n"},
        {"string pool past the end", [](SymFile& f) { f.string_size = 0x10000; }, SymbolFileResult::BadBody, ""},
        {"fixed, not global", [](SymFile& f) { f.sections[1].flags = 1; }, SymbolFileResult::BadBody,
         "Fixed address sections that aren't globally loaded aren't currently supported\n"},
        {"global, not fixed", [](SymFile& f) { f.sections[1].flags = 6; }, SymbolFileResult::BadBody,
         "A globally loaded section must have a fixed address\n"},
        {"funcs past the end", [](SymFile& f) { f.sections[0].function_count = 100000; }, SymbolFileResult::BadBody,
         "Failed to read funcs (count: 100000)\n"},
        {"relocs past the end", [](SymFile& f) { f.sections[1].reloc_count = 9999; }, SymbolFileResult::BadBody,
         "Failed to read relocs (count: 9999)\n"},
        {"function file offset", [](SymFile& f) { f.sections[0].functions[1][0] = 6; }, SymbolFileResult::BadBody,
         "Function 1 in section 0 file offset is not a multiple of 4\n"},
        {"section file offset", [](SymFile& f) { f.sections[1].rom = 0x22; }, SymbolFileResult::BadBody,
         "Function 0 in section 1 file offset is not a multiple of 4\n"},
        {"function size", [](SymFile& f) { f.sections[0].functions[0][1] = 6; }, SymbolFileResult::BadBody,
         "Function 0 in section 0 size is not a multiple of 4\n"},
        {"function past its section", [](SymFile& f) { f.sections[0].functions[1][1] = 0x1C; },
         SymbolFileResult::BadBody, "Function 1 in section 0 extends past the section's 0x20 bytes\n"},
        {"unknown game section", [](SymFile& f) { f.sections[0].relocs[2][3] = 0x2000; }, SymbolFileResult::BadBody,
         "Reloc 2 in section 0 has a target section vrom (00002000) that doesn't match any original section\n"},
        {"local section 2 of 2", [](SymFile& f) { f.sections[0].relocs[0][3] = 0x80000002; }, SymbolFileResult::BadBody,
         "Reloc 0 in section 0 references local section 2, but only 2 exist\n"},
        {"target vrom 0xFFFFFFFF", [](SymFile& f) { f.sections[1].relocs[0][3] = 0xFFFFFFFF; },
         SymbolFileResult::BadBody, "Reloc 0 in section 1 references local section 65535, but only 2 exist\n"},
        {"reloc past its section", [](SymFile& f) { f.sections[1].relocs[0][0] = 8; }, SymbolFileResult::BadBody,
         "Reloc 0 in section 1 has an offset of 0x8 outside the section's 0x8 bytes\n"},
        {"reloc offset wrapping", [](SymFile& f) { f.sections[1].relocs[0][0] = 0xFFFFFFFC; },
         SymbolFileResult::BadBody,
         "Reloc 0 in section 1 has an offset of 0xFFFFFFFC outside the section's 0x8 bytes\n"},
        {"reloc unaligned", [](SymFile& f) { f.sections[0].relocs[1][0] = 2; }, SymbolFileResult::BadBody,
         "Reloc 1 in section 0 has an offset of 0x2 that is not a multiple of 4\n"},
        {"reloc in an empty section",
         [](SymFile& f) {
             // Emptying the section takes function 2 away, so the callback, the second export and
             // the hook that name it go as well. Otherwise the file would be wrong in more than
             // one way.
             f.sections[1].size = 0;
             f.sections[1].functions.clear();
             f.callbacks.clear();
             f.exports.pop_back();
             f.hooks.clear();
             // Offset 0 is aligned and the smallest there is, yet in a section of 0 bytes it
             // already lies outside.
             f.sections[1].relocs[0][0] = 0;
         },
         SymbolFileResult::BadBody, "Reloc 0 in section 1 has an offset of 0x0 outside the section's 0x0 bytes\n"},
        {"dependency name", [pool](SymFile& f) { f.dependencies[1][1] = pool - 2; }, SymbolFileResult::BadBody,
         "Dependency 1 has a name start of " + std::to_string(pool - 2) +
             " and size of 7, which extend beyond the string data's total size of " + pool_text + "\n"},
        {"name bound wrapping", [](SymFile& f) { f.dependencies[0][1] = 0xFFFFFFFF, f.dependencies[0][2] = 2; },
         SymbolFileResult::BadBody,
         "Dependency 0 has a name start of 4294967295 and size of 2, which extend beyond the string data's total "
         "size of " +
             pool_text + "\n"},
        {"import name", [pool](SymFile& f) { f.imports[0][1] = pool + 1; }, SymbolFileResult::BadBody,
         "Import 0 has a name start of 8 and size of " + std::to_string(pool + 1) +
             ", which extend beyond the string data's total size of " + pool_text + "\n"},
        {"import of a repeated dependency's slot", [](SymFile& f) { f.imports[0][2] = 2; }, SymbolFileResult::BadBody,
         "Import 0 belongs to dependency 2, but only 2 dependencies were specified\n"},
        {"dependency event name", [pool](SymFile& f) { f.dependency_events[1][0] = pool; }, SymbolFileResult::BadBody,
         "Dependency event 1 has a name start of " + pool_text +
             " and size of 8, which extend beyond the string data's total size of " + pool_text + "\n"},
        {"dependency event of no dependency", [](SymFile& f) { f.dependency_events[0][2] = 2; },
         SymbolFileResult::BadBody,
         "Dependency event 0 belongs to dependency 2, but only 2 dependencies were specified\n"},
        {"replacement function", [](SymFile& f) { f.replacements[0][0] = 3; }, SymbolFileResult::BadBody,
         "Replacement 0 uses function 3, but only 3 functions were specified\n"},
        {"export function", [](SymFile& f) { f.exports[1][0] = 3; }, SymbolFileResult::BadBody,
         "Export 1 has a function index of 3, but the symbol file only has 3 functions\n"},
        {"export name", [pool](SymFile& f) { f.exports[0][2] = pool; }, SymbolFileResult::BadBody,
         "Export 0 has a name start of 27 and size of " + pool_text +
             ", which extend beyond the string data's total size of " + pool_text + "\n"},
        {"function exported twice",
         [](SymFile& f) {
             // The new name is added at 44, after the existing ones, so no other record's start
             // moves; the pool grows to 49 bytes and is padded to 52.
             const auto other = f.name("other");
             // Export 0 already names function 1, so this second record clashes on the function.
             // The baseline's two exports share a name but not a function, and that is allowed.
             f.exports[1] = {1, other.first, other.second};
         },
         SymbolFileResult::BadBody, "Function 1 is exported twice (my_export and other)\n"},
        {"callback of a repeated dependency event", [](SymFile& f) { f.callbacks[0][0] = 1; },
         SymbolFileResult::BadBody,
         "Callback 0 is connected to dependency event 1, but only 1 dependency events were specified\n"},
        {"callback function", [](SymFile& f) { f.callbacks[0][1] = 3; }, SymbolFileResult::BadBody,
         "Callback 0 uses function 3, but only 3 functions were specified\n"},
        {"event name", [pool](SymFile& f) { f.events[0][0] = pool - 4; }, SymbolFileResult::BadBody,
         "Event 0 has a name start of " + std::to_string(pool - 4) +
             " and size of 8, which extend beyond the string data's total size of " + pool_text + "\n"},
        {"hook function", [](SymFile& f) { f.hooks[0][0] = 3; }, SymbolFileResult::BadBody,
         "Hook 0 uses function 3, but only 3 functions were specified\n"},
        {"section past the code file", [](SymFile& f) { f.sections[1].size = 0x10; }, SymbolFileResult::CodeOutOfRange,
         "Section 1 at 0x20 with 0x10 bytes lies beyond the end of the binary's 0x28 bytes\n"},
    };
    const std::vector<uint8_t> code = code_bytes(0x28);
    for (const Case& c : cases) {
        // Each case gets its own file and its own filled context, so no change carries over and
        // the reset is tested for every refusal.
        SymFile file = baseline();
        c.change(file);
        Xlator::Context context = filled_context();
        std::string output;
        // EXPECT and not ASSERT, so one wrong case does not hide the ones after it.
        EXPECT_EQ(parse(file.bytes(), code, context, output), c.result) << c.what;
        EXPECT_EQ(output, c.output) << c.what;
        expect_empty(context);
    }

    // Every table that does not fit says so before reading a record.
    const std::vector<std::pair<uint32_t, std::string>> tables = {
        {16, "dependencies"}, {20, "imports"}, {24, "dependency events"},
        {28, "replacements"}, {32, "exports"}, {36, "callbacks"},
        {40, "events"},       {44, "hooks"},
    };
    for (const auto& [at, name] : tables) {
        SymFile file = baseline();
        // The records take 8, 12 or 16 bytes, and 0x40000000 times any of these is a multiple of
        // 2^32. A table size worked out in 32 bits would come to 0 and seem to fit.
        file.patches.push_back({at, 0x40000000});
        Xlator::Context context;
        std::string output;
        EXPECT_EQ(parse(file.bytes(), code, context, output), SymbolFileResult::BadBody) << name;
        EXPECT_EQ(output, "Failed to read " + name + " (count: 1073741824)\n");
        expect_empty(context);
    }
}

TEST(ModSymbols, SectionIndicesStopBelowTheReservedOnes) {
    // The last section relocates into itself, so its index is what the
    // relocation's target must keep.
    struct Case {
        // kSectionEvent is 65532 and doubles as the largest allowed count: the last index is then
        // 65531, just below the reserved values. One section more would get index 65532 and could
        // not be told from an event target.
        uint32_t sections;
        SymbolFileResult result;
        std::string output;
    };
    const std::vector<Case> cases = {
        {Xlator::kSectionEvent, SymbolFileResult::Ok, ""},
        {Xlator::kSectionEvent + 1u, SymbolFileResult::BadBody,
         "Section count of 65533 is above the 65532 sections a mod can have\n"},
    };
    const std::vector<uint8_t> code = code_bytes(4);
    for (const Case& c : cases) {
        SymFile file;
        // The added sections are all zeros, with no functions, relocations or bytes, so only the
        // last one, filled in below, needs any code.
        file.sections.resize(c.sections);
        SymFileSection& last = file.sections.back();
        last.size = 4;
        // The top bit marks a section of the mod and the rest is its index: for 65532 sections the
        // target is 0x8000FFFB.
        last.relocs = {{0, 2, 0, 0x80000000u | (c.sections - 1)}};
        Xlator::Context context;
        std::string output;
        ASSERT_EQ(parse(file.bytes(), code, context, output), c.result) << c.sections;
        EXPECT_EQ(output, c.output);
        if (c.result == SymbolFileResult::Ok) {
            // If the index were cut short or mistaken for a reserved value on the way, the target
            // would no longer equal the section's own index.
            EXPECT_EQ(context.sections.back().relocs.at(0).target_section, c.sections - 1);
        }
    }
}

TEST(ModSymbols, MagicAndVersionAreCheckedFirst) {
    const std::vector<uint8_t> good = baseline().bytes();
    std::vector<uint8_t> wrong_magic = good;
    // Changes one letter inside the eight bytes of magic and leaves the length and all the rest
    // valid.
    wrong_magic[3] = 'X';
    std::vector<uint8_t> version2 = good;
    // The version follows the magic at offset 8, low byte first, so this single byte turns 1 into
    // 2.
    version2[8] = 2;
    std::vector<uint8_t> with_extra_byte = good;
    // The file has to end with its last record; one byte left over is enough for a refusal.
    with_extra_byte.push_back(0);
    // The second section header is missing altogether.
    SymFile sections_only;
    sections_only.sections.resize(1);
    // The word at 12 is the section count. It claims two sections while the file holds the header
    // of one.
    sections_only.patches.push_back({12, 2});
    const std::vector<uint8_t> one_section_of_two = sections_only.bytes();
    // Every count at its largest in a file that holds none of the records.
    SymFile huge_counts;
    // Covers the nine counts at offsets 12 to 44. The string size at 48 keeps its true value of 0.
    for (uint32_t at = 12; at < 48; at += 4) {
        huge_counts.patches.push_back({at, 0xFFFFFFFF});
    }
    const std::vector<uint8_t> all_counts_huge = huge_counts.bytes();
    struct Case {
        std::vector<uint8_t> bytes;
        SymbolFileResult result;
        // The default stands for a refusal without a message, which is what all but the last case
        // expect.
        std::string output = {};
    };
    // The first cut, at 11 bytes, still holds the whole magic but not the whole version and counts
    // as bad magic. At 12 bytes both are complete and only the counts are missing, so the body is
    // at fault. With all counts huge, the message is about the sections, whose limit is checked
    // before any table is read.
    const std::vector<Case> cases = {
        {std::vector<uint8_t>(good.begin(), good.begin() + 11), SymbolFileResult::BadMagic},
        {wrong_magic, SymbolFileResult::BadMagic},
        {version2, SymbolFileResult::BadVersion},
        {std::vector<uint8_t>(good.begin(), good.begin() + 12), SymbolFileResult::BadBody},
        {with_extra_byte, SymbolFileResult::BadBody},
        {one_section_of_two, SymbolFileResult::BadBody},
        {all_counts_huge, SymbolFileResult::BadBody,
         "Section count of 4294967295 is above the 65532 sections a mod can have\n"},
    };
    for (const Case& c : cases) {
        Xlator::Context context = filled_context();
        std::string output;
        EXPECT_EQ(parse(c.bytes, code_bytes(0x28), context, output), c.result);
        EXPECT_EQ(output, c.output);
        // Even a file refused at its first bytes has to clear what the context held before.
        expect_empty(context);
    }
    EXPECT_STREQ(mods::symbol_file_result_to_string(SymbolFileResult::CodeOutOfRange),
                 "Mod code lies beyond the end of the binary file");
}

} // namespace xlate::test
