// A code mod's code is reached only through a code handle: translated while
// the mod loads (LiveTranscoderCodeHandle) or translated ahead of time into a
// native library beside the mod file (DynamicLibraryCodeHandle). Handles are
// made and used on the loading thread; the code they own runs on game threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "xlate/mods/errors.h"
#include "xlate/mods/mod_library.h"
#include "xlate/xlate_context.h"
#include "xlate/xlator/context.h"
#include "xlate/xlator/live_generator.h"

namespace xlate::mods {

using ModFunction = std::variant<xlate_func_t*>;

// The runtime's routines and tables every handle gives its code.
struct ModRuntimeTable {
    uint32_t base_event_index = 0;
    void (*trigger_event)(uint8_t* rdram, xlate_context* ctx, uint32_t event_index) = nullptr;
    xlate_func_t* (*get_function)(uint32_t vram) = nullptr;
    void (*cop0_status_write)(xlate_context* ctx, uint32_t value) = nullptr;
    uint32_t (*cop0_status_read)(const xlate_context* ctx) = nullptr;
    void (*switch_error)(const char* function, uint32_t jr_vram, uint32_t table_vram) = nullptr;
    void (*do_break)(uint32_t vram) = nullptr;
    uint32_t* reference_section_addresses = nullptr; // the game's sections by index
};

// The runtime's own: xlate_trigger_event, get_function, the status register,
// the traps and the game's section load addresses.
ModRuntimeTable runtime_table(uint32_t base_event_index);

class ModCodeHandle {
public:
    virtual ~ModCodeHandle() = default;
    virtual bool good() const = 0;
    virtual int32_t get_api_version() const = 0;
    virtual void set_imported_function(std::size_t import_index, ModFunction target) = 0;
    virtual CodeModLoadError populate_reference_symbols(const Xlator::Context& context, std::string& detail) = 0;
    virtual uint32_t get_base_event_index() const = 0;
    virtual void set_local_section_address(std::size_t section_index, uint32_t address) = 0;
    // A null function for an index past the mod's functions.
    virtual ModFunction get_function_pointer(std::size_t function_index) const = 0;
};

// The text of an unresolved reference symbol: "section: <hex> func offset: 0x<hex>".
std::string reference_symbol_detail(uint16_t section_index, uint32_t offset);

class DynamicLibraryCodeHandle final : public ModCodeHandle {
public:
    DynamicLibraryCodeHandle(const std::filesystem::path& path, const Xlator::Context& context,
                             const ModRuntimeTable& table);

    bool good() const override { return good_ && library_->library.is_open(); }
    int32_t get_api_version() const override { return library_->api_version; }
    void set_imported_function(std::size_t import_index, ModFunction target) override;
    CodeModLoadError populate_reference_symbols(const Xlator::Context& context, std::string& detail) override;
    uint32_t get_base_event_index() const override;
    void set_local_section_address(std::size_t section_index, uint32_t address) override;
    ModFunction get_function_pointer(std::size_t function_index) const override;
    // Why the handle is not good: the loader's text or the missing export,
    // naming the library's path.
    const std::string& error() const { return error_; }

private:
    void* find(const std::string& name);

    std::filesystem::path path_;
    bool good_ = true;
    std::unique_ptr<LoadedLibrary> library_;
    std::vector<xlate_func_t*> functions_;
    // The library's arrays have one entry per import, reference relocation and
    // section of the context it was built from; writes past them are refused.
    std::size_t import_count_ = 0;
    std::size_t reference_count_ = 0;
    std::size_t section_count_ = 0;
    xlate_func_t** imported_funcs_ = nullptr;
    xlate_func_t** reference_symbol_funcs_ = nullptr;
    uint32_t* base_event_index_ = nullptr;
    uint32_t* section_addresses_ = nullptr;
    std::string error_;
};

class LiveTranscoderCodeHandle final : public ModCodeHandle {
public:
    using HookMap = std::map<std::size_t, std::size_t>; // function index to hook slot
    // `source_sections` is empty for a mod; for regenerated game code it names
    // each section's game section, and the game's table serves as the local one.
    LiveTranscoderCodeHandle(const Xlator::Context& context, const ModRuntimeTable& table, const HookMap& entry_hooks,
                             const HookMap& return_hooks, std::vector<std::size_t> source_sections, bool regenerated);

    bool good() const override { return good_; }
    int32_t get_api_version() const override { return 1; }
    void set_imported_function(std::size_t import_index, ModFunction target) override;
    CodeModLoadError populate_reference_symbols(const Xlator::Context& context, std::string& detail) override;
    uint32_t get_base_event_index() const override { return base_event_index_; }
    void set_local_section_address(std::size_t section_index, uint32_t address) override;
    ModFunction get_function_pointer(std::size_t function_index) const override;
    // How many functions translated before the first that failed.
    std::size_t translated() const { return translated_; }

private:
    uint32_t base_event_index_ = 0;
    Xlator::LiveGeneratorOutput output_;
    bool good_ = false;
    std::unique_ptr<uint32_t[]> section_addresses_; // null for regenerated code
    std::size_t section_count_ = 0;
    std::size_t translated_ = 0;
};

// What the load sequence makes of a mod's code: the handle when it is good
// and its API version passes, else the error (6 with the library's path and
// what failed, or 22 or 23 with its file name and ":" and the version, for an
// offline library; 9 for a live one).
CodeModLoadError make_offline_code_handle(const std::filesystem::path& path, const Xlator::Context& context,
                                          const ModRuntimeTable& table, std::unique_ptr<ModCodeHandle>& out,
                                          std::string& detail);
CodeModLoadError make_live_code_handle(const Xlator::Context& context, const ModRuntimeTable& table,
                                       const LiveTranscoderCodeHandle::HookMap& entry_hooks,
                                       const LiveTranscoderCodeHandle::HookMap& return_hooks,
                                       std::unique_ptr<ModCodeHandle>& out, std::string& detail);

// What an import of an optional dependency that is not loaded is bound to,
// through a shim: `packed` is the import index << 32 | the mod index. It
// names the mod, the function and the dependency and ends the process.
[[noreturn]] void unmet_dependency_handler(uint8_t* rdram, xlate_context* ctx, uint64_t packed);

} // namespace xlate::mods
