// The game table. Written on the main thread before the runtime starts and
// only read afterwards, so lookups take no lock.
//
// Lock order: the game-table mutex is released before the mod-context mutex
// is taken.

#include <map>
#include <mutex>
#include <string>

#include "kestrel/kestrel.h"
#include "xlate/game_table.h"
#include "xlate/mod_system.h"

namespace xlate {

namespace {

std::mutex g_game_table_mutex;
std::map<std::string, GameEntry> g_game_table;

} // namespace

bool register_game(const GameEntry& entry) {
    if (entry.display_name.empty()) {
        kestrel::show_error_message("Game display name was not set.");
        kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/game_table.cpp", __LINE__, "register_game", 1);
    }

    {
        std::lock_guard lock(g_game_table_mutex);
        // The first registration of an id wins.
        g_game_table.try_emplace(entry.game_id, entry);
    }

    if (!entry.mod_game_id.empty()) {
        std::lock_guard lock(mods::mod_context_mutex());
        if (mods::ModSystem* system = mods::get_mod_system(); system != nullptr) {
            system->register_game(entry.mod_game_id);
        }
    }
    return true;
}

const GameEntry* find_game(const std::string& game_id) {
    const auto it = g_game_table.find(game_id);
    return it == g_game_table.end() ? nullptr : &it->second;
}

void for_each_game(const std::function<void(const GameEntry&)>& fn) {
    for (const auto& [id, entry] : g_game_table) {
        fn(entry);
    }
}

void clear_game_table_for_tests() {
    std::lock_guard lock(g_game_table_mutex);
    g_game_table.clear();
}

} // namespace xlate
