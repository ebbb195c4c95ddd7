// The binding scan's state and operations.
#include <mutex>

#include "xlateui/input_controllers.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_scan.h"

namespace xlateinput {

namespace {

struct ScanState {
    bool scanning = false;
    int32_t player = -1;
    GameInput input = GameInput::COUNT;
    int32_t slot = -1;
    InputDevice device = InputDevice::NoDevice;
    bool ended = false;
    // Tells a finish whether the scan it stored for is still the one running.
    uint64_t generation = 0;
};

// The controls page starts scans and watches them end on the present thread
// while the pump ends them on the main thread. Innermost: nothing is taken
// while it is held.
std::mutex g_scan_mutex;
ScanState g_scan;

ScanState scan_state() {
    std::lock_guard lock(g_scan_mutex);
    return g_scan;
}

void end_scan_locked() {
    g_scan = {.ended = true, .generation = g_scan.generation};
}

} // namespace

void start_scanning_input(int32_t player, GameInput input, int32_t slot, InputDevice device) {
    std::lock_guard lock(g_scan_mutex);
    g_scan = {true, player, input, slot, device, false, g_scan.generation + 1};
}

void cancel_scanning_input() {
    std::lock_guard lock(g_scan_mutex);
    end_scan_locked();
}

void finish_scanning_input(const InputBinding& binding) {
    // The binding is stored before the scan ends, so a page that sees the end
    // reads it; a scan started meanwhile keeps running.
    const ScanState scan = scan_state();
    const int32_t profile = get_player_profile_index(scan.player, scan.device);
    if (profile >= 0 && scan.slot >= 0 && static_cast<std::size_t>(scan.input) < kGameInputCount) {
        set_binding(profile, scan.input, static_cast<std::size_t>(scan.slot), binding);
    }
    std::lock_guard lock(g_scan_mutex);
    if (g_scan.generation == scan.generation) {
        end_scan_locked();
    }
}

bool is_scanning_input() {
    return scan_state().scanning;
}

InputDevice get_scanning_device() {
    return scan_state().device;
}

GameInput get_scanning_input() {
    return scan_state().input;
}

bool scan_accepts_controller(int32_t instance_id) {
    const ScanState scan = scan_state();
    if (scan.device != InputDevice::Controller) {
        return false;
    }
    if (is_single_player_mode()) {
        return true;
    }
    if (scan.player < 0 || scan.player >= kMaxPlayers) {
        return false;
    }
    std::lock_guard lock(input_mutex());
    SDL_GameController* controller = get_player_slot(scan.player, false).controller;
    return controller != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == instance_id;
}

bool scan_just_ended() {
    return scan_state().ended;
}

void clear_scan_ended() {
    std::lock_guard lock(g_scan_mutex);
    g_scan.ended = false;
}

} // namespace xlateinput
