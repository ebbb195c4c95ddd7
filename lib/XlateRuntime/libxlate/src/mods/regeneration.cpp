// Regeneration of hooked game functions: the functions are gathered from the
// game's sections (or, for those the program's own patch replaces, from its
// patch sections), translated again with their hook calls and entered by a
// jump written over their native entry, whose former bytes are kept.
#include "xlate/mods/regeneration.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <tuple>

#include "platform/platform.h"
#include "xlate/xlator/context.h"

#include "load_results.h"

namespace xlate::mods {

namespace {

// Where a walk finds sections, their relocations and functions.
struct SectionSource {
    // Maps a section's ROM address to the index that the three lookups below take.
    const std::unordered_map<uint32_t, uint16_t>& by_rom;
    uint32_t (*vram)(uint16_t);
    std::pair<const SectionReloc*, std::size_t> (*relocs)(uint16_t);
    // Takes a section index and an offset from the section's start, not an address; false means no
    // function was found there.
    bool (*function)(uint16_t, uint32_t, SectionFunction&);
    const BasePatchedFunctions* base_patched; // null for the patch sections
};

// The hook's section and address go into the detail text, so the failure can be traced to one
// function.
ModLoadResult hook_error(CodeModLoadError error, uint32_t section_rom, uint32_t vram) {
    return code_failure("", error, function_detail(section_rom, vram));
}

ModLoadResult internal_error() {
    return code_failure("", CodeModLoadError::InternalError, "");
}

// The current list sizes become the section's first function and first relocation. No end is
// stored: section_ends derives it from the next section's start, so whatever belongs to this
// section must be added before another one is started. Patch sections, which come without a
// base_patched map, are marked as having no relocations even when the lookup returns some.
void start_section(const SectionSource& source, uint16_t index, uint32_t rom, RegenerationJob& job) {
    const std::size_t reloc_count = source.relocs(index).second;
    job.sections.push_back({rom, source.vram(index), index, job.functions.size(), job.relocs.size(),
                            source.base_patched != nullptr && reloc_count > 0});
}

// Appends to the section started last. functions and targets grow together, so one index names
// both a function to translate and the native entry that will be overwritten for it.
void add_function(const SectionSource& source, const SectionFunction& f, RegenerationJob& job) {
    const RegenerationJob::JobSection& section = job.sections.back();
    job.functions.push_back({f.offset, f.rom_size});
    job.targets.push_back(f.func);
    const auto [relocs, count] = source.relocs(section.section_index);
    for (std::size_t i = 0; i < count; ++i) {
        // One unsigned comparison tests both ends of the range. For a function at offset 0x100
        // with size 0x20, a relocation at 0x11C gives 0x1C and is kept, 0x120 gives 0x20 and is
        // dropped, and 0xFC wraps to a huge value and is dropped too.
        if (relocs[i].offset - f.offset < f.rom_size) {
            job.relocs.push_back(relocs[i]);
        }
    }
}

// Turns the hook list into a job in one pass, comparing each entry only with the one before it.
// Entries of one section, and within it of one function, must therefore be adjacent; otherwise a
// section would be started twice or a function added twice. The first failure ends the walk with a
// single error and leaves the job partly filled, so callers use the job only when the returned
// list is empty.
std::vector<ModLoadResult> collect(const std::vector<RegenerationEntry>& list, const SectionSource& source,
                                   RegenerationJob& job) {
    job = {};
    std::optional<uint32_t> section_rom;
    std::optional<uint32_t> function_vram;
    std::optional<overlays::PatchFunctionRef> set_aside;
    for (const RegenerationEntry& entry : list) {
        const HookTarget& t = entry.target;
        if (section_rom != t.section_rom) {
            const auto found = source.by_rom.find(t.section_rom);
            if (found == source.by_rom.end()) {
                return {hook_error(CodeModLoadError::InvalidHook, t.section_rom, t.vram)};
            }
            start_section(source, found->second, t.section_rom, job);
            section_rom = t.section_rom;
            // Different sections can share an address, so an equal address in a new section must
            // not pass for the function just handled.
            function_vram.reset();
        }
        if (function_vram != t.vram) {
            function_vram = t.vram;
            const RegenerationJob::JobSection& section = job.sections.back();
            SectionFunction f{};
            if (!source.function(section.section_index, t.vram - section.vram, f)) {
                return {hook_error(CodeModLoadError::InvalidHook, t.section_rom, t.vram)};
            }
            // Without a size in ROM there are no instructions to translate again.
            if (f.rom_size == 0) {
                return {hook_error(CodeModLoadError::CannotBeHooked, t.section_rom, t.vram)};
            }
            // Reset only when the function changes: the choice made here holds for all following
            // entries of the same function, so its entry hook and its return hook take the same
            // way.
            set_aside.reset();
            if (source.base_patched != nullptr) {
                if (const auto patched = source.base_patched->find(f.func); patched != source.base_patched->end()) {
                    set_aside = patched->second;
                }
            }
            // A function added here stays the last one in the job until the next function comes,
            // which is why the hook maps below can use functions.size() - 1 as its index.
            if (!set_aside) {
                add_function(source, f, job);
            }
        }
        // The replaced function is not added to this job; its hook is passed on with the reference
        // to the patch function. A section whose hooked functions are all set aside thus ends up
        // with an empty function range.
        if (set_aside) {
            job.base_patched.push_back({*set_aside, t, entry.slot});
            continue;
        }
        (t.at_return ? job.return_hooks : job.entry_hooks)[job.functions.size() - 1] = entry.slot;
    }
    return {};
}

// The end of each job section's functions and relocations.
std::pair<std::size_t, std::size_t> section_ends(const RegenerationJob& job, std::size_t s) {
    // Sections lie back to back in both lists. If section 0 starts at function 0 and section 1 at
    // function 3, section 0 owns functions 0 to 2, and the last section runs to the end of the
    // list.
    if (s + 1 < job.sections.size()) {
        return {job.sections[s + 1].first_function, job.sections[s + 1].first_reloc};
    }
    return {job.functions.size(), job.relocs.size()};
}

// Copies one function's instructions out of the image, with its ROM address as the index into
// code. There is no bounds test here, so check_job_bytes must have accepted the job first.
Xlator::Function context_function(const RegenerationJob& job, std::size_t s, std::size_t f,
                                  std::span<const uint8_t> code) {
    const RegenerationJob::JobSection& section = job.sections[s];
    const RegenerationJob::JobFunction& jf = job.functions[f];
    Xlator::Function function;
    function.vram = section.vram + jf.offset;
    function.rom = section.rom + jf.offset;
    function.size = jf.size;
    function.name = "patch_function_" + std::to_string(f);
    // This is the section's position in the job, not the game's section index;
    // build_regenerated_code hands those over separately.
    function.section_index = static_cast<uint16_t>(s);
    // As stored: big-endian words, which the translator swaps.
    function.words.resize(jf.size / 4);
    // The length comes from the word count, so bytes after the last whole word are left out: a
    // size of 10 gives two words and copies 8 bytes.
    std::memcpy(function.words.data(), code.data() + function.rom, function.words.size() * 4);
    return function;
}

} // namespace

// ---- RegeneratedCode ---------------------------------------------------------

RegeneratedCode::RegeneratedCode(std::unique_ptr<LiveTranscoderCodeHandle> handle,
                                 std::vector<OverwrittenEntry> entries)
    : handle_(std::move(handle)), entries_(std::move(entries)) {}

// The source must end up without entries, or both objects would write the same original bytes
// back.
RegeneratedCode::RegeneratedCode(RegeneratedCode&& other) noexcept
    : handle_(std::move(other.handle_)), entries_(std::move(other.entries_)) {
    other.entries_.clear();
}

RegeneratedCode& RegeneratedCode::operator=(RegeneratedCode&& other) noexcept {
    if (this != &other) {
        // The jumps this object already installed lead into its current code, so they are taken
        // back before that code is replaced.
        release();
        handle_ = std::move(other.handle_);
        entries_ = std::move(other.entries_);
        other.entries_.clear();
    }
    return *this;
}

// Restores the native entries first and frees the translated code last, since a jump still in
// place would lead into freed memory. With a shared entry, the first save holds the native bytes
// and the second holds the first jump; going backwards writes the first jump and then the native
// bytes, which are what remains.
void RegeneratedCode::release() {
    // Latest first: an entry two targets share kept the first jump as its bytes.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (!platform::write_code(reinterpret_cast<void*>(it->entry), it->original.data(), it->original.size())) {
            std::fprintf(stderr, "[brx] The entry of a regenerated game function could not be restored\n");
        }
    }
    entries_.clear();
    handle_.reset();
}

// ---- Jobs ----------------------------------------------------------------------

std::vector<ModLoadResult> collect_hooked_game_functions(const std::vector<RegenerationEntry>& list,
                                                         const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                                         const BasePatchedFunctions& base_patched,
                                                         RegenerationJob& job) {
    // With the map given, functions found in it are set aside for the patch job instead of being
    // translated from the game's code.
    const SectionSource source{sections_by_rom, overlays::get_section_vram, overlays::get_section_relocs,
                               overlays::find_section_function, &base_patched};
    return collect(list, source, job);
}

std::vector<ModLoadResult> collect_hooked_patch_functions(const std::vector<RegenerationEntry>& list,
                                                          const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                                          RegenerationJob& job) {
    // A null map means that nothing is set aside: each hooked function is translated from the
    // patch sections themselves.
    const SectionSource source{sections_by_rom, overlays::get_patch_section_ram, overlays::get_patch_section_relocs,
                               overlays::find_patch_function, nullptr};
    return collect(list, source, job);
}

// Makes sure that each function's bytes lie inside the image before context_function copies them
// without a test. The image must be the one later passed to build_regenerated_code.
std::vector<ModLoadResult> check_job_bytes(const RegenerationJob& job, std::span<const uint8_t> code) {
    for (std::size_t s = 0; s < job.sections.size(); ++s) {
        const RegenerationJob::JobSection& section = job.sections[s];
        for (std::size_t f = section.first_function; f < section_ends(job, s).first; ++f) {
            // The sum is made in 64 bits. In 32 bits, ROM 0xFFFFFFF0 plus 0x20 would wrap to 0x10
            // and pass. An end equal to the image size is accepted.
            const uint64_t end = uint64_t{section.rom} + job.functions[f].offset + job.functions[f].size;
            if (end > code.size()) {
                return {hook_error(CodeModLoadError::InvalidHook, section.rom, section.vram + job.functions[f].offset)};
            }
        }
    }
    return {};
}

// Rebuilds the job in the translator's form. Sections and functions are appended in job order, so
// an index into the job is the same index into the context; the hook maps, the targets and the
// names all depend on that.
Xlator::Context build_regeneration_context(const RegenerationJob& job, std::span<const uint8_t> code) {
    Xlator::Context context;
    context.code_image.assign(code.begin(), code.end());
    for (std::size_t s = 0; s < job.sections.size(); ++s) {
        const RegenerationJob::JobSection& js = job.sections[s];
        const auto [function_end, reloc_end] = section_ends(job, s);
        Xlator::Section section;
        section.rom = js.rom;
        section.vram = js.vram;
        section.name = "patch_section_" + std::to_string(s);
        section.relocatable = js.has_relocs;
        std::vector<std::size_t>& functions = context.section_functions.emplace_back();
        for (std::size_t f = js.first_function; f < function_end; ++f) {
            Xlator::Function function = context_function(job, s, f, code);
            // The size reaches only to the end of the furthest collected function: functions at
            // 0x100 with size 0x20 and at 0x40 with size 0x10 give 0x120. It is not the size of
            // the whole section in the game.
            section.size = std::max(section.size, job.functions[f].offset + job.functions[f].size);
            context.functions_by_vram[function.vram].push_back(f);
            functions.push_back(f);
            context.functions.push_back(std::move(function));
        }
        // The job keeps relocation places as offsets into the section, while the context wants
        // addresses, so the section's base is added.
        for (std::size_t r = js.first_reloc; r < reloc_end; ++r) {
            const SectionReloc& reloc = job.relocs[r];
            section.relocs.push_back({.address = js.vram + reloc.offset,
                                      .target_offset = reloc.target_offset,
                                      .target_section = reloc.target_section,
                                      .type = static_cast<uint8_t>(reloc.type),
                                      .via_symbol = true});
        }
        context.sections.push_back(std::move(section));
    }
    return context;
}

// Translates the job and then redirects each native entry to its new code. A failure returns an
// empty object, which callers recognise by its null handle. No game memory is touched until the
// whole translation has succeeded.
RegeneratedCode build_regenerated_code(const RegenerationJob& job, std::span<const uint8_t> code) {
    Xlator::Context context = build_regeneration_context(job, code);
    context.all_base_sections_relocatable = true;
    context.lookup_all_calls = true;
    std::vector<std::size_t> sources;
    for (const RegenerationJob::JobSection& section : job.sections) {
        // The context numbers its sections from 0 in job order; this list leads from that number
        // back to the section's own index.
        sources.push_back(section.section_index);
    }
    auto handle = std::make_unique<LiveTranscoderCodeHandle>(context, runtime_table(0), job.entry_hooks,
                                                             job.return_hooks, std::move(sources), true);
    std::string detail;
    // No entry has been overwritten at this point, so there is nothing to put back.
    if (!handle->good() || handle->populate_reference_symbols(context, detail) != CodeModLoadError::Good) {
        return {};
    }
    std::vector<OverwrittenEntry> entries;
    for (std::size_t i = 0; i < job.targets.size(); ++i) {
        auto* target = std::get<xlate_func_t*>(handle->get_function_pointer(i));
        OverwrittenEntry saved{job.targets[i], {}};
        // The bytes are read just before the write. If an earlier target had the same entry, they
        // are that target's jump, which the reverse order in release() relies on.
        std::memcpy(saved.original.data(), reinterpret_cast<const void*>(saved.entry), saved.original.size());
        // The jump is worked out before the null test below, but with a null target that test
        // keeps it from being written.
        const std::array<uint8_t, 12> jump = entry_overwrite(target);
        if (target == nullptr ||
            !platform::write_code(reinterpret_cast<void*>(saved.entry), jump.data(), jump.size())) {
            // Puts back what was written before the code goes.
            const RegeneratedCode undone(nullptr, std::move(entries));
            return {};
        }
        // Recorded only after a successful write, so undoing never touches an entry that was not
        // changed.
        entries.push_back(saved);
    }
    return RegeneratedCode(std::move(handle), std::move(entries));
}

// ---- The load's step ---------------------------------------------------------------

void ModContext::release_regenerated_code() {
    // Patch code first: it was installed last.
    regenerated_patch_.reset();
    regenerated_game_.reset();
}

// Replaces the earlier regeneration with one for the given list, which must be grouped by section
// and function as collect needs it. An empty result means success.
std::vector<ModLoadResult>
ModContext::regenerate_hooked_functions(const std::vector<RegenerationEntry>& list,
                                        const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                        const BasePatchedFunctions& base_patched, std::span<const uint8_t> code) {
    // Old jumps have to go first; otherwise they would be saved as the original bytes of the new
    // ones.
    release_regenerated_code();
    RegenerationJob game_job;
    if (auto problems = collect_hooked_game_functions(list, sections_by_rom, base_patched, game_job);
        !problems.empty()) {
        return problems;
    }
    if (auto problems = check_job_bytes(game_job, code); !problems.empty()) {
        return problems;
    }
    // The job has no functions when the list is empty or when each hooked function is replaced by
    // the program's patch.
    if (!game_job.functions.empty()) {
        RegeneratedCode built = build_regenerated_code(game_job, code);
        if (built.handle() == nullptr) {
            return {internal_error()};
        }
        regenerated_game_ = std::make_unique<RegeneratedCode>(std::move(built));
    }
    std::vector<ModLoadResult> problems;
    // Comes after the game functions are installed, the order that release_regenerated_code undoes
    // in reverse.
    if (!game_job.base_patched.empty()) {
        problems = regenerate_patch_functions(game_job.base_patched);
    }
    if (problems.empty()) {
        std::fprintf(stderr, "[brx] mods: hooked game functions translated again with their hooks: %zu\n",
                     game_job.functions.size() + game_job.base_patched.size());
    }
    return problems;
}

// Moves each hook from the replaced game function to the patch function that runs in its place,
// keeping slot and entry or return kind, and then takes the same steps as for game functions, with
// the patch data as the image.
std::vector<ModLoadResult> ModContext::regenerate_patch_functions(const std::vector<BasePatchedHook>& hooks) {
    std::vector<RegenerationEntry> list;
    for (const BasePatchedHook& hook : hooks) {
        const SectionFunction* f = overlays::get_patch_function(hook.patch.section, hook.patch.index);
        if (f == nullptr) {
            return {internal_error()};
        }
        // collect subtracts the section's base again, so a function at offset 0x40 is looked up by
        // 0x40.
        list.push_back({{overlays::get_patch_section_rom(hook.patch.section),
                         overlays::get_patch_section_ram(hook.patch.section) + f->offset, hook.target.at_return},
                        hook.slot});
    }
    // The hooks arrive in the order of the game functions, which says nothing about where their
    // replacements lie. Sorting brings equal sections and functions together, as collect requires;
    // being stable, it keeps hooks of the same function in their given order.
    std::stable_sort(list.begin(), list.end(), [](const RegenerationEntry& a, const RegenerationEntry& b) {
        return std::tie(a.target.section_rom, a.target.vram) < std::tie(b.target.section_rom, b.target.vram);
    });
    RegenerationJob job;
    const std::span<const uint8_t> image = overlays::get_patch_data();
    if (auto problems = collect_hooked_patch_functions(list, overlays::get_patch_sections_by_rom(), job);
        !problems.empty()) {
        return problems;
    }
    if (auto problems = check_job_bytes(job, image); !problems.empty()) {
        return problems;
    }
    RegeneratedCode built = build_regenerated_code(job, image);
    // A failed build also takes back the game functions installed just before, so that hooks are
    // not left half applied.
    if (built.handle() == nullptr) {
        release_regenerated_code();
        return {internal_error()};
    }
    regenerated_patch_ = std::make_unique<RegeneratedCode>(std::move(built));
    return {};
}

} // namespace xlate::mods
