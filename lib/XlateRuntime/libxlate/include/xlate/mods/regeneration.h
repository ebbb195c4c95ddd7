// Hooked game functions that no mod's replacement carries are translated
// again from their MIPS code with the hook calls built in, and their native
// entries jump to the new code. Runs on the game-start thread while loading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "xlate/mods/code_handles.h"
#include "xlate/mods/mod_context.h"
#include "xlate/overlays.h"

namespace xlate::mods {

// One hooked place and its slot; a list of them is sorted by (section ROM
// address, VRAM), so the entries of one function are adjacent.
struct RegenerationEntry {
    HookTarget target;
    std::size_t slot = 0;
};

// A hooked game function the program's own patch replaces: regenerated from
// the patch function.
struct BasePatchedHook {
    overlays::PatchFunctionRef patch;
    HookTarget target;
    std::size_t slot = 0;
};

struct RegenerationJob {
    struct JobSection {
        uint32_t rom = 0;
        uint32_t vram = 0;
        uint16_t section_index = 0;
        std::size_t first_function = 0;
        std::size_t first_reloc = 0;
        bool has_relocs = false;
    };
    struct JobFunction {
        uint32_t offset = 0; // in its section
        uint32_t size = 0;   // bytes
    };
    std::vector<JobSection> sections;
    std::vector<JobFunction> functions;
    std::vector<SectionReloc> relocs;   // offsets in their section, ascending per section
    std::vector<xlate_func_t*> targets; // native entry of each job function
    LiveTranscoderCodeHandle::HookMap entry_hooks;
    LiveTranscoderCodeHandle::HookMap return_hooks;
    std::vector<BasePatchedHook> base_patched;
};

// A native entry a regeneration wrote over, with the bytes it held.
struct OverwrittenEntry {
    xlate_func_t* entry = nullptr;
    std::array<uint8_t, kPatchedEntryBytes> original{};
};

// Regenerated code and the entries that jump into it. The entries are put
// back before the code goes.
class RegeneratedCode {
public:
    RegeneratedCode() = default;
    RegeneratedCode(std::unique_ptr<LiveTranscoderCodeHandle> handle, std::vector<OverwrittenEntry> entries);
    RegeneratedCode(RegeneratedCode&& other) noexcept;
    RegeneratedCode& operator=(RegeneratedCode&& other) noexcept;
    RegeneratedCode(const RegeneratedCode&) = delete;
    RegeneratedCode& operator=(const RegeneratedCode&) = delete;
    ~RegeneratedCode() { release(); }

    // Restores the entries, then frees the code.
    void release();
    const LiveTranscoderCodeHandle* handle() const { return handle_.get(); }

private:
    std::unique_ptr<LiveTranscoderCodeHandle> handle_;
    std::vector<OverwrittenEntry> entries_;
};

// Errors are entries with an empty mod id: 15 for no section or function at
// the hooked place or a function whose bytes the code data lacks, 16 for a
// function of size 0.
std::vector<ModLoadResult> collect_hooked_game_functions(const std::vector<RegenerationEntry>& list,
                                                         const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                                         const BasePatchedFunctions& base_patched,
                                                         RegenerationJob& job);
std::vector<ModLoadResult> collect_hooked_patch_functions(const std::vector<RegenerationEntry>& list,
                                                          const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                                          RegenerationJob& job);
// The first job function whose bytes lie past the code's end, as error 15.
std::vector<ModLoadResult> check_job_bytes(const RegenerationJob& job, std::span<const uint8_t> code);
Xlator::Context build_regeneration_context(const RegenerationJob& job, std::span<const uint8_t> code);
// Translated, linked and installed over the job's targets; empty on failure,
// with every entry as it was.
RegeneratedCode build_regenerated_code(const RegenerationJob& job, std::span<const uint8_t> code);

} // namespace xlate::mods
