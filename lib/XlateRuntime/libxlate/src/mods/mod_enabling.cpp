// Enabling with the dependency closure, and moving a mod in the load order.
#include <algorithm>

#include "xlate/mods/mod_context.h"

namespace xlate::mods {

// Keeps two sets of ids in step: enabled_ for the mods asked for and auto_enabled_ for what they
// pull in as dependencies. enable_mod decides whether a change is allowed, switch_enabled updates
// the sets, add_dependencies walks the dependency graph, and while a game is active
// run_content_callbacks tells the content types. set_mod_index does the like for the load order.
// The public methods take mod_list_mutex_ and the helpers rely on it being held; the save request
// goes out after it is released.
void ModContext::add_dependencies(const std::string& mod_id, std::unordered_set<std::string>& auto_enabled,
                                  bool callbacks) {
    // An explicit stack replaces recursion, and the auto_enabled set doubles as the record of
    // visited ids. That ends cycles: if A needs B and B needs A, B is added, then A, and A's
    // dependency B is already there.
    std::vector<std::string> stack{mod_id};
    while (!stack.empty()) {
        const std::string id = std::move(stack.back());
        stack.pop_back();
        const auto found = mod_ids_.find(id);
        if (found == mod_ids_.end()) {
            continue;
        }
        for (const Dependency& d : mods_[found->second]->manifest.dependencies) {
            if (d.optional || auto_enabled.contains(d.mod_id) || is_mod_version_blocked(d.mod_id, d.version)) {
                continue;
            }
            // Ids of dependencies that are not installed go in too.
            auto_enabled.insert(d.mod_id);
            stack.push_back(d.mod_id);
            if (const auto dependency = mod_ids_.find(d.mod_id); callbacks && dependency != mod_ids_.end()) {
                run_content_callbacks(*mods_[dependency->second], true);
            }
        }
    }
}

// Runs with mod_list_mutex_ held, which is why on_code_mod_enabled reads the context without
// locking.
void ModContext::run_content_callbacks(ModHandle& mod, bool enabled) {
    for (std::size_t type : mod.content_types) {
        const ModContentCallback callback = type < content_types_.size() ? (enabled ? content_types_[type].on_enabled
                                                                                    : content_types_[type].on_disabled)
                                                                         : nullptr;
        if (callback != nullptr) {
            callback(*this, mod);
        }
    }
}

void ModContext::switch_enabled(const std::string& mod_id, bool enabled, ModHandle& mod) {
    const bool loaded = active_game_ != kNoActiveGame;
    if (enabled) {
        // insert reports whether the id is new, so enabling a mod twice does not run its callbacks
        // twice.
        if (enabled_.insert(mod_id).second) {
            if (loaded) {
                run_content_callbacks(mod, true);
            }
            add_dependencies(mod_id, auto_enabled_, loaded);
        }
        return;
    }
    if (enabled_.erase(mod_id) == 0) {
        return;
    }
    if (loaded) {
        run_content_callbacks(mod, false);
    }
    // The dependencies are worked out again from the mods still enabled, because one may have
    // several users: if A and B both need C, disabling A must keep C. No callbacks run here, as
    // whatever remains was already enabled.
    std::unordered_set<std::string> rebuilt;
    for (const std::string& id : enabled_) {
        add_dependencies(id, rebuilt, false);
    }
    if (loaded) {
        // Dependencies that nothing needs any more get their disabling callback. This needs the
        // old set, so it comes before auto_enabled_ is replaced.
        for (const std::string& id : auto_enabled_) {
            const auto found = mod_ids_.find(id);
            if (!rebuilt.contains(id) && found != mod_ids_.end()) {
                run_content_callbacks(*mods_[found->second], false);
            }
        }
    }
    auto_enabled_ = std::move(rebuilt);
}

void ModContext::enable_mod(const std::string& mod_id, bool enabled, bool save) {
    {
        const std::lock_guard lock(mod_list_mutex_);
        const auto found = mod_ids_.find(mod_id);
        if (found == mod_ids_.end()) {
            return;
        }
        ModHandle& mod = *mods_[found->second];
        if (active_game_ != kNoActiveGame) {
            // The loaded game's code cannot take or lose this mod now.
            const bool of_game =
                std::find(mod.game_indices.begin(), mod.game_indices.end(), active_game_) != mod.game_indices.end();
            if (!mod.runtime_toggleable || !of_game) {
                return;
            }
        }
        if (is_mod_version_blocked(mod_id, mod.manifest.version)) {
            return;
        }
        switch_enabled(mod_id, enabled, mod);
    }
    // Also when nothing changed: the menu's toggle always saves.
    if (save) {
        config_queue_->send(ModConfigQueueSave{});
    }
}

// Clears code_mods_ too, since its entries were taken from the previous map. Call it before the
// enabling callbacks run, or they find no index to record.
void ModContext::set_loading_ids(std::unordered_map<std::string, std::size_t> ids) {
    const std::lock_guard lock(mod_list_mutex_);
    loading_ids_ = std::move(ids);
    code_mods_.clear();
}

void ModContext::set_active_game(std::size_t game_index) {
    const std::lock_guard lock(mod_list_mutex_);
    active_game_ = game_index;
}

// Records code mods in the order their callbacks run, using the index from loading_ids_; a mod
// outside that set is passed over.
void ModContext::on_code_mod_enabled(ModContext& context, ModHandle& mod) {
    if (const auto found = context.loading_ids_.find(mod.manifest.mod_id); found != context.loading_ids_.end()) {
        context.code_mods_.push_back(found->second);
    }
}

std::vector<std::size_t> ModContext::code_mods() const {
    const std::lock_guard lock(mod_list_mutex_);
    return code_mods_;
}

// The position counts just the mods of the given game. The reordering callbacks run after the
// move, so they see the new order.
void ModContext::set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t position) {
    {
        const std::lock_guard lock(mod_list_mutex_);
        const auto found = mod_ids_.find(mod_id);
        if (found == mod_ids_.end()) {
            return;
        }
        move_in_load_order(mod_game_id, found->second, position);
        for (std::size_t type : mods_[found->second]->content_types) {
            if (type < content_types_.size() && content_types_[type].on_reordered != nullptr) {
                content_types_[type].on_reordered(*this);
            }
        }
    }
    // Also when the mod stayed where it was.
    config_queue_->send(ModConfigQueueSave{});
}

void ModContext::move_in_load_order(const std::string& mod_game_id, std::size_t moved, std::size_t position) {
    const auto game = games_.find(mod_game_id);
    // With an empty game id each mod counts towards the position; with an unknown one none does,
    // so the moved mod ends up last.
    const auto of_game = [&](std::size_t index) {
        if (mod_game_id.empty()) {
            return true;
        }
        if (game == games_.end()) {
            return false;
        }
        const auto& games = mods_[index]->game_indices;
        return std::find(games.begin(), games.end(), game->second) != games.end();
    };

    // Already there: the mod keeps its place among other games' mods too.
    std::size_t in_front = 0;
    for (std::size_t index : load_order_) {
        if (index == moved) {
            if (of_game(moved) && in_front == position) {
                return;
            }
            break;
        }
        in_front += of_game(index) ? 1 : 0;
    }

    // The mod is taken out first, so the position refers to the list without it. In {A, X, B},
    // with X from another game, moving A to position 1 leaves {X, B}, finds just one mod of the
    // game, and gives {X, B, A}.
    load_order_.erase(std::find(load_order_.begin(), load_order_.end(), moved));
    std::size_t seen = 0;
    for (auto it = load_order_.begin(); it != load_order_.end(); ++it) {
        if (of_game(*it)) {
            if (seen == position) {
                // insert invalidates the iterator, so the loop must not go on after it.
                load_order_.insert(it, moved);
                return;
            }
            ++seen;
        }
    }
    load_order_.push_back(moved);
}

} // namespace xlate::mods
