// The translation context of one mod: what its symbol file says about its
// sections, functions and links, filled by the mod system's reader and read by
// the loader and the live translator. A context is moved, never copied; a
// reset is the assignment of a fresh one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Xlator {

// Section indices with a meaning of their own in a relocation's target and a
// symbol's section.
inline constexpr uint16_t kSectionEvent = 0xFFFC;
inline constexpr uint16_t kSectionImport = 0xFFFD;
inline constexpr uint16_t kSectionAbsolute = 0xFFFE;

// MIPS ELF relocation types the system acts on.
inline constexpr uint8_t kRelocMips32 = 2;
inline constexpr uint8_t kRelocMips26 = 4;
inline constexpr uint8_t kRelocMipsHi16 = 5;
inline constexpr uint8_t kRelocMipsLo16 = 6;

struct BaseSection {
    uint32_t rom = 0;
    uint32_t vram = 0;
    uint32_t size = 0;
    bool relocatable = false;
};

struct SymbolEntry {
    std::string name;
    uint16_t section_index = 0;
    uint32_t section_offset = 0;
    bool is_function = false;
};

struct SymbolRef {
    uint16_t section_index = 0;
    std::size_t symbol_index = 0;
};

struct Reloc {
    uint32_t address = 0; // section vram + offset
    uint32_t target_offset = 0;
    uint32_t symbol_index = 0;
    uint16_t target_section = 0;
    uint8_t type = 0;
    bool via_symbol = false; // named through a game section, an import or an event
};

struct Section {
    uint32_t rom = 0;
    uint32_t vram = 0;
    uint32_t size = 0;
    uint32_t bss_size = 0;
    std::vector<Reloc> relocs; // ascending by address
    std::string name;
    bool relocatable = false;
    bool fixed_address = false;
    bool globally_loaded = false;
    std::optional<uint32_t> got_address;
};

struct Function {
    uint32_t vram = 0;
    uint32_t rom = 0;
    // Byte size as the symbol file gives it; `words` holds size / 4 words
    // once the code file has been read.
    uint32_t size = 0;
    // As stored: big-endian words; every reader swaps them.
    std::vector<uint32_t> words;
    std::string name; // the export name, else empty
    uint16_t section_index = 0;
    bool stubbed = false;
    std::unordered_map<std::size_t, std::string> text_hooks;
};

struct Import : SymbolEntry {
    std::size_t dependency_index = 0;
};

struct Event : SymbolEntry {};

struct DependencyEvent {
    std::size_t dependency_index = 0;
    std::string event_name;
};

struct Replacement {
    uint32_t function_index = 0;
    uint32_t replaced_section_vrom = 0;
    uint32_t replaced_vram = 0;
    uint32_t flags = 0; // bit 0: replace even a function the system patched
};

struct Hook {
    uint32_t function_index = 0;
    uint32_t hooked_section_vrom = 0;
    uint32_t hooked_vram = 0;
    uint32_t flags = 0; // bit 0: at the hooked function's return
};

struct Callback {
    std::size_t function_index = 0;
    std::size_t dependency_event_index = 0;
};

struct Context {
    std::vector<BaseSection> base_sections;
    std::vector<SymbolEntry> base_symbols;
    std::unordered_map<std::string, SymbolRef> symbols_by_name;
    bool all_base_sections_relocatable = false;
    std::vector<Section> sections;
    std::vector<Function> functions;
    std::vector<std::vector<std::size_t>> section_functions;
    std::unordered_map<uint32_t, std::vector<std::size_t>> functions_by_vram;
    std::unordered_map<uint16_t, uint16_t> bss_to_section;
    std::vector<uint8_t> code_image;
    bool skip_symbol_validation = true;
    bool lookup_all_calls = false;
    std::unordered_map<std::string, std::size_t> functions_by_name;
    std::vector<std::string> dependencies;
    std::unordered_map<std::string, std::size_t> dependencies_by_name;
    std::vector<Import> imports;
    std::vector<DependencyEvent> dependency_events;
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_events_by_name;
    std::vector<std::unordered_map<std::string, std::size_t>> dependency_imports_by_name;
    std::vector<Replacement> replacements;
    std::vector<std::size_t> exported_functions;
    std::vector<Callback> callbacks;
    std::vector<Event> events;
    std::vector<Hook> hooks;
    bool trace = false;

    Context() = default;
    Context(Context&&) noexcept = default;
    Context& operator=(Context&&) noexcept = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // False, changing nothing, for an id already present.
    bool add_dependency(const std::string& id);
    // False, changing nothing, for a dependency index past the dependencies;
    // a repeated name within one dependency maps to its last import.
    bool add_import(const std::string& name, std::size_t dependency_index);
    // False for a dependency index past the dependencies. A name the
    // dependency already has gives its index and appends nothing.
    bool add_dependency_event(const std::string& name, std::size_t dependency_index, std::size_t& index);
    bool add_callback(std::size_t dependency_event_index, std::size_t function_index);
    // Enters the event in `symbols_by_name`, replacing an earlier one of the name.
    void add_event(const std::string& name);
};

} // namespace Xlator
