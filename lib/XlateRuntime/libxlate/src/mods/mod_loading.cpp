// Loading the enabled mods at the game start: admission and version checks,
// the ROM patch, dependencies, placement of the code mods in RDRAM and their
// code handles. Linking and replacement are in mod_linking.cpp, regeneration
// of hooked game functions in regeneration.cpp.
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>

#include "xlate/mod_exports.h"
#include "xlate/mods/bps_patch.h"
#include "xlate/mods/code_handles.h"
#include "xlate/mods/mod_context.h"
#include "xlate/mods/mod_events.h"
#include "xlate/mods/mod_heap.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/mods/mod_library.h"
#include "xlate/mods/mod_symbols.h"
#include "xlate/mods/regeneration.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/rom_image.h"
#include "xlate/version.h"
#include "xlate/xlator/live_generator.h"

#include "load_results.h"

namespace xlate::mods {

namespace {

// Code and symbols larger than RDRAM's read-write part cannot be placed; a
// patch holds at most its target's bytes and a few per action.
constexpr uint64_t kCodeFileSizeLimit = kHeapRdramEnd;
// Caps what read_file may return for the patch, before apply_bps_patch looks at it.
constexpr uint64_t kRomPatchSizeLimit = 2 * kBpsMaxTargetSize;
// The end of what code may take: the heap needs its smallest size above it.
constexpr uint64_t kCodeEnd = uint64_t{kRdramWindowStart} + kHeapRdramEnd - kHeapMinSize;
// Bounds sections with a fixed address, which may reach above kCodeEnd; sections placed in
// sequence may not.
constexpr uint64_t kReadWriteEnd = uint64_t{kRdramWindowStart} + kHeapRdramEnd;

std::string numbers_of(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

bool has_content(const ModHandle& mod, std::size_t type) {
    return std::find(mod.content_types.begin(), mod.content_types.end(), type) != mod.content_types.end();
}

// A view without a copy, so the vector must outlive the span.
std::span<const uint8_t> bytes_of(const std::vector<char>& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

std::string hex(uint64_t value) {
    char text[24];
    // The longest text, "0x" with 16 digits and the terminator, takes 19 bytes.
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
    return text;
}

} // namespace

std::size_t ModContext::active_game() const {
    const std::lock_guard lock(mod_list_mutex_);
    return active_game_;
}

namespace {

using Clock = std::chrono::steady_clock;

// steady_clock does not jump when the system time is set, so a duration cannot come out negative.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// Runs the load in stages: admit, patch the ROM, check dependencies, place code in RDRAM, link,
// then regenerate and sort. A stage gathers problems and the next starts only if there were none.
// An empty result means nothing to report. bytes_used is the RDRAM taken from start_address on,
// and is zero when a stage fails.
std::vector<ModLoadResult> ModContext::load_mods(const GameEntry& game, const std::string& game_mode_id, uint8_t* rdram,
                                                 uint32_t start_address, uint32_t& bytes_used) {
    bytes_used = 0;
    event_count_ = get_base_event_count();
    // Saved bytes of an earlier load must not be written back by a failure of this one.
    rdram_before_.clear();
    {
        const std::lock_guard lock(mod_list_mutex_);
        code_mods_.clear();
    }
    // Read before this load links a mod, so replace_functions can tell the base patches from
    // replacements by these mods.
    const BasePatchedFunctions base_patched = overlays::get_patched_functions();
    const auto game_found = games_.find(game.mod_game_id);
    if (game_found == games_.end()) {
        return {{game.mod_game_id, ModLoadError::InvalidGame, ""}};
    }
    if (!patched_.empty()) {
        std::printf("Mods already loaded!\n");
        return {};
    }
    // Holds indices into mods_, which the later stages and loading_ids_ use as well.
    std::vector<std::size_t> to_load;
    if (auto problems = admit_mods(game_found->second, game_mode_id, to_load); !problems.empty()) {
        return fail_load(std::move(problems), rdram);
    }
    if (auto problems = apply_rom_patch(to_load); !problems.empty()) {
        return problems;
    }
    take_code_data(game, game_mode_id);
    if (auto problems = check_all_dependencies(to_load); !problems.empty()) {
        return fail_load(std::move(problems), rdram);
    }
    std::vector<uint32_t> base_events;
    load_times_ = {};
    const Clock::time_point placing = Clock::now();
    auto problems = place_code_mods(rdram, start_address, bytes_used, base_events);
    load_times_.symbols = seconds_since(placing);
    if (problems.empty()) {
        problems = link_code_mods(base_events, base_patched);
    }
    if (problems.empty()) {
        const Clock::time_point finishing = Clock::now();
        problems = finish_load(game_found->second, base_patched);
        load_times_.regeneration = seconds_since(finishing);
    }
    if (!problems.empty()) {
        // place_code_mods may have counted room for mods before a later one failed, and fail_load
        // takes their bytes out again.
        bytes_used = 0;
        return fail_load(std::move(problems), rdram);
    }
    // The load stands, so the bytes for undoing it are no longer needed.
    rdram_before_.clear();
    return {};
}

// After the patch: regeneration reads the game's code as it now runs.
void ModContext::take_code_data(const GameEntry& game, const std::string& game_mode_id) {
    // Stays empty when the code is compressed and the game has no decompressor.
    // load_mod_code_files then refuses any mod with hooks.
    code_data_.clear();
    if (!game.code_is_compressed) {
        code_data_.assign(get_rom().begin(), get_rom().end());
    } else if (game.decompress_code != nullptr) {
        game.decompress_code(code_data_, get_rom(), game, game_mode_id);
    }
}

// Goes through all the mods before returning, so the player sees the whole list of missing or old
// dependencies at once. check_dependencies empties its output itself.
std::vector<ModLoadResult> ModContext::check_all_dependencies(const std::vector<std::size_t>& to_load) {
    std::vector<ModLoadResult> problems;
    for (std::size_t index : to_load) {
        std::vector<DependencyProblem> found;
        check_dependencies(*mods_[index], found);
        for (DependencyProblem& p : found) {
            problems.push_back({mods_[index]->manifest.mod_id, p.error, std::move(p.detail)});
        }
    }
    return problems;
}

// Every code mod's handle, then, when all were made, every mod's links.
std::vector<ModLoadResult> ModContext::link_code_mods(const std::vector<uint32_t>& base_events,
                                                      const BasePatchedFunctions& base_patched) {
    // add_hook refuses a slot outside the table, so the tables get their size before linking. By
    // now all mods are placed, and both counts are final.
    resize_event_table(event_count_);
    resize_hook_slots(hook_slots_.size());
    absorbed_slots_.assign(hook_slots_.size(), false);
    std::vector<ModLoadResult> problems;
    // A copy, so the two loops below see the same list even if code_mods_ changes meanwhile.
    const std::vector<std::size_t> code_mods = code_mods_;
    const Clock::time_point translating = Clock::now();
    for (std::size_t index : code_mods) {
        std::string detail;
        // base_events is indexed by position in mods_, as index is, and not by position in
        // code_mods.
        if (const CodeModLoadError e = create_code_handle(*mods_[index], base_events[index], detail);
            e != CodeModLoadError::Good) {
            problems.push_back(code_failure(mods_[index]->manifest.mod_id, e, detail));
        }
    }
    load_times_.translation = seconds_since(translating);
    const Clock::time_point linking = Clock::now();
    // Runs over an empty list when a handle failed. Linking one mod may call find_export or
    // find_event on another, which finds no code without a handle, so a partial set would only add
    // misleading errors.
    for (std::size_t index : problems.empty() ? code_mods : std::vector<std::size_t>{}) {
        std::string detail;
        if (const CodeModLoadError e = link_mod_code(*mods_[index], index, base_patched, detail);
            e != CodeModLoadError::Good) {
            problems.push_back(code_failure(mods_[index]->manifest.mod_id, e, detail));
        }
    }
    load_times_.linking = seconds_since(linking);
    return problems;
}

// Undoes a load: first the RDRAM bytes place_sections overwrote, then the replaced functions and
// tables through unload_mods. The results pass through unchanged, so callers can return this call
// directly.
std::vector<ModLoadResult> ModContext::fail_load(std::vector<ModLoadResult> results, uint8_t* rdram) {
    // Latest first: a later range may lie over an earlier one's bytes.
    for (auto it = rdram_before_.rbegin(); it != rdram_before_.rend(); ++it) {
        copy_to_rdram(rdram, it->first, it->second.data(), it->second.size());
    }
    rdram_before_.clear();
    unload_mods();
    return results;
}

// Picks the enabled mods of this game in the order of mods_ and records their ids in loading_ids_,
// through which dependencies are resolved later. Then it checks each one's minimum version and
// gathers the refusals.
std::vector<ModLoadResult> ModContext::admit_mods(std::size_t game_index, const std::string& game_mode_id,
                                                  std::vector<std::size_t>& to_load) {
    {
        // The block ends the lock before the second loop, where check_mod_min_version takes the
        // same mutex.
        const std::lock_guard lock(mod_list_mutex_);
        loading_ids_.clear();
        for (std::size_t index = 0; index < mods_.size(); ++index) {
            const ModHandle& mod = *mods_[index];
            const std::string& id = mod.manifest.mod_id;
            const bool of_game =
                std::find(mod.game_indices.begin(), mod.game_indices.end(), game_index) != mod.game_indices.end();
            const bool enabled = enabled_.contains(id) || auto_enabled_.contains(id);
            // A mod that is a custom game mode loads only when it is the chosen mode: "foo" needs
            // game_mode_id "foo". Other mods load in any mode.
            if (of_game && enabled && (!mod.manifest.custom_gamemode || id == game_mode_id)) {
                to_load.push_back(index);
                loading_ids_[id] = index;
            }
        }
    }
    std::vector<ModLoadResult> problems;
    for (std::size_t index : to_load) {
        ModHandle& mod = *mods_[index];
        std::printf("Loading mod %s\n", mod.manifest.mod_id.c_str());
        std::string detail;
        if (const ModLoadError e = check_mod_min_version(mod, detail); e != ModLoadError::Good) {
            problems.push_back({mod.manifest.mod_id, e, detail});
        }
    }
    std::fflush(stdout);
    return problems;
}

// At most one mod may patch the ROM. Without a patch mod this returns an empty list and leaves the
// ROM alone.
std::vector<ModLoadResult> ModContext::apply_rom_patch(const std::vector<std::size_t>& to_load) {
    std::vector<ModLoadResult> problems;
    const ModHandle* patch_mod = nullptr;
    for (std::size_t index : to_load) {
        const ModHandle& mod = *mods_[index];
        if (!has_content(mod, kRomPatchContentType)) {
            continue;
        }
        // The first patch mod is the reference and each further one is reported against it, so
        // three of them give two problems.
        if (patch_mod == nullptr) {
            patch_mod = &mod;
        } else {
            problems.push_back({mod.manifest.mod_id, ModLoadError::RomPatchConflict,
                                "conflicts with " + patch_mod->manifest.display_name});
        }
    }
    if (!problems.empty() || patch_mod == nullptr) {
        return problems;
    }
    bool found = false;
    const std::vector<char> patch = patch_mod->manifest.file_handle->read_file(
        content_types_[kRomPatchContentType].file_name, found, kRomPatchSizeLimit);
    if (!found) {
        return {{patch_mod->manifest.mod_id, ModLoadError::InvalidRomPatch, "Internal error"}};
    }
    std::vector<uint8_t> patched;
    BpsRefusal refusal = BpsRefusal::None;
    // The result goes to a separate buffer and becomes the ROM only after success, so a refused
    // patch leaves the ROM as it was.
    if (apply_bps_patch(get_rom(), bytes_of(patch), patched, &refusal) != kBpsApplied) {
        return {{patch_mod->manifest.mod_id, ModLoadError::InvalidRomPatch, bps_refusal_to_string(refusal)}};
    }
    set_rom_contents(std::move(patched));
    return {};
}

// Lays the code mods one after another from start_address and gives each the number of its first
// event.
std::vector<ModLoadResult> ModContext::place_code_mods(uint8_t* rdram, uint32_t start_address, uint32_t& bytes_used,
                                                       std::vector<uint32_t>& base_events) {
    std::vector<ModLoadResult> problems;
    // One element per mod in mods_, so the index of a mod can be used directly; mods without code
    // keep 0.
    base_events.assign(mods_.size(), 0);
    uint32_t current = start_address;
    for (std::size_t index : code_mods_) {
        ModHandle& mod = *mods_[index];
        // Must be read before load_mod_code_files, which raises event_count_ by the mod's events.
        // With 40 base events and a first mod that has 3, the bases are 40 and 43.
        base_events[index] = static_cast<uint32_t>(event_count_);
        uint32_t used = 0;
        std::string detail;
        const CodeModLoadError e = load_mod_code_files(rdram, overlays::get_sections_by_rom(), mod, current,
                                                       !code_data_.empty(), used, detail);
        if (e != CodeModLoadError::Good) {
            problems.push_back(code_failure(mod.manifest.mod_id, e, detail));
            // The load will fail, but the remaining mods are still tried so that their problems
            // are reported too. current stays put, so the next mod starts where this one would
            // have.
            continue;
        }
        current += used;
        bytes_used += used;
    }
    return problems;
}

// The last stage, run once all mods are linked. The hook and callback lists are complete by then,
// so they can be sorted, and the game becomes active only after nothing can fail any more.
std::vector<ModLoadResult> ModContext::finish_load(std::size_t game_index, const BasePatchedFunctions& base_patched) {
    // Hooked functions a replacement carries run their hooks already.
    std::vector<RegenerationEntry> regenerate;
    for (const auto& [target, slot] : hook_slots_) {
        // Set for absorbed slots as well, because their hooks also run through the table and need
        // sorting.
        set_hook_slot_order(slot, target.at_return);
        if (!absorbed_slots_[slot]) {
            // No replacement runs the hooks of this slot, so the game's own function has to be
            // regenerated with the calls in it.
            regenerate.push_back({target, slot});
        }
    }
    if (!regenerate.empty()) {
        if (auto problems =
                regenerate_hooked_functions(regenerate, overlays::get_sections_by_rom(), base_patched, code_data_);
            !problems.empty()) {
            return problems;
        }
    }
    sort_event_callbacks(*this);
    sort_hook_slots(*this);
    set_active_game(game_index);
    return {};
}

ModLoadError ModContext::check_mod_min_version(ModHandle& mod, std::string& detail) {
    // Addresses from an earlier load no longer hold; place_sections sets new ones.
    mod.section_addresses.clear();
    // Tested before the content callbacks, so they do not run for a mod that needs a newer
    // runtime.
    if (version_below(get_project_version(), mod.manifest.minimum_xlate_version)) {
        detail = mod.manifest.minimum_xlate_version.to_string();
        return ModLoadError::MinimumVersionNotMet;
    }
    const std::lock_guard lock(mod_list_mutex_);
    run_content_callbacks(mod, true);
    return ModLoadError::Good;
}

// Reports required dependencies that are absent or too old. It also turns off runtime toggling on
// both sides, since linked code calls straight into the other mod.
void ModContext::check_dependencies(ModHandle& mod, std::vector<DependencyProblem>& problems) {
    problems.clear();
    const std::lock_guard lock(mod_list_mutex_);
    if (!mod.manifest.dependencies.empty()) {
        // Having an optional dependency is enough for this.
        mod.runtime_toggleable = false;
    }
    for (const Dependency& d : mod.manifest.dependencies) {
        if (d.optional) {
            continue;
        }
        // loading_ids_ holds only the mods of this load, so one that is installed but disabled
        // counts as missing.
        const auto found = loading_ids_.find(d.mod_id);
        if (found == loading_ids_.end()) {
            problems.push_back({ModLoadError::MissingDependency, d.mod_id});
            continue;
        }
        ModHandle& dependency = *mods_[found->second];
        dependency.runtime_toggleable = false;
        if (version_below(dependency.manifest.version, d.version)) {
            // Reads, for example: requires mod "foo" 1.2.0, got 1.1.0.
            problems.push_back({ModLoadError::WrongDependencyVersion, "requires mod \"" + d.mod_id + "\" " +
                                                                          numbers_of(d.version) + ", got " +
                                                                          numbers_of(dependency.manifest.version)});
        }
    }
}

// Reads and parses a mod's symbols and code, checks them, places the sections and then registers
// events and hook slots. The cheap checks come before place_sections, so a mod they refuse has
// written nothing to RDRAM.
CodeModLoadError ModContext::load_mod_code_files(uint8_t* rdram,
                                                 const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                                 ModHandle& mod, uint32_t start_address, bool code_data_present,
                                                 uint32_t& bytes_used, std::string& detail) {
    bytes_used = 0;
    bool symbols_found = false;
    bool code_found = false;
    ModFileHandle& files = *mod.manifest.file_handle;
    const std::vector<char> symbols = files.read_file("mod_syms.bin", symbols_found, kCodeFileSizeLimit);
    const std::vector<char> code = files.read_file("mod_binary.bin", code_found, kCodeFileSizeLimit);
    if (!code_found) {
        return symbols_found ? CodeModLoadError::HasSymsButNoBinary : CodeModLoadError::HasBinaryButNoSyms;
    }
    if (!symbols_found) {
        return CodeModLoadError::HasBinaryButNoSyms;
    }
    Xlator::Context& context = *mod.symbols;
    const SymbolFileResult parsed = parse_mod_symbols(bytes_of(symbols), bytes_of(code), sections_by_rom, context);
    if (parsed != SymbolFileResult::Ok) {
        detail = symbol_file_result_to_string(parsed);
        return CodeModLoadError::FailedToParseSyms;
    }
    // Hooked functions are regenerated from the game's code, so without code_data_ the hooks could
    // not work.
    if (!context.hooks.empty() && !code_data_present) {
        return CodeModLoadError::HooksUnavailable;
    }
    context.all_base_sections_relocatable = true;
    context.skip_symbol_validation = true;
    // Both name maps are rebuilt from the parsed symbols, so names of an earlier load do not
    // linger. find_export and find_event search them.
    mod.exported_functions.clear();
    for (std::size_t index : context.exported_functions) {
        mod.exported_functions[context.functions[index].name] = index;
    }
    mod.events.clear();
    for (std::size_t i = 0; i < context.events.size(); ++i) {
        mod.events[context.events[i].name] = i;
    }
    for (const std::string& id : context.dependencies) {
        // "*" and "." are not mod ids. Any other id must be in the manifest, since
        // check_dependencies looks only there and linking counts on its verdict.
        if (id != "*" && id != "." && !mod.manifest.dependencies_by_id.contains(id)) {
            detail = id;
            return CodeModLoadError::MissingDependencyInManifest;
        }
    }
    if (const CodeModLoadError e = place_sections(rdram, mod, bytes_of(code), start_address, bytes_used, detail);
        e != CodeModLoadError::Good) {
        return e;
    }
    // Done after placement has succeeded, so a mod that does not fit uses up no event numbers.
    event_count_ += context.events.size();
    for (const Xlator::Hook& hook : context.hooks) {
        const HookTarget target{hook.hooked_section_vrom, hook.hooked_vram, (hook.flags & kHookFlagAtReturn) != 0};
        // Hooks of several mods on the same function and side share one slot. A new target gets
        // the current size as its number, so slots run 0, 1, 2 without gaps and the map's size is
        // the size of the hook table.
        hook_slots_.try_emplace(target, hook_slots_.size());
    }
    context.code_image.insert(context.code_image.end(), code.begin(), code.end());
    return CodeModLoadError::Good;
}

// Every section's place is found and checked before a byte is written, so a
// mod that does not fit leaves RDRAM as it was.
CodeModLoadError ModContext::place_sections(uint8_t* rdram, ModHandle& mod, std::span<const uint8_t> code,
                                            uint32_t start_address, uint32_t& bytes_used, std::string& detail) {
    const std::vector<Xlator::Section>& sections = mod.symbols->sections;
    std::vector<uint32_t> addresses(sections.size(), 0);
    // Kept in 64 bits, so that large sizes in the symbols cannot wrap a sum around and slip past
    // the range check.
    uint64_t current = start_address;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Xlator::Section& s = sections[i];
        const uint64_t start = s.fixed_address ? s.vram : current;
        const uint64_t end = start + s.size + s.bss_size;
        // Rounds the end up to 16 bytes and adds the gap: a section at 0x80400000 with size 0x1234
        // and 0x10 of bss ends at 0x80401244, so the next one starts kSectionGap past 0x80401250.
        // A fixed section takes nothing from the running range.
        const uint64_t next = s.fixed_address ? current : ((end + 15) & ~uint64_t{15}) + kSectionGap;
        if (start < kRdramWindowStart || end > (s.fixed_address ? kReadWriteEnd : kCodeEnd) || next > kCodeEnd) {
            detail = "section " + std::to_string(i) + " at " + hex(start) + " with " + hex(end - start) +
                     " bytes lies outside RDRAM's read-write part";
            return CodeModLoadError::FailedToParseSyms;
        }
        addresses[i] = static_cast<uint32_t>(start);
        current = next;
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        for (const Xlator::Reloc& reloc : sections[i].relocs) {
            // The last loop uses target_section as an index into addresses and sections, so a bad
            // one must be refused here, while RDRAM is still untouched.
            if (reloc.type == Xlator::kRelocMips32 && !reloc.via_symbol && reloc.target_section >= sections.size()) {
                detail = "section " + std::to_string(i) + " relocates a word to section " +
                         std::to_string(reloc.target_section) + " of " + std::to_string(sections.size());
                return CodeModLoadError::FailedToParseSyms;
            }
        }
    }
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Xlator::Section& s = sections[i];
        const uint32_t length = s.size + s.bss_size;
        std::vector<uint8_t> before(length);
        copy_from_rdram(rdram, addresses[i], before.data(), length);
        // Fixed sections are saved too: their contents are not copied in, but the relocations
        // below may write to their words.
        rdram_before_.emplace_back(addresses[i], std::move(before));
        if (!s.fixed_address) {
            copy_to_rdram(rdram, addresses[i], code.data() + s.rom, s.size);
            // The bss part has no bytes in the file, and RDRAM may hold leftovers, so its zeros
            // are written out.
            const std::vector<uint8_t> zeros(s.bss_size, 0);
            copy_to_rdram(rdram, addresses[i] + s.size, zeros.data(), zeros.size());
        }
    }
    // Relocates in a pass of its own, once all sections are copied; otherwise a later copy could
    // overwrite a word already relocated.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        for (const Xlator::Reloc& reloc : sections[i].relocs) {
            if (reloc.type != Xlator::kRelocMips32 || reloc.via_symbol) {
                continue;
            }
            const uint32_t at = addresses[i] + (reloc.address - sections[i].vram);
            // The distance the target section moved, modulo 2^32. Built for 0x81000000 and placed
            // at 0x80400000, it is 0xFF400000, and the word 0x81000010 wraps around to 0x80400010.
            // A target with a fixed address gives 0.
            const uint32_t moved = addresses[reloc.target_section] - sections[reloc.target_section].vram;
            wr_u32(rdram, at, rd_u32(rdram, at) + moved);
        }
    }
    mod.section_addresses = std::move(addresses);
    // Counts the rounding and the gap after the last section, so the next mod can start right
    // there. Fixed sections are not in it.
    bytes_used = static_cast<uint32_t>(current - start_address);
    return CodeModLoadError::Good;
}

// Makes the mod's native code, opens its native libraries and registers its functions by RDRAM
// address. It needs the section addresses from place_sections and the slots of all mods, because a
// replacement may be hooked by a mod placed later.
CodeModLoadError ModContext::create_code_handle(ModHandle& mod, uint32_t base_event_index, std::string& detail) {
    const Xlator::Context& context = *mod.symbols;
    LiveTranscoderCodeHandle::HookMap entry_hooks;
    LiveTranscoderCodeHandle::HookMap return_hooks;
    for (const Xlator::Replacement& r : context.replacements) {
        // A function can have one slot for entry and another for return, and each is looked up
        // separately.
        for (const bool at_return : {false, true}) {
            const auto found = hook_slots_.find({r.replaced_section_vrom, r.replaced_vram, at_return});
            if (found != hook_slots_.end()) {
                (at_return ? return_hooks : entry_hooks)[r.function_index] = found->second;
                // The replacement runs these hooks itself, so finish_load leaves the slot out of
                // regeneration.
                absorbed_slots_[found->second] = true;
            }
        }
    }
    const ModRuntimeTable table = runtime_table(base_event_index);
    mod.code_handle.reset();
    CodeModLoadError e = CodeModLoadError::Good;
    if (is_offline_mod(mod.manifest.file_path)) {
        // An offline mod's code comes ready-made from its library, so there is no translation step
        // to put hook calls into its replacements.
        if (!entry_hooks.empty() || !return_hooks.empty()) {
            return CodeModLoadError::OfflineModHooked;
        }
        e = make_offline_code_handle(offline_library_path(mod.manifest.file_path), context, table, mod.code_handle,
                                     detail);
    } else {
        e = make_live_code_handle(context, table, entry_hooks, return_hooks, mod.code_handle, detail);
    }
    if (e == CodeModLoadError::Good) {
        // Comes before linking, because find_export also searches native_exports.
        e = load_native_libraries(mod, detail);
    }
    if (e != CodeModLoadError::Good) {
        return e;
    }
    // All section indices are checked before the first function is registered, so a bad one does
    // not leave the mod half registered.
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        const Xlator::Function& f = context.functions[i];
        if (f.section_index >= context.sections.size() || f.section_index >= mod.section_addresses.size()) {
            detail = "function " + std::to_string(i) + " in section " + std::to_string(f.section_index);
            return CodeModLoadError::FailedToParseSyms;
        }
    }
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        const Xlator::Function& f = context.functions[i];
        // Keeps the function's offset in its section: 0x81000120 in a section built for 0x81000000
        // and placed at 0x80400000 gives 0x80400120.
        const uint32_t address =
            f.vram - context.sections[f.section_index].vram + mod.section_addresses[f.section_index];
        overlays::add_loaded_function(address, std::get<xlate_func_t*>(mod.code_handle->get_function_pointer(i)));
    }
    return CodeModLoadError::Good;
}

} // namespace xlate::mods
