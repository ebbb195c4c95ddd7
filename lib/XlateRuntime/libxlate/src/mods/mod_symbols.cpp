// The reader of a code mod's symbol and code files. Every number read from
// them is outside input: counts are bounded by the file before anything is
// sized from them, offsets by their section and sections by the code file.
#include "xlate/mods/mod_symbols.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace xlate::mods {

namespace {

// A view of the symbol file that reads little-endian words. It does not own the bytes, so they
// must outlive it. Only fits checks a range; u32 and pool_string rely on a check made beforehand.
class SymbolReader {
public:
    explicit SymbolReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t size() const { return bytes_.size(); }
    // Whether `count` records of `record_size` bytes fit from `offset` on.
    bool fits(uint64_t offset, uint64_t count, uint64_t record_size) const {
        // The first test keeps the subtraction from wrapping. With 100 bytes and offset 60, two
        // records of 16 bytes fit (32 of 40) and three do not (48). Counts come from 32-bit
        // fields, so the 64-bit product does not overflow.
        return offset <= bytes_.size() && count * record_size <= bytes_.size() - offset;
    }
    // The caller has checked the range.
    uint32_t u32(uint64_t offset) const {
        // Built byte by byte, so the offset needs no alignment and the host's byte order does not
        // matter: 34 12 00 00 reads as 0x1234.
        const uint8_t* p = bytes_.data() + offset;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    // start counts from the beginning of the string data, which follows the header directly. The
    // length is explicit, so names need no terminator. Call name_fits first; read_counts has
    // already made sure that the string data lies inside the file.
    std::string pool_string(uint32_t start, uint32_t size) const {
        return std::string(reinterpret_cast<const char*>(bytes_.data()) + kModSymbolsHeaderSize + start, size);
    }

private:
    std::span<const uint8_t> bytes_;
};

// Room for at most as many records as the rest of the file could hold, so a
// huge count in a short file reserves nothing large.
std::size_t bounded_count(const SymbolReader& reader, uint64_t offset, uint32_t count, uint32_t record_size) {
    // An offset past the end leaves no room instead of wrapping. With 40 bytes left and 16-byte
    // records, a count of 1000000 is cut to 2.
    const uint64_t rest = offset <= reader.size() ? reader.size() - offset : 0;
    return static_cast<std::size_t>(std::min<uint64_t>(count, rest / record_size));
}

void reset(Xlator::Context& context) {
    context = Xlator::Context{};
}

// The header's counts, in file order.
struct SymbolCounts {
    uint32_t sections = 0;
    uint32_t dependencies = 0;
    uint32_t imports = 0;
    uint32_t dependency_events = 0;
    uint32_t replacements = 0;
    uint32_t exports = 0;
    uint32_t callbacks = 0;
    uint32_t events = 0;
    uint32_t hooks = 0;
    // A length in bytes, unlike the record counts above.
    uint32_t string_size = 0;
};

// One pass over the file: the reader, the header's counts and the offset of
// the next record, which each step moves past what it read.
struct SymbolParse {
    // These are references, so the reader, the counts and the context must outlive the parse.
    const SymbolReader& in;
    const SymbolCounts& counts;
    Xlator::Context& context;
    uint64_t offset = 0;

    bool name_fits(uint32_t start, uint32_t size) const {
        // Added in 64 bits: in 32 bits a start of 0xFFFFFFFF with a size of 2 would wrap to 1 and
        // pass.
        return static_cast<uint64_t>(start) + size <= counts.string_size;
    }
};

bool read_counts(const SymbolReader& in, SymbolCounts& counts) {
    // The fixed offsets below are read without further checks, so a file shorter than the header
    // has to be turned away here. The counts begin at byte 12, right after the version word at
    // byte 8.
    if (in.size() < kModSymbolsHeaderSize) {
        return false;
    }
    counts.sections = in.u32(12);
    counts.dependencies = in.u32(16);
    counts.imports = in.u32(20);
    counts.dependency_events = in.u32(24);
    counts.replacements = in.u32(28);
    counts.exports = in.u32(32);
    counts.callbacks = in.u32(36);
    counts.events = in.u32(40);
    counts.hooks = in.u32(44);
    counts.string_size = in.u32(48);
    if (counts.string_size % 4 != 0) {
        std::printf("String data size of %zu is not a multiple of 4\n", static_cast<std::size_t>(counts.string_size));
        return false;
    }
    // Makes sure the first record's offset, header plus string data, is at most the file size, and
    // that names accepted by name_fits lie inside the file.
    if (in.size() < kModSymbolsHeaderSize + static_cast<uint64_t>(counts.string_size)) {
        return false;
    }
    // Section numbers are narrowed to uint16_t in read_functions and read_reloc_target, so the
    // limit must stay within 16 bits. It must also stay clear of kSectionEvent and kSectionImport,
    // which share the target_section field with real section numbers.
    if (counts.sections > kModSectionLimit) {
        std::printf("Section count of %u is above the %u sections a mod can have\n", counts.sections, kModSectionLimit);
        return false;
    }
    return true;
}

// Runs while the offset still stands at the first section, so each bound assumes that the whole
// rest of the file holds that one kind of record. That may reserve too much, but no more than the
// file size allows. A count that is too large is not refused here; the reader of that record does
// it. Replacements and exports are left out because their readers size those lists themselves
// after the check.
void reserve_records(const SymbolParse& p) {
    const SymbolReader& in = p.in;
    const SymbolCounts& c = p.counts;
    Xlator::Context& context = p.context;
    context.sections.reserve(bounded_count(in, p.offset, c.sections, kSymSectionHeaderSize));
    context.dependencies.reserve(bounded_count(in, p.offset, c.dependencies, kSymDependencySize));
    context.dependencies_by_name.reserve(bounded_count(in, p.offset, c.dependencies, kSymDependencySize));
    context.imports.reserve(bounded_count(in, p.offset, c.imports, kSymImportSize));
    context.dependency_events.reserve(bounded_count(in, p.offset, c.dependency_events, kSymDependencyEventSize));
    context.callbacks.reserve(bounded_count(in, p.offset, c.callbacks, kSymCallbackSize));
    context.events.reserve(bounded_count(in, p.offset, c.events, kSymEventSize));
    context.hooks.reserve(bounded_count(in, p.offset, c.hooks, kSymHookSize));
}

// Reads the functions of section i, whose records read_section has already found to fit. Leaves
// the offset at the section's first relocation. Functions of successive sections go into one flat
// list, and the function numbers in later records count through that list.
bool read_functions(SymbolParse& p, const Xlator::Section& section, std::size_t i, uint32_t function_count) {
    const SymbolReader& in = p.in;
    for (std::size_t j = 0; j < function_count; ++j, p.offset += kSymFunctionSize) {
        const uint32_t function_offset = in.u32(p.offset);
        const uint32_t function_size = in.u32(p.offset + 4);
        if ((static_cast<uint64_t>(section.rom) + function_offset) % 4 != 0) {
            std::printf("Function %zu in section %zu file offset is not a multiple of 4\n", j, i);
            return false;
        }
        // parse_mod_symbols makes room for size / 4 words and then copies size bytes. A size of 6
        // would make one word and write past it.
        if (function_size % 4 != 0) {
            std::printf("Function %zu in section %zu size is not a multiple of 4\n", j, i);
            return false;
        }
        // The loader places a section's bytes, not its functions': code
        // outside them would never be where the function is called.
        if (static_cast<uint64_t>(function_offset) + function_size > section.size) {
            std::printf("Function %zu in section %zu extends past the section's 0x%X bytes\n", j, i, section.size);
            return false;
        }
        Xlator::Function function;
        function.vram = section.vram + function_offset;
        function.rom = section.rom + function_offset;
        function.size = function_size;
        function.section_index = static_cast<uint16_t>(i);
        // The list's size before the push is the index the function is about to get, so this line
        // must stay ahead of the next. Several functions can share an address, which is why each
        // address maps to a list.
        p.context.functions_by_vram[function.vram].push_back(p.context.functions.size());
        p.context.functions.push_back(std::move(function));
    }
    return true;
}

// Where relocation k of section i points: an event or import by number, an
// original section by its ROM address, or one of the mod's own sections.
bool read_reloc_target(const SymbolParse& p, const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                       Xlator::Reloc& reloc, std::size_t i, std::size_t k) {
    const uint32_t target_field = p.in.u32(p.offset + 8);
    const uint32_t target_vrom = p.in.u32(p.offset + 12);
    // Tested before the ranges below, so that neither marker is taken for a ROM address or a
    // section number.
    if (target_vrom == kRelocTargetEvent || target_vrom == kRelocTargetImport) {
        reloc.target_section = target_vrom == kRelocTargetEvent ? Xlator::kSectionEvent : Xlator::kSectionImport;
        reloc.symbol_index = target_field;
        reloc.target_offset = 0;
        reloc.via_symbol = true;
    } else if (target_vrom < 0x80000000u) {
        const auto found = sections_by_rom.find(target_vrom);
        if (found == sections_by_rom.end()) {
            std::printf("Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any "
                        "original section\n",
                        k, i, target_vrom);
            return false;
        }
        reloc.target_section = found->second;
        reloc.target_offset = target_field;
        reloc.symbol_index = 0;
        reloc.via_symbol = true;
    } else {
        // The low 16 bits are the section number: 0x80000003 means section 3, which needs a count
        // of at least 4. The check uses the header's count and not the sections stored so far, so
        // a relocation can point to its own section or to one later in the file.
        const uint16_t local = static_cast<uint16_t>(target_vrom & 0xFFFF);
        if (local >= p.counts.sections) {
            std::printf("Reloc %zu in section %zu references local section %u, but only %zu exist\n", k, i,
                        static_cast<unsigned>(local), static_cast<std::size_t>(p.counts.sections));
            return false;
        }
        reloc.target_section = local;
        reloc.target_offset = target_field;
        reloc.symbol_index = 0;
        // False only for the mod's own sections, which are named directly by number.
        reloc.via_symbol = false;
    }
    return true;
}

bool read_relocs(SymbolParse& p, const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                 Xlator::Section& section, std::size_t i, uint32_t reloc_count) {
    // The count is reserved in full because read_section has already checked that this many
    // records are in the file.
    section.relocs.reserve(reloc_count);
    for (std::size_t k = 0; k < reloc_count; ++k, p.offset += kSymRelocSize) {
        const uint32_t reloc_offset = p.in.u32(p.offset);
        // A relocated word lies whole and aligned inside its section.
        if (section.size < 4 || reloc_offset > section.size - 4) {
            std::printf("Reloc %zu in section %zu has an offset of 0x%X outside the section's 0x%X bytes\n", k, i,
                        reloc_offset, section.size);
            return false;
        }
        if (reloc_offset % 4 != 0) {
            std::printf("Reloc %zu in section %zu has an offset of 0x%X that is not a multiple of 4\n", k, i,
                        reloc_offset);
            return false;
        }
        Xlator::Reloc reloc;
        // Stored as a full address, not as an offset into the section.
        reloc.address = section.vram + reloc_offset;
        // Only the low byte carries the type; the upper 24 bits are ignored.
        reloc.type = static_cast<uint8_t>(p.in.u32(p.offset + 4) & 0xFF);
        // The offset moves on only in the loop's step, so this call still reads from the current
        // record, at bytes 8 and 12.
        if (!read_reloc_target(p, sections_by_rom, reloc, i, k)) {
            return false;
        }
        section.relocs.push_back(reloc);
    }
    // The translator walks each section's relocations in address order.
    std::stable_sort(section.relocs.begin(), section.relocs.end(),
                     [](const Xlator::Reloc& a, const Xlator::Reloc& b) { return a.address < b.address; });
    return true;
}

// Reads one section: its header, then its function records, then its relocation records, with no
// gap between them. On success the offset stands at the next section's header, or at the
// dependencies after the last one. On failure, functions already read stay in the context, and
// parse_mod_symbols clears them.
bool read_section(SymbolParse& p, const std::unordered_map<uint32_t, uint16_t>& sections_by_rom, std::size_t i) {
    const SymbolReader& in = p.in;
    if (!in.fits(p.offset, 1, kSymSectionHeaderSize)) {
        return false;
    }
    const uint32_t flags = in.u32(p.offset);
    Xlator::Section section;
    section.rom = in.u32(p.offset + 4);
    section.vram = in.u32(p.offset + 8);
    section.size = in.u32(p.offset + 12);
    section.bss_size = in.u32(p.offset + 16);
    const uint32_t function_count = in.u32(p.offset + 20);
    const uint32_t reloc_count = in.u32(p.offset + 24);
    section.name = "mod_section_" + std::to_string(i);
    section.relocatable = true;
    section.fixed_address = (flags & kSectionFlagFixedAddress) != 0;
    section.globally_loaded = (flags & kSectionFlagGloballyLoaded) != 0;
    // The two flags must be both set or both clear; this test and the next refuse the two mixed
    // cases, each with its own message.
    if (section.fixed_address && !section.globally_loaded) {
        std::printf("Fixed address sections that aren't globally loaded aren't currently supported\n");
        return false;
    }
    if (section.globally_loaded && !section.fixed_address) {
        std::printf("A globally loaded section must have a fixed address\n");
        return false;
    }
    p.offset += kSymSectionHeaderSize;
    if (!in.fits(p.offset, function_count, kSymFunctionSize)) {
        std::printf("Failed to read funcs (count: %d)\n", static_cast<int>(function_count));
        return false;
    }
    // Where read_functions will leave the offset. Working it out beforehand lets both arrays be
    // checked before either is read, so the two readers need no range checks on their records.
    const uint64_t relocs_offset = p.offset + static_cast<uint64_t>(function_count) * kSymFunctionSize;
    if (!in.fits(relocs_offset, reloc_count, kSymRelocSize)) {
        std::printf("Failed to read relocs (count: %d)\n", static_cast<int>(reloc_count));
        return false;
    }
    // Functions have to come first: they move the offset on to the relocations.
    if (!read_functions(p, section, i, function_count) || !read_relocs(p, sections_by_rom, section, i, reloc_count)) {
        return false;
    }
    // Sections are added in file order, one per call, so the section's index in the list equals i,
    // the number already stored in its functions.
    p.context.sections.push_back(std::move(section));
    return true;
}

// Reads the ids of the mods this one depends on. The name's start and size are the second and
// third words of a record; the first word is not used. Has to run before the imports and
// dependency events, which refer to dependencies by number.
bool read_dependencies(SymbolParse& p) {
    const uint32_t count = p.counts.dependencies;
    if (!p.in.fits(p.offset, count, kSymDependencySize)) {
        std::printf("Failed to read dependencies (count: %zu)\n", static_cast<std::size_t>(count));
        return false;
    }
    for (std::size_t n = 0; n < count; ++n, p.offset += kSymDependencySize) {
        const uint32_t start = p.in.u32(p.offset + 4);
        const uint32_t size = p.in.u32(p.offset + 8);
        if (!p.name_fits(start, size)) {
            std::printf("Dependency %zu has a name start of %u and size of %u, which extend beyond the string data's "
                        "total size of %zu\n",
                        n, start, size, static_cast<std::size_t>(p.counts.string_size));
            return false;
        }
        // A repeated id is stored once.
        p.context.add_dependency(p.in.pool_string(start, size));
    }
    return true;
}

// Reads the functions taken from other mods, each as a name and the number of the dependency that
// provides it.
bool read_imports(SymbolParse& p) {
    const uint32_t count = p.counts.imports;
    if (!p.in.fits(p.offset, count, kSymImportSize)) {
        std::printf("Failed to read imports (count: %zu)\n", static_cast<std::size_t>(count));
        return false;
    }
    for (std::size_t n = 0; n < count; ++n, p.offset += kSymImportSize) {
        const uint32_t start = p.in.u32(p.offset);
        const uint32_t size = p.in.u32(p.offset + 4);
        const uint32_t dependency = p.in.u32(p.offset + 8);
        if (!p.name_fits(start, size)) {
            std::printf("Import %zu has a name start of %u and size of %u, which extend beyond the string data's "
                        "total size of %zu\n",
                        n, start, size, static_cast<std::size_t>(p.counts.string_size));
            return false;
        }
        // Against the stored list: repeated ids make it shorter than the header's count.
        if (dependency >= p.context.dependencies.size()) {
            std::printf("Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", n,
                        dependency, p.context.dependencies.size());
            return false;
        }
        p.context.add_import(p.in.pool_string(start, size), dependency);
    }
    return true;
}

bool read_dependency_events(SymbolParse& p) {
    const uint32_t count = p.counts.dependency_events;
    if (!p.in.fits(p.offset, count, kSymDependencyEventSize)) {
        std::printf("Failed to read dependency events (count: %zu)\n", static_cast<std::size_t>(count));
        return false;
    }
    for (std::size_t n = 0; n < count; ++n, p.offset += kSymDependencyEventSize) {
        const uint32_t start = p.in.u32(p.offset);
        const uint32_t size = p.in.u32(p.offset + 4);
        const uint32_t dependency = p.in.u32(p.offset + 8);
        if (!p.name_fits(start, size)) {
            std::printf("Dependency event %zu has a name start of %u and size of %u, which extend beyond the string "
                        "data's total size of %zu\n",
                        n, start, size, static_cast<std::size_t>(p.counts.string_size));
            return false;
        }
        // Filled by the call and not used afterwards. Only the result counts: false is reported as
        // a dependency number out of range.
        std::size_t index = 0;
        if (!p.context.add_dependency_event(p.in.pool_string(start, size), dependency, index)) {
            std::printf("Dependency event %zu belongs to dependency %u, but only %zu dependencies were specified\n", n,
                        dependency, p.context.dependencies.size());
            return false;
        }
    }
    return true;
}

bool read_replacements(SymbolParse& p) {
    const uint32_t count = p.counts.replacements;
    if (!p.in.fits(p.offset, count, kSymReplacementSize)) {
        std::printf("Failed to read replacements (count: %zu)\n", static_cast<std::size_t>(count));
        return false;
    }
    // Sized in one go, which is acceptable only after the check above has tied the count to the
    // file's length.
    p.context.replacements.resize(count);
    for (std::size_t n = 0; n < count; ++n, p.offset += kSymReplacementSize) {
        Xlator::Replacement& replacement = p.context.replacements[n];
        replacement.function_index = p.in.u32(p.offset);
        replacement.replaced_section_vrom = p.in.u32(p.offset + 4);
        replacement.replaced_vram = p.in.u32(p.offset + 8);
        replacement.flags = p.in.u32(p.offset + 12);
        // The sections have been read by now, so the function list is complete and the number can
        // be checked against it. The same holds for exports, callbacks and hooks.
        if (replacement.function_index >= p.context.functions.size()) {
            std::printf("Replacement %zu uses function %u, but only %zu functions were specified\n", n,
                        replacement.function_index, p.context.functions.size());
            return false;
        }
    }
    return true;
}

// Reads which functions the mod offers to others. An export also gives its function a name, as
// function records carry none. exported_functions keeps the order of the file.
bool read_exports(SymbolParse& p) {
    const uint32_t count = p.counts.exports;
    if (!p.in.fits(p.offset, count, kSymExportSize)) {
        std::printf("Failed to read exports (count: %zu)\n", static_cast<std::size_t>(count));
        return false;
    }
    Xlator::Context& context = p.context;
    context.exported_functions.resize(count);
    for (std::size_t n = 0; n < count; ++n, p.offset += kSymExportSize) {
        const uint32_t function_index = p.in.u32(p.offset);
        const uint32_t start = p.in.u32(p.offset + 4);
        const uint32_t size = p.in.u32(p.offset + 8);
        if (function_index >= context.functions.size()) {
            std::printf("Export %zu has a function index of %u, but the symbol file only has %zu functions\n", n,
                        function_index, context.functions.size());
            return false;
        }
        if (!p.name_fits(start, size)) {
            std::printf("Export %zu has a name start of %u and size of %u, which extend beyond the string data's "
                        "total size of %zu\n",
                        n, start, size, static_cast<std::size_t>(p.counts.string_size));
            return false;
        }
        Xlator::Function& function = context.functions[function_index];
        std::string name = p.in.pool_string(start, size);
        // read_functions leaves names empty, so a name found here comes from an earlier export of
        // the same function. The new name is read before this test so that the message can show
        // both.
        if (!function.name.empty()) {
            std::printf("Function %u is exported twice (%s and %s)\n", function_index, function.name.c_str(),
                        name.c_str());
            return false;
        }
        context.exported_functions[n] = function_index;
        function.name = std::move(name);
    }
    return true;
}

// Links events of dependencies to functions of this mod. Needs both lists complete, so it runs
// after read_dependency_events and after the sections.
bool read_callbacks(SymbolParse& p) {
    const uint32_t count = p.counts.callbacks;
    if (!p.in.fits(p.offset, count, kSymCallbackSize)) {
        std::printf("Failed to read callbacks (count: %zu)\n", static_cast<std::size_t>(count));
        return false;
    }
    for (std::size_t n = 0; n < count; ++n, p.offset += kSymCallbackSize) {
        const uint32_t dependency_event = p.in.u32(p.offset);
        const uint32_t function_index = p.in.u32(p.offset + 4);
        // Against the stored list: repeated events make it shorter than the header's count.
        if (dependency_event >= p.context.dependency_events.size()) {
            std::printf("Callback %zu is connected to dependency event %u, but only %zu dependency events were "
                        "specified\n",
                        n, dependency_event, p.context.dependency_events.size());
            return false;
        }
        if (function_index >= p.context.functions.size()) {
            std::printf("Callback %zu uses function %u, but only %zu functions were specified\n", n, function_index,
                        p.context.functions.size());
            return false;
        }
        p.context.add_callback(dependency_event, function_index);
    }
    return true;
}

// Reads the names of the events this mod declares itself, as opposed to the dependency events,
// which belong to other mods.
bool read_events(SymbolParse& p) {
    const uint32_t count = p.counts.events;
    if (!p.in.fits(p.offset, count, kSymEventSize)) {
        std::printf("Failed to read events (count: %zu)\n", static_cast<std::size_t>(count));
        return false;
    }
    for (std::size_t n = 0; n < count; ++n, p.offset += kSymEventSize) {
        const uint32_t start = p.in.u32(p.offset);
        const uint32_t size = p.in.u32(p.offset + 4);
        if (!p.name_fits(start, size)) {
            std::printf("Event %zu has a name start of %u and size of %u, which extend beyond the string data's total "
                        "size of %zu\n",
                        n, start, size, static_cast<std::size_t>(p.counts.string_size));
            return false;
        }
        p.context.add_event(p.in.pool_string(start, size));
    }
    return true;
}

// Reads which functions of the mod are attached to which original functions; the latter are given
// by section ROM address and by address in memory, and are stored as read.
bool read_hooks(SymbolParse& p) {
    const uint32_t count = p.counts.hooks;
    if (!p.in.fits(p.offset, count, kSymHookSize)) {
        std::printf("Failed to read hooks (count: %zu)\n", static_cast<std::size_t>(count));
        return false;
    }
    for (std::size_t n = 0; n < count; ++n, p.offset += kSymHookSize) {
        Xlator::Hook hook;
        hook.function_index = p.in.u32(p.offset);
        hook.hooked_section_vrom = p.in.u32(p.offset + 4);
        hook.hooked_vram = p.in.u32(p.offset + 8);
        hook.flags = p.in.u32(p.offset + 12);
        if (hook.function_index >= p.context.functions.size()) {
            std::printf("Hook %zu uses function %u, but only %zu functions were specified\n", n, hook.function_index,
                        p.context.functions.size());
            return false;
        }
        p.context.hooks.push_back(hook);
    }
    return true;
}

} // namespace

// Returns string literals, so the caller frees nothing. The switch has no default, which lets
// compilers warn when a new result is not handled; the last return catches values outside the
// enum.
const char* symbol_file_result_to_string(SymbolFileResult result) {
    switch (result) {
        case SymbolFileResult::Ok:
            return "Ok";
        case SymbolFileResult::BadMagic:
            return "Not a mod symbol file";
        case SymbolFileResult::BadVersion:
            return "Unsupported mod symbol file version";
        case SymbolFileResult::BadBody:
            return "Malformed mod symbol file";
        case SymbolFileResult::CodeOutOfRange:
            return "Mod code lies beyond the end of the binary file";
    }
    return "Unknown mod symbol file result";
}

// Reads everything after the version word. Expects the magic and version to have been checked and
// the context to be empty. On failure it returns with the context partly filled; parse_mod_symbols
// does the clearing.
bool parse_mod_symbols_v1(std::span<const uint8_t> symbols,
                          const std::unordered_map<uint32_t, uint16_t>& sections_by_rom, Xlator::Context& context) {
    const SymbolReader in(symbols);
    SymbolCounts counts;
    if (!read_counts(in, counts)) {
        return false;
    }
    // The records start right after the string data: with string data of 16 bytes, at the header
    // size plus 16.
    SymbolParse p{in, counts, context, kModSymbolsHeaderSize + static_cast<uint64_t>(counts.string_size)};
    reserve_records(p);
    for (std::size_t i = 0; i < counts.sections; ++i) {
        if (!read_section(p, sections_by_rom, i)) {
            return false;
        }
    }
    // The order is that of the file: each reader starts where the one before it stopped, so
    // swapping two would misread both. && stops at the first failure, before a later reader can
    // use a wrong offset or an incomplete list.
    const bool read = read_dependencies(p) && read_imports(p) && read_dependency_events(p) && read_replacements(p) &&
                      read_exports(p) && read_callbacks(p) && read_events(p) && read_hooks(p);
    // The records must end exactly at the end of the file; leftover bytes make it malformed. With
    // zero counts, a header with just its string data is accepted.
    return read && p.offset == in.size();
}

// Checks and reads a mod's symbol file, then copies each function's code out of the code file. The
// context holds a complete result only on Ok; after any other result it is empty, and what it held
// before the call is gone in either case.
SymbolFileResult parse_mod_symbols(std::span<const uint8_t> symbols, std::span<const uint8_t> code,
                                   const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                   Xlator::Context& context) {
    reset(context);
    // Twelve bytes reach to the end of the version word. The size is tested first so that neither
    // the comparison nor the read at byte 8 runs past a short file.
    if (symbols.size() < 12 || std::memcmp(symbols.data(), kModSymbolsMagic, sizeof(kModSymbolsMagic)) != 0) {
        return SymbolFileResult::BadMagic;
    }
    if (SymbolReader(symbols).u32(8) != kModSymbolsVersion) {
        return SymbolFileResult::BadVersion;
    }
    if (!parse_mod_symbols_v1(symbols, sections_by_rom, context)) {
        reset(context);
        return SymbolFileResult::BadBody;
    }
    // The loader copies every section's bytes from the code file.
    for (std::size_t i = 0; i < context.sections.size(); ++i) {
        const Xlator::Section& section = context.sections[i];
        // Added in 64 bits: in 32 bits, rom 0xFFFFFFF0 with size 0x20 would wrap to 0x10 and pass.
        // bss_size is left out of the sum, as only size counts towards bytes in the code file.
        if (static_cast<uint64_t>(section.rom) + section.size > code.size()) {
            std::printf("Section %zu at 0x%X with 0x%X bytes lies beyond the end of the binary's 0x%zX bytes\n", i,
                        section.rom, section.size, code.size());
            reset(context);
            return SymbolFileResult::CodeOutOfRange;
        }
    }
    for (Xlator::Function& function : context.functions) {
        // read_functions has kept each function inside its section, so this follows from the loop
        // above; it stays next to the memcpy whose range it guards.
        if (static_cast<uint64_t>(function.rom) + function.size > code.size()) {
            reset(context);
            return SymbolFileResult::CodeOutOfRange;
        }
        // The bytes are copied as they stand in the code file, without swapping, so code that
        // reads the words as numbers has to account for the file's byte order.
        function.words.resize(function.size / 4);
        // data() of an empty vector may be null, and memcpy must not be given a null pointer even
        // for zero bytes.
        if (function.size != 0) {
            std::memcpy(function.words.data(), code.data() + function.rom, function.size);
        }
    }
    return SymbolFileResult::Ok;
}

} // namespace xlate::mods
