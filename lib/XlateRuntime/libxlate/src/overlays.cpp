/*
 * Keeps the map from game addresses to translated functions in step with the code sections that
 * are loaded at the moment. The register functions store the section, patch and symbol tables in
 * one shared state; init_overlays then sorts the sections by ROM address and enters the patch
 * functions, and must run before any load or lookup by position. A DMA into the overlay area
 * reaches map_overlay_for_dma, which unloads what was there and loads the new section. The
 * remaining functions answer lookups by section position, ROM address or patch section.
 */
#include "xlate/overlays.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kestrel/kestrel.h"
#include "xlate/end_process.h"
#include "xlate/function_lookup.h"
#include "xlate/pi_dma.h"
#include "xlate/rdram.h"

namespace xlate::overlays {

namespace {

// One section now in RDRAM. The position refers to the table as sorted by init_overlays, which is
// why that function drops these records before it sorts again.
struct LoadedSection {
    uint32_t loaded_address;
    std::size_t position;
};

// Process-wide; registered before the runtime starts, changed afterwards only
// by the running game thread.
struct State {
    // Holds a pointer to the caller's table, not a copy, so the table must outlive this state;
    // init_overlays reorders it in place.
    SectionsInfo sections{nullptr, 0, 0};
    OverlaysByIndex overlays{nullptr, 0};
    // From a section's ROM start to its position in the sorted table.
    std::unordered_map<uint32_t, uint16_t> sections_by_rom;
    // Indexed by a section's own index field, not by its sorted position. Holds the address where
    // the section is loaded, or its linked address while it is not.
    std::vector<uint32_t> load_addresses;
    std::vector<LoadedSection> loaded_sections;

    std::vector<uint8_t> patch_image;
    SectionTableEntry* patch_sections = nullptr;
    std::size_t num_patch_sections = 0;
    std::unordered_map<uint32_t, uint16_t> patch_sections_by_rom;

    std::unordered_map<uint32_t, xlate_func_t*> manual_patch_symbols;
};

// Built on first use, so a registration made during static initialisation finds it ready.
State& state() {
    static State s;
    return s;
}

std::span<SectionTableEntry> code_sections() {
    const State& s = state();
    return {s.sections.code_sections, s.sections.num_code_sections};
}

// Matches function starts exactly: with functions at 0x0 and 0x40, offset 0x44 finds nothing. On
// failure the output is left untouched.
bool find_in(const SectionTableEntry& section, uint32_t offset, SectionFunction& out) {
    if (offset >= section.size) {
        return false;
    }
    for (std::size_t i = 0; i < section.num_funcs; i++) {
        if (section.funcs[i].offset == offset) {
            out = section.funcs[i];
            return true;
        }
    }
    return false;
}

} // namespace

void register_sections(const SectionsInfo& sections, const OverlaysByIndex& overlays) {
    state().sections = sections;
    state().overlays = overlays;
}

// The image bytes are copied, but the section table is only pointed to and must stay alive. The
// patch functions become callable when init_overlays enters them in the map, so this has to come
// first.
void register_patches(const uint8_t* image, std::size_t size, SectionTableEntry* sections, std::size_t count) {
    State& s = state();
    s.patch_image.assign(image, image + size);
    s.patch_sections = sections;
    s.num_patch_sections = count;
    s.patch_sections_by_rom.clear();
    s.patch_sections_by_rom.reserve(count);
    for (std::size_t i = 0; i < count; i++) {
        // Positions are kept in 16 bits, which limits the table to 65536 sections. If two share a
        // ROM address, the later one wins.
        s.patch_sections_by_rom[sections[i].rom_addr] = static_cast<uint16_t>(i);
    }
}

// Reads rows up to the first one with a null function, so the table must end with such a row.
void register_manual_patch_symbols(const ManualPatchSymbol* table) {
    auto& symbols = state().manual_patch_symbols;
    for (const ManualPatchSymbol* row = table; row->func != nullptr; row++) {
        // emplace does not replace an existing entry, which is how a repeated address shows up.
        // Registering the same table twice therefore also ends the process.
        if (!symbols.emplace(row->address, row->func).second) {
            std::printf("Duplicate manual patch symbol address: %08X\n", row->address);
            std::fflush(stdout);
            kestrel::show_error_message("Duplicate manual patch symbol address (syms.ld)!");
            kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/overlays.cpp", __LINE__, "register_manual_patch_symbols", 1);
        }
    }
}

// Rebuilds the map and the load records from the registered tables, so it also discards whatever
// add_loaded_function entered earlier.
void init_overlays() {
    State& s = state();
    LoadedFunctionTable& map = loaded_functions();
    map.clear();
    s.loaded_sections.clear();
    s.load_addresses.assign(s.sections.total_num_sections, 0);

    std::span<SectionTableEntry> sections = code_sections();
    // The order matters twice: load_overlays searches by bisection, and the positions stored below
    // are positions in this order.
    std::sort(sections.begin(), sections.end(),
              [](const SectionTableEntry& a, const SectionTableEntry& b) { return a.rom_addr < b.rom_addr; });
    s.sections_by_rom.clear();
    for (std::size_t p = 0; p < sections.size(); p++) {
        if (sections[p].index < s.load_addresses.size()) {
            // Until it is loaded, a section counts as lying at its linked address. Its functions
            // are not entered in the map here; load_overlays does that.
            s.load_addresses[sections[p].index] = sections[p].ram_addr;
        }
        s.sections_by_rom[sections[p].rom_addr] = static_cast<uint16_t>(p);
    }

    // Patch functions are entered at their linked addresses at once and get no load record, so
    // unload_overlays does not treat them as sections.
    for (std::size_t i = 0; i < s.num_patch_sections; i++) {
        const SectionTableEntry& patch = s.patch_sections[i];
        for (std::size_t f = 0; f < patch.num_funcs; f++) {
            map.set(patch.ram_addr + patch.funcs[f].offset, patch.funcs[f].func);
        }
    }
}

// Loads the sections that lie wholly inside the ROM range. For rom 0x1000 and size 0x300, sections
// at 0x1000 (size 0x100) and 0x1100 (size 0x200) both load, the second at ram + 0x100; one that
// runs past 0x1300 is left out.
void load_overlays(uint32_t rom, uint32_t ram, uint32_t size) {
    std::span<SectionTableEntry> sections = code_sections();
    if (sections.empty()) {
        return;
    }
    const uint32_t range_end = rom + size;
    const auto first = std::partition_point(sections.begin(), sections.end(),
                                            [rom](const SectionTableEntry& e) { return e.rom_addr < rom; });
    // Bisecting by section end works because sections that do not overlap in ROM have ends in the
    // same order as their starts.
    const auto last = std::partition_point(sections.begin(), sections.end(), [range_end](const SectionTableEntry& e) {
        return e.rom_addr + e.size <= range_end;
    });
    // The bounds can cross, not just meet: for a range strictly inside one section, that section
    // starts too early for the first bound and ends too late for the second.
    if (last <= first) {
        return;
    }
    State& s = state();
    LoadedFunctionTable& map = loaded_functions();
    for (auto it = first; it != last; ++it) {
        const uint32_t loaded = ram + (it->rom_addr - rom);
        for (std::size_t f = 0; f < it->num_funcs; f++) {
            map.set(loaded + it->funcs[f].offset, it->funcs[f].func);
        }
        s.loaded_sections.push_back({loaded, static_cast<std::size_t>(it - sections.begin())});
        if (it->index < s.load_addresses.size()) {
            s.load_addresses[it->index] = loaded;
        }
    }
}

// Removes the loaded sections that lie wholly inside the range and keeps those outside it. A
// section that is only partly covered ends the process, since its functions could be neither kept
// nor dropped as a whole.
void unload_overlays(uint32_t ram, uint32_t size) {
    State& s = state();
    std::span<SectionTableEntry> sections = code_sections();
    LoadedFunctionTable& map = loaded_functions();
    // 64-bit ends: a range that reaches the top of the address space must not wrap.
    const uint64_t range_end = uint64_t{ram} + size;
    for (std::size_t i = 0; i < s.loaded_sections.size();) {
        const LoadedSection record = s.loaded_sections[i];
        const SectionTableEntry& section = sections[record.position];
        const uint64_t start = record.loaded_address;
        const uint64_t end = start + section.size;
        // Ends are exclusive, so a section that stops exactly at the start of the range is left
        // alone.
        if (end <= ram || start >= range_end) {
            i++;
            continue;
        }
        if (start < ram || end > range_end) {
            std::fprintf(stderr,
                         "Cannot partially unload section\n  rom: 0x%08X size: 0x%08X loaded_addr: 0x%08X\n"
                         "  unloaded_ram: 0x%08X unloaded_size : 0x%08X\n",
                         section.rom_addr, section.size, record.loaded_address, ram, size);
            end_process(EXIT_FAILURE);
        }
        for (std::size_t f = 0; f < section.num_funcs; f++) {
            map.erase(record.loaded_address + section.funcs[f].offset);
        }
        if (section.index < s.load_addresses.size()) {
            s.load_addresses[section.index] = section.ram_addr;
        }
        // The next record moves into this slot, so i is not advanced.
        s.loaded_sections.erase(s.loaded_sections.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Makes no load record, so unload_overlays does not track the entry. Call it after init_overlays,
// which clears the map.
void add_loaded_function(uint32_t address, xlate_func_t* func) {
    loaded_functions().set(address, func);
}

// Copies the bytes only; the map already has the patch functions from init_overlays.
void load_patch_image(uint8_t* rdram, uint32_t address) {
    const std::vector<uint8_t>& image = state().patch_image;
    copy_to_rdram(rdram, address, image.data(), image.size());
}

void map_overlay_for_dma(uint32_t bus_address) {
    // The overlays are the registered sections linked for the overlay area;
    // the read names one by its ROM start.
    const uint32_t rom = bus_address - kRomBusBase;
    for (const SectionTableEntry& section : code_sections()) {
        // The read must begin exactly at the section's ROM start. Any other start is logged and
        // leaves the map unchanged.
        if (section.ram_addr == kOverlayArea && section.rom_addr == rom) {
            const uint32_t size = section.size;
            std::fprintf(stderr, "[brx][ovl] map overlay rom=0x%06X -> 0x%08X size=0x%X\n", rom, kOverlayArea, size);
            // The whole area is cleared, not just the new section's size, so a larger overlay
            // loaded before leaves no functions behind its shorter successor.
            unload_overlays(kOverlayArea, kOverlayAreaSize);
            load_overlays(rom, kOverlayArea, size);
            return;
        }
    }
    std::fprintf(stderr, "[brx][ovl] DMA to 0x%08X from unrecognized rom 0x%X\n", kOverlayArea, rom);
}

const std::unordered_map<uint32_t, uint16_t>& get_sections_by_rom() {
    return state().sections_by_rom;
}

uint32_t get_section_vram(uint16_t position) {
    // The position is not checked here; callers must pass one below the section count, such as a
    // value from sections_by_rom.
    return code_sections()[position].ram_addr;
}

std::pair<const SectionReloc*, std::size_t> get_section_relocs(uint16_t position) {
    if (position >= code_sections().size()) {
        return {nullptr, 0};
    }
    const SectionTableEntry& e = code_sections()[position];
    return {e.relocs, e.num_relocs};
}

bool find_section_function(uint16_t position, uint32_t offset, SectionFunction& out) {
    if (position >= code_sections().size()) {
        return false;
    }
    return find_in(code_sections()[position], offset, out);
}

xlate_func_t* get_section_function(uint16_t position, uint32_t offset) {
    SectionFunction entry{};
    if (find_section_function(position, offset, entry)) {
        return entry.func;
    }
    // Manual symbols belong to no real section: under this special position the offset is the
    // symbol's full address, the key it was registered with.
    if (position == kManualPatchSymbolSection && offset >= kManualPatchSymbolFirst &&
        offset <= kManualPatchSymbolLast) {
        const auto& symbols = state().manual_patch_symbols;
        if (auto it = symbols.find(offset); it != symbols.end()) {
            return it->second;
        }
    }
    return nullptr;
}

// The address is taken as the linked one, wherever the section is loaded now: with a section
// linked at 0x80200000, address 0x80200040 becomes offset 0x40.
xlate_func_t* get_function_by_section_rom(uint32_t rom, uint32_t address) {
    const auto& by_rom = state().sections_by_rom;
    const auto it = by_rom.find(rom);
    if (it == by_rom.end()) {
        return nullptr;
    }
    return get_section_function(it->second, address - get_section_vram(it->second));
}

// Finds the patch functions that also stand in a code section's table, compared by host function
// pointer. The result gives, for each, its patch section and its index there.
std::unordered_map<xlate_func_t*, PatchFunctionRef> get_patched_functions() {
    const State& s = state();
    std::unordered_map<xlate_func_t*, PatchFunctionRef> result;
    for (std::size_t p = 0; p < s.num_patch_sections; p++) {
        const SectionTableEntry& patch = s.patch_sections[p];
        for (std::size_t f = 0; f < patch.num_funcs; f++) {
            xlate_func_t* func = patch.funcs[f].func;
            for (const SectionTableEntry& section : code_sections()) {
                const SectionFunction* begin = section.funcs;
                const SectionFunction* end = section.funcs + section.num_funcs;
                if (std::any_of(begin, end, [func](const SectionFunction& e) { return e.func == func; })) {
                    result[func] = PatchFunctionRef{static_cast<uint16_t>(p), f};
                    break;
                }
            }
        }
    }
    return result;
}

const std::unordered_map<uint32_t, uint16_t>& get_patch_sections_by_rom() {
    return state().patch_sections_by_rom;
}

uint32_t get_patch_section_ram(uint16_t section) {
    // 0xFFFFFFFF stands for a section number that is out of range.
    return section < state().num_patch_sections ? state().patch_sections[section].ram_addr : 0xFFFFFFFFu;
}

uint32_t get_patch_section_rom(uint16_t section) {
    return section < state().num_patch_sections ? state().patch_sections[section].rom_addr : 0xFFFFFFFFu;
}

const SectionFunction* get_patch_function(uint16_t section, std::size_t index) {
    if (section >= state().num_patch_sections || index >= state().patch_sections[section].num_funcs) {
        return nullptr;
    }
    return &state().patch_sections[section].funcs[index];
}

bool find_patch_function(uint16_t section, uint32_t offset, SectionFunction& out) {
    if (section >= state().num_patch_sections) {
        return false;
    }
    return find_in(state().patch_sections[section], offset, out);
}

std::pair<const SectionReloc*, std::size_t> get_patch_section_relocs(uint16_t section) {
    if (section >= state().num_patch_sections) {
        return {nullptr, 0};
    }
    const SectionTableEntry& e = state().patch_sections[section];
    return {e.relocs, e.num_relocs};
}

std::span<const uint8_t> get_patch_data() {
    return state().patch_image;
}

// Points into the vector's storage, which init_overlays may reallocate, so fetch it after that
// call. Index it by a section's index field.
uint32_t* section_load_addresses() {
    return state().load_addresses.data();
}

} // namespace xlate::overlays
