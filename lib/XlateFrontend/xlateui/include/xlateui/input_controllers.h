// The controller table: one record per connected game controller, keyed by
// SDL joystick instance id, and the open-controllers list the poll rebuilds.
//
// Locks: the input mutex guards the table's shape, the open-controllers list,
// every SDL game-controller read of the input layer, the slots of both player
// tables and the profiles' bindings. The motion mutex guards the gyro and mouse
// deltas. A walk of the table's records for their deltas takes the input
// mutex, then the motion mutex; nothing else is taken while either is held.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include <SDL.h>

#include "xlateui/input_motion.h"

namespace xlateinput {

struct ControllerState {
    int32_t instance_id = 0;
    SDL_GameController* controller = nullptr;
    std::array<float, 3> accel{}; // last accelerometer reading in g
    MotionFilter motion;          // main thread only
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
// The record of an id, null when it has none; creates none. The caller holds
// the input mutex and uses the record only while it does.
ControllerState* find_controller_state_locked(int32_t instance_id);

// The poll's step: the list becomes the handle of every record that has one.
void rebuild_open_controllers();
// The caller holds the input mutex.
const std::vector<SDL_GameController*>& open_controllers();

// Adds to the gyro delta of a known record; an unknown id is ignored, since
// a record is made only by the main thread's hot-plug and sensor handling.
void add_gyro_delta(int32_t instance_id, float x, float y);
void add_mouse_delta(float x, float y);
void add_mouse_wheel(int32_t n);

// The poll's latch: every record's gyro delta and the mouse delta move to
// their latched values and start again from zero.
void latch_motion_deltas();

// The aiming outputs; nothing in the program reads them yet.
std::array<float, 2> get_latched_gyro_delta(int32_t instance_id);
std::array<float, 2> get_latched_mouse_delta();
int32_t get_mouse_wheel_total();

} // namespace xlateinput
