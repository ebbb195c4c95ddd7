// Rumble requests, levels and the per-tick motor commands.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

#include <SDL.h>

#include "xlateui/input_controllers.h"
#include "xlateui/input_rumble.h"
#include "xlateui/input_services.h"
#include "xlateui/input_settings.h"
#include "xlateui/input_types.h"

namespace xlateinput {

namespace {

// Steps per tick: from rest to full on the sixth tick, back on the 27th.
constexpr float kRise = 0.17f;
constexpr float kDecay = 0.92f;
constexpr float kFall = 0.01f;
// Long enough to outlast any gap between ticks; the next tick's command
// replaces it.
constexpr uint32_t kCommandDurationMs = 1000000;

struct RumbleState {
    std::array<std::atomic<uint8_t>, kMaxPlayers> requests{};
    std::array<float, kMaxPlayers> levels{}; // VI thread only
};

RumbleState& state() {
    static RumbleState instance;
    return instance;
}

float next_level(float level, bool requested) {
    if (requested) {
        return std::min(level + kRise, 1.0f);
    }
    return std::max(level * kDecay - kFall, 0.0f);
}

// The caller holds the input mutex.
void drive(SDL_GameController* controller, uint16_t amplitude) {
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    if (joystick == nullptr) {
        return;
    }
    ControllerState* record = find_controller_state_locked(SDL_JoystickInstanceID(joystick));
    if (record == nullptr || record->rumble_unsupported) {
        return;
    }
    if (SDL_JoystickRumble(joystick, 0, amplitude, kCommandDurationMs) != 0) {
        record->rumble_unsupported = true;
    }
}

} // namespace

void set_rumble(int player, bool on) {
    if (player >= 0 && player < kMaxPlayers) {
        state().requests[player].store(on ? 1 : 0, std::memory_order_relaxed);
    }
}

uint16_t rumble_amplitude(double strength, float level) {
    const double shaped = static_cast<double>(level * level * (3.0f - 2.0f * level));
    const double amplitude = std::trunc(strength * 65535.0 / 100.0 * shaped);
    // A strength outside 0 to 100 from a hand-edited settings file saturates.
    if (!(amplitude > 0.0)) {
        return 0;
    }
    return amplitude >= 65535.0 ? 65535 : static_cast<uint16_t>(amplitude);
}

void update_rumble() {
    // Without the general settings there is no option either; a throw here
    // would end the VI thread.
    if (!xlateui::config::has_general_config() || !xlateui::config::has_rumble_strength_option()) {
        return;
    }
    PlayerTables& tables = player_tables();
    const bool single_player = tables.is_single_player_mode();
    const uint64_t players =
        single_player ? 1 : std::min<uint64_t>(tables.get_num_players(), static_cast<uint64_t>(kMaxPlayers));
    if (players == 0) {
        return;
    }
    const double strength = xlateui::config::get_rumble_strength();
    RumbleState& s = state();
    for (int32_t i = 0; i < static_cast<int32_t>(players); i++) {
        s.levels[i] = next_level(s.levels[i], s.requests[i].load(std::memory_order_relaxed) == 1);
        const uint16_t amplitude = rumble_amplitude(strength, s.levels[i]);
        std::lock_guard lock(input_mutex());
        if (single_player) {
            for (SDL_GameController* controller : open_controllers()) {
                drive(controller, amplitude);
            }
        } else if (SDL_GameController* controller = tables.get_player_controller(i)) {
            drive(controller, amplitude);
        }
    }
}

float get_rumble_level(int32_t player) {
    return player >= 0 && player < kMaxPlayers ? state().levels[player] : 0.0f;
}

void reset_rumble() {
    RumbleState& s = state();
    for (auto& request : s.requests) {
        request.store(0);
    }
    s.levels.fill(0.0f);
}

} // namespace xlateinput
