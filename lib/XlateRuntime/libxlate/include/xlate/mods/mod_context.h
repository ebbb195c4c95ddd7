// The mod context: the opened mods and what opening a mod consults (the
// registered games, content types and containers, and the ids opened since
// the mods were last closed), the enabled sets, the load order and the
// mod-config thread that keeps "mods.json".
//
// Threads and locks: the callers hold the runtime's mod-context mutex; the
// context's mod-list mutex guards the mods, their ids and file names, the load
// order, the enabled sets, the latest game mode and the two paths; its
// settings mutex guards a mod's option values read for the mod API. Lock
// order: mod-context mutex, mod-list mutex, settings mutex. The mod-list mutex
// is not recursive. The mod-config thread (unnamed) takes the mod-list mutex
// only to copy what it writes.
#pragma once

#include <array>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "xlate/config_store.h"
#include "xlate/game_table.h"
#include "xlate/mod_system.h"
#include "xlate/mods/errors.h"
#include "xlate/mods/manifest.h"
#include "xlate/overlays.h"
#include "xlate/xlate_context.h"
#include "xlate/xlator/context.h"

namespace Xlator {
class ShimFunction; // xlate/xlator/live_generator.h
} // namespace Xlator

namespace xlate::mods {

// The mod game id this program registers for its game.
inline constexpr const char* kModGameId = "virudevevuviv";

class ModContext;
struct ModHandle;

// Run with the mod-list mutex held; they must not call back into operations
// that take it.
using ModContentCallback = void (*)(ModContext& context, ModHandle& mod);
using ModReorderCallback = void (*)(ModContext& context);

struct ModContentType {
    std::string file_name; // present when the mod has a file of this name
    // A mod carrying this content may be switched while its game runs.
    bool allow_runtime_toggle = false;
    // While a game's mods are loaded: a mod carrying this content became
    // enabled (also when loading admits it) or stopped being enabled.
    ModContentCallback on_enabled = nullptr;
    ModContentCallback on_disabled = nullptr;
    // A mod carrying this content moved in the load order.
    ModReorderCallback on_reordered = nullptr;
};

// Indices of the two built-in content types.
inline constexpr std::size_t kCodeContentType = 0;     // "mod_syms.bin"
inline constexpr std::size_t kRomPatchContentType = 1; // "patch.bps"

struct ModContainer {
    std::vector<std::size_t> allowed_content_types; // empty: no restriction
    bool requires_manifest = true;
};

// One failure of a folder scan.
struct ModOpenErrorDetails {
    std::filesystem::path file;
    ModOpenError error = ModOpenError::Good;
    std::string detail;
};

// An entry of the flagged list: the newest flagged version, or all ones for
// every version.
struct FlaggedMod {
    ModBlockReason reason = ModBlockReason::None;
    Version version;
};

// One problem of a load: the mod's id (empty for the game's own code), the
// load error and its detail.
struct ModLoadResult {
    std::string mod_id;
    ModLoadError error = ModLoadError::Good;
    std::string detail;
};

// The steps of the latest load_mods, in seconds (the start-up benchmark's
// split; a step that did not run reads 0).
struct ModLoadTimes {
    double symbols = 0;      // symbol files read, sections placed and relocated
    double translation = 0;  // the code handles: live translation or offline libraries
    double linking = 0;      // imports, callbacks, hooks, replacements
    double regeneration = 0; // hooked game functions translated again
};

struct DependencyProblem {
    ModLoadError error = ModLoadError::Good; // MissingDependency or WrongDependencyVersion
    std::string detail;
};

// A hooked place of the game: the function's section by its ROM address, its
// VRAM, and whether the hook runs at its return.
struct HookTarget {
    uint32_t section_rom = 0;
    uint32_t vram = 0;
    bool at_return = false;
    auto operator<=>(const HookTarget&) const = default;
};

// The first bytes of a game function's native entry before a mod's function
// was written over them, and the mod that did it.
inline constexpr std::size_t kPatchedEntryBytes = 16;
struct PatchedFunction {
    std::array<uint8_t, kPatchedEntryBytes> original{};
    std::string mod_id;
};

// The game functions the program's own patches replace: native entry to the
// patch function.
using BasePatchedFunctions = std::unordered_map<xlate_func_t*, overlays::PatchFunctionRef>;

// Mods' code goes into RDRAM from the load's start address (KSEG0) up to the
// end of its read-write part, less the smallest heap, which follows it. Each
// placed section is followed by this many free bytes.
inline constexpr uint32_t kSectionGap = 1024;

// One opened mod.
class ModCodeHandle;   // xlate/mods/code_handles.h
class RegeneratedCode; // xlate/mods/regeneration.h
struct RegenerationEntry;
struct BasePatchedHook;
struct LoadedLibrary; // xlate/mods/mod_library.h

// Members are released in reverse: the native libraries first, the manifest
// with its file handle last. The special members are defined where the code
// handle and the libraries are whole types, so this header stays light.
struct ModHandle {
    ModHandle();
    ~ModHandle();
    ModHandle(ModHandle&&) noexcept;
    ModHandle& operator=(ModHandle&&) noexcept;

    ModManifest manifest;
    std::unique_ptr<config::Config> config;
    std::unique_ptr<ModCodeHandle> code_handle; // null until loading makes one
    std::unique_ptr<Xlator::Context> symbols = std::make_unique<Xlator::Context>();
    std::vector<std::size_t> game_indices;
    std::vector<std::size_t> content_types;
    std::vector<char> thumbnail;
    // False as soon as one of its content types does not allow the switch.
    bool runtime_toggleable = true;
    std::unordered_map<std::string, xlate_func_t*> native_exports; // of its native libraries
    std::vector<std::unique_ptr<LoadedLibrary>> loaded_libraries;
    // Filled by loading: each section's load address (KSEG0), the exported
    // functions by name and the mod's own events by name, local index.
    std::vector<uint32_t> section_addresses;
    std::unordered_map<std::string, std::size_t> exported_functions;
    std::unordered_map<std::string, std::size_t> events;

    // The translated function or native export of that name; null for none
    // (also before the mod has a code handle).
    xlate_func_t* find_export(const std::string& name) const;
    // The global index of the mod's event of that name.
    bool find_event(const std::string& name, std::size_t& index) const;
};

// ---- Requests to the mod-config thread
struct ModConfigQueueSave {};         // write "mods.json"
struct ModConfigSetLatestGamemode {}; // the same; the value is in the context
struct ModConfigListApplied {};       // a scan's mods have their "mods.json" state again
struct ModConfigQueueEnd {};          // end the thread, writing a pending request first
using ModConfigQueueItem =
    std::variant<ModConfigQueueSave, ModConfigSetLatestGamemode, ModConfigListApplied, ModConfigQueueEnd>;

// "mods.json" is written once no request came for this long.
inline constexpr std::chrono::milliseconds kModConfigWriteDelay{1000};

// The mod-config thread's requests: any thread sends, the thread alone takes.
// Tests replace both to run the waits on a clock of their own.
class ModConfigQueue {
public:
    virtual ~ModConfigQueue() = default;
    virtual void send(const ModConfigQueueItem& item);
    // The next request, waiting at most `timeout` (none: without limit);
    // false when the time passed first.
    virtual bool take(ModConfigQueueItem& item, std::optional<std::chrono::milliseconds> timeout);

protected:
    moodycamel::BlockingConcurrentQueue<ModConfigQueueItem> queue_;
};

class ModContext {
public:
    // Registers the content types "mod_syms.bin" and "patch.bps" and the
    // container ".xlm" (no restriction, manifest required), then starts the
    // mod-config thread on `queue` (null: the real one).
    explicit ModContext(std::unique_ptr<ModConfigQueue> queue = nullptr);
    // Ends the mod-config thread, which first writes a pending request.
    ~ModContext();
    // The same, ahead of the destructor: for a process that ends without
    // releasing the mods' code. Later requests are not written.
    void end_config_thread();
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;

    // Index of the game; a second registration of one id keeps its index.
    std::size_t register_game(const std::string& mod_game_id);
    std::size_t register_content_type(const ModContentType& type);
    // Extension with its leading point.
    void register_container(const std::string& extension, const ModContainer& container);
    // False, registering nothing, for an unknown content type index, an
    // extension holding a point, or one registered before. Without its point.
    bool register_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                 bool requires_manifest);
    void set_mods_config_path(const std::filesystem::path& path);
    void set_mod_config_directory(const std::filesystem::path& path);
    std::filesystem::path mods_config_path() const;
    std::filesystem::path mod_config_directory() const;
    // Bytes stay alive while any mod may be opened from them.
    void register_embedded_mod(const std::string& mod_id, std::span<const uint8_t> bytes);

    const std::vector<ModContentType>& content_types() const { return content_types_; }
    const std::unordered_map<std::string, std::size_t>& games() const { return games_; }
    const std::unordered_map<std::string, ModContainer>& containers() const { return containers_; }
    const std::unordered_map<std::string, std::span<const uint8_t>>& embedded_mods() const { return embedded_; }
    const std::unordered_set<std::string>& opened_ids() const { return opened_ids_; }

    // A zip archive or a folder.
    ModOpenError open_loose_mod(const std::filesystem::path& path, std::string& error_detail,
                                const std::vector<std::size_t>& allowed_content_types, bool requires_manifest);
    // A zip archive in memory.
    ModOpenError open_zip_mod(std::span<const uint8_t> bytes, std::string& error_detail,
                              const std::vector<std::size_t>& allowed_content_types, bool requires_manifest);
    // The common part of both: the manifest arrives with its file handle.
    ModOpenError open_mod(ModManifest& manifest, std::string& error_detail,
                          const std::vector<std::size_t>& allowed_content_types, bool requires_manifest);

    // Takes the mod-list mutex; the new mod goes last in the load order.
    void add_mod(ModManifest&& manifest, std::unique_ptr<config::Config> config, std::vector<std::size_t> game_indices,
                 std::vector<std::size_t> content_types, std::vector<char> thumbnail);
    // Destroys the opened mods and forgets the opened ids and enabled sets.
    // Until "mods.json" is applied again the mod-config thread writes
    // nothing: the emptied lists would replace the user's choices.
    void close_mods();

    // Closes every mod, then opens the folder's mods in directory order,
    // printing one line per entry; returns the failures in scan order.
    std::vector<ModOpenErrorDetails> scan_mod_folder(const std::filesystem::path& mods_dir);

    // ---- Queries by id; an unknown id gets the neutral value.
    std::optional<ModDetails> get_mod_details_by_id(const std::string& mod_id) const;
    std::filesystem::path get_mod_path_by_id(const std::string& mod_id) const;
    int64_t get_mod_order_index(const std::string& mod_id) const;
    config::Config* get_mod_config(const std::string& mod_id) const;
    std::vector<char> get_mod_thumbnail(const std::string& mod_id) const;
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    bool is_mod_version_blocked(const std::string& mod_id, const Version& version) const;
    ModBlockReason get_mod_block_reason(const std::string& mod_id) const;
    std::string get_mod_id_from_filename(const std::string& file_name) const;

    // ---- Queries by index of an opened mod.
    // Where the mod stands in the load order; kNotPlaced for an index that is
    // not in it. The hook and event sorts order by it.
    static constexpr std::size_t kNotPlaced = static_cast<std::size_t>(-1);
    std::size_t get_mod_order_position(std::size_t index) const;
    std::filesystem::path get_mod_path(std::size_t index) const;
    std::string get_mod_display_name(std::size_t index) const;
    std::string get_mod_id(std::size_t index) const;
    Version get_mod_version(std::size_t index) const;
    DependencyStatus get_dependency_status(std::size_t index, const std::string& dependency_id) const;
    // The none value for an index past the opened mods.
    config::ConfigValue get_mod_config_value(std::size_t index, const std::string& option_id) const;
    // Runs `write` under the mod-list and settings mutexes, in that order.
    void write_mod_settings(const std::function<void()>& write) const;

    // ---- Queries by game; an empty id means every mod.
    std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) const;
    std::size_t count_custom_gamemodes(const std::string& mod_game_id, bool count_all) const;

    // Enabling adds the required dependencies, depth first, to the
    // auto-enabled set; disabling rebuilds that set from the enabled mods.
    // An id that is not opened, is flagged at its version or is refused while
    // a game's mods are loaded (set_active_game) changes nothing and saves
    // nothing; otherwise `save` asks for a write of "mods.json".
    void enable_mod(const std::string& mod_id, bool enabled, bool save);
    // Moves the mod to `position` counted among the game's mods (every mod for
    // an empty id); past their end it goes last in the whole order. Asks for a
    // write of "mods.json" unless the id is not opened.
    void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position);

    // ---- "mods.json"
    // Reads the file at the mods config path and applies it to the opened
    // mods: the listed ones go last in the file's order, the others first in
    // scan order; the listed enabled ones and the unlisted ones enabled by
    // default are enabled. Runs right after a scan, with no other caller.
    void load_mods_config();
    // False, outputs untouched, when neither the file nor its ".bak" copy is
    // one JSON object; a broken file is moved aside so no write destroys it.
    static bool read_mods_config(const std::filesystem::path& file, std::string& latest_game_mode,
                                 std::unordered_set<std::string>& enabled, std::vector<std::string>& order);
    // True when the new file is in place.
    static bool write_mods_config(const std::filesystem::path& file, const std::string& latest_game_mode,
                                  const std::unordered_set<std::string>& enabled,
                                  const std::vector<std::string>& order);
    // "" is the game's own mode. Asks for a write of "mods.json".
    void set_latest_game_mode(const std::string& game_mode_id);
    std::string get_latest_game_mode() const;

    // The flagged list; nothing in this program adds entries.
    void set_flagged_mod(const std::string& mod_id, const FlaggedMod& entry) { flagged_[mod_id] = entry; }
    // The mods admitted by the current load, id to index; a new load starts
    // an empty list of code mods.
    void set_loading_ids(std::unordered_map<std::string, std::size_t> ids);
    // The game whose mods are loaded (kNoActiveGame: none). While one is,
    // only runtime toggleable mods of that game are switched, and the
    // content types' callbacks run.
    static constexpr std::size_t kNoActiveGame = static_cast<std::size_t>(-1);
    void set_active_game(std::size_t game_index);
    // The on-enabled callback of the code content: the admitted code mods,
    // by index, in the order loading admitted them.
    static void on_code_mod_enabled(ModContext& context, ModHandle& mod);
    std::vector<std::size_t> code_mods() const;

    // ---- Loading at the game start (the runtime's game-start thread, with the
    // runtime's mod-context mutex held; game threads read what it fills)
    // Every enabled mod of the game: checked, the ROM patch applied, code
    // placed from `start_address` (KSEG0) with its handles, links, hooks and
    // replacements. Empty when all loaded; otherwise the problems of the
    // first group that had any, everything set up so far undone.
    std::vector<ModLoadResult> load_mods(const GameEntry& game, const std::string& game_mode_id, uint8_t* rdram,
                                         uint32_t start_address, uint32_t& bytes_used);
    const ModLoadTimes& last_load_times() const { return load_times_; }
    // Puts every replaced and regenerated game entry back, releases the
    // regenerated code and empties the link tables; the mods' code handles,
    // RDRAM and the ROM patch stay.
    void unload_mods();
    // The hooked game functions of `list` translated again with their hooks,
    // from `code` or, for those the program's own patch replaces, from the
    // patch image. Empty on success; else the entries, with an empty id.
    std::vector<ModLoadResult>
    regenerate_hooked_functions(const std::vector<RegenerationEntry>& list,
                                const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                const BasePatchedFunctions& base_patched, std::span<const uint8_t> code);
    // Null while nothing is regenerated.
    const RegeneratedCode* regenerated_game_code() const { return regenerated_game_.get(); }
    const RegeneratedCode* regenerated_patch_code() const { return regenerated_patch_.get(); }
    ModLoadError check_mod_min_version(ModHandle& mod, std::string& detail);
    void check_dependencies(ModHandle& mod, std::vector<DependencyProblem>& problems);
    CodeModLoadError load_mod_code_files(uint8_t* rdram, const std::unordered_map<uint32_t, uint16_t>& sections_by_rom,
                                         ModHandle& mod, uint32_t start_address, bool code_data_present,
                                         uint32_t& bytes_used, std::string& detail);
    CodeModLoadError create_code_handle(ModHandle& mod, uint32_t base_event_index, std::string& detail);
    CodeModLoadError link_mod_code(ModHandle& mod, std::size_t mod_index, const BasePatchedFunctions& base_patched,
                                   std::string& detail);
    std::size_t event_count() const { return event_count_; }
    const std::map<HookTarget, std::size_t>& hook_slot_map() const { return hook_slots_; }
    const std::unordered_map<xlate_func_t*, PatchedFunction>& patched_functions() const { return patched_; }
    std::size_t active_game() const;

    // ---- The mod list (under the mod-list mutex)
    std::size_t mod_count() const;
    // Null for an index out of range; valid until the mods are closed.
    const ModHandle* get_mod(std::size_t index) const;
    // The same for the loading thread, which fills a mod's code and symbols.
    ModHandle* get_mod(std::size_t index);
    std::vector<std::size_t> load_order() const;

private:
    // Under the mod-list mutex. With `callbacks`, each opened mod added to
    // the set gets its on-enabled callbacks.
    void add_dependencies(const std::string& mod_id, std::unordered_set<std::string>& auto_enabled, bool callbacks);
    void run_content_callbacks(ModHandle& mod, bool enabled);
    void switch_enabled(const std::string& mod_id, bool enabled, ModHandle& mod);
    void move_in_load_order(const std::string& mod_game_id, std::size_t moved, std::size_t position);
    void config_thread();
    // Load steps of their own (mod_loading.cpp, mod_linking.cpp).
    std::vector<ModLoadResult> admit_mods(std::size_t game_index, const std::string& game_mode_id,
                                          std::vector<std::size_t>& to_load);
    std::vector<ModLoadResult> apply_rom_patch(const std::vector<std::size_t>& to_load);
    void take_code_data(const GameEntry& game, const std::string& game_mode_id);
    std::vector<ModLoadResult> check_all_dependencies(const std::vector<std::size_t>& to_load);
    std::vector<ModLoadResult> link_code_mods(const std::vector<uint32_t>& base_events,
                                              const BasePatchedFunctions& base_patched);
    std::vector<ModLoadResult> place_code_mods(uint8_t* rdram, uint32_t start_address, uint32_t& bytes_used,
                                               std::vector<uint32_t>& base_events);
    std::vector<ModLoadResult> finish_load(std::size_t game_index, const BasePatchedFunctions& base_patched);
    void release_regenerated_code();
    std::vector<ModLoadResult> regenerate_patch_functions(const std::vector<BasePatchedHook>& hooks);
    CodeModLoadError place_sections(uint8_t* rdram, ModHandle& mod, std::span<const uint8_t> code,
                                    uint32_t start_address, uint32_t& bytes_used, std::string& detail);
    std::vector<ModLoadResult> fail_load(std::vector<ModLoadResult> results, uint8_t* rdram);
    CodeModLoadError link_imports(ModHandle& mod, std::size_t mod_index, std::string& detail);
    CodeModLoadError link_callbacks(ModHandle& mod, std::size_t mod_index, std::string& detail);
    CodeModLoadError replace_functions(ModHandle& mod, const BasePatchedFunctions& base_patched, std::string& detail);
    // Writes "mods.json" from copies taken under the mod-list mutex; false,
    // writing nothing, while the opened mods lack their file state.
    bool write_current_config();

    std::vector<ModContentType> content_types_;
    std::unordered_map<std::string, std::size_t> games_;
    std::unordered_map<std::string, ModContainer> containers_;
    std::unordered_map<std::string, std::span<const uint8_t>> embedded_;
    std::unordered_set<std::string> opened_ids_;

    mutable std::mutex mod_list_mutex_;
    std::vector<std::unique_ptr<ModHandle>> mods_;
    ModLoadTimes load_times_;
    std::unordered_map<std::string, std::size_t> mod_ids_;
    std::unordered_map<std::string, std::size_t> mod_file_names_;
    std::vector<std::size_t> load_order_;
    std::unordered_set<std::string> enabled_;
    std::unordered_set<std::string> auto_enabled_;
    std::unordered_map<std::string, FlaggedMod> flagged_;
    std::unordered_map<std::string, std::size_t> loading_ids_;
    std::vector<std::size_t> code_mods_;
    std::size_t active_game_ = kNoActiveGame;
    // What a load sets up and unloading undoes.
    std::size_t event_count_ = 0;
    std::map<HookTarget, std::size_t> hook_slots_;
    std::vector<bool> absorbed_slots_; // a replacement runs the slot's hooks itself
    std::unordered_map<xlate_func_t*, PatchedFunction> patched_;
    std::vector<std::unique_ptr<Xlator::ShimFunction>> shims_;
    std::unique_ptr<RegeneratedCode> regenerated_game_;
    std::unique_ptr<RegeneratedCode> regenerated_patch_;
    // The game's code as the load found it after the ROM patch.
    std::vector<uint8_t> code_data_;
    // RDRAM as it was under the sections a load wrote, put back when the
    // load fails.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> rdram_before_;
    std::filesystem::path mods_config_path_;
    std::filesystem::path mod_config_directory_;
    std::string latest_game_mode_;
    // "mods.json" was applied since the mods were last closed.
    bool config_applied_ = false;
    mutable std::mutex settings_mutex_;

    std::unique_ptr<ModConfigQueue> config_queue_;
    // Last: starts once everything it reads is built.
    std::thread config_thread_;
};

} // namespace xlate::mods
