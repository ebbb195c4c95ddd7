// The two kinds of code handle: a native library translated ahead of time,
// and the live translator's output.
#include "xlate/mods/code_handles.h"

#include <sstream>

#include "kestrel/kestrel.h"
#include "kestrel/threads.h"
#include "xlate/function_lookup.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_events.h"
#include "xlate/mods/mod_hooks.h"
#include "xlate/overlays.h"
#include "xlate/traps.h"
#include "xlate/xlator/translator.h"

namespace xlate::mods {

// Gathers the runtime entry points that both kinds of handle pass to mod code. Only the base event
// index differs between calls; the functions are the same for each mod.
ModRuntimeTable runtime_table(uint32_t base_event_index) {
    ModRuntimeTable table;
    table.base_event_index = base_event_index;
    table.trigger_event = xlate_trigger_event;
    table.get_function = get_function;
    table.cop0_status_write = cop0_status_write;
    table.cop0_status_read = cop0_status_read;
    table.switch_error = switch_error;
    table.do_break = do_break;
    table.reference_section_addresses = overlays::section_load_addresses();
    return table;
}

// std::hex stays in force for the whole stream, so the section is hexadecimal as well, though
// without a prefix: section 18 at offset 0x40 gives "section: 12 func offset: 0x40".
std::string reference_symbol_detail(uint16_t section_index, uint32_t offset) {
    std::ostringstream text;
    text << std::hex << "section: " << section_index << " func offset: 0x" << offset;
    return text.str();
}

namespace {

// A jal naming a game function: the reference relocations in section and
// relocation order.
bool is_reference_call(const Xlator::Reloc& reloc) {
    // Event and import targets are left out here. The constructor's count and
    // populate_reference_symbols both rely on this one test, so the number of slots and the order
    // they are filled in stay in step.
    return reloc.type == Xlator::kRelocMips26 && reloc.via_symbol && reloc.target_section != Xlator::kSectionEvent &&
           reloc.target_section != Xlator::kSectionImport;
}

// A library symbol resolves to the address of the exported object itself. The result is therefore
// a pointer to that variable, or to the first element when the export is an array.
template <typename T>
T* variable(void* address) {
    return static_cast<T*>(address);
}

} // namespace

// ---- DynamicLibraryCodeHandle ---------------------------------------------------

DynamicLibraryCodeHandle::DynamicLibraryCodeHandle(const std::filesystem::path& path, const Xlator::Context& context,
                                                   const ModRuntimeTable& table)
    : path_(path), library_(load_mod_library(path)), import_count_(context.imports.size()),
      section_count_(context.sections.size()) {
    // A library that did not open leaves the handle not good with the loader's error. The
    // constructor does not throw for this, so the maker must check good() before using the handle.
    if (!library_->library.is_open()) {
        good_ = false;
        error_ = library_->error;
        return;
    }
    // One slot per function of the context, null until found. The first missing export ends the
    // constructor, before any runtime pointer is written into the library.
    functions_.resize(context.functions.size(), nullptr);
    for (std::size_t i = 0; i < functions_.size(); ++i) {
        const std::string& name = context.functions[i].name;
        // A function without a name is looked up by its index, so an unnamed function 3 must be
        // exported as mod_func_3.
        void* found = find(name.empty() ? "mod_func_" + std::to_string(i) : name);
        if (found == nullptr) {
            return;
        }
        functions_[i] = reinterpret_cast<xlate_func_t*>(found);
    }
    // Each lookup runs only if the one before it succeeded. The error therefore names the first
    // missing export, and a non-null `sections` at the end proves that all of them were found. A
    // new export has to join this chain to keep that true.
    void* imported = find("imported_funcs");
    void* references = imported ? find("reference_symbol_funcs") : nullptr;
    void* base_event = references ? find("base_event_index") : nullptr;
    void* trigger = base_event ? find("xlate_trigger_event") : nullptr;
    void* lookup = trigger ? find("get_function") : nullptr;
    void* status_write = lookup ? find("cop0_status_write") : nullptr;
    void* status_read = status_write ? find("cop0_status_read") : nullptr;
    void* switch_trap = status_read ? find("switch_error") : nullptr;
    void* break_trap = switch_trap ? find("do_break") : nullptr;
    void* game_sections = break_trap ? find("reference_section_addresses") : nullptr;
    void* sections = game_sections ? find("section_addresses") : nullptr;
    if (sections == nullptr) {
        return;
    }
    // These four are kept because they are used after construction: imports, reference functions
    // and section addresses are filled in later, and the event index is read back. The other
    // exports are written once below.
    imported_funcs_ = variable<xlate_func_t*>(imported);
    reference_symbol_funcs_ = variable<xlate_func_t*>(references);
    base_event_index_ = variable<uint32_t>(base_event);
    section_addresses_ = variable<uint32_t>(sections);
    // Counts the calls into game functions. The total is the limit populate_reference_symbols
    // keeps when it writes to the library's array.
    for (const Xlator::Section& section : context.sections) {
        for (const Xlator::Reloc& reloc : section.relocs) {
            reference_count_ += is_reference_call(reloc) ? 1 : 0;
        }
    }
    *base_event_index_ = table.base_event_index;
    *variable<decltype(table.trigger_event)>(trigger) = table.trigger_event;
    *variable<decltype(table.get_function)>(lookup) = table.get_function;
    *variable<decltype(table.cop0_status_write)>(status_write) = table.cop0_status_write;
    *variable<decltype(table.cop0_status_read)>(status_read) = table.cop0_status_read;
    *variable<decltype(table.switch_error)>(switch_trap) = table.switch_error;
    *variable<decltype(table.do_break)>(break_trap) = table.do_break;
    *variable<uint32_t*>(game_sections) = table.reference_section_addresses;
}

// Besides returning null, a failed lookup marks the whole handle as not good and sets the error
// text, so callers only need to stop.
void* DynamicLibraryCodeHandle::find(const std::string& name) {
    void* found = library_->library.symbol(name.c_str());
    if (found == nullptr) {
        good_ = false;
        // Goes through u8string so that the message holds UTF-8 whatever encoding the platform
        // uses for paths.
        const std::u8string text = path_.u8string();
        error_ = std::string(text.begin(), text.end()) + ": missing export " + name;
    }
    return found;
}

// An index outside the context's imports is ignored, as is any call on a handle that is not good.
// std::get throws if `target` does not hold a plain function pointer.
void DynamicLibraryCodeHandle::set_imported_function(std::size_t import_index, ModFunction target) {
    if (good() && import_index < import_count_) {
        imported_funcs_[import_index] = std::get<xlate_func_t*>(target);
    }
}

// Fills the library's array in section and relocation order. The context must list the same
// reference calls as the one given to the constructor, because a slot is identified only by its
// running number.
CodeModLoadError DynamicLibraryCodeHandle::populate_reference_symbols(const Xlator::Context& context,
                                                                      std::string& detail) {
    // Advances only for reference calls, so skipped relocations do not use up a slot.
    std::size_t k = 0;
    for (const Xlator::Section& section : context.sections) {
        for (const Xlator::Reloc& reloc : section.relocs) {
            if (!is_reference_call(reloc)) {
                continue;
            }
            xlate_func_t* found = overlays::get_section_function(reloc.target_section, reloc.target_offset);
            // Slots filled before this point keep their values. `detail` names the missing
            // function by section and offset.
            if (found == nullptr) {
                detail = reference_symbol_detail(reloc.target_section, reloc.target_offset);
                return CodeModLoadError::InvalidReferenceSymbol;
            }
            // Only as many as the context the handle was made for has.
            if (!good() || k >= reference_count_) {
                return CodeModLoadError::InternalError;
            }
            reference_symbol_funcs_[k++] = found;
        }
    }
    return CodeModLoadError::Good;
}

// Reads the value back from the library's own variable, hence the check: the pointer is set only
// once all exports were found.
uint32_t DynamicLibraryCodeHandle::get_base_event_index() const {
    return good() ? *base_event_index_ : 0;
}

// Writes straight into the library's array, so its code sees the new address on its next read. An
// unknown section is ignored.
void DynamicLibraryCodeHandle::set_local_section_address(std::size_t section_index, uint32_t address) {
    if (good() && section_index < section_count_) {
        section_addresses_[section_index] = address;
    }
}

// Null for an index past the end, and also for a function whose export was not reached before
// construction stopped.
ModFunction DynamicLibraryCodeHandle::get_function_pointer(std::size_t function_index) const {
    return function_index < functions_.size() ? functions_[function_index] : nullptr;
}

// ---- LiveTranscoderCodeHandle ---------------------------------------------------

LiveTranscoderCodeHandle::LiveTranscoderCodeHandle(const Xlator::Context& context, const ModRuntimeTable& table,
                                                   const HookMap& entry_hooks, const HookMap& return_hooks,
                                                   std::vector<std::size_t> source_sections, bool regenerated)
    : base_event_index_(table.base_event_index), section_count_(context.sections.size()) {
    // Ordinary mod code gets a table of its own, zeroed until set_local_section_address fills it.
    // Regenerated code has none and shares the reference table instead, as chosen for
    // local_section_addresses below.
    if (!regenerated) {
        section_addresses_ = std::make_unique<uint32_t[]>(section_count_);
    }
    Xlator::LiveGeneratorInputs inputs;
    inputs.base_event_index = table.base_event_index;
    inputs.cop0_status_write = table.cop0_status_write;
    inputs.cop0_status_read = table.cop0_status_read;
    inputs.switch_error = table.switch_error;
    inputs.do_break = table.do_break;
    // This, pause_self and run_hook are not part of ModRuntimeTable, so they are named directly
    // here.
    inputs.unhandled_syscall = unhandled_syscall;
    inputs.function_lookup = table.get_function;
    inputs.pause_self = kestrel::pause_self;
    inputs.trigger_event = table.trigger_event;
    inputs.reference_section_addresses = table.reference_section_addresses;
    // The inputs hold a raw pointer while the handle keeps ownership of the array. Addresses set
    // after translation go into that same array.
    inputs.local_section_addresses = regenerated ? table.reference_section_addresses : section_addresses_.get();
    inputs.run_hook = run_hook;
    inputs.entry_hooks = entry_hooks;
    inputs.return_hooks = return_hooks;
    inputs.section_remap.assign(source_sections.begin(), source_sections.end());

    Xlator::LiveGenerator generator(context.functions.size(), inputs);
    std::ostringstream discarded;
    // The counter is a member so that it outlives the loop: after a failure it holds the index of
    // the function that could not be translated, which make_live_code_handle puts in its message.
    for (; translated_ < context.functions.size(); ++translated_) {
        if (!Xlator::translate_function(generator, context, translated_, discarded, nullptr, true)) {
            break;
        }
        // Nothing reads the text the translator writes to this stream. Emptying it after each
        // function keeps it from growing with the size of the mod.
        discarded.str({});
    }
    // Called even after a failed function, so the handle has an output either way. It counts as
    // good only if each function was translated and the generator's own result is good.
    output_ = generator.finish();
    good_ = translated_ == context.functions.size() && output_.good;
}

// The pointer is handed over as an untyped address. As with a native library, std::get throws if
// `target` holds something other than a plain function pointer.
void LiveTranscoderCodeHandle::set_imported_function(std::size_t import_index, ModFunction target) {
    if (good_) {
        output_.set_imported_function(import_index, reinterpret_cast<const void*>(std::get<xlate_func_t*>(target)));
    }
}

// The generated code carries its own list of reference sites, each with section and offset, so the
// context is not needed and no order has to be matched.
CodeModLoadError LiveTranscoderCodeHandle::populate_reference_symbols(const Xlator::Context& /*context*/,
                                                                      std::string& detail) {
    for (std::size_t site = 0; site < output_.num_reference_symbols(); ++site) {
        const auto [section, offset] = output_.get_reference_symbol(site);
        xlate_func_t* found = overlays::get_section_function(section, offset);
        if (found == nullptr) {
            detail = reference_symbol_detail(section, offset);
            return CodeModLoadError::InvalidReferenceSymbol;
        }
        // Setting the pointer can fail with a code memory error. That is reported as an internal
        // error with `detail` left alone, unlike an unknown function.
        if (output_.set_reference_symbol_pointer(site, reinterpret_cast<const void*>(found)) !=
            Xlator::emit::CodeMemoryError::None) {
            return CodeModLoadError::InternalError;
        }
    }
    return CodeModLoadError::Good;
}

// Does nothing for regenerated code, which has no table of its own and must not change the shared
// one.
void LiveTranscoderCodeHandle::set_local_section_address(std::size_t section_index, uint32_t address) {
    if (section_addresses_ != nullptr && section_index < section_count_) {
        section_addresses_[section_index] = address;
    }
}

// Null for an index past the generated functions, so callers can test the result rather than the
// range.
ModFunction LiveTranscoderCodeHandle::get_function_pointer(std::size_t function_index) const {
    return function_index < output_.function_pointers.size() ? output_.function_pointers[function_index] : nullptr;
}

// ---- What the load sequence makes ------------------------------------------------

CodeModLoadError make_offline_code_handle(const std::filesystem::path& path, const Xlator::Context& context,
                                          const ModRuntimeTable& table, std::unique_ptr<ModCodeHandle>& out,
                                          std::string& detail) {
    // Built in a local so that `out` is assigned only after every check has passed. On an error
    // the handle is destroyed on return and `out` keeps what it held.
    auto handle = std::make_unique<DynamicLibraryCodeHandle>(path, context, table);
    if (!handle->good()) {
        detail = handle->error();
        return CodeModLoadError::FailedToLoadOfflineLibrary;
    }
    std::string number;
    // The version is asked for only once the handle is known to be good. `number` is filled by the
    // check when it has something to add, and then follows the file name after a colon.
    if (const CodeModLoadError e = check_api_version(handle->get_api_version(), number); e != CodeModLoadError::Good) {
        const std::u8string name = path.filename().u8string();
        detail = std::string(name.begin(), name.end()) + (number.empty() ? "" : ":" + number);
        return e;
    }
    out = std::move(handle);
    return CodeModLoadError::Good;
}

// Translates the mod while loading it. Hooks are passed on unchanged, and the empty section list
// with `false` marks this as ordinary mod code with its own section addresses.
CodeModLoadError make_live_code_handle(const Xlator::Context& context, const ModRuntimeTable& table,
                                       const LiveTranscoderCodeHandle::HookMap& entry_hooks,
                                       const LiveTranscoderCodeHandle::HookMap& return_hooks,
                                       std::unique_ptr<ModCodeHandle>& out, std::string& detail) {
    auto handle = std::make_unique<LiveTranscoderCodeHandle>(context, table, entry_hooks, return_hooks,
                                                             std::vector<std::size_t>{}, false);
    if (!handle->good()) {
        // Tells the two failures apart. A count short of the total means that translation stopped
        // at that zero-based index, as in "function 5 of 12"; a full count means that the
        // generator's result was not good.
        detail =
            handle->translated() < context.functions.size()
                ? "function " + std::to_string(handle->translated()) + " of " + std::to_string(context.functions.size())
                : std::string("the generated code could not be linked");
        return CodeModLoadError::FailedToTranslate;
    }
    out = std::move(handle);
    return CodeModLoadError::Good;
}

// ---- Calls into unmet optional dependencies -------------------------------------

void unmet_dependency_handler(uint8_t* /*rdram*/, xlate_context* /*ctx*/, uint64_t packed) {
    // Both indexes travel in one 64-bit value: the mod in the low half and the import in the high
    // half. 0x0000000200000005 is import 2 of mod 5.
    const auto mod_index = static_cast<std::size_t>(packed & 0xFFFFFFFFu);
    const auto import_index = static_cast<std::size_t>(packed >> 32);
    // This and get_mod_display_name below each lock the mod-context mutex and release it again, so
    // the handler must not be entered with that mutex held.
    const ModImportInfo info = get_mod_import_info(mod_index, import_index);
    kestrel::show_error_message("Fatal error in mod \"" + get_mod_display_name(mod_index) + "\": Called function \"" +
                                info.function_name + "\" in unmet optional dependency \"" + info.dependency_id +
                                "\".\n");
    // The called function does not exist, so there is no result to give back to the mod. The
    // program ends here with code 1, after the message has named the mod, the function and the
    // dependency.
    kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/mods/code_handles.cpp", __LINE__, "unmet_dependency_handler", 1);
}

} // namespace xlate::mods
