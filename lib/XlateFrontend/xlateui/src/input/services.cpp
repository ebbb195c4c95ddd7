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
    bool is_game_running() override { return xlate::get_game_status() == xlate::GameStatus::Running; }
    void quit() override { xlate::quit(); }
};

class NoUi final : public UiServices {
public:
    bool is_context_capturing_input() override { return false; }
    bool is_mouse_active() override { return false; }
    void on_controller_input() override {}
    void queue_event(const SDL_Event&) override {}
    void open_quit_game_prompt() override { runtime_services().quit(); }
    void toggle_fullscreen() override {}
    void close_assign_players_modal() override {}
    void request_controls_refresh() override {}
    void drop_files(const std::vector<std::filesystem::path>&) override {}
    void queue_mod_menu_refresh() override {}
    void apply_cursor() override {}
};

CoreRuntime g_core_runtime;
NoUi g_no_ui;

// Read on the game and VI threads, so the pointers are atomic.
std::atomic<RuntimeServices*> g_runtime{&g_core_runtime};
std::atomic<UiServices*> g_ui{&g_no_ui};
// Null: the input layer's own tables.
std::atomic<PlayerTables*> g_players{nullptr};

} // namespace

void install_runtime_services(RuntimeServices* services) {
    g_runtime.store(services != nullptr ? services : &g_core_runtime);
}

void install_ui_services(UiServices* services) {
    g_ui.store(services != nullptr ? services : &g_no_ui);
}

void install_player_tables(PlayerTables* tables) {
    g_players.store(tables);
}

RuntimeServices& runtime_services() {
    return *g_runtime.load();
}

UiServices& ui_services() {
    return *g_ui.load();
}

bool has_ui_services() {
    return g_ui.load() != &g_no_ui;
}

PlayerTables& player_tables() {
    PlayerTables* installed = g_players.load();
    return installed != nullptr ? *installed : active_player_tables();
}

} // namespace xlateinput
