// The launcher: the full-window screen from start-up until the game runs, in
// a context of its own. It shows the title (or the shell's logo), the version
// and the game options menu, a column of large rows for one registered game.
// The program shell fills it through the launcher init callback; without one
// the launcher builds its default menu. Everything here runs on the thread
// that owns the UI (the start-up, then the draw hook), with the launcher
// context open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xlateui/element.h"
#include "xlateui/label.h"
#include "xlateui/ui_context.h"

namespace xlateui {

class GameModeMenu;
class LauncherMenu;

// Where the menu sits inside the menu container and how its rows align.
enum class GameOptionsMenuLayout : int { Left = 0, Center = 1, Right = 2 };

// An "img" element; sources starting "?/" name images queued from memory.
class Image : public Element {
public:
    Image(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() const override { return "ImageView"; }
};

// One large text row of the game options menu; a focused row pulses.
class GameOption : public Element {
public:
    GameOption(ResourceId id, Element* parent, std::string label, std::function<void()> pressed_callback,
               GameOptionsMenuLayout layout);
    void set_label(std::string text);
    void set_pressed_callback(std::function<void()> callback);
    const std::string& get_label_text() const { return label_text_; }
    void process_event(const Event& event) override;
    std::string_view get_type_name() const override { return "GameOption"; }

protected:
    void on_pressed() override;
    void on_focus_changed(bool focused) override;
    void on_update() override;

private:
    void drop_sibling_focus();

    std::string label_text_;
    std::function<void()> pressed_callback_;
    Label* label_ = nullptr;

public:
    Style hover_style;
    Style focus_style;
    Style disabled_style;
    Style disabled_hover_style;
};

class GameOptionsMenu : public Element {
public:
    GameOptionsMenu(ResourceId id, Element* parent, std::string game_id, std::string mod_game_id,
                    std::string display_name, std::span<const uint8_t> thumbnail, GameOptionsMenuLayout layout);
    std::string_view get_type_name() const override { return "GameOptionsMenu"; }

    GameOption* add_option(const std::string& label, std::function<void()> pressed_callback);
    // "Start Game" while the stored ROM is valid, else "Load ROM"; the row
    // takes the launcher's autofocus.
    GameOption* add_start_game_or_load_rom_option(const std::string& load_rom_label,
                                                  const std::string& start_game_label);
    GameOption* add_setup_controls_option(const std::string& label);
    GameOption* add_settings_option(const std::string& label);
    GameOption* add_mods_option(const std::string& label);
    GameOption* add_exit_option(const std::string& label);
    void add_default_options();

    const std::vector<GameOption*>& get_options() const { return options_; }
    GameOption* get_start_option() const { return start_option_; }
    const std::string& get_game_id() const { return game_id_; }
    const std::string& get_mod_game_id() const { return mod_game_id_; }
    const std::string& get_display_name() const { return display_name_; }
    std::span<const uint8_t> get_thumbnail() const { return thumbnail_; }
    bool is_rom_valid() const { return rom_valid_; }
    GameOptionsMenuLayout get_layout() const { return layout_; }
    // From the press that opens the ROM dialog until its answer has run on
    // the UI thread.
    static bool is_selecting_rom();

private:
    void start_action(GameOption* row, const std::string& start_game_label);
    // The open-file dialog on a thread of its own, so the window keeps being
    // drawn; then, on the UI thread, the runtime's ROM check. The completion
    // gets true only for an accepted and stored image. A press while the
    // dialog is open does nothing.
    void select_rom(std::function<void(bool)> completion);
    void finish_rom_selection(bool chosen, const std::filesystem::path& path,
                              const std::function<void(bool)>& completion);
    GameOption* add_settings_tab_option(const std::string& label, const char* tab);

    std::vector<GameOption*> options_;
    GameOption* start_option_ = nullptr;
    std::string game_id_;
    std::string mod_game_id_;
    std::string display_name_;
    std::span<const uint8_t> thumbnail_;
    bool rom_valid_ = false;
    GameOptionsMenuLayout layout_;
    // Expires with the menu, so a dialog's late answer finds it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class LauncherMenu : public Element {
public:
    LauncherMenu(ResourceId id, Element* parent, ContextId context);
    std::string_view get_type_name() const override { return "LauncherMenu"; }

    void remove_title();
    // Detaches and destroys the current game options menu, if there is one.
    void remove_game_options_menu();
    GameOptionsMenu* init_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                            const std::string& display_name, std::span<const uint8_t> thumbnail,
                                            GameOptionsMenuLayout layout);
    void init_default_game_options_menu();
    // Hides the game options menu and shows the game mode menu (made on the
    // first call, in the open context) for the game.
    void open_game_mode_menu(const std::string& game_id, const std::string& display_name,
                             std::span<const uint8_t> thumbnail);
    // Hides the game mode menu, releasing its images, and brings the game
    // options menu back with its start row focused.
    void close_game_mode_menu();

    Element* get_background() const { return background_; }
    Element* get_menu_container() const { return menu_container_; }
    Label* get_version_label() const { return version_label_; }
    Element* get_title() const { return title_; }
    GameOptionsMenu* get_game_options_menu() const { return game_options_menu_; }
    GameModeMenu* get_game_mode_menu() const { return game_mode_menu_; }
    void set_game_mode_menu(GameModeMenu* menu) { game_mode_menu_ = menu; }

private:
    Element* background_ = nullptr;
    Element* menu_container_ = nullptr;
    Label* version_label_ = nullptr;
    Element* title_ = nullptr;
    GameOptionsMenu* game_options_menu_ = nullptr;
    GameModeMenu* game_mode_menu_ = nullptr;
    ContextId context_;
};

using LauncherInitCallback = std::function<void(LauncherMenu*)>;

// Stores the hook; the launcher reads it when it builds its content. Empty
// until the program sets one.
void set_launcher_init_callback(LauncherInitCallback callback);
const LauncherInitCallback& get_launcher_init_callback();

// The first start-up step: the context, the menu, then the hook or the
// default menu. The context stays hidden until the draw hook shows it.
void init_launcher_menu();
ContextId get_launcher_context_id();
// Null before init_launcher_menu.
LauncherMenu* get_launcher_menu();
void update_launcher_menu();

void set_mod_menu_game_id(const std::string& mod_game_id);
const std::string& get_mod_menu_game_id();

// The runtime's ROM check behind ROM selection (xlate::select_rom when
// empty); tests put in results the runtime cannot be made to produce.
using RomCheck = std::function<int(const std::filesystem::path& path, const std::string& game_id)>;
void set_rom_check(RomCheck check);

// The message ROM selection shows for a result code; null for success and
// for codes it does not know.
const char* rom_selection_message(int code);

// Forgets the launcher's globals after the UI's shut-down destroyed its
// context; a process that starts the UI again builds it anew.
void reset_launcher();

} // namespace xlateui
