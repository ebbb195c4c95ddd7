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
};

ScanState g_scan;

} // namespace

void start_scanning_input(int32_t player, GameInput input, int32_t slot, InputDevice device) {
    g_scan = {true, player, input, slot, device, false};
}

void cancel_scanning_input() {
    g_scan = {};
    g_scan.ended = true;
}

void finish_scanning_input(const InputBinding& binding) {
    const int32_t profile = get_player_profile_index(g_scan.player, g_scan.device);
    if (profile >= 0 && g_scan.slot >= 0 && static_cast<std::size_t>(g_scan.input) < kGameInputCount) {
        set_binding(profile, g_scan.input, static_cast<std::size_t>(g_scan.slot), binding);
    }
    cancel_scanning_input();
}

bool is_scanning_input() {
    return g_scan.scanning;
}

InputDevice get_scanning_device() {
    return g_scan.device;
}

GameInput get_scanning_input() {
    return g_scan.input;
}

bool scan_accepts_controller(int32_t instance_id) {
    if (g_scan.device != InputDevice::Controller) {
        return false;
    }
    if (is_single_player_mode()) {
        return true;
    }
    if (g_scan.player < 0 || g_scan.player >= kMaxPlayers) {
        return false;
    }
    std::lock_guard lock(input_mutex());
    SDL_GameController* controller = get_player_slot(g_scan.player, false).controller;
    return controller != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == instance_id;
}

bool scan_just_ended() {
    return g_scan.ended;
}

void clear_scan_ended() {
    g_scan.ended = false;
}

} // namespace xlateinput
