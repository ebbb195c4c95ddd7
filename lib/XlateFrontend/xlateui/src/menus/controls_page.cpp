// The controls page: its two views, their renders and callbacks, the live
// page for the input layer, and the controls tab.
#include "xlateui/controls_page.h"

#include <map>
#include <mutex>

#include "xlate/runtime.h"
#include "xlateui/assign_players_modal.h"
#include "xlateui/binding_button.h"
#include "xlateui/borders.h"
#include "xlateui/button.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_controls_file.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_scan.h"
#include "xlateui/label.h"
#include "xlateui/player_card.h"
#include "xlateui/settings_modal.h"
#include "xlateui/toggle.h"
#include "xlateui/ui_context.h"

namespace xlateui {

namespace {

using xlateinput::GameInput;
using xlateinput::InputDevice;

// Guards the live page: it is set and cleared under it, and the input
// layer's render request runs under it, so the page outlives the call.
std::mutex g_page_mutex;
// Not owned: the constructor stores the page here and the destructor clears it, so it is null
// while no page exists.
ConfigPageControls* g_page = nullptr;

Element* make_div(Element* parent) {
    return get_current_context_id().create_element<Element>(parent, 0u, std::string("div"), false);
}

} // namespace

// Nothing is drawn here. The call raises the page's request counter, and the page renders itself
// at a later Update event. The mutex is not recursive, so this must not be called by code that
// already holds it.
void request_controls_page_render() {
    std::lock_guard lock(g_page_mutex);
    if (g_page != nullptr) {
        g_page->request_render();
    }
}

// The lock covers reading the pointer, not using it. The caller must make sure the page is not
// destroyed while it works with the result, which may also be null.
ConfigPageControls* get_controls_page() {
    std::lock_guard lock(g_page_mutex);
    return g_page;
}

ConfigPageControls::ConfigPageControls(ResourceId id, Element* parent) : ConfigPage(id, parent, 0) {
    {
        std::lock_guard lock(g_page_mutex);
        g_page = this;
    }
    // The mode is read once and kept for the life of the page. Single player starts in the mapping
    // view and stays there, as it has no cards to go back to; multiplayer starts with the player
    // cards.
    multiplayer_ = !xlateinput::is_single_player_mode();
    player_count_ = multiplayer_ ? static_cast<std::size_t>(xlateinput::get_max_players()) : 1;
    mapping_view_ = !multiplayer_;
    set_as_navigation_container(NavContainerType::Vertical);
    render_header();
    render_body();
    render_footer();
    // Starts the update chain: process_event queues the next Update each time it handles one, so
    // without this first call neither finished scans nor render requests would be noticed.
    queue_update();
}

ConfigPageControls::~ConfigPageControls() {
    std::lock_guard lock(g_page_mutex);
    // A new page may have registered itself before the old one is destroyed. Clearing without this
    // check would then unregister the new page.
    if (g_page == this) {
        g_page = nullptr;
    }
}

// Touches only an atomic counter, so it can be called from a thread other than the UI's. Requests
// made between two updates merge: a counter going from 3 to 5 causes one render.
void ConfigPageControls::request_render() {
    requested_generation_.fetch_add(1, std::memory_order_acq_rel);
}

void ConfigPageControls::process_event(const Event& event) {
    if (event.type != EventType::Update) {
        return;
    }
    // The end of a scan is found by polling. bind sets scanning_, and the first update at which
    // the input layer no longer scans clears it, so the rows are refreshed once per scan.
    if (scanning_ && !xlateinput::is_scanning_input()) {
        scanning_ = false;
        refresh_bindings();
        if (scanning_menu_input_) {
            // The modal's prompts show the glyphs of the menu inputs.
            if (TabbedModal* modal = config::get_modal()) {
                modal->update_prompts();
            }
        }
    }
    // The value loaded here, not a later one, is recorded as rendered. If 5 is loaded and a
    // request raises the counter to 6 during the render, the next update sees 6 against 5 and
    // renders again.
    const int requested = requested_generation_.load(std::memory_order_acquire);
    if (requested != rendered_generation_) {
        rendered_generation_ = requested;
        render_header();
        render_body();
        render_footer();
    }
    // Queued on every Update, whether or not anything was rendered, to keep the polling above
    // alive.
    queue_update();
}

// The label and buttons are made the first time their view needs them, then hidden and unhidden as
// the view changes. The null checks cover a view that has not been shown yet.
void ConfigPageControls::render_header() {
    if (!multiplayer_) {
        remove_header();
        return;
    }
    add_header();
    header->set_as_navigation_container(NavContainerType::Horizontal);
    const ContextId ui = get_current_context_id();
    if (mapping_view_) {
        const std::string text = "Editing: " + xlateinput::get_profile_name(profile_index_);
        // The text is compared with the last one set, so that rendering again for the same profile
        // does not touch the label.
        if (editing_label_ == nullptr) {
            editing_label_ = ui.create_element<Label>(header->left, text, LabelStyle::Large);
        } else if (text != editing_text_) {
            editing_label_->set_text(text);
        }
        editing_text_ = text;
        editing_label_->unhide();
        if (go_back_button_ == nullptr) {
            go_back_button_ = ui.create_element<Button>(header->right, "Go back", ButtonStyle::Tertiary, 72);
            go_back_button_->add_pressed_callback([this] { go_back(); });
            go_back_button_->set_nav_wrap(true);
        }
        go_back_button_->unhide();
        if (assign_players_button_ != nullptr) {
            assign_players_button_->hide();
        }
        return;
    }
    if (editing_label_ != nullptr) {
        editing_label_->hide();
    }
    if (assign_players_button_ == nullptr) {
        assign_players_button_ = ui.create_element<Button>(header->right, "Assign players", ButtonStyle::Primary, 72);
        assign_players_button_->add_pressed_callback([this] { assign_players(); });
        assign_players_button_->set_nav_wrap(true);
    }
    if (go_back_button_ != nullptr) {
        go_back_button_->hide();
    }
    assign_players_button_->unhide();
}

// Chooses between the two views, which share body->left. The right column holds only the
// description, so the card view hides it.
void ConfigPageControls::render_body() {
    if (multiplayer_ && !mapping_view_) {
        body->right->set_display(Display::None);
        render_body_players();
        return;
    }
    // A render of the view already shown only refreshes its bindings: any
    // style or text set again would lay the whole page out again.
    if (mapping_scroll_ != nullptr && mapping_scroll_->get_display() != Display::None) {
        // The mapping rows are visible only if the last render was of this view, because
        // render_body_players hides them. Coming from the cards therefore takes the full path
        // below.
        refresh_bindings();
        return;
    }
    body->right->set_display(Display::Flex);
    body->set_as_navigation_container(NavContainerType::Horizontal);
    render_control_mappings();
    if (description_ == nullptr) {
        description_ = get_current_context_id().create_element<Element>(body->right, 0u, std::string("p"), true);
    }
    // Clears the description left from the last visit, which may belong to another input.
    description_->set_text("");
}

// Cards are children of the rows, so removing a row ends the use of its cards too. Both vectors
// hold plain pointers and have to be emptied together with the elements.
void ConfigPageControls::remove_player_rows() {
    for (Element* row : player_rows_) {
        body->left->remove_child(row->get_resource_id(), true);
    }
    player_rows_.clear();
    player_cards_.clear();
}

// Rebuilds all cards on every render, so changes to the players show up without updating single
// cards. The mapping rows, by contrast, are only hidden.
void ConfigPageControls::render_body_players() {
    body->set_as_navigation_container(NavContainerType::Horizontal);
    body->set_max_height(100, Unit::Percent);
    Element* column = body->left;
    column->set_display(Display::Block);
    column->set_padding_top(0, Unit::Dp);
    column->set_padding_bottom(0, Unit::Dp);
    column->set_padding_right(64, Unit::Dp);
    column->set_padding_left(64, Unit::Dp);
    column->set_as_navigation_container(NavContainerType::VerticalGrid);
    column->set_position(Position::Relative);
    column->set_height_auto();
    column->set_max_height(100, Unit::Percent);
    column->set_overflow_y(Overflow::Auto);
    // The mapping view's rows stay for the next time it is shown.
    if (mapping_scroll_ != nullptr) {
        mapping_scroll_->set_display(Display::None);
    }
    remove_player_rows();

    const ContextId ui = get_current_context_id();
    Element* row = nullptr;
    // Lays the players out four to a row. Six players give rows starting at 0 and 4, the second
    // with cards 4 and 5 and two fillers. Three players give one row that stops after the third
    // card, with no filler, so the cards are centred.
    for (std::size_t start = 0; start < player_count_; start += 4) {
        row = make_div(column);
        player_rows_.push_back(row);
        row->set_as_navigation_container(NavContainerType::HorizontalGrid);
        row->set_display(Display::Flex);
        row->set_flex_direction(FlexDirection::Row);
        row->set_justify_content(JustifyContent::Center);
        row->set_align_items(AlignItems::Center);
        row->set_width(100, Unit::Percent);
        row->set_height_auto();
        row->set_gap(64, Unit::Dp);
        row->set_margin_bottom(-64, Unit::Dp);
        for (std::size_t i = 0; i < 4; i++) {
            const std::size_t e = start + i;
            const bool few = player_count_ < 5;
            if (few && e >= player_count_) {
                break;
            }
            // With five or more players, any index below 4 has a player, so the last test decides
            // for later rows. With five players, index 4 gets a card and 5 to 7 get fillers.
            if (few || e < 4 || e < player_count_) {
                auto* card = ui.create_element<PlayerCard>(row, static_cast<int>(e), false);
                card->on_profile_selected = [this](int player, int profile) { set_profile(player, profile); };
                card->on_edit_profile = [this](int player) { edit_profile(player); };
                if (e == 0) {
                    card->set_nav_wrap(true);
                }
                player_cards_.push_back(card);
            } else {
                // The row centres its content, so without fillers the cards of a short last row
                // would not line up with the columns above.
                Element* filler = make_div(row);
                filler->set_width(256, Unit::Dp);
            }
        }
    }
    // After the loop, row is the last one made, and its negative margin is undone. It is null if
    // there were no players to lay out.
    if (row != nullptr) {
        row->set_margin_bottom(0, Unit::Dp);
    }
    // Set by go_back and used once, so later renders do not pull focus back. The card is looked up
    // by player number, which equals its position in player_cards_; the range check covers a
    // selection that has no card.
    if (restore_card_focus_) {
        restore_card_focus_ = false;
        if (selected_player_ >= 0 && static_cast<std::size_t>(selected_player_) < player_cards_.size()) {
            PlayerCard* card = player_cards_[static_cast<std::size_t>(selected_player_)];
            card->focus_requested = true;
            card->queue_update();
        }
    }
}

// Sets again every style that render_body_players changed on the shared column, since whatever was
// left out would carry over from the card view.
void ConfigPageControls::render_control_mappings() {
    Element* column = body->left;
    remove_player_rows();
    column->set_display(Display::Block);
    column->set_padding(0, Unit::Dp);
    column->set_as_navigation_container(NavContainerType::Vertical);
    column->set_position(Position::Relative);
    column->set_height(100, Unit::Percent);
    column->set_max_height(100, Unit::Percent);
    column->set_overflow_y(Overflow::Auto);
    if (mapping_scroll_ == nullptr) {
        build_mapping_rows(column);
    }
    mapping_scroll_->set_display(Display::Block);
    refresh_bindings();
    // Set by edit_profile and used once, after the rows exist and show their bindings. Without the
    // flag, each switch to this view would move the focus.
    if (focus_first_binding_ && !rows_.empty()) {
        if (!rows_.front()->get_binding_buttons().empty()) {
            rows_.front()->get_binding_buttons().front()->focus();
        }
        focus_first_binding_ = false;
    }
}

// Once per page: the game inputs do not change while it lives, and which
// profile the rows show is only a matter of their bindings.
void ConfigPageControls::build_mapping_rows(Element* column) {
    Element* scroll = make_div(column);
    mapping_scroll_ = scroll;
    scroll->set_display(Display::Block);
    scroll->set_width(100, Unit::Percent);
    scroll->set_max_height(100, Unit::Percent);
    scroll->set_overflow_y(Overflow::Scroll);
    scroll->set_as_navigation_container(NavContainerType::VerticalGrid);
    scroll->set_padding_left(8, Unit::Dp);
    scroll->set_padding_right(8, Unit::Dp);

    // Has to run before the loop, which reads the two lists it fills.
    collect_game_inputs();
    const ContextId ui = get_current_context_id();
    // Game inputs come first, then menu inputs, and an empty group gets no wrapper. Comparing the
    // address with menu_inputs_ marks the menu wrapper, which refresh_bindings later finds through
    // is_menu_inputs.
    for (GameInputCategory* group : {&game_inputs_, &menu_inputs_}) {
        if (group->inputs.empty()) {
            continue;
        }
        auto* wrapper = ui.create_element<GameInputRowsWrapper>(scroll, *group, group == &menu_inputs_);
        row_wrappers_.push_back(wrapper);
        for (const GameInputContext& input : group->inputs) {
            // The first callback receives no argument, so it captures its own input; the other two
            // are told which input they concern. They hold the page's this pointer and lead to
            // show_description, bind and reset_or_clear.
            auto* row = ui.create_element<GameInputRow>(
                wrapper, input, [this, which = input.input] { show_description(which); },
                [this](GameInput which, int slot) { bind(which, slot); },
                [this](GameInput which, bool reset) { reset_or_clear(which, reset); });
            row->set_as_navigation_container(NavContainerType::HorizontalGrid);
            rows_.push_back(row);
        }
    }
}

void ConfigPageControls::render_footer() {
    if (multiplayer_ && !mapping_view_) {
        remove_footer();
        return;
    }
    add_footer();
    footer->set_as_navigation_container(NavContainerType::Horizontal);
    // The reset button also serves as the sign that the footer's controls have been made, because
    // it is created in both modes, while the device switch exists only in single player.
    if (reset_button_ != nullptr) {
        // Made once; the switch only follows the device shown.
        if (device_toggle_ != nullptr) {
            device_toggle_->set_checked(show_keyboard_);
        }
        return;
    }
    const ContextId ui = get_current_context_id();
    // In multiplayer the device follows from the player being edited, as shown_device does, so
    // there is nothing to switch.
    if (!multiplayer_) {
        device_toggle_ = ui.create_element<IconToggle>(footer->left, "icons/Cont.svg", "icons/Keyboard.svg", true);
        // Set before the callback is added, so the starting state does not trigger switch_device.
        device_toggle_->set_checked(show_keyboard_);
        device_toggle_->add_checked_callback([this](bool on) { switch_device(on); });
    }
    reset_button_ = ui.create_element<Button>(footer->right, "Reset to defaults", ButtonStyle::Warning, 72);
    reset_button_->add_pressed_callback([this] { reset_profile(); });
}

// Works out the profile from the device switch on each refresh, so switch_device only has to
// change the flag. The selected player is always 0 here, which is what bind then passes to the
// scan.
void ConfigPageControls::use_single_player_profile() {
    selected_player_ = 0;
    profile_index_ =
        show_keyboard_ ? xlateinput::get_sp_keyboard_profile_index() : xlateinput::get_sp_controller_profile_index();
}

// In multiplayer the input layer is asked each time rather than a stored kind being used, so the
// answer follows selected_player_ and that player's present device.
InputDevice ConfigPageControls::shown_device() const {
    if (multiplayer_) {
        return xlateinput::get_player_device_kind(static_cast<uint32_t>(selected_player_), false);
    }
    return show_keyboard_ ? InputDevice::Keyboard : InputDevice::Controller;
}

// The common path for showing changed bindings after a scan, reset, clear or device switch. The
// order matters: the profile index is settled first, then which groups are visible, then the
// margins that depend on that, and last the bindings.
void ConfigPageControls::refresh_bindings() {
    if (!multiplayer_) {
        use_single_player_profile();
    } else if (!mapping_view_) {
        // The card view shows no binding rows, and render_control_mappings refreshes them when the
        // mapping view comes up.
        return;
    }
    for (GameInputRowsWrapper* wrapper : row_wrappers_) {
        if (wrapper->is_menu_inputs()) {
            // The menus read the keyboard by fixed keys, so a keyboard
            // profile has no menu bindings to edit.
            if (shown_device() == InputDevice::Keyboard) {
                wrapper->hide();
            } else {
                wrapper->unhide();
            }
            // build_mapping_rows makes at most one wrapper for menu inputs, so the search can end
            // here.
            break;
        }
    }
    // Found after the hiding above, since only visible groups count. With both shown, the game
    // group gets 8 on top and the menu group 8 below. With the menu group hidden, the game group
    // is both first and last and gets both.
    GameInputRowsWrapper* first = nullptr;
    GameInputRowsWrapper* last = nullptr;
    for (GameInputRowsWrapper* wrapper : row_wrappers_) {
        if (wrapper->get_display() != Display::None) {
            first = first != nullptr ? first : wrapper;
            last = wrapper;
        }
    }
    // Each margin set once to its value: a change, even one undone, lays
    // the whole page out again.
    for (GameInputRowsWrapper* wrapper : row_wrappers_) {
        wrapper->set_margin_top(wrapper == first ? 8 : 0, Unit::Dp);
        wrapper->set_margin_bottom(wrapper == last ? 8 : 0, Unit::Dp);
    }
    // One copy under the input mutex: a scan finishing on the main thread
    // writes the profile meanwhile.
    const xlateinput::ProfileBindings copied = xlateinput::copy_bindings(profile_index_);
    // Regroups the copy by input, so each row can find its own. The copy is indexed by the numeric
    // value of the input, and only inputs in the two lists are taken.
    std::map<GameInput, std::vector<xlateinput::InputBinding>> bindings;
    for (const GameInputCategory* group : {&game_inputs_, &menu_inputs_}) {
        for (const GameInputContext& input : group->inputs) {
            const auto& slots = copied[static_cast<std::size_t>(input.input)];
            bindings[input.input] = {slots.begin(), slots.end()};
        }
    }
    for (GameInputRow* row : rows_) {
        const auto it = bindings.find(row->get_input());
        if (it != bindings.end()) {
            row->update_bindings(it->second);
        }
    }
}

// Clears both lists first, so a second call would not double the entries. Hidden inputs are left
// out, which means they get no row and find_game_input returns null for them.
void ConfigPageControls::collect_game_inputs() {
    game_inputs_.inputs.clear();
    menu_inputs_.inputs.clear();
    for (std::size_t i = 0; i < xlateinput::kGameInputCount; i++) {
        const auto input = static_cast<GameInput>(i);
        if (xlateinput::is_game_input_hidden(input)) {
            continue;
        }
        GameInputContext context{xlateinput::get_game_input_display_name(input),
                                 xlateinput::get_game_input_description(input), input,
                                 xlateinput::is_game_input_clearable(input)};
        (xlateinput::is_menu_input(input) ? menu_inputs_ : game_inputs_).inputs.push_back(std::move(context));
    }
}

// The result points into one of the two lists and is valid only until collect_game_inputs fills
// them again. Null means the input is in neither.
const GameInputContext* ConfigPageControls::find_game_input(GameInput input) const {
    for (const GameInputCategory* group : {&game_inputs_, &menu_inputs_}) {
        for (const GameInputContext& context : group->inputs) {
            if (context.input == input) {
                return &context;
            }
        }
    }
    return nullptr;
}

// Only changes the state and asks for a render; the view switches at the next update that sees the
// request, not inside the button's own callback. selected_player_ is kept, so the card of the
// player just edited gets the focus.
void ConfigPageControls::go_back() {
    mapping_view_ = false;
    restore_card_focus_ = true;
    request_render();
}

void ConfigPageControls::assign_players() {
    // Assignment is started only if there are too few players, and is handed to
    // post_player_table_change rather than called directly. The modal opens in either case.
    if (!xlateinput::has_minimum_players()) {
        post_player_table_change(xlateinput::start_player_assignment);
    }
    open_assign_players_modal();
}

// A profile is stored for a player together with a device kind, so for a player without a device
// there is nothing to store it under and the choice is dropped.
void ConfigPageControls::set_profile(int player, int profile) {
    const InputDevice kind = xlateinput::get_player_device_kind(static_cast<uint32_t>(player), false);
    if (kind != InputDevice::NoDevice) {
        xlateinput::set_player_profile_index(player, profile, kind);
    }
}

void ConfigPageControls::edit_profile(int player) {
    selected_player_ = player;
    const InputDevice kind = xlateinput::get_player_device_kind(static_cast<uint32_t>(player), false);
    // Without a device there is no profile to look up, so the page stays on the cards.
    if (kind == InputDevice::NoDevice) {
        return;
    }
    profile_index_ = xlateinput::get_player_profile_index(player, kind);
    // All the state the mapping view reads is set before the render is requested: the player, the
    // profile, the view and the wish to focus the first binding.
    mapping_view_ = true;
    focus_first_binding_ = true;
    request_render();
}

// Reached only from the single player switch. The refresh picks the profile for the new device and
// shows or hides the menu inputs to match.
void ConfigPageControls::switch_device(bool keyboard) {
    show_keyboard_ = keyboard;
    refresh_bindings();
}

// The device is passed along with the profile because the defaults depend on it. The refresh then
// shows the restored bindings.
void ConfigPageControls::reset_profile() {
    xlateinput::reset_profile_bindings(profile_index_, shown_device());
    refresh_bindings();
}

// render_body creates the description after the rows, so a row callback that ran that early would
// find it null. An input that is not in the lists clears the text.
void ConfigPageControls::show_description(GameInput input) {
    if (description_ == nullptr) {
        return;
    }
    const GameInputContext* context = find_game_input(input);
    description_->set_text(context != nullptr ? context->description : std::string());
}

// Only starts the scan and returns. The new binding arrives later, and process_event sees the end
// of the scan and refreshes the rows. Whether it was a menu input is remembered until then,
// because only those also change the modal's prompts.
void ConfigPageControls::bind(GameInput input, int slot) {
    xlateinput::start_scanning_input(selected_player_, input, slot, shown_device());
    scanning_ = true;
    scanning_menu_input_ = xlateinput::is_menu_input(input);
}

// Resetting one input needs the device to find its defaults; clearing removes bindings and needs
// only the profile.
void ConfigPageControls::reset_or_clear(GameInput input, bool reset) {
    if (reset) {
        xlateinput::reset_input_bindings(profile_index_, shown_device(), input);
    } else {
        xlateinput::clear_input_bindings(profile_index_, input);
    }
    refresh_bindings();
}

namespace config {

// Registers the tab with two callbacks: one creates the page when the tab's content is built, the
// other writes the controls file when the tab closes. The page's own methods change bindings only
// through the input layer and never save, so the close callback is where this code stores the
// edits.
void create_controls_tab(const std::string& name) {
    add_tab(
        name, "controls",
        [](ContextId context, Element* parent) { context.create_element<ConfigPageControls>(parent); }, {},
        [](TabCloseContext) {
            xlateinput::save_controls_file(xlate::get_config_path() / xlateinput::kControlsFileName);
        });
}

} // namespace config

} // namespace xlateui
