// Records of the connected controllers and the open-controllers list.
#include <unordered_map>

#include "xlateui/input_controllers.h"

namespace xlateinput {

namespace {

struct ControllerTable {
    std::mutex mutex;
    // Node-based, so a record's address survives growth of the table.
    std::unordered_map<int32_t, ControllerState> records;
    std::vector<SDL_GameController*> open;
};

ControllerTable& table() {
    static ControllerTable instance;
    return instance;
}

ControllerState& find_or_create(ControllerTable& t, int32_t instance_id) {
    auto [it, created] = t.records.try_emplace(instance_id);
    if (created) {
        it->second.instance_id = instance_id;
    }
    return it->second;
}

} // namespace

std::mutex& input_mutex() {
    return table().mutex;
}

ControllerState& get_controller_state(int32_t instance_id) {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    return find_or_create(t, instance_id);
}

void add_controller(int32_t instance_id, SDL_GameController* controller) {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    find_or_create(t, instance_id).controller = controller;
}

void remove_controller(int32_t instance_id) {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    t.records.erase(instance_id);
}

SDL_GameController* find_controller_by_instance_id(int32_t instance_id) {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.records.find(instance_id);
    return found == t.records.end() ? nullptr : found->second.controller;
}

void rebuild_open_controllers() {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    t.open.clear();
    for (const auto& [id, record] : t.records) {
        if (record.controller != nullptr) {
            t.open.push_back(record.controller);
        }
    }
}

const std::vector<SDL_GameController*>& open_controllers() {
    return table().open;
}

} // namespace xlateinput
