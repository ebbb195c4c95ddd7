// The declarative registry of translated functions. Each function registers
// itself beside its code with its section, N64 address and ROM size; the
// section tables and the manual patch symbols are assembled from those
// registrations and the OS-call wrapper table at start-up.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "xlate/overlays.h"

namespace xlate {

class CodeRegistration {
public:
    // Links itself into the process's list; made by static objects.
    CodeRegistration(uint32_t section, uint32_t address, uint32_t rom_size, xlate_func_t* func);
    CodeRegistration(const CodeRegistration&) = delete;
    CodeRegistration& operator=(const CodeRegistration&) = delete;

    uint32_t section;
    uint32_t address;
    uint32_t rom_size;
    xlate_func_t* func;
    const CodeRegistration* next;
};

// Every registration made so far, newest first.
const CodeRegistration* registered_code();

// Where a code section lies in ROM and in N64 memory.
struct CodeSectionLayout {
    uint32_t rom;
    uint32_t vram;
    uint32_t size;
    uint32_t index;
};

// One function to place: what a registration or a wrapper row contributes.
struct CodeFunction {
    uint32_t section;
    uint32_t address;
    uint32_t rom_size;
    xlate_func_t* func;
};

enum class CodeTableError { None, UnknownSection, OutsideSection, DuplicateAddress };
const char* code_table_error_text(CodeTableError error);

// The assembled tables; the section records point into this object.
struct CodeTables {
    std::vector<SectionTableEntry> sections;
    std::vector<std::vector<SectionFunction>> functions;
    // The function that failed, when an error was returned.
    CodeFunction failed{};
};

// Sorts each section's functions by offset. A function whose section is not
// in the layout, that lies outside its section, or whose address another
// function of the section already has, is refused; the tables are then empty.
CodeTableError build_code_tables(std::span<const CodeSectionLayout> layout, std::span<const CodeFunction> functions,
                                 CodeTables& out);

// At start-up: assembles the registrations and the OS-call wrappers into the
// section tables and registers them, with the overlays-by-index table and the
// manual patch symbols (the wrappers' and the host calls'). A registration
// fault is fatal.
void register_code_tables(std::span<const CodeSectionLayout> layout, std::size_t total_sections,
                          std::span<const int32_t> overlays_by_index);

} // namespace xlate

// Registers a translated function beside its definition.
#define XLATE_REGISTER_FUNCTION(section, address, rom_size, func) \
    static const ::xlate::CodeRegistration xlate_registration_##func { section, address, rom_size, func }
