// The controls tab's page: the bindings of the input layer's profiles and,
// when several players are allowed, the players and their profiles.
//
// Two views. The players view (multiplayer only) shows "Assign players" and
// one card per possible player; the mapping view shows a row per game input
// with its two bindings, the focused row's description, "Reset to defaults"
// and, in single-player mode, the controller/keyboard switch. Single-player
// mode has the mapping view only and no header.
//
// Everything runs on the UI thread but request_render, which the input layer
// calls from the thread that pumps the window's events; the page renders
// again at its next Update, once for any number of requests.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "xlateui/config_page.h"
#include "xlateui/input_types.h"

namespace xlateui {

class BindingButton;
class Button;
class IconToggle;
class Label;
class PlayerCard;

// One game input as the page shows it.
struct GameInputContext {
    std::string name;
    std::string description;
    xlateinput::GameInput input = xlateinput::GameInput::COUNT;
    bool clearable = true;
};

struct GameInputCategory {
    std::string name;
    std::vector<GameInputContext> inputs;
};

// An absolutely placed box a margin larger than its parent on every side;
// scrolled into view, it brings the parent in with the margin to spare.
class ScrollBuffer : public Element {
public:
    ScrollBuffer(ResourceId id, Element* parent, float margin);
    std::string_view get_type_name() const override { return "ScrollBuffer"; }
};

// One row of the mapping view: the input's name, two binding buttons and the
// clear (trash) or reset icon.
class GameInputRow : public Element {
public:
    GameInputRow(ResourceId id, Element* parent, const GameInputContext& context, std::function<void()> on_focus,
                 std::function<void(xlateinput::GameInput, int slot)> on_bind,
                 std::function<void(xlateinput::GameInput, bool reset)> on_reset);
    ~GameInputRow() override;
    std::string_view get_type_name() const override { return "GameInputRow"; }
    void process_event(const Event& event) override;

    // Ends every recording look and sends only the bindings that changed.
    void update_bindings(const std::vector<xlateinput::InputBinding>& bindings);

    xlateinput::GameInput get_input() const { return input_; }
    const std::vector<BindingButton*>& get_binding_buttons() const { return binding_buttons_; }
    Element* get_action_button() const { return action_button_; }
    ScrollBuffer* get_scroll_buffer() const { return scroll_buffer_; }

private:
    // Hands the row its children's focus and hover, heard in their capture
    // phase: focus does not bubble and hover reaches only the element under
    // the pointer. A listener of its own, so its detaching leaves the row's
    // own listeners alone.
    class ChildEvents final : public doc::EventListener {
    public:
        explicit ChildEvents(GameInputRow* row) : row_(row) {}
        void ProcessEvent(doc::Event& event) override;

    private:
        GameInputRow* row_;
    };

    ChildEvents child_events_{this};
    xlateinput::GameInput input_;
    std::vector<xlateinput::InputBinding> shown_bindings_;
    ScrollBuffer* scroll_buffer_ = nullptr;
    std::vector<BindingButton*> binding_buttons_;
    Element* action_button_ = nullptr;
    Style active_style_;
    std::function<void()> on_focus_;
};

class GameInputRowsWrapper : public Element {
public:
    GameInputRowsWrapper(ResourceId id, Element* parent, const GameInputCategory& group, bool is_menu_inputs);
    std::string_view get_type_name() const override { return "GameInputRowsWrapper"; }
    bool is_menu_inputs() const { return is_menu_inputs_; }

private:
    bool is_menu_inputs_;
};

class ConfigPageControls : public ConfigPage {
public:
    ConfigPageControls(ResourceId id, Element* parent);
    ~ConfigPageControls() override;
    std::string_view get_type_name() const override { return "ConfigPageControls"; }
    void process_event(const Event& event) override;

    // Any thread: header, body and footer are rendered again at the next Update.
    void request_render();

    bool is_multiplayer() const { return multiplayer_; }
    bool is_mapping_view() const { return mapping_view_; }
    bool shows_keyboard() const { return show_keyboard_; }
    int get_profile_index() const { return profile_index_; }
    int get_rendered_generation() const { return rendered_generation_; }
    const std::vector<PlayerCard*>& get_player_cards() const { return player_cards_; }
    const std::vector<GameInputRowsWrapper*>& get_row_wrappers() const { return row_wrappers_; }
    const std::vector<GameInputRow*>& get_rows() const { return rows_; }
    IconToggle* get_device_toggle() const { return device_toggle_; }
    Element* get_description() const { return description_; }
    Label* get_editing_label() const { return editing_label_; }
    Button* get_go_back_button() const { return go_back_button_; }
    Button* get_assign_players_button() const { return assign_players_button_; }
    Button* get_reset_button() const { return reset_button_; }

private:
    void render_header();
    void render_body();
    void render_body_players();
    void render_control_mappings();
    void build_mapping_rows(Element* column);
    void remove_player_rows();
    void render_footer();
    void refresh_bindings();
    void collect_game_inputs();
    const GameInputContext* find_game_input(xlateinput::GameInput input) const;
    xlateinput::InputDevice shown_device() const;
    void use_single_player_profile();

    void go_back();
    void assign_players();
    void set_profile(int player, int profile);
    void edit_profile(int player);
    void switch_device(bool keyboard);
    void reset_profile();
    void show_description(xlateinput::GameInput input);
    void bind(xlateinput::GameInput input, int slot);
    void reset_or_clear(xlateinput::GameInput input, bool reset);

    int rendered_generation_ = 0;
    std::atomic<int> requested_generation_{0};
    int selected_player_ = 0;
    int profile_index_ = -1;
    std::size_t player_count_ = 1;
    bool multiplayer_ = false;
    bool mapping_view_ = true;
    bool show_keyboard_ = false;
    bool scanning_ = false;
    bool scanning_menu_input_ = false;
    bool focus_first_binding_ = false;
    bool restore_card_focus_ = false;
    GameInputCategory game_inputs_;
    GameInputCategory menu_inputs_{"Menu Inputs", {}};
    std::vector<PlayerCard*> player_cards_;
    std::vector<Element*> player_rows_;
    // The mapping view's rows, built on its first showing and kept.
    Element* mapping_scroll_ = nullptr;
    std::vector<GameInputRowsWrapper*> row_wrappers_;
    std::vector<GameInputRow*> rows_;
    IconToggle* device_toggle_ = nullptr;
    Element* description_ = nullptr;
    Label* editing_label_ = nullptr;
    std::string editing_text_;
    Button* go_back_button_ = nullptr;
    Button* assign_players_button_ = nullptr;
    Button* reset_button_ = nullptr;
};

// Asks the live controls page, if any, to render again; any thread. The
// page cannot go away during the call.
void request_controls_page_render();
// The live page, for the UI thread; null when there is none.
ConfigPageControls* get_controls_page();

namespace config {
// The controls tab ("controls"): builds the page when shown, may always be
// left, and saves "controls.json" in the configuration folder on every close.
void create_controls_tab(const std::string& name);
} // namespace config

} // namespace xlateui
