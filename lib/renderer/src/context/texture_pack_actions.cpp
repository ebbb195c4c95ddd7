// The texture-pack actions' queue and its drain on the Gfx Thread.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <concurrentqueue/concurrentqueue.h>

#include "application/application.h"
#include "glint/glint_context.h"
#include "textures/texture_cache.h"
#include "xlate/mod_system.h"

namespace xlateui::renderer {

namespace {

// Made at program start and never destroyed: producers may still queue while
// the process ends.
moodycamel::ConcurrentQueue<TexturePackAction>& action_queue() {
    // A function-local static is built exactly once, by whichever thread calls first, so an action
    // queued from another static initializer still finds a ready queue.
    static auto* queue = new moodycamel::ConcurrentQueue<TexturePackAction>();
    return *queue;
}
[[maybe_unused]] const bool g_queue_made = (action_queue(), true);

void queue_action(TexturePackAction action) {
    action_queue().enqueue(std::move(action));
}

// Applies one action to the caller's two sets, which it holds by reference. The secondary set
// lists exceptions, so enabling erases an id from it and disabling inserts one. Repeating an
// action changes nothing further. The two inserting overloads take the action by non-const
// reference to move the id out of it.
struct ActionApplier {
    std::unordered_set<std::string>& enabled;
    std::unordered_set<std::string>& disabled_secondary;

    void operator()(TexturePackEnableAction& a) { enabled.insert(std::move(a.mod_id)); }
    void operator()(const TexturePackDisableAction& a) { enabled.erase(a.mod_id); }
    void operator()(const TexturePackSecondaryEnableAction& a) { disabled_secondary.erase(a.mod_id); }
    void operator()(TexturePackSecondaryDisableAction& a) { disabled_secondary.insert(std::move(a.mod_id)); }
    // No set changes, but the drain still counts the action, so an update alone makes it load the
    // packs again.
    void operator()(const TexturePackUpdateAction&) {}
};

// Enabled ids minus the secondary-disabled ones, sorted because an unordered_set has no fixed
// iteration order: equal sets then give the same pack order. With enabled {c, a, b} and
// disabled_secondary {b} the list is a, c. A disabled id that is not enabled has no effect.
std::vector<ReplacementDirectory> pack_list(const std::unordered_set<std::string>& enabled,
                                            const std::unordered_set<std::string>& disabled_secondary) {
    std::vector<std::string> ids;
    std::copy_if(enabled.begin(), enabled.end(), std::back_inserter(ids),
                 [&](const std::string& id) { return !disabled_secondary.contains(id); });
    std::sort(ids.begin(), ids.end());
    std::vector<ReplacementDirectory> packs;
    for (const std::string& id : ids) {
        packs.push_back({xlate::mods::get_mod_path_by_id(id), ""});
    }
    return packs;
}

class CacheTarget final : public TexturePackTarget {
public:
    explicit CacheTarget(Glint::TextureCache& cache) : cache(cache) {}
    // A pack whose status cannot be read fails the load; the task goes on.
    void load_packs(const std::vector<ReplacementDirectory>& packs) override {
        try {
            cache.loadReplacementDirectories(packs);
        } catch (const std::filesystem::filesystem_error& error) {
            std::fprintf(stderr, "%s\n", error.what());
        }
    }
    void clear_packs() override { cache.clearReplacements(); }

private:
    Glint::TextureCache& cache;
};

} // namespace

void queue_texture_pack_enable(const std::string& mod_id) {
    queue_action(TexturePackEnableAction{mod_id});
}

void queue_texture_pack_disable(const std::string& mod_id) {
    queue_action(TexturePackDisableAction{mod_id});
}

void queue_texture_pack_update() {
    queue_action(TexturePackUpdateAction{});
}

void queue_secondary_texture_pack_enable(const std::string& mod_id) {
    queue_action(TexturePackSecondaryEnableAction{mod_id});
}

void queue_secondary_texture_pack_disable(const std::string& mod_id) {
    queue_action(TexturePackSecondaryDisableAction{mod_id});
}

// Empties the queue first and rebuilds the pack list once, however many actions were waiting. The
// queue keeps the order of actions from one producer thread, but promises none between threads.
// The result is true when at least one action was taken, even if the sets end up as they were.
bool drain_texture_pack_actions(std::unordered_set<std::string>& enabled,
                                std::unordered_set<std::string>& disabled_secondary, TexturePackTarget& target) {
    bool changed = false;
    TexturePackAction action;
    ActionApplier apply{enabled, disabled_secondary};
    while (action_queue().try_dequeue(action)) {
        // The moved-from id left in the action does no harm, since the next dequeue assigns over
        // it.
        std::visit(apply, action);
        changed = true;
    }
    if (!changed) {
        return false;
    }
    const std::vector<ReplacementDirectory> packs = pack_list(enabled, disabled_secondary);
    // With no pack left, the replacements are cleared instead of loading an empty list.
    if (packs.empty()) {
        target.clear_packs();
    } else {
        target.load_packs(packs);
    }
    return true;
}

void GlintContext::drain_texture_pack_actions() {
    // Returning before the queue is touched keeps the actions waiting for a later call that has a
    // texture cache.
    if (application == nullptr || application->textureCache == nullptr) {
        return;
    }
    CacheTarget target(*application->textureCache);
    xlateui::renderer::drain_texture_pack_actions(enabledTexturePacks, disabledSecondaryTexturePacks, target);
}

} // namespace xlateui::renderer
