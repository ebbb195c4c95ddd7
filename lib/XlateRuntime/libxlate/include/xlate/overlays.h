// Code sections, overlays and the patch image: what fills the loaded-function
// table (xlate/function_lookup.h) at the game start and at each overlay DMA, and
// the tables the mod system links against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>

#include "xlate/function_lookup.h"
#include "xlate/xlate_context.h"

namespace xlate {

struct SectionFunction {
    xlate_func_t* func;
    uint32_t offset;   // N64 address minus the section's VRAM
    uint32_t rom_size; // bytes of MIPS code; 0 for a body the runtime supplies
};

struct SectionReloc {
    uint32_t offset;        // of the relocated instruction in its section
    uint32_t target_offset; // full N64 address for kManualPatchSymbolSection
    uint16_t target_section;
    uint32_t type;          // 4: a jal target
};

struct SectionTableEntry {
    uint32_t rom_addr;
    uint32_t ram_addr;
    uint32_t size;
    const SectionFunction* funcs;
    std::size_t num_funcs;
    const SectionReloc* relocs;
    std::size_t num_relocs;
    std::size_t index;
};

struct ManualPatchSymbol {
    uint32_t address;
    xlate_func_t* func; // null ends the table
};

inline constexpr uint16_t kManualPatchSymbolSection = 0xFFFE;
inline constexpr uint32_t kManualPatchSymbolFirst = 0x8F000000;
inline constexpr uint32_t kManualPatchSymbolLast = 0x8FFFFFFF;
inline constexpr uint32_t kOverlayArea = 0x80090000;
inline constexpr uint32_t kOverlayAreaSize = 0x56000;
inline constexpr uint32_t kPatchImageAddress = 0x80801000;

namespace overlays {

struct SectionsInfo {
    SectionTableEntry* code_sections; // sorted in place by init_overlays
    std::size_t num_code_sections;
    std::size_t total_num_sections;
};
struct OverlaysByIndex {
    const int32_t* table;
    std::size_t len;
};
struct PatchFunctionRef {
    uint16_t section;
    std::size_t index;
};

// ---- Registration, once before the runtime starts ----------------------------
void register_sections(const SectionsInfo& sections, const OverlaysByIndex& overlays);
void register_patches(const uint8_t* image, std::size_t size, SectionTableEntry* sections, std::size_t count);
// Rows up to the one with a null function; a repeated address is fatal.
void register_manual_patch_symbols(const ManualPatchSymbol* table);

// ---- Game start and the running game -----------------------------------------
void init_overlays();
// Maps every code section lying wholly inside [rom, rom + size) at ram.
void load_overlays(uint32_t rom, uint32_t ram, uint32_t size);
// Unmaps every section lying inside [ram, ram + size); one only partly inside
// it is fatal.
void unload_overlays(uint32_t ram, uint32_t size);
void load_patch_image(uint8_t* rdram, uint32_t address);
// Inserts or replaces one entry.
void add_loaded_function(uint32_t address, xlate_func_t* func);
// The overlay mapping that follows a cartridge read into the overlay area.
void map_overlay_for_dma(uint32_t bus_address);

// ---- Queries (the mod system); positions are in the sorted section table -----
const std::unordered_map<uint32_t, uint16_t>& get_sections_by_rom();
uint32_t get_section_vram(uint16_t position);
std::pair<const SectionReloc*, std::size_t> get_section_relocs(uint16_t position);
bool find_section_function(uint16_t position, uint32_t offset, SectionFunction& out);
xlate_func_t* get_section_function(uint16_t position, uint32_t offset);
xlate_func_t* get_function_by_section_rom(uint32_t rom, uint32_t address);
std::unordered_map<xlate_func_t*, PatchFunctionRef> get_patched_functions();
const std::unordered_map<uint32_t, uint16_t>& get_patch_sections_by_rom();
uint32_t get_patch_section_ram(uint16_t section);
uint32_t get_patch_section_rom(uint16_t section);
const SectionFunction* get_patch_function(uint16_t section, std::size_t index);
bool find_patch_function(uint16_t section, uint32_t offset, SectionFunction& out);
std::pair<const SectionReloc*, std::size_t> get_patch_section_relocs(uint16_t section);
std::span<const uint8_t> get_patch_data();
// One u32 per section index: where it is loaded, or its VRAM.
uint32_t* section_load_addresses();

} // namespace overlays

} // namespace xlate
