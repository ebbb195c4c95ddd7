/*
 * Shows a full-screen overlay where the player picks the built-in game or an enabled mod that
 * brings its own game mode. set_game stores the game's data and empties the list, and the next
 * Update event builds the options, focuses one of them and later scrolls to the selected one.
 * Pressing an option calls back into the menu, which closes itself through the launcher, starts
 * the game with the chosen mode id and hides the contexts. Thumbnails are queued under source
 * names that the options use as well, and the menu remembers those names so that it can release
 * them before a rebuild and on destruction.
 */
#include "xlateui/game_mode_menu.h"

#include <utility>

#include "xlate/mod_system.h"
#include "xlate/runtime.h"
#include "xlateui/button.h"
#include "xlateui/label.h"
#include "xlateui/pulse_color.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

Element* make_div(Element* parent) {
    return get_current_context_id().create_element<Element>(parent, 0u, std::string("div"), false);
}

void build_header(Element* body) {
    Element* header = make_div(body);
    header->set_display(Display::Flex);
    header->set_align_items(AlignItems::Center);
    header->set_justify_content(JustifyContent::Center);
    header->set_height(112, Unit::Dp);
    header->set_width(100, Unit::Percent);
    header->set_gap(16, Unit::Dp);
    get_current_context_id().create_element<Label>(header, "Select Game Mode", Typography{2});
}

// The outer element is capped at 612 dp and scrolls, while the inner one grows with its options
// and handles navigation. The inner one is returned, so clearing its children leaves the scroller
// in place. The cap is 4.5 times the 136 dp set for one option.
Element* build_list(Element* body) {
    Element* scroll = make_div(body);
    scroll->set_position(Position::Relative);
    scroll->set_height_auto();
    scroll->set_max_height(612, Unit::Dp);
    scroll->set_width(100, Unit::Percent);
    scroll->set_overflow_y(Overflow::Scroll);
    Element* list = make_div(scroll);
    list->set_position(Position::Relative);
    list->set_height_auto();
    list->set_width(100, Unit::Percent);
    list->set_as_navigation_container(NavContainerType::Vertical);
    return list;
}

// The launcher menu the game mode menu belongs to.
LauncherMenu* launcher_above(Element* element) {
    for (Element* e = element; e != nullptr; e = e->get_parent()) {
        if (auto* launcher = dynamic_cast<LauncherMenu*>(e)) {
            return launcher;
        }
    }
    // Reached when no ancestor is a launcher. The result can still be null, which close_from
    // checks.
    return get_launcher_menu();
}

void close_from(Element* element) {
    if (LauncherMenu* launcher = launcher_above(element)) {
        launcher->close_game_mode_menu();
    }
}

void build_footer(Element* body) {
    Element* footer = make_div(body);
    footer->set_display(Display::Flex);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_align_items(AlignItems::Center);
    footer->set_height(112, Unit::Dp);
    footer->set_width(100, Unit::Percent);
    footer->set_as_navigation_container(NavContainerType::Horizontal);
    Element* group = make_div(footer);
    group->set_flex_grow(1);
    group->set_flex_shrink(1);
    group->set_flex_basis_auto();
    group->set_display(Display::Flex);
    group->set_flex_direction(FlexDirection::Row);
    group->set_justify_content(JustifyContent::FlexStart);
    group->set_align_items(AlignItems::Center);
    auto* back = get_current_context_id().create_element<Button>(group, "Go back", ButtonStyle::Basic, 48);
    back->set_width_auto();
    back->set_white_space(WhiteSpace::Nowrap);
    // The launcher is looked up from the button when it is pressed, not while the footer is being
    // built.
    back->add_pressed_callback([back] { close_from(back); });
}

} // namespace

// The same string names the queued image and the option's image source, so both sides must build
// it here. The id "abc" gives "?/game/abc/thumb".
std::string game_thumbnail_source(const std::string& game_id) {
    return "?/game/" + game_id + "/thumb";
}

// The "mods" part keeps a mod's image apart from a game's image when both have the same id.
std::string mod_thumbnail_source(const std::string& mod_id) {
    return "?/mods/" + mod_id + "/thumb";
}

// Builds the frame with an empty list; options appear only after set_game and an update.
GameModeMenu::GameModeMenu(ResourceId id, Element* parent)
    : Element(id, parent, event_bit(EventType::MenuAction), "div", false) {
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_position(Position::Absolute);
    set_left(0, Unit::Dp);
    set_top(0, Unit::Dp);
    set_height(100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_background_color(ThemeColor::ModalOverlay);

    body_ = make_div(this);
    body_->set_position(Position::Relative);
    body_->set_height_auto();
    body_->set_width(100, Unit::Percent);
    body_->set_max_width(1376, Unit::Dp);
    body_->set_as_navigation_container(NavContainerType::Vertical);
    build_header(body_);
    list_ = build_list(body_);
    build_footer(body_);
}

GameModeMenu::~GameModeMenu() {
    release_images();
}

// Clearing the names makes a second call harmless, as when a rebuild is followed by destruction.
void GameModeMenu::release_images() {
    for (const std::string& name : queued_images_) {
        release_image(name);
    }
    queued_images_.clear();
}

// The thumbnail is kept as a span, so the caller's bytes must stay valid until make_options copies
// them during a later update. options_ is cleared together with the list's children, because it
// holds plain pointers to them.
void GameModeMenu::set_game(std::string game_id, std::string display_name, std::span<const uint8_t> thumbnail) {
    game_id_ = std::move(game_id);
    display_name_ = std::move(display_name);
    thumbnail_ = thumbnail;
    unhide();
    list_->clear_children();
    options_.clear();
    needs_rebuild_ = true;
    queue_update();
}

// The option is created as a child of list_, and options_ only points to it. The order of calls is
// the order on screen.
void GameModeMenu::add_option(const std::function<void(const std::string&)>& on_chosen, const std::string& mode_id,
                              const std::string& name, const std::string& source) {
    options_.push_back(
        get_current_context_id().create_element<GameModeOption>(list_, on_chosen, mode_id, name, source));
}

// Puts the built-in game first, then each mod that has a custom game mode and is enabled or
// auto-enabled. Focus goes to the latest mode if it is among them, otherwise to the built-in game.
// Images from the previous build are released before new ones are queued under what may be the
// same names.
void GameModeMenu::make_options() {
    release_images();
    const auto on_chosen = [this](const std::string& mode_id) {
        selected_mode_id_ = mode_id;
        start_game_in_mode();
    };
    // An empty id means the built-in game, and it stays empty unless the latest mode is found
    // below.
    selected_mode_id_.clear();
    const std::string latest = xlate::mods::get_latest_game_mode();

    const std::string game_source = game_thumbnail_source(game_id_);
    // Without thumbnail bytes nothing is queued or recorded for release, but the option is still
    // created with the same source name.
    if (!thumbnail_.empty()) {
        queue_image_from_bytes(game_source, std::vector<char>(thumbnail_.begin(), thumbnail_.end()));
        queued_images_.insert(game_source);
    }
    add_option(on_chosen, {}, display_name_, game_source);
    GameModeOption* builtin = options_.back();

    bool matched = false;
    for (const xlate::mods::ModDetails& mod : xlate::mods::get_mod_details(get_mod_menu_game_id())) {
        if (!mod.custom_gamemode ||
            !(xlate::mods::is_mod_enabled(mod.mod_id) || xlate::mods::is_mod_auto_enabled(mod.mod_id))) {
            continue;
        }
        const std::string source = mod_thumbnail_source(mod.mod_id);
        std::vector<char> bytes = xlate::mods::get_mod_thumbnail(mod.mod_id);
        if (!bytes.empty()) {
            queue_image_from_bytes(source, bytes);
            queued_images_.insert(source);
        }
        add_option(on_chosen, mod.mod_id, mod.display_name, source);
        if (!latest.empty() && mod.mod_id == latest) {
            // Must be set before focus(), since on_focus_changed reads the flag and resets it.
            options_.back()->set_instant_scroll(true);
            matched = true;
            options_.back()->focus();
        }
    }
    // Covers both having no latest mode and having one whose mod is no longer listed or enabled.
    if (!matched || latest.empty()) {
        builtin->set_instant_scroll(true);
        builtin->focus();
        return;
    }
    selected_mode_id_ = latest;
}

// Runs when an option is pressed, after its id has been stored. An empty mode id starts the
// built-in game.
void GameModeMenu::start_game_in_mode() {
    // The launcher's close releases the images; the ids are copied first.
    const std::string game_id = game_id_;
    const std::string mode_id = selected_mode_id_;
    close_from(this);
    xlate::start_game(game_id, mode_id);
    hide_all_contexts();
}

void GameModeMenu::process_event(const Event& event) {
    switch (event.type) {
        case EventType::MenuAction: {
            const MenuAction action = std::get<EventMenuAction>(event.payload).action;
            if (action == MenuAction::Back || action == MenuAction::Toggle) {
                close_from(this);
            }
            break;
        }
        case EventType::Update:
            // The work is spread over three updates, each queuing the next. The first builds the
            // options and sets the countdown to 2, the second lowers it to 1, and the third lowers
            // it to 0 and scrolls. The new options thus exist for two updates before their
            // position is used.
            if (needs_rebuild_) {
                make_options();
                needs_rebuild_ = false;
                scroll_countdown_ = 2;
                queue_update();
            } else if (scroll_countdown_ > 0) {
                scroll_countdown_--;
                if (scroll_countdown_ > 0) {
                    queue_update();
                    break;
                }
                for (GameModeOption* option : options_) {
                    // When the built-in game is selected both ids are empty, so its option matches
                    // here too.
                    if (option->get_mode_id() == selected_mode_id_) {
                        option->scroll_into_view(false);
                        break;
                    }
                }
            }
            break;
        default:
            break;
    }
}

GameModeOption::GameModeOption(ResourceId id, Element* parent, std::function<void(const std::string&)> on_chosen,
                               std::string mode_id, std::string name, std::string thumbnail_source)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Update),
              "div", false),
      mode_id_(std::move(mode_id)), on_chosen_(std::move(on_chosen)) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height(136, Unit::Dp);
    set_padding(8, Unit::Dp);
    set_border_left_width(2, Unit::Dp);
    set_border_color(ThemeColor::Transparent);
    set_background_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::Text);
    enable_focus();
    set_tab_index_auto();

    hover_style.set_background_color(ThemeColor::Elevated);
    focus_style.set_color(ThemeColor::SecondaryA80);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");

    const ContextId context = get_current_context_id();
    thumbnail_image_ = context.create_element<Image>(this, thumbnail_source);
    // The minimum sizes stop the flex row from shrinking the image. Its 120 dp plus 8 dp of
    // padding above and below make up the 136 dp height set above.
    for (auto set : {&Style::set_width, &Style::set_height, &Style::set_min_width, &Style::set_min_height}) {
        (thumbnail_image_->*set)(120, Unit::Dp);
    }
    text_column_ = context.create_element<Element>(this, 0u, std::string("div"), false);
    text_column_->set_display(Display::Flex);
    text_column_->set_flex_direction(FlexDirection::Column);
    text_column_->set_justify_content(JustifyContent::Center);
    text_column_->set_align_items(AlignItems::FlexStart);
    text_column_->set_width_auto();
    text_column_->set_margin_left(16, Unit::Dp);
    text_column_->set_padding_top(8, Unit::Dp);
    text_column_->set_padding_bottom(8, Unit::Dp);
    text_column_->set_height(120, Unit::Dp);
    text_column_->set_max_height(120, Unit::Dp);
    text_column_->set_overflow_y(Overflow::Hidden);
    name_label_ = context.create_element<Label>(text_column_, name, Typography{1});
}

void GameModeOption::process_event(const Event& event) {
    translate_control_event(event, {.presses_while_disabled = true, .hovers_while_disabled = true});
}

void GameModeOption::on_pressed() {
    if (on_chosen_) {
        on_chosen_(mode_id_);
    }
}

// The argument is ignored, so this runs on gaining and on losing focus. The instant flag works
// once: the first change jumps to the option, later ones scroll smoothly.
void GameModeOption::on_focus_changed(bool) {
    scroll_into_view(!instant_scroll_);
    instant_scroll_ = false;
    queue_update();
}

// Changes focus_style itself, which is why each option has its own copy. The update queued on a
// focus change leads here.
void GameModeOption::on_update() {
    pulse_focus_style(*this, focus_style);
}

} // namespace xlateui
