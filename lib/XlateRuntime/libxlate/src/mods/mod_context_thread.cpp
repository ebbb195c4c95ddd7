// The context's life cycle and the mod-config thread, which writes
// "mods.json" once requests stop coming for a while, so a toggle or a drag in
// a menu never waits for the disk.
#include "platform/platform.h"
#include "xlate/mods/mod_context.h"
#include "xlate/mods/regeneration.h"
#include "xlate/xlator/live_generator.h"

namespace xlate::mods {

void ModConfigQueue::send(const ModConfigQueueItem& item) {
    queue_.enqueue(item);
}

bool ModConfigQueue::take(ModConfigQueueItem& item, std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout) {
        queue_.wait_dequeue(item);
        return true;
    }
    return queue_.wait_dequeue_timed(item, *timeout);
}

ModContext::ModContext(std::unique_ptr<ModConfigQueue> queue)
    : config_queue_(queue ? std::move(queue) : std::make_unique<ModConfigQueue>()) {
    register_content_type({"mod_syms.bin", false, &ModContext::on_code_mod_enabled, nullptr, nullptr});
    register_content_type({"patch.bps", false, nullptr, nullptr, nullptr});
    register_container(".xlm", ModContainer{{}, true});
    config_thread_ = platform::start_thread([this] { config_thread(); });
}

ModContext::~ModContext() {
    end_config_thread();
}

void ModContext::end_config_thread() {
    if (config_thread_.joinable()) {
        config_queue_->send(ModConfigQueueEnd{});
        config_thread_.join();
    }
}

void ModContext::set_mods_config_path(const std::filesystem::path& path) {
    const std::lock_guard lock(mod_list_mutex_);
    mods_config_path_ = path;
}

void ModContext::set_mod_config_directory(const std::filesystem::path& path) {
    const std::lock_guard lock(mod_list_mutex_);
    mod_config_directory_ = path;
}

std::filesystem::path ModContext::mods_config_path() const {
    const std::lock_guard lock(mod_list_mutex_);
    return mods_config_path_;
}

std::filesystem::path ModContext::mod_config_directory() const {
    const std::lock_guard lock(mod_list_mutex_);
    return mod_config_directory_;
}

void ModContext::set_latest_game_mode(const std::string& game_mode_id) {
    {
        const std::lock_guard lock(mod_list_mutex_);
        latest_game_mode_ = game_mode_id;
    }
    config_queue_->send(ModConfigSetLatestGamemode{});
}

std::string ModContext::get_latest_game_mode() const {
    const std::lock_guard lock(mod_list_mutex_);
    return latest_game_mode_;
}

bool ModContext::write_current_config() {
    std::filesystem::path path;
    std::string latest_game_mode;
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    {
        const std::lock_guard lock(mod_list_mutex_);
        if (!config_applied_) {
            return false;
        }
        path = mods_config_path_;
        latest_game_mode = latest_game_mode_;
        enabled = enabled_;
        order.reserve(load_order_.size());
        for (std::size_t index : load_order_) {
            order.push_back(mods_[index]->manifest.mod_id);
        }
    }
    if (!path.empty()) {
        write_mods_config(path, latest_game_mode, enabled, order);
    }
    return true;
}

void ModContext::config_thread() {
    bool write_requested = false;
    bool ending = false;
    // Notes what a request asks for.
    const auto handle = [&](const ModConfigQueueItem& item) {
        ending = std::holds_alternative<ModConfigQueueEnd>(item);
        if (std::holds_alternative<ModConfigQueueSave>(item) ||
            std::holds_alternative<ModConfigSetLatestGamemode>(item)) {
            write_requested = true;
        }
    };
    ModConfigQueueItem item;
    while (!ending) {
        config_queue_->take(item, std::nullopt);
        handle(item);
        // Every request restarts the wait, so a stream of them writes once.
        while (!ending && config_queue_->take(item, kModConfigWriteDelay)) {
            handle(item);
        }
        // A request made while the mods are closed waits for the next scan's
        // ModConfigListApplied; one made just before the end is still written.
        if (write_requested && write_current_config()) {
            write_requested = false;
        }
    }
}

} // namespace xlate::mods
