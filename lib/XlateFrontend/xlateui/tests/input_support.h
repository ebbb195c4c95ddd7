// Helpers of the input layer's tests: SDL virtual game controllers, fake
// player tables and UTF-8 glyph texts.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "xlate/config_store.h"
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
// The other thread of a lock test: it runs passes until `done`. The flags
// are relaxed so that they order nothing: only the layer's own locks may keep
// the threads apart, or the sanitizer would miss a missing one.
class PassLoop {
public:
    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    std::atomic<int> wrong{0};

    void fail() { wrong.fetch_add(1, std::memory_order_relaxed); }
    template <class Pass>
    void run_passes(Pass&& pass) {
        do {
            pass(passes.load(std::memory_order_relaxed));
            passes.fetch_add(1, std::memory_order_relaxed);
        } while (!done.load(std::memory_order_relaxed));
    }
    // Lets the other thread read between two steps on a busy machine.
    void wait_for_a_pass() const {
        const int seen = passes.load(std::memory_order_relaxed);
        while (passes.load(std::memory_order_relaxed) == seen) {
            std::this_thread::yield();
        }
    }
};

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

// An SDL virtual game controller that is only attached: the event pump's
// hot-plug handling opens it. Detached when it goes.
class AttachedPad {
public:
    AttachedPad(uint16_t vendor, uint16_t product, const char* name = "Attached Pad");
    ~AttachedPad();
    AttachedPad(const AttachedPad&) = delete;
    AttachedPad& operator=(const AttachedPad&) = delete;

    void detach();
    // Raw joystick inputs of the opened controller.
    void set_button(int raw_button, bool down);
    void set_axis(int raw_axis, int16_t value);
    int32_t instance_id() const { return instance_id_; }
    // The handle the pump opened; null before.
    SDL_GameController* controller() const { return SDL_GameControllerFromInstanceID(instance_id_); }

private:
    int32_t instance_id_ = -1;
};

// Runtime services the test steers.
class FakeRuntime : public xlateinput::RuntimeServices {
public:
    bool is_game_started() override { return started; }
    bool is_game_running() override { return started && !quit_from_launcher; }
    void quit() override { quits++; }

    bool started = false;
    // Left Idle with no game running, as an exit from the launcher leaves it.
    bool quit_from_launcher = false;
    int quits = 0;
};

// UI services that record what the input layer asks of the UI.
class RecordingUi : public xlateinput::UiServices {
public:
    bool is_context_capturing_input() override { return capturing; }
    bool is_mouse_active() override { return false; }
    void on_controller_input() override { controller_inputs++; }
    void queue_event(const SDL_Event& event) override { queued.push_back(event); }
    void open_quit_game_prompt() override { prompts++; }
    void toggle_fullscreen() override { fullscreen_toggles++; }
    void close_assign_players_modal() override { modal_closes++; }
    void request_controls_refresh() override { refreshes++; }
    void drop_files(const std::vector<std::filesystem::path>& files) override { drops.push_back(files); }
    void queue_mod_menu_refresh() override { mod_menu_refreshes++; }
    void apply_cursor() override {}

    // Types of the queued events, in order.
    std::vector<uint32_t> queued_types() const;

    bool capturing = false;
    std::vector<SDL_Event> queued;
    std::vector<std::vector<std::filesystem::path>> drops;
    int controller_inputs = 0;
    int prompts = 0;
    int fullscreen_toggles = 0;
    int modal_closes = 0;
    int refreshes = 0;
    int mod_menu_refreshes = 0;
};

// Installs runtime and UI fakes and empties SDL's queue around a test.
class ScopedServices {
public:
    ScopedServices(FakeRuntime& runtime, RecordingUi& ui);
    ~ScopedServices();
};

// A "general" settings group with the dead zone and rumble rows, installed
// for the life of a test.
class ScopedGeneralConfig {
public:
    explicit ScopedGeneralConfig(double deadzone = 5.0);
    ~ScopedGeneralConfig();
    void set_deadzone(double percent) { group.set_option_value("joystick_deadzone", percent); }

    xlate::config::Config group{"General", "general", false};
};

// Event builders and the queue.
SDL_Event key_down(SDL_Scancode scancode, uint16_t modifiers = 0, uint8_t repeat = 0);
SDL_Event button_event(uint32_t type, int32_t instance_id, uint8_t button);
SDL_Event axis_event(int32_t instance_id, uint8_t axis, int16_t value);
void push(const SDL_Event& event);
// Drops every pending event.
void flush_events();

// The UTF-8 text of one code point.
std::string glyph(char32_t code_point);

} // namespace xlateinput::test
