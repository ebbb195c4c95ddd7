// What the input layer asks of its neighbours: the runtime core, the UI
// toolkit and the player tables. Each is an interface the owner installs;
// until then a built-in one answers (see each class). Install on the main
// thread before the first event pump; an installed object must outlive its use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include <SDL.h>

namespace xlateinput {

class RuntimeServices {
public:
    virtual ~RuntimeServices() = default;
    // True once the game status has left Idle.
    virtual bool is_game_started() = 0;
    // True while a game runs: the status is Running, not the Quit that an
    // exit from the launcher leaves.
    virtual bool is_game_running() = 0;
    // The exit request.
    virtual void quit() = 0;
};

class UiServices {
public:
    virtual ~UiServices() = default;
    // A menu or dialog is open over the game.
    virtual bool is_context_capturing_input() = 0;
    virtual bool is_mouse_active() = 0;
    // Puts the UI in mouse mode; called after the quit prompt opens on a
    // window close, so the prompt is answered with the pointer.
    virtual void on_controller_input() = 0;
    // Hands an event to the UI's queue; callable from any thread.
    virtual void queue_event(const SDL_Event& event) = 0;
    // Asks the user whether to quit the running game.
    virtual void open_quit_game_prompt() = 0;
    // Flips the window mode of the graphics settings.
    virtual void toggle_fullscreen() = 0;
    // Hides the assign-players dialog when it is shown.
    virtual void close_assign_players_modal() = 0;
    // Renders the controls page again when it exists.
    virtual void request_controls_refresh() = 0;
    // Installs dropped mod files; the list is read, not kept.
    virtual void drop_files(const std::vector<std::filesystem::path>& files) = 0;
    // Updates the mod menu when it exists.
    virtual void queue_mod_menu_refresh() = 0;
    // Sets the system cursor the UI's hovered element asks for; main thread.
    virtual void apply_cursor() = 0;
};

// The active player table as the binding reads and profile resets see it.
class PlayerTables {
public:
    virtual ~PlayerTables() = default;
    virtual bool is_single_player_mode() = 0;
    virtual uint64_t get_num_players() = 0;
    // The controller of an active slot, null when the slot holds none. Called
    // with the input mutex held; the player is below kMaxPlayers.
    virtual SDL_GameController* get_player_controller(int32_t player) = 0;
};

// Null puts the built-in one back.
// Built-in runtime services: the runtime core's own functions.
void install_runtime_services(RuntimeServices* services);
// Built-in UI services, for a program without the toolkit: no context is
// shown, the mouse is not active, events are dropped, a quit request is
// granted at once since there is nobody to ask, and the window mode, the
// dialogs and the cursor are the toolkit's, so nothing happens to them. Dropped files never
// reach them: the pump holds each drop until other UI services are in.
void install_ui_services(UiServices* services);
// Built-in player tables: the input layer's own (input_players.h). Tests put
// fakes in their place.
void install_player_tables(PlayerTables* tables);
PlayerTables& active_player_tables();

RuntimeServices& runtime_services();
UiServices& ui_services();
// False while the built-in UI services answer, as before the UI's start-up.
bool has_ui_services();
PlayerTables& player_tables();

} // namespace xlateinput
