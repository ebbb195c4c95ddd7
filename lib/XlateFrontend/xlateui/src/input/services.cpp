// The neighbours' services as the input layer reaches them, and the
// built-in ones that answer until an owner installs its own.
#include <atomic>

#include "xlate/runtime.h"
#include "xlateui/input_services.h"

namespace xlateinput {

namespace {

class CoreRuntime final : public RuntimeServices {
public:
    bool is_game_started() override { return xlate::is_game_started(); }
    void quit() override { xlate::quit(); }
};

class NoUi final : public UiServices {
public:
    bool is_context_capturing_input() override { return false; }
    bool is_mouse_active() override { return false; }
    void on_controller_input() override {}
    void queue_event(const SDL_Event&) override {}
    void open_quit_game_prompt() override { runtime_services().quit(); }
};

class NoPlayers final : public PlayerTables {
public:
    bool is_single_player_mode() override { return false; }
    uint64_t get_num_players() override { return 0; }
    SDL_GameController* get_player_controller(int32_t) override { return nullptr; }
};

CoreRuntime g_core_runtime;
NoUi g_no_ui;
NoPlayers g_no_players;

// Read on the game and VI threads, so the pointers are atomic.
std::atomic<RuntimeServices*> g_runtime{&g_core_runtime};
std::atomic<UiServices*> g_ui{&g_no_ui};
std::atomic<PlayerTables*> g_players{&g_no_players};

} // namespace

void install_runtime_services(RuntimeServices* services) {
    g_runtime.store(services != nullptr ? services : &g_core_runtime);
}

void install_ui_services(UiServices* services) {
    g_ui.store(services != nullptr ? services : &g_no_ui);
}

void install_player_tables(PlayerTables* tables) {
    g_players.store(tables != nullptr ? tables : &g_no_players);
}

RuntimeServices& runtime_services() {
    return *g_runtime.load();
}

UiServices& ui_services() {
    return *g_ui.load();
}

PlayerTables& player_tables() {
    return *g_players.load();
}

} // namespace xlateinput
