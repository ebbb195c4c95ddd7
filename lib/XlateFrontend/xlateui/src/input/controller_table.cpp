// Records of the connected controllers and the open-controllers list.
#include <atomic>
#include <unordered_map>

#include "xlateui/input_controllers.h"

namespace xlateinput {

namespace {

// Holds one process-wide table with a record per controller instance id, plus the mouse and wheel
// input gathered so far. Gyro and mouse movement adds up in running sums; latch_motion_deltas
// moves the sums into latched copies and clears them, and readers get the latched values until the
// next latch. The mutex member guards the records and motion_mutex the deltas; code that needs
// both takes mutex first.
struct ControllerTable {
    std::mutex mutex;
    std::mutex motion_mutex;
    std::array<float, 2> mouse_delta{};
    std::array<float, 2> mouse_delta_latched{};
    std::atomic<int32_t> wheel_total{0};
    // Node-based, so a record's address survives growth of the table.
    std::unordered_map<int32_t, ControllerState> records;
    std::vector<SDL_GameController*> open;
};

ControllerTable& table() {
    static ControllerTable instance;
    return instance;
}

// The caller holds mutex. An existing record is left as it is; only a new one gets its id written.
ControllerState& find_or_create(ControllerTable& t, int32_t instance_id) {
    auto [it, created] = t.records.try_emplace(instance_id);
    if (created) {
        it->second.instance_id = instance_id;
    }
    return it->second;
}

} // namespace

// The same mutex most functions here lock. It is not recursive, so a holder must not call those
// functions.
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
    // References to this record go stale here, while the open list keeps the handle until
    // rebuild_open_controllers runs.
    t.records.erase(instance_id);
}

SDL_GameController* find_controller_by_instance_id(int32_t instance_id) {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.records.find(instance_id);
    return found == t.records.end() ? nullptr : found->second.controller;
}

// Takes no lock: the caller holds input_mutex() for the lookup and for as long as it uses the
// pointer.
ControllerState* find_controller_state_locked(int32_t instance_id) {
    ControllerTable& t = table();
    const auto found = t.records.find(instance_id);
    return found == t.records.end() ? nullptr : &found->second;
}

void rebuild_open_controllers() {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    t.open.clear();
    for (const auto& [id, record] : t.records) {
        // get_controller_state can create a record before add_controller supplies its handle.
        if (record.controller != nullptr) {
            t.open.push_back(record.controller);
        }
    }
}

const std::vector<SDL_GameController*>& open_controllers() {
    return table().open;
}

void add_gyro_delta(int32_t instance_id, float x, float y) {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    std::lock_guard motion(t.motion_mutex);
    const auto found = t.records.find(instance_id);
    // Movement for an unknown id is dropped; no record is created for it.
    if (found != t.records.end()) {
        found->second.gyro_delta[0] += x;
        found->second.gyro_delta[1] += y;
    }
}

void add_mouse_delta(float x, float y) {
    ControllerTable& t = table();
    std::lock_guard motion(t.motion_mutex);
    t.mouse_delta[0] += x;
    t.mouse_delta[1] += y;
}

void add_mouse_wheel(int32_t n) {
    table().wheel_total.fetch_add(n);
}

// Deltas of 2 and 3 since the last latch read as 5 afterwards; a second latch with no movement
// reads as 0.
void latch_motion_deltas() {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    std::lock_guard motion(t.motion_mutex);
    for (auto& [id, record] : t.records) {
        record.gyro_delta_latched = record.gyro_delta;
        record.gyro_delta = {};
    }
    t.mouse_delta_latched = t.mouse_delta;
    t.mouse_delta = {};
}

std::array<float, 2> get_latched_gyro_delta(int32_t instance_id) {
    ControllerTable& t = table();
    std::lock_guard lock(t.mutex);
    std::lock_guard motion(t.motion_mutex);
    const auto found = t.records.find(instance_id);
    return found == t.records.end() ? std::array<float, 2>{} : found->second.gyro_delta_latched;
}

std::array<float, 2> get_latched_mouse_delta() {
    ControllerTable& t = table();
    std::lock_guard motion(t.motion_mutex);
    return t.mouse_delta_latched;
}

// Unlike the deltas, the total is not cleared, so movement is the difference between two reads: 7,
// then 10, means 3.
int32_t get_mouse_wheel_total() {
    return table().wheel_total.load();
}

} // namespace xlateinput
