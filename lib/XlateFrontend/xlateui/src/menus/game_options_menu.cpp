// The game options menu of the launcher and its rows.
#include <utility>

#include "xlate/mod_system.h"
#include "xlate/rom_check.h"
#include "xlate/runtime.h"
#include "xlateui/launcher.h"
#include "xlateui/pulse_color.h"
#include "xlateui/settings_modal.h"
#include "xlateui/theme.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

constexpr float kLayoutMarginDp = 24;

// Center leaves the switch and shares the final return, which also serves as the fallback.
JustifyContent justify_for(GameOptionsMenuLayout layout) {
    switch (layout) {
        case GameOptionsMenuLayout::Left:
            return JustifyContent::FlexStart;
        case GameOptionsMenuLayout::Right:
            return JustifyContent::FlexEnd;
        case GameOptionsMenuLayout::Center:
            break;
    }
    return JustifyContent::Center;
}

// Left and Right pin the menu to a bottom corner. For Center, left is a share of the parent's
// width while the translation is a share of the menu's own. In a parent 1000 dp wide the menu is
// 500 wide, starts at 500 and moves back 250, so it spans 250 to 750.
void place_menu(Style& style, GameOptionsMenuLayout layout) {
    switch (layout) {
        case GameOptionsMenuLayout::Left:
            style.set_left(kLayoutMarginDp, Unit::Dp);
            style.set_bottom(kLayoutMarginDp, Unit::Dp);
            return;
        case GameOptionsMenuLayout::Right:
            style.set_right(kLayoutMarginDp, Unit::Dp);
            style.set_bottom(kLayoutMarginDp, Unit::Dp);
            return;
        case GameOptionsMenuLayout::Center:
            break;
    }
    style.set_left(50, Unit::Percent);
    style.set_bottom(25, Unit::Percent);
    style.set_translate_2D(-50, 0, Unit::Percent);
}

// The search starts at the element itself and falls back to the global launcher, which may be
// null.
LauncherMenu* launcher_of(Element* element) {
    for (Element* e = element; e != nullptr; e = e->get_parent()) {
        if (auto* launcher = dynamic_cast<LauncherMenu*>(e)) {
            return launcher;
        }
    }
    return get_launcher_menu();
}

} // namespace

GameOption::GameOption(ResourceId id, Element* parent, std::string label, std::function<void()> pressed_callback,
                       GameOptionsMenuLayout layout)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false),
      label_text_(std::move(label)), pressed_callback_(std::move(pressed_callback)) {
    set_opacity(1);
    set_cursor(Cursor::Pointer);
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    set_justify_content(justify_for(layout));
    set_height_auto();
    set_width(100, Unit::Percent);
    set_padding(16, Unit::Dp);
    set_border_radius(theme_radius_small, Unit::Dp);
    set_background_color(ThemeColor::Transparent);
    set_color(ThemeColor::TextDim);

    hover_style.set_background_color(ThemeColor::Elevated);
    hover_style.set_color(ThemeColor::TextActive);
    focus_style.set_background_color(ThemeColor::Elevated);
    focus_style.set_color(ThemeColor::TextActive);
    disabled_style.set_tab_index_none();
    disabled_style.set_cursor(Cursor::None);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_background_color(ThemeColor::Transparent);
    disabled_hover_style.set_opacity(0.5f);
    disabled_hover_style.set_background_color(ThemeColor::Transparent);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    // Applies while both states are on, keeping the background transparent where the plain hover
    // style would raise it.
    add_style(&disabled_hover_style, {"disabled", "hover"});

    // Reads the member, because the label parameter was moved from in the initializer list.
    label_ = get_current_context_id().create_element<Label>(this, label_text_, Typography{3});
}

// One row looks focused at a time, whatever order the focus and blur of a
// launcher that is hidden and shown again arrive in.
void GameOption::drop_sibling_focus() {
    if (Element* menu = get_parent()) {
        for (Element* sibling : menu->get_children()) {
            // The cast leaves children of other types alone. Only the style is switched off; the
            // real focus is not moved.
            if (sibling != this && sibling->is_style_enabled("focus") && dynamic_cast<GameOption*>(sibling)) {
                sibling->set_style_enabled("focus", false);
            }
        }
    }
}

void GameOption::set_label(std::string text) {
    label_text_ = std::move(text);
    label_->set_text(label_text_);
}

void GameOption::set_pressed_callback(std::function<void()> callback) {
    pressed_callback_ = std::move(callback);
}

void GameOption::process_event(const Event& event) {
    translate_control_event(event);
}

// A row created with a null callback does nothing when pressed until set_pressed_callback gives it
// one.
void GameOption::on_pressed() {
    if (pressed_callback_) {
        pressed_callback_();
    }
}

// Losing focus needs no work here. Gaining it queues the update that leads to the pulse in
// on_update.
void GameOption::on_focus_changed(bool focused) {
    if (focused) {
        drop_sibling_focus();
        queue_update();
    }
}

void GameOption::on_update() {
    pulse_focus_style(*this, focus_style);
}

// rom_valid_ is worked out from the member game_id_, since the parameter has been moved from by
// then; game_id_ must therefore stay declared before it. The ROM is checked once here, and
// afterwards only start_action changes the flag. The thumbnail is a span, so its bytes have to
// outlive their use by the menu.
GameOptionsMenu::GameOptionsMenu(ResourceId id, Element* parent, std::string game_id, std::string mod_game_id,
                                 std::string display_name, std::span<const uint8_t> thumbnail,
                                 GameOptionsMenuLayout layout)
    : Element(id, parent, 0, "div", false), game_id_(std::move(game_id)), mod_game_id_(std::move(mod_game_id)),
      display_name_(std::move(display_name)), thumbnail_(thumbnail), rom_valid_(xlate::is_rom_valid(game_id_)),
      layout_(layout) {
    set_position(Position::Absolute);
    set_display(Display::Flex);
    set_height_auto();
    set_width(50, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_gap(8, Unit::Dp);
    set_align_items(AlignItems::Center);
    place_menu(*this, layout);
    set_as_navigation_container(NavContainerType::Vertical);
    set_navigation_flag(true);
}

// The menu element is the parent of the row, and options_ and the returned pointer only refer to
// it.
GameOption* GameOptionsMenu::add_option(const std::string& label, std::function<void()> pressed_callback) {
    auto* option =
        get_current_context_id().create_element<GameOption>(this, label, std::move(pressed_callback), layout_);
    options_.push_back(option);
    return option;
}

GameOption* GameOptionsMenu::add_start_game_or_load_rom_option(const std::string& load_rom_label,
                                                               const std::string& start_game_label) {
    // Created without a callback because the callback needs the row's own pointer, which exists
    // only after this call. It is set a few lines below.
    GameOption* row = add_option(rom_valid_ ? start_game_label : load_rom_label, nullptr);
    row->set_nav_wrap(true);
    // The UI's focus upkeep finds the first key's target by the attribute.
    row->set_attribute("autofocus", "");
    get_current_context_id().set_autofocus_element(row);
    // The label is captured as a copy, since the reference parameter is gone by the time the row
    // is pressed.
    row->set_pressed_callback([this, row, start_game_label] { start_action(row, start_game_label); });
    start_option_ = row;
    return row;
}

// While the ROM is not valid, a press only asks for one. Accepting it changes the label from, say,
// "Load ROM" to "Start Game", and it takes another press to start.
void GameOptionsMenu::start_action(GameOption* row, const std::string& start_game_label) {
    if (!rom_valid_) {
        select_rom([this, row, start_game_label](bool accepted) {
            // A refused or cancelled selection leaves the flag and the label as they were, so the
            // next press asks again.
            if (!accepted) {
                return;
            }
            rom_valid_ = true;
            ContextId launcher = get_launcher_context_id();
            if (launcher == ContextId::null()) {
                launcher = get_current_context_id();
            }
            // The label is changed with the launcher's context open. It is closed again only if it
            // was opened here, so a caller that already had it open keeps it.
            const bool opened = launcher.open_if_not_open();
            row->set_label(start_game_label);
            if (opened) {
                launcher.close();
            }
        });
        return;
    }
    // Has to come before the game mode menu opens, because that menu lists mods for the id set
    // here.
    set_mod_menu_game_id(mod_game_id_);
    // With at least one custom game mode the launcher lets the player choose. If there is none, or
    // no launcher is found, control falls through and the game starts directly with an empty mode
    // id.
    if (xlate::mods::count_custom_gamemodes(mod_game_id_, false) != 0) {
        if (LauncherMenu* launcher = launcher_of(this)) {
            launcher->open_game_mode_menu(game_id_, display_name_, thumbnail_);
            return;
        }
    }
    xlate::start_game(game_id_, {});
    hide_all_contexts();
}

// The tab is captured as a bare pointer, so it must outlive the row. The callers below pass string
// literals, which last for the whole run.
GameOption* GameOptionsMenu::add_settings_tab_option(const std::string& label, const char* tab) {
    return add_option(label, [this, tab] {
        set_mod_menu_game_id(mod_game_id_);
        // The settings modal lives in a context of its own: the row's
        // context is closed while it is asked to change.
        ReopenContextOnExit set_aside;
        // The order matters: the tab is picked first, and everything is hidden before
        // config::open, or the settings would be hidden along with the launcher.
        config::set_tab(tab);
        hide_all_contexts();
        config::open();
    });
}

GameOption* GameOptionsMenu::add_setup_controls_option(const std::string& label) {
    return add_settings_tab_option(label, "controls");
}

GameOption* GameOptionsMenu::add_settings_option(const std::string& label) {
    return add_settings_tab_option(label, "general");
}

GameOption* GameOptionsMenu::add_mods_option(const std::string& label) {
    return add_settings_tab_option(label, "mods");
}

GameOption* GameOptionsMenu::add_exit_option(const std::string& label) {
    return add_option(label, [] { xlate::quit(); });
}

// Rows appear in the order they are added, as the menu is a flex column. The start row comes first
// and is also the one given autofocus.
void GameOptionsMenu::add_default_options() {
    add_start_game_or_load_rom_option("Load ROM", "Start Game");
    add_setup_controls_option("Controls");
    add_settings_option("Settings");
    add_mods_option("Mods");
    add_exit_option("Exit");
}

} // namespace xlateui
