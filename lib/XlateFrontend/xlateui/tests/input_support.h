// Helpers of the input layer's tests: SDL virtual game controllers, fake
// player tables and UTF-8 glyph texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <SDL.h>

#include "xlateui/input_services.h"
#include "xlateui/input_types.h"

namespace xlateinput::test {

// Game inputs and bindings as the tests spell them: a key by its scancode, a
// controller button or axis by SDL's id.
inline GameInput input(int32_t value) {
    return static_cast<GameInput>(value);
}
inline InputBinding key(int32_t scancode) {
    return {InputType::Keyboard, scancode};
}
inline InputBinding button(int32_t id) {
    return {InputType::ControllerButton, id};
}
inline InputBinding axis(int32_t id) {
    return {InputType::ControllerAxis, id};
}

// An SDL virtual game controller with every standard button and axis, opened
// and entered in the controller table for as long as it lives.
class VirtualPad {
public:
    VirtualPad(uint16_t vendor, uint16_t product, std::string name);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Raw joystick inputs; the game-controller mapping decides what they mean.
    void set_button(int raw_button, bool down);
    void set_axis(int raw_axis, int16_t value);

    SDL_GameController* controller() const { return controller_; }
    SDL_Joystick* joystick() const { return SDL_GameControllerGetJoystick(controller_); }
    int32_t instance_id() const { return instance_id_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    SDL_GameController* controller_ = nullptr;
    int32_t instance_id_ = -1;
};

class FakePlayers : public xlateinput::PlayerTables {
public:
    bool is_single_player_mode() override { return single_player; }
    uint64_t get_num_players() override { return num_players; }
    SDL_GameController* get_player_controller(int32_t player) override { return slots.at(player); }

    bool single_player = false;
    uint64_t num_players = 0;
    std::array<SDL_GameController*, xlateinput::kMaxPlayers> slots{};
};

// Installs a fake for the life of a test.
class ScopedPlayers {
public:
    explicit ScopedPlayers(FakePlayers& players) { xlateinput::install_player_tables(&players); }
    ~ScopedPlayers() { xlateinput::install_player_tables(nullptr); }
};

// The UTF-8 text of one code point.
std::string glyph(char32_t code_point);

} // namespace xlateinput::test
