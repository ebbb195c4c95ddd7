// The mod-context wrappers: one call of the installed mod system under the
// mod-context mutex. They add nothing of their own.
#include "xlate/mod_system.h"

namespace xlate::mods {

namespace {

// Runs `op` on the installed mod system with the mutex held, or returns
// `none` (the answer with no mods) when there is none.
template <typename Result, typename Op>
Result with_mods(Result none, Op op) {
    // The lock is taken before the pointer is read and held until the result has been built, so
    // the system is looked up and called under one lock. The mutex is a plain std::mutex: an `op`
    // that calls another wrapper here on the same thread would lock it twice and deadlock.
    std::lock_guard lock(mod_context_mutex());
    ModSystem* system = get_mod_system();
    return system != nullptr ? op(*system) : none;
}

// Overload for calls that return nothing, chosen by its single argument. With no mod system
// installed the call does nothing and the caller is not told.
template <typename Op>
void with_mods(Op op) {
    std::lock_guard lock(mod_context_mutex());
    if (ModSystem* system = get_mod_system()) {
        op(*system);
    }
}

} // namespace

void close_mods() {
    with_mods([](ModSystem& m) { m.close_mods(); });
}
// The third argument is fixed at true here, so callers of this wrapper cannot vary it.
void enable_mod(const std::string& mod_id, bool enabled) {
    with_mods([&](ModSystem& m) { m.enable_mod(mod_id, enabled, true); });
}
bool is_mod_enabled(const std::string& mod_id) {
    return with_mods(false, [&](ModSystem& m) { return m.is_mod_enabled(mod_id); });
}
bool is_mod_auto_enabled(const std::string& mod_id) {
    return with_mods(false, [&](ModSystem& m) { return m.is_mod_auto_enabled(mod_id); });
}
bool is_mod_version_blocked(const std::string& mod_id, const Version& version) {
    return with_mods(false, [&](ModSystem& m) { return m.is_mod_version_blocked(mod_id, version); });
}
// None is also the answer when no mod system is installed, so it does not prove that the mod was
// looked up.
ModBlockReason get_mod_block_reason(const std::string& mod_id) {
    return with_mods(ModBlockReason::None, [&](ModSystem& m) { return m.get_mod_block_reason(mod_id); });
}
// Returned by value, so the caller reads its own schema after the mutex has been released. With no
// mod system it is a default-constructed one.
config::ConfigSchema get_mod_config_schema(const std::string& mod_id) {
    return with_mods(config::ConfigSchema{}, [&](ModSystem& m) { return m.get_mod_config_schema(mod_id); });
}
// The result type is spelled out because a bare nullptr would deduce std::nullptr_t. The mutex
// covers only the lookup, not what the caller later does through the pointer, and null must be
// expected.
config::Config* get_mod_config(const std::string& mod_id) {
    return with_mods<config::Config*>(nullptr, [&](ModSystem& m) { return m.get_mod_config(mod_id); });
}
std::vector<char> get_mod_thumbnail(const std::string& mod_id) {
    return with_mods(std::vector<char>{}, [&](ModSystem& m) { return m.get_mod_thumbnail(mod_id); });
}
config::ConfigValue get_mod_config_value(std::size_t mod_index, const std::string& option_id) {
    return with_mods(config::ConfigValue{}, [&](ModSystem& m) { return m.get_mod_config_value(mod_index, option_id); });
}
std::string get_latest_game_mode() {
    return with_mods(std::string{}, [](ModSystem& m) { return m.get_latest_game_mode(); });
}
std::string get_mod_id_from_filename(const std::filesystem::path& file) {
    return with_mods(std::string{}, [&](ModSystem& m) { return m.get_mod_id_from_filename(file); });
}
std::filesystem::path get_mod_path_by_id(const std::string& mod_id) {
    return with_mods(std::filesystem::path{}, [&](ModSystem& m) { return m.get_mod_path_by_id(mod_id); });
}
// The explicit int64_t keeps the literal -1 from making the result an int, which would narrow the
// index. -1 is the answer with no mod system, so test for it before using the value as a position.
int64_t get_mod_order_index(const std::string& mod_id) {
    return with_mods<int64_t>(-1, [&](ModSystem& m) { return m.get_mod_order_index(mod_id); });
}
// An empty optional is the answer when no mod system is installed.
std::optional<ModDetails> get_mod_details_by_id(const std::string& mod_id) {
    return with_mods(std::optional<ModDetails>{}, [&](ModSystem& m) { return m.get_mod_details_by_id(mod_id); });
}
std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) {
    return with_mods(std::vector<ModDetails>{}, [&](ModSystem& m) { return m.get_mod_details(mod_game_id); });
}
// The explicit std::size_t stops the literal 0 from deducing int and narrowing the count on its
// way through.
std::size_t count_custom_gamemodes(const std::string& mod_game_id, bool all_mods) {
    return with_mods<std::size_t>(0, [&](ModSystem& m) { return m.count_custom_gamemodes(mod_game_id, all_mods); });
}
Version get_mod_version(std::size_t mod_index) {
    return with_mods(Version{}, [&](ModSystem& m) { return m.get_mod_version(mod_index); });
}
std::string get_mod_id(std::size_t mod_index) {
    return with_mods(std::string{}, [&](ModSystem& m) { return m.get_mod_id(mod_index); });
}
std::string get_mod_display_name(std::size_t mod_index) {
    return with_mods(std::string{}, [&](ModSystem& m) { return m.get_mod_display_name_by_index(mod_index); });
}
std::filesystem::path get_mod_path(std::size_t mod_index) {
    return with_mods(std::filesystem::path{}, [&](ModSystem& m) { return m.get_mod_path(mod_index); });
}
ModImportInfo get_mod_import_info(std::size_t mod_index, std::size_t import_index) {
    return with_mods(ModImportInfo{}, [&](ModSystem& m) { return m.get_mod_import_info(mod_index, import_index); });
}
// With no mod system each dependency reads as NotDeclared, whatever the index or id.
DependencyStatus get_dependency_status(std::size_t mod_index, const std::string& dependency_id) {
    return with_mods(DependencyStatus::NotDeclared,
                     [&](ModSystem& m) { return m.get_dependency_status(mod_index, dependency_id); });
}
void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position) {
    with_mods([&](ModSystem& m) { m.set_mod_index(mod_game_id, mod_id, position); });
}

// Written out instead of using with_mods, because `write` has to run even when no mod system is
// installed. The mutex is held in both branches, so `write` must not call the wrappers here that
// lock it.
void write_mod_settings(const std::function<void()>& write) {
    std::lock_guard lock(mod_context_mutex());
    if (ModSystem* system = get_mod_system()) {
        system->write_mod_settings(write);
    } else {
        // No system to hand the callback to, so it runs directly, still under the mutex.
        write();
    }
}

// Works from the value alone and takes no lock, so it may be called with the mutex held. None has
// no text of its own and gets the default one.
std::string get_mod_block_reason_text(ModBlockReason reason) {
    switch (reason) {
        case ModBlockReason::Integrated:
            return "This mod has already been integrated into the game";
        case ModBlockReason::VersionFaulty:
            return "This version of the mod is known to cause issues. Please update it";
        case ModBlockReason::ModFaulty:
            return "This mod is known to cause issues. Please uninstall it";
        default:
            return "Reason is unknown";
    }
}

} // namespace xlate::mods
