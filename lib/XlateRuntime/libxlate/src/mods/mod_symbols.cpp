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

class SymbolReader {
public:
    explicit SymbolReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t size() const { return bytes_.size(); }
    // Whether `count` records of `record_size` bytes fit from `offset` on.
    bool fits(uint64_t offset, uint64_t count, uint64_t record_size) const {
        return offset <= bytes_.size() && count * record_size <= bytes_.size() - offset;
    }
    // The caller has checked the range.
    uint32_t u32(uint64_t offset) const {
        const uint8_t* p = bytes_.data() + offset;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    std::string pool_string(uint32_t start, uint32_t size) const {
        return std::string(reinterpret_cast<const char*>(bytes_.data()) + kModSymbolsHeaderSize + start, size);
    }

private:
    std::span<const uint8_t> bytes_;
};

// Room for at most as many records as the rest of the file could hold, so a
// huge count in a short file reserves nothing large.
std::size_t bounded_count(const SymbolReader& reader, uint64_t offset, uint32_t count, uint32_t record_size) {
    const uint64_t rest = offset <= reader.size() ? reader.size() - offset : 0;
    return static_cast<std::size_t>(std::min<uint64_t>(count, rest / record_size));
}

bool name_fits(uint32_t start, uint32_t size, uint32_t string_size) {
    return static_cast<uint64_t>(start) + size <= string_size;
}

void reset(Xlator::Context& context) {
    context = Xlator::Context{};
}

} // namespace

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

bool parse_mod_symbols_v1(std::span<const uint8_t> symbols,
                          const std::unordered_map<uint32_t, uint16_t>& sections_by_rom, Xlator::Context& context) {
    const SymbolReader in(symbols);
    if (in.size() < kModSymbolsHeaderSize) {
        return false;
    }
    const uint32_t section_count = in.u32(12);
    const uint32_t dependency_count = in.u32(16);
    const uint32_t import_count = in.u32(20);
    const uint32_t dependency_event_count = in.u32(24);
    const uint32_t replacement_count = in.u32(28);
    const uint32_t export_count = in.u32(32);
    const uint32_t callback_count = in.u32(36);
    const uint32_t event_count = in.u32(40);
    const uint32_t hook_count = in.u32(44);
    const uint32_t string_size = in.u32(48);
    if (string_size % 4 != 0) {
        std::printf("String data size of %zu is not a multiple of 4\n", static_cast<std::size_t>(string_size));
        return false;
    }
    if (in.size() < kModSymbolsHeaderSize + static_cast<uint64_t>(string_size)) {
        return false;
    }
    if (section_count > kModSectionLimit) {
        std::printf("Section count of %u is above the %u sections a mod can have\n", section_count, kModSectionLimit);
        return false;
    }
    uint64_t offset = kModSymbolsHeaderSize + static_cast<uint64_t>(string_size);

    context.sections.reserve(bounded_count(in, offset, section_count, kSymSectionHeaderSize));
    context.dependencies.reserve(bounded_count(in, offset, dependency_count, kSymDependencySize));
    context.dependencies_by_name.reserve(bounded_count(in, offset, dependency_count, kSymDependencySize));
    context.imports.reserve(bounded_count(in, offset, import_count, kSymImportSize));
    context.dependency_events.reserve(bounded_count(in, offset, dependency_event_count, kSymDependencyEventSize));
    context.callbacks.reserve(bounded_count(in, offset, callback_count, kSymCallbackSize));
    context.events.reserve(bounded_count(in, offset, event_count, kSymEventSize));
    context.hooks.reserve(bounded_count(in, offset, hook_count, kSymHookSize));

    for (std::size_t i = 0; i < section_count; ++i) {
        if (!in.fits(offset, 1, kSymSectionHeaderSize)) {
            return false;
        }
        const uint32_t flags = in.u32(offset);
        Xlator::Section section;
        section.rom = in.u32(offset + 4);
        section.vram = in.u32(offset + 8);
        section.size = in.u32(offset + 12);
        section.bss_size = in.u32(offset + 16);
        const uint32_t function_count = in.u32(offset + 20);
        const uint32_t reloc_count = in.u32(offset + 24);
        section.name = "mod_section_" + std::to_string(i);
        section.relocatable = true;
        section.fixed_address = (flags & kSectionFlagFixedAddress) != 0;
        section.globally_loaded = (flags & kSectionFlagGloballyLoaded) != 0;
        if (section.fixed_address && !section.globally_loaded) {
            std::printf("Fixed address sections that aren't globally loaded aren't currently supported\n");
            return false;
        }
        if (section.globally_loaded && !section.fixed_address) {
            std::printf("A globally loaded section must have a fixed address\n");
            return false;
        }
        offset += kSymSectionHeaderSize;
        if (!in.fits(offset, function_count, kSymFunctionSize)) {
            std::printf("Failed to read funcs (count: %d)\n", static_cast<int>(function_count));
            return false;
        }
        const uint64_t relocs_offset = offset + static_cast<uint64_t>(function_count) * kSymFunctionSize;
        if (!in.fits(relocs_offset, reloc_count, kSymRelocSize)) {
            std::printf("Failed to read relocs (count: %d)\n", static_cast<int>(reloc_count));
            return false;
        }

        for (std::size_t j = 0; j < function_count; ++j, offset += kSymFunctionSize) {
            const uint32_t function_offset = in.u32(offset);
            const uint32_t function_size = in.u32(offset + 4);
            if ((static_cast<uint64_t>(section.rom) + function_offset) % 4 != 0) {
                std::printf("Function %zu in section %zu file offset is not a multiple of 4\n", j, i);
                return false;
            }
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
            context.functions_by_vram[function.vram].push_back(context.functions.size());
            context.functions.push_back(std::move(function));
        }

        section.relocs.reserve(reloc_count);
        for (std::size_t k = 0; k < reloc_count; ++k, offset += kSymRelocSize) {
            const uint32_t reloc_offset = in.u32(offset);
            const uint32_t target_field = in.u32(offset + 8);
            const uint32_t target_vrom = in.u32(offset + 12);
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
            reloc.address = section.vram + reloc_offset;
            reloc.type = static_cast<uint8_t>(in.u32(offset + 4) & 0xFF);
            if (target_vrom == kRelocTargetEvent || target_vrom == kRelocTargetImport) {
                reloc.target_section =
                    target_vrom == kRelocTargetEvent ? Xlator::kSectionEvent : Xlator::kSectionImport;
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
                const uint16_t local = static_cast<uint16_t>(target_vrom & 0xFFFF);
                if (local >= section_count) {
                    std::printf("Reloc %zu in section %zu references local section %u, but only %zu exist\n", k, i,
                                static_cast<unsigned>(local), static_cast<std::size_t>(section_count));
                    return false;
                }
                reloc.target_section = local;
                reloc.target_offset = target_field;
                reloc.symbol_index = 0;
                reloc.via_symbol = false;
            }
            section.relocs.push_back(reloc);
        }
        // The translator walks each section's relocations in address order.
        std::stable_sort(section.relocs.begin(), section.relocs.end(),
                         [](const Xlator::Reloc& a, const Xlator::Reloc& b) { return a.address < b.address; });
        context.sections.push_back(std::move(section));
    }

    if (!in.fits(offset, dependency_count, kSymDependencySize)) {
        std::printf("Failed to read dependencies (count: %zu)\n", static_cast<std::size_t>(dependency_count));
        return false;
    }
    for (std::size_t n = 0; n < dependency_count; ++n, offset += kSymDependencySize) {
        const uint32_t start = in.u32(offset + 4);
        const uint32_t size = in.u32(offset + 8);
        if (!name_fits(start, size, string_size)) {
            std::printf("Dependency %zu has a name start of %u and size of %u, which extend beyond the string data's "
                        "total size of %zu\n",
                        n, start, size, static_cast<std::size_t>(string_size));
            return false;
        }
        // A repeated id is stored once.
        context.add_dependency(in.pool_string(start, size));
    }

    if (!in.fits(offset, import_count, kSymImportSize)) {
        std::printf("Failed to read imports (count: %zu)\n", static_cast<std::size_t>(import_count));
        return false;
    }
    for (std::size_t n = 0; n < import_count; ++n, offset += kSymImportSize) {
        const uint32_t start = in.u32(offset);
        const uint32_t size = in.u32(offset + 4);
        const uint32_t dependency = in.u32(offset + 8);
        if (!name_fits(start, size, string_size)) {
            std::printf("Import %zu has a name start of %u and size of %u, which extend beyond the string data's "
                        "total size of %zu\n",
                        n, start, size, static_cast<std::size_t>(string_size));
            return false;
        }
        // Against the stored list: repeated ids make it shorter than the header's count.
        if (dependency >= context.dependencies.size()) {
            std::printf("Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", n,
                        dependency, context.dependencies.size());
            return false;
        }
        context.add_import(in.pool_string(start, size), dependency);
    }

    if (!in.fits(offset, dependency_event_count, kSymDependencyEventSize)) {
        std::printf("Failed to read dependency events (count: %zu)\n",
                    static_cast<std::size_t>(dependency_event_count));
        return false;
    }
    for (std::size_t n = 0; n < dependency_event_count; ++n, offset += kSymDependencyEventSize) {
        const uint32_t start = in.u32(offset);
        const uint32_t size = in.u32(offset + 4);
        const uint32_t dependency = in.u32(offset + 8);
        if (!name_fits(start, size, string_size)) {
            std::printf("Dependency event %zu has a name start of %u and size of %u, which extend beyond the string "
                        "data's total size of %zu\n",
                        n, start, size, static_cast<std::size_t>(string_size));
            return false;
        }
        std::size_t index = 0;
        if (!context.add_dependency_event(in.pool_string(start, size), dependency, index)) {
            std::printf("Dependency event %zu belongs to dependency %u, but only %zu dependencies were specified\n", n,
                        dependency, context.dependencies.size());
            return false;
        }
    }

    if (!in.fits(offset, replacement_count, kSymReplacementSize)) {
        std::printf("Failed to read replacements (count: %zu)\n", static_cast<std::size_t>(replacement_count));
        return false;
    }
    context.replacements.resize(replacement_count);
    for (std::size_t n = 0; n < replacement_count; ++n, offset += kSymReplacementSize) {
        Xlator::Replacement& replacement = context.replacements[n];
        replacement.function_index = in.u32(offset);
        replacement.replaced_section_vrom = in.u32(offset + 4);
        replacement.replaced_vram = in.u32(offset + 8);
        replacement.flags = in.u32(offset + 12);
        if (replacement.function_index >= context.functions.size()) {
            std::printf("Replacement %zu uses function %u, but only %zu functions were specified\n", n,
                        replacement.function_index, context.functions.size());
            return false;
        }
    }

    if (!in.fits(offset, export_count, kSymExportSize)) {
        std::printf("Failed to read exports (count: %zu)\n", static_cast<std::size_t>(export_count));
        return false;
    }
    context.exported_functions.resize(export_count);
    for (std::size_t n = 0; n < export_count; ++n, offset += kSymExportSize) {
        const uint32_t function_index = in.u32(offset);
        const uint32_t start = in.u32(offset + 4);
        const uint32_t size = in.u32(offset + 8);
        if (function_index >= context.functions.size()) {
            std::printf("Export %zu has a function index of %u, but the symbol file only has %zu functions\n", n,
                        function_index, context.functions.size());
            return false;
        }
        if (!name_fits(start, size, string_size)) {
            std::printf("Export %zu has a name start of %u and size of %u, which extend beyond the string data's "
                        "total size of %zu\n",
                        n, start, size, static_cast<std::size_t>(string_size));
            return false;
        }
        Xlator::Function& function = context.functions[function_index];
        std::string name = in.pool_string(start, size);
        if (!function.name.empty()) {
            std::printf("Function %u is exported twice (%s and %s)\n", function_index, function.name.c_str(),
                        name.c_str());
            return false;
        }
        context.exported_functions[n] = function_index;
        function.name = std::move(name);
    }

    if (!in.fits(offset, callback_count, kSymCallbackSize)) {
        std::printf("Failed to read callbacks (count: %zu)\n", static_cast<std::size_t>(callback_count));
        return false;
    }
    for (std::size_t n = 0; n < callback_count; ++n, offset += kSymCallbackSize) {
        const uint32_t dependency_event = in.u32(offset);
        const uint32_t function_index = in.u32(offset + 4);
        // Against the stored list: repeated events make it shorter than the header's count.
        if (dependency_event >= context.dependency_events.size()) {
            std::printf("Callback %zu is connected to dependency event %u, but only %zu dependency events were "
                        "specified\n",
                        n, dependency_event, context.dependency_events.size());
            return false;
        }
        if (function_index >= context.functions.size()) {
            std::printf("Callback %zu uses function %u, but only %zu functions were specified\n", n, function_index,
                        context.functions.size());
            return false;
        }
        context.add_callback(dependency_event, function_index);
    }

    if (!in.fits(offset, event_count, kSymEventSize)) {
        std::printf("Failed to read events (count: %zu)\n", static_cast<std::size_t>(event_count));
        return false;
    }
    for (std::size_t n = 0; n < event_count; ++n, offset += kSymEventSize) {
        const uint32_t start = in.u32(offset);
        const uint32_t size = in.u32(offset + 4);
        if (!name_fits(start, size, string_size)) {
            std::printf("Event %zu has a name start of %u and size of %u, which extend beyond the string data's total "
                        "size of %zu\n",
                        n, start, size, static_cast<std::size_t>(string_size));
            return false;
        }
        context.add_event(in.pool_string(start, size));
    }

    if (!in.fits(offset, hook_count, kSymHookSize)) {
        std::printf("Failed to read hooks (count: %zu)\n", static_cast<std::size_t>(hook_count));
        return false;
    }
    for (std::size_t n = 0; n < hook_count; ++n, offset += kSymHookSize) {
        Xlator::Hook hook;
        hook.function_index = in.u32(offset);
        hook.hooked_section_vrom = in.u32(offset + 4);
        hook.hooked_vram = in.u32(offset + 8);
        hook.flags = in.u32(offset + 12);
        if (hook.function_index >= context.functions.size()) {
            std::printf("Hook %zu uses function %u, but only %zu functions were specified\n", n, hook.function_index,
                        context.functions.size());
            return false;
        }
        context.hooks.push_back(hook);
    }

    return offset == in.size();
}

SymbolFileResult parse_mod_symbols(std::span<const uint8_t> symbols, std::span<const uint8_t> code,
                                   const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                   Xlator::Context& context) {
    reset(context);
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
        if (static_cast<uint64_t>(section.rom) + section.size > code.size()) {
            std::printf("Section %zu at 0x%X with 0x%X bytes lies beyond the end of the binary's 0x%zX bytes\n", i,
                        section.rom, section.size, code.size());
            reset(context);
            return SymbolFileResult::CodeOutOfRange;
        }
    }
    for (Xlator::Function& function : context.functions) {
        if (static_cast<uint64_t>(function.rom) + function.size > code.size()) {
            reset(context);
            return SymbolFileResult::CodeOutOfRange;
        }
        function.words.resize(function.size / 4);
        if (function.size != 0) {
            std::memcpy(function.words.data(), code.data() + function.rom, function.size);
        }
    }
    return SymbolFileResult::Ok;
}

} // namespace xlate::mods
