// The controller table: one record per connected game controller, keyed by
// SDL joystick instance id, and the open-controllers list the poll rebuilds.
//
// Locks: the input mutex guards the table's shape, the open-controllers list
// and every SDL game-controller read of the input layer. It is a leaf lock:
// nothing else is taken while it is held, and the motion mutex is never held
// together with it.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include <SDL.h>

namespace xlateinput {

struct ControllerState {
    int32_t instance_id = 0;
    SDL_GameController* controller = nullptr;
    std::array<float, 3> accel{}; // last accelerometer reading in g
    uint32_t last_gyro_time = 0;  // SDL time stamp (ms) of the last gyro reading
    std::array<float, 2> gyro_delta_latched{};
    std::array<float, 2> gyro_delta{};
    bool rumble_unsupported = false;
};

std::mutex& input_mutex();

// Finds or creates the record of an instance id, under the input mutex. The
// reference stays valid until the record is removed; only the main thread
// adds or removes records.
ControllerState& get_controller_state(int32_t instance_id);
// Stores the handle in the record of the id (found or created); an existing
// record keeps the rest of its state.
void add_controller(int32_t instance_id, SDL_GameController* controller);
void remove_controller(int32_t instance_id);
// Null when the id has no record; creates none.
SDL_GameController* find_controller_by_instance_id(int32_t instance_id);

// The poll's step: the list becomes the handle of every record that has one.
void rebuild_open_controllers();
// The caller holds the input mutex.
const std::vector<SDL_GameController*>& open_controllers();

} // namespace xlateinput
