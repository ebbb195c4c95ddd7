/*
 * Collects the translated functions and the OS wrappers into tables, one per code section, and
 * hands them to the overlay loader. Each registration object links itself into a list when it is
 * constructed; register_code_tables later walks that list, adds the wrappers, and has
 * build_code_tables check, place and sort the lot. A bad table ends the program with a message.
 * Registrations must therefore exist before register_code_tables runs, since later ones are not
 * picked up until it runs again.
 */
#include "xlate/code_registry.h"

#include <algorithm>
#include <cstdio>

#include "kestrel/kestrel.h"
#include "xlate/os_wrappers.h"

namespace xlate {

namespace {
// A function-local static, so a registration constructed before this file's own statics still
// finds a valid list head.
const CodeRegistration*& registration_head() {
    static const CodeRegistration* head = nullptr;
    return head;
}
} // namespace

// Pushes onto the front, so the list runs from newest to oldest. The list keeps the object's own
// address, so the object must outlive every walk. Nothing locks the head.
CodeRegistration::CodeRegistration(uint32_t section, uint32_t address, uint32_t rom_size, xlate_func_t* func)
    : section(section), address(address), rom_size(rom_size), func(func), next(registration_head()) {
    registration_head() = this;
}

const CodeRegistration* registered_code() {
    return registration_head();
}

const char* code_table_error_text(CodeTableError error) {
    switch (error) {
    case CodeTableError::None: return "no error";
    case CodeTableError::UnknownSection: return "function registered for a section the game does not have";
    case CodeTableError::OutsideSection: return "function registered outside its section";
    case CodeTableError::DuplicateAddress: return "two functions registered at one address of a section";
    }
    // The switch has no default, which lets the compiler warn about a new enumerator; this line
    // serves values outside the enum.
    return "unknown code table error";
}

// On success the section entries point into out.functions, so those lists must not change
// afterwards, and a copy of out would still point at the original. On failure out holds nothing
// but the failed function.
CodeTableError build_code_tables(std::span<const CodeSectionLayout> layout, std::span<const CodeFunction> functions,
                                 CodeTables& out) {
    out = CodeTables{};
    out.functions.resize(layout.size());
    for (const CodeFunction& f : functions) {
        const auto it = std::find_if(layout.begin(), layout.end(),
                                     [&](const CodeSectionLayout& l) { return l.index == f.section; });
        CodeTableError error = CodeTableError::None;
        // The end of a section is exclusive: with vram 0x80001000 and size 0x100, 0x800010FF fits
        // and 0x80001100 does not. Testing for an address below vram first keeps the subtraction
        // from wrapping.
        if (it == layout.end()) {
            error = CodeTableError::UnknownSection;
        } else if (f.address < it->vram || uint64_t{f.address} - it->vram >= it->size) {
            error = CodeTableError::OutsideSection;
        }
        if (error != CodeTableError::None) {
            const CodeFunction failed = f;
            out = CodeTables{};
            out.failed = failed;
            return error;
        }
        out.functions[static_cast<std::size_t>(it - layout.begin())].push_back(
            SectionFunction{f.func, f.address - it->vram, f.rom_size});
    }
    for (std::size_t i = 0; i < layout.size(); i++) {
        auto& list = out.functions[i];
        std::sort(list.begin(), list.end(),
                  [](const SectionFunction& a, const SectionFunction& b) { return a.offset < b.offset; });
        const auto dup = std::adjacent_find(list.begin(), list.end(), [](const SectionFunction& a,
                                                                         const SectionFunction& b) {
            return a.offset == b.offset;
        });
        if (dup != list.end()) {
            // dup points into out, so the record must be taken before out is reset. The offset is
            // turned back into an address: 0x80001000 plus 0x40 gives 0x80001040.
            const CodeFunction failed{layout[i].index, layout[i].vram + dup->offset, dup->rom_size, dup->func};
            out = CodeTables{};
            out.failed = failed;
            return CodeTableError::DuplicateAddress;
        }
    }
    // Pointers are taken only now, when no list will grow or be sorted again.
    for (std::size_t i = 0; i < layout.size(); i++) {
        const auto& list = out.functions[i];
        out.sections.push_back(SectionTableEntry{layout[i].rom, layout[i].vram, layout[i].size, list.data(),
                                                 list.size(), nullptr, 0, layout[i].index});
    }
    return CodeTableError::None;
}

void register_code_tables(std::span<const CodeSectionLayout> layout, std::size_t total_sections,
                          std::span<const int32_t> overlays_by_index) {
    std::vector<CodeFunction> functions;
    for (const CodeRegistration* r = registered_code(); r != nullptr; r = r->next) {
        functions.push_back(CodeFunction{r->section, r->address, r->rom_size, r->func});
    }
    static std::vector<ManualPatchSymbol> symbols;
    symbols.clear();
    for (const OsWrapper& w : os_wrappers()) {
        // One wrapper can supply both a function at an address and a patch symbol; 0 means it
        // lacks that one.
        if (w.address != 0) {
            functions.push_back(CodeFunction{kOsWrapperSection, w.address, 0, w.func});
        }
        if (w.patch_symbol != 0) {
            symbols.push_back(ManualPatchSymbol{w.patch_symbol, w.func});
        }
    }
    // The zero entry ends the list, which is passed on without a length.
    symbols.push_back(ManualPatchSymbol{0, nullptr});

    // Static, like the symbols, because the loader receives bare pointers into them. A second call
    // rebuilds the vectors and invalidates pointers given out earlier.
    static CodeTables tables;
    static std::vector<int32_t> overlays;
    if (const CodeTableError error = build_code_tables(layout, functions, tables); error != CodeTableError::None) {
        const std::string text = std::string("Bad code tables: ") + code_table_error_text(error);
        std::fprintf(stderr, "%s (section %u, address 0x%08X)\n", text.c_str(), tables.failed.section,
                     tables.failed.address);
        kestrel::show_error_message(text);
        kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/code_registry.cpp", __LINE__, "register_code_tables", 1);
    }
    overlays.assign(overlays_by_index.begin(), overlays_by_index.end());
    overlays::register_sections(overlays::SectionsInfo{tables.sections.data(), tables.sections.size(), total_sections},
                                overlays::OverlaysByIndex{overlays.data(), overlays.size()});
    overlays::register_manual_patch_symbols(symbols.data());
}

} // namespace xlate
