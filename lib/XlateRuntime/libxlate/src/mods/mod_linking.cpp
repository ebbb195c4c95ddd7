// Linking a loaded code mod: its calls of game functions, its imports, event
// callbacks, hooks and section addresses, then its replacements of game
// functions by an overwritten native entry; and unloading, which puts the
// entries back, the regenerated ones too.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "xlate/mod_exports.h"
#include "xlate/mods/code_handles.h"
#include "xlate/mods/mod_context.h"
#include "xlate/mods/mod_events.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/mods/mod_symbols.h"
#include "xlate/mods/regeneration.h"
#include "xlate/overlays.h"
#include "xlate/xlator/live_generator.h"

#include "load_results.h"

namespace xlate::mods {

namespace {

// std::get throws if the handle holds some other kind of function, so callers must only pass
// functions that are native pointers.
xlate_func_t* function_of(const ModFunction& f) {
    return std::get<xlate_func_t*>(f);
}

} // namespace

std::string function_detail(uint32_t section_rom, uint32_t vram) {
    char text[64];
    // With both numbers at eight digits the text takes 37 bytes including the terminator, so 64 is
    // enough.
    std::snprintf(text, sizeof text, "section: 0x%" PRIx32 " func: 0x%08" PRIx32, section_rom, vram);
    return text;
}

// mov rax, <target>; jmp rax
std::array<uint8_t, 12> entry_overwrite(xlate_func_t* target) {
    // The eight-byte operand lets the jump reach any address; a relative jump spans only about 2
    // GB either way, and generated code may lie farther off.
    std::array<uint8_t, 12> bytes{0x48, 0xB8};
    const auto address = reinterpret_cast<uint64_t>(target);
    for (int i = 0; i < 8; ++i) {
        // x86 stores the operand lowest byte first: for 0x1122334455667788, bytes[2] is 0x88 and
        // bytes[9] is 0x11.
        bytes[2 + i] = static_cast<uint8_t>(address >> (8 * i));
    }
    bytes[10] = 0xFF;
    bytes[11] = 0xE0;
    return bytes;
}

// An export of the mod's own code hides a native one of the same name, even while there is no code
// handle and the answer is null.
xlate_func_t* ModHandle::find_export(const std::string& name) const {
    if (const auto found = exported_functions.find(name); found != exported_functions.end()) {
        return code_handle != nullptr ? function_of(code_handle->get_function_pointer(found->second)) : nullptr;
    }
    const auto native = native_exports.find(name);
    return native != native_exports.end() ? native->second : nullptr;
}

// Events are numbered from zero within a mod and shifted by its base: base 40 and event 2 give 42.
// On false, index keeps its old value.
bool ModHandle::find_event(const std::string& name, std::size_t& index) const {
    const auto found = events.find(name);
    if (found == events.end() || code_handle == nullptr) {
        return false;
    }
    index = code_handle->get_base_event_index() + found->second;
    return true;
}

// Needs the code handles of all loading mods, since imports and callbacks may look into another
// mod. Stops at the first error. Replacement comes last because it is the step that redirects the
// game into this mod, whose imports and section addresses must be set by then.
CodeModLoadError ModContext::link_mod_code(ModHandle& mod, std::size_t mod_index,
                                           const BasePatchedFunctions& base_patched, std::string& detail) {
    const Xlator::Context& context = *mod.symbols;
    ModCodeHandle& handle = *mod.code_handle;
    if (const CodeModLoadError e = handle.populate_reference_symbols(context, detail); e != CodeModLoadError::Good) {
        return e;
    }
    if (const CodeModLoadError e = link_imports(mod, mod_index, detail); e != CodeModLoadError::Good) {
        return e;
    }
    if (const CodeModLoadError e = link_callbacks(mod, mod_index, detail); e != CodeModLoadError::Good) {
        return e;
    }
    for (const Xlator::Hook& hook : context.hooks) {
        // load_mod_code_files made a slot for this same key, so a miss is an internal error and
        // not a mistake in the mod.
        const auto slot =
            hook_slots_.find({hook.hooked_section_vrom, hook.hooked_vram, (hook.flags & kHookFlagAtReturn) != 0});
        if (slot == hook_slots_.end() ||
            !add_hook(slot->second, mod_index, function_of(handle.get_function_pointer(hook.function_index)))) {
            detail = "Failed to register hook";
            return CodeModLoadError::InternalError;
        }
    }
    for (std::size_t i = 0; i < mod.section_addresses.size(); ++i) {
        handle.set_local_section_address(i, mod.section_addresses[i]);
    }
    return replace_functions(mod, base_patched, detail);
}

// A dependency is "*" for the runtime's exports, "." for the mod itself, or a mod id. Each import
// must end with a function, or the link fails.
CodeModLoadError ModContext::link_imports(ModHandle& mod, std::size_t mod_index, std::string& detail) {
    const Xlator::Context& context = *mod.symbols;
    const auto shim = [&](Xlator::ShimFunction::Target target, uint64_t value) -> xlate_func_t* {
        // shims_ owns the shim for as long as mod code may call its entry; unload_mods frees them.
        shims_.push_back(std::make_unique<Xlator::ShimFunction>(target, value));
        return shims_.back()->entry();
    };
    for (std::size_t i = 0; i < context.imports.size(); ++i) {
        const std::string& d = context.dependencies[context.imports[i].dependency_index];
        const std::string& name = context.imports[i].name;
        xlate_func_t* target = nullptr;
        if (d == "*") {
            target = find_mod_export(name);
            if (target == nullptr) {
                if (xlate_indexed_func_t* indexed = find_mod_indexed_export(name)) {
                    // An indexed export also has to know which mod is calling, so the shim binds
                    // mod_index to it.
                    target = shim(reinterpret_cast<Xlator::ShimFunction::Target>(indexed), mod_index);
                }
            }
        } else if (d == ".") {
            target = mod.find_export(name);
        } else if (const auto loaded = loading_ids_.find(d); loaded != loading_ids_.end()) {
            target = mods_[loaded->second]->find_export(name);
        } else if (mod.manifest.dependencies_by_id.contains(d)) {
            // The mod declared this dependency, but it is not loading. It must be optional, since
            // check_all_dependencies has already refused missing required ones. The shim's value
            // packs both numbers: import 3 of mod 2 gives 0x300000002.
            target = shim(&unmet_dependency_handler, (uint64_t{i} << 32) | mod_index);
        } else {
            detail = "Failed to find import dependency while loading code: " + d;
            return CodeModLoadError::InternalError;
        }
        if (target == nullptr) {
            detail = d + ":" + name;
            return CodeModLoadError::InvalidImport;
        }
        mod.code_handle->set_imported_function(i, target);
    }
    return CodeModLoadError::Good;
}

CodeModLoadError ModContext::link_callbacks(ModHandle& mod, std::size_t mod_index, std::string& detail) {
    const Xlator::Context& context = *mod.symbols;
    for (const Xlator::Callback& callback : context.callbacks) {
        const Xlator::DependencyEvent& event = context.dependency_events[callback.dependency_event_index];
        const std::string& d = context.dependencies[event.dependency_index];
        std::size_t index = kNoBaseEvent;
        bool found = false;
        if (d == "*") {
            index = find_base_event(event.event_name);
            found = index != kNoBaseEvent;
        } else if (d == ".") {
            found = mod.find_event(event.event_name, index);
        } else if (const auto loaded = loading_ids_.find(d); loaded != loading_ids_.end()) {
            found = mods_[loaded->second]->find_event(event.event_name, index);
        } else if (const auto declared = mod.manifest.dependencies_by_id.find(d);
                   declared != mod.manifest.dependencies_by_id.end() &&
                   mod.manifest.dependencies[declared->second].optional) {
            continue;
        } else {
            detail = "Failed to find callback dependency while loading code: " + d;
            return CodeModLoadError::InternalError;
        }
        // index means something only when found is true, so that is tested first.
        if (!found ||
            !add_event_callback(index, mod_index,
                                function_of(mod.code_handle->get_function_pointer(callback.function_index)))) {
            detail = d + ":" + event.event_name;
            return CodeModLoadError::InvalidCallbackEvent;
        }
    }
    return CodeModLoadError::Good;
}

// Functions replaced before an error stay replaced when this returns; they are in patched_,
// through which unload_mods restores them.
CodeModLoadError ModContext::replace_functions(ModHandle& mod, const BasePatchedFunctions& base_patched,
                                               std::string& detail) {
    for (const Xlator::Replacement& r : mod.symbols->replacements) {
        xlate_func_t* entry = overlays::get_function_by_section_rom(r.replaced_section_vrom, r.replaced_vram);
        if (entry == nullptr) {
            detail = function_detail(r.replaced_section_vrom, r.replaced_vram);
            return CodeModLoadError::InvalidFunctionReplacement;
        }
        // A function the base patches already replaced may be taken over only with the force flag.
        if ((r.flags & kReplacementFlagForce) == 0 && base_patched.contains(entry)) {
            detail = function_detail(r.replaced_section_vrom, r.replaced_vram);
            return CodeModLoadError::BasePatchConflict;
        }
        // One replacement per function, across all mods and within one. This also ensures that the
        // bytes saved below are not another mod's jump.
        if (const auto earlier = patched_.find(entry); earlier != patched_.end()) {
            detail = earlier->second.mod_id;
            return CodeModLoadError::ModConflict;
        }
        PatchedFunction patched;
        // Must come before write_code, which overwrites these bytes.
        std::memcpy(patched.original.data(), reinterpret_cast<const void*>(entry), kPatchedEntryBytes);
        patched.mod_id = mod.manifest.mod_id;
        const std::array<uint8_t, 12> jump =
            entry_overwrite(function_of(mod.code_handle->get_function_pointer(r.function_index)));
        if (!platform::write_code(reinterpret_cast<void*>(entry), jump.data(), jump.size())) {
            detail = "cannot make code writable";
            return CodeModLoadError::InvalidFunctionReplacement;
        }
        // Recorded only once the jump is written, so unload_mods does not restore an entry that
        // was not changed.
        patched_.emplace(entry, std::move(patched));
    }
    return CodeModLoadError::Good;
}

// The game's entries are put back first, so the game no longer jumps into mod code by the time the
// shims, callbacks and hooks it uses are dropped. fail_load relies on this too, so it has to cope
// with a load that stopped halfway.
void ModContext::unload_mods() {
    for (const auto& [entry, patched] : patched_) {
        // A failed restore is reported, and the loop goes on to the remaining functions.
        if (!platform::write_code(reinterpret_cast<void*>(entry), patched.original.data(), patched.original.size())) {
            std::fprintf(stderr, "[brx] The entry of a function mod %s replaced could not be restored\n",
                         patched.mod_id.c_str());
        }
    }
    patched_.clear();
    release_regenerated_code();
    {
        // active_game reads active_game_ under this lock, possibly from another thread.
        const std::lock_guard lock(mod_list_mutex_);
        loading_ids_.clear();
        active_game_ = kNoActiveGame;
    }
    hook_slots_.clear();
    absorbed_slots_.clear();
    shims_.clear();
    clear_event_table();
    clear_hook_slots();
    // Forgets the events the mods added, so numbering starts again after the base events.
    event_count_ = get_base_event_count();
}

} // namespace xlate::mods
