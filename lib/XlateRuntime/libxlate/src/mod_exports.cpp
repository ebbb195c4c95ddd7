// The export and event tables mods link against. Written at start-up before
// any game thread exists, read without a lock afterwards.
#include "xlate/mod_exports.h"

#include <cstdio>
#include <unordered_map>

#include "kestrel/kestrel.h"
#include "xlate/overlays.h"

namespace xlate {

namespace {

// Names map to translated functions, to indexed functions and to event indexes. The three maps are
// separate, so one name may appear in each of them.
struct Tables {
    std::unordered_map<std::string, xlate_func_t*> exports;
    std::unordered_map<std::string, xlate_indexed_func_t*> indexed_exports;
    std::unordered_map<std::string, std::size_t> events;
};

// Built on the first call, so a registration made during static initialisation still finds
// constructed maps.
Tables& tables() {
    static Tables t;
    return t;
}

// The patch-image function at an N64 address, null when none is there.
xlate_func_t* patch_function_at(uint32_t address) {
    // Sections are walked from 0 until one reports 0xFFFFFFFF as its address, and each section's
    // functions until the first null. It is a linear search for each lookup, which suits start-up
    // use.
    for (uint16_t section = 0; overlays::get_patch_section_ram(section) != 0xFFFFFFFFu; section++) {
        const uint32_t ram = overlays::get_patch_section_ram(section);
        for (std::size_t i = 0;; i++) {
            const SectionFunction* func = overlays::get_patch_function(section, i);
            if (func == nullptr) {
                break;
            }
            // Offsets are relative to the section: a section at 0x80400000 with a function at
            // offset 0x120 matches address 0x80400120. Only an exact start address matches, not
            // one inside a function.
            if (ram + func->offset == address) {
                return func->func;
            }
        }
    }
    return nullptr;
}

} // namespace

// emplace leaves an existing entry alone, so the first function registered under a name stays and
// a repeat is dropped silently.
void register_mod_export(const std::string& name, xlate_func_t* func) {
    tables().exports.emplace(name, func);
}

void register_mod_indexed_export(const std::string& name, xlate_indexed_func_t* func) {
    tables().indexed_exports.emplace(name, func);
}

xlate_func_t* find_mod_export(const std::string& name) {
    const auto it = tables().exports.find(name);
    return it != tables().exports.end() ? it->second : nullptr;
}

xlate_indexed_func_t* find_mod_indexed_export(const std::string& name) {
    const auto it = tables().indexed_exports.find(name);
    return it != tables().indexed_exports.end() ? it->second : nullptr;
}

// kNoBaseEvent stands for an unknown name, since 0 is a valid index: the first listed event has
// it.
std::size_t find_base_event(const std::string& name) {
    const auto it = tables().events.find(name);
    return it != tables().events.end() ? it->second : kNoBaseEvent;
}

std::size_t get_base_event_count() {
    return tables().events.size();
}

namespace overlays {

// The rows end at the first null name, and a null list registers nothing. A row whose address
// matches no patch function is reported and ends the program, rather than leaving a null export
// for a mod to call.
void register_base_exports(const BaseExport* rows) {
    for (const BaseExport* row = rows; row != nullptr && row->name != nullptr; ++row) {
        xlate_func_t* func = patch_function_at(row->address);
        if (func == nullptr) {
            std::fprintf(stderr, "[brx] base export \"%s\" names no patch function (0x%08X)\n", row->name,
                         row->address);
            kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/mod_exports.cpp", __LINE__, "register_base_exports", 1);
        }
        register_mod_export(row->name, func);
    }
}

void register_base_events(const char* const* names) {
    for (std::size_t i = 0; names != nullptr && names[i] != nullptr; i++) {
        // Indexes follow the list's positions, so a repeat leaves a gap.
        tables().events.emplace(names[i], i);
    }
}

} // namespace overlays

} // namespace xlate
