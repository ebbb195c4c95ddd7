// The launcher's context and menu, its globals and the image element.
#include <cstdio>
#include <utility>

#include "../core/ui_frame.h"
#include "xlate/game_table.h"
#include "xlate/runtime.h"
#include "xlate/version.h"
#include "xlateui/document.h"
#include "xlateui/game_mode_menu.h"
#include "xlateui/launcher.h"
#include "xlateui/program_config.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

// Written by the start-up (and the shell's callback before it), read by the
// draw hook afterwards: both on the thread that owns the UI, never at once.
struct LauncherGlobals {
    ContextId context = ContextId::null();
    // Not owned: the element is created through the context and never deleted here, so
    // reset_launcher() just forgets it.
    LauncherMenu* menu = nullptr;
    LauncherInitCallback init_callback;
    std::string mod_menu_game_id;
};

// Built on first use, so the shell can set its callback before init_launcher_menu() has run.
LauncherGlobals& globals() {
    static LauncherGlobals g;
    return g;
}

Element* make_div(ContextId context, Element* parent) {
    return context.create_element<Element>(parent, 0u, std::string("div"), false);
}

// Top and left place the element's corner, then the shift by half its own size moves its centre
// there. In a 1280 by 720 parent a 200 by 40 element has its centre at 640, 180 and its corner at
// 540, 160.
void centre_at_quarter_height(Style& style) {
    style.set_position(Position::Absolute);
    style.set_top(25, Unit::Percent);
    style.set_left(50, Unit::Percent);
    style.set_translate_2D(-50, -50, Unit::Percent);
}

// The first registered game; null when none is.
const xlate::GameEntry* first_game() {
    const xlate::GameEntry* first = nullptr;
    // The visitor has no way to stop the walk, so later games are visited too and skipped by the
    // null check. The pointer refers to the registered entry itself, not to a copy.
    xlate::for_each_game([&first](const xlate::GameEntry& game) {
        if (first == nullptr) {
            first = &game;
        }
    });
    return first;
}

} // namespace

Image::Image(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "img", false) {
    set_src(src);
}

// Lays out background, title, menu container and version label as children of this element. The
// container starts empty; the game options menu is put into it later.
LauncherMenu::LauncherMenu(ResourceId id, Element* parent, ContextId context)
    : Element(id, parent, 0, "div", false), context_(context) {
    set_position(Position::Relative);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    set_background_color(ThemeColor::Background1);

    background_ = make_div(context, this);
    background_->set_position(Position::Absolute);
    background_->set_top(0, Unit::Dp);
    background_->set_left(0, Unit::Dp);
    background_->set_height(100, Unit::Percent);
    background_->set_width(100, Unit::Percent);

    title_ = make_div(context, this);
    centre_at_quarter_height(*title_);
    title_->set_width_auto();
    title_->set_height_auto();
    // A child of title_, so no pointer to it is kept: remove_title() deals with the title element
    // alone.
    auto* name = context.create_element<Label>(title_, program_config::get_program_name(), Typography{0});
    name->set_color(ThemeColor::Primary);

    menu_container_ = make_div(context, this);
    menu_container_->set_position(Position::Absolute);
    // No size is set: the four insets of 24 dp make the container fill the launcher less that
    // margin.
    menu_container_->set_top(24, Unit::Dp);
    menu_container_->set_right(24, Unit::Dp);
    menu_container_->set_bottom(24, Unit::Dp);
    menu_container_->set_left(24, Unit::Dp);

    version_label_ =
        context.create_element<Label>(this, "v" + xlate::get_project_version().to_string(), LabelStyle::Normal);
    version_label_->set_position(Position::Absolute);
    version_label_->set_bottom(4, Unit::Dp);
    version_label_->set_left(4, Unit::Dp);
}

// Clearing the pointer makes a second call do nothing.
void LauncherMenu::remove_title() {
    if (title_ != nullptr) {
        remove_child(title_->get_resource_id(), true);
        title_ = nullptr;
    }
}

// The menu is a child of menu_container_, so it has to be removed there and not from this element.
void LauncherMenu::remove_game_options_menu() {
    if (game_options_menu_ != nullptr) {
        menu_container_->remove_child(game_options_menu_->get_resource_id(), true);
        game_options_menu_ = nullptr;
    }
}

// Puts a new menu in place of the current one, so pointers from an earlier call must not be used
// afterwards. It creates the element in the current context, which means that the launcher's
// context has to be open. The mod menu's game id changes along with it.
GameOptionsMenu* LauncherMenu::init_game_options_menu(const std::string& game_id, const std::string& mod_game_id,
                                                      const std::string& display_name,
                                                      std::span<const uint8_t> thumbnail,
                                                      GameOptionsMenuLayout layout) {
    if (game_options_menu_ != nullptr) {
        menu_container_->remove_child(game_options_menu_->get_resource_id(), false);
    }
    game_options_menu_ = get_current_context_id().create_element<GameOptionsMenu>(menu_container_, game_id, mod_game_id,
                                                                                  display_name, thumbnail, layout);
    set_mod_menu_game_id(mod_game_id);
    return game_options_menu_;
}

// Used when the shell has set no callback. With no game registered it logs and returns, leaving
// the launcher without an options menu.
void LauncherMenu::init_default_game_options_menu() {
    const xlate::GameEntry* game = first_game();
    if (game == nullptr) {
        std::fprintf(stderr, "[brx][ui] no game is registered - the launcher has no game options menu\n");
        return;
    }
    GameOptionsMenu* menu = init_game_options_menu(game->game_id, game->mod_game_id, game->display_name,
                                                   game->thumbnail, GameOptionsMenuLayout::Center);
    set_mod_menu_game_id(game->mod_game_id);
    menu->add_default_options();
}

void LauncherMenu::open_game_mode_menu(const std::string& game_id, const std::string& display_name,
                                       std::span<const uint8_t> thumbnail) {
    // Hidden and not removed, so that close_game_mode_menu() can bring the same menu back.
    if (game_options_menu_ != nullptr) {
        game_options_menu_->hide();
    }
    // Created on the first opening and reused after that; set_game() then switches it to the
    // requested game.
    if (game_mode_menu_ == nullptr) {
        game_mode_menu_ = get_current_context_id().create_element<GameModeMenu>(this);
    }
    game_mode_menu_->set_game(game_id, display_name, thumbnail);
}

void LauncherMenu::close_game_mode_menu() {
    if (game_mode_menu_ != nullptr) {
        game_mode_menu_->hide();
        game_mode_menu_->release_images();
    }
    if (game_options_menu_ != nullptr) {
        game_options_menu_->unhide();
        // Focus goes back to the start option, if there is one, so that navigation continues in
        // the menu that is now visible.
        if (GameOption* start = game_options_menu_->get_start_option()) {
            start->focus();
        }
    }
}

void set_launcher_init_callback(LauncherInitCallback callback) {
    globals().init_callback = std::move(callback);
}

const LauncherInitCallback& get_launcher_init_callback() {
    return globals().init_callback;
}

// Creates the context, fills it while it is open and only then registers the hooks, so an update
// through them finds a finished menu. The context and menu globals are set before the callback
// runs, so the getters already work inside it.
void init_launcher_menu() {
    LauncherGlobals& g = globals();
    const ContextId context = create_context();
    g.context = context;
    context.open();
    g.menu = context.create_element<LauncherMenu>(context.get_root_element(), context);
    // A callback replaces the default menu entirely: it has to create the game options menu itself
    // if it wants one.
    if (g.init_callback) {
        g.init_callback(g.menu);
    } else {
        g.menu->init_default_game_options_menu();
    }
    context.close();

    UiStateLock lock(ui_state_mutex());
    // The current set is copied, changed in two places and installed whole, which keeps the
    // entries of the other menus. The lock covers both the read and the write, so no change made
    // under it in between is lost.
    UiMenus menus = ui_menus();
    menus.launcher_context = [] { return get_launcher_context_id(); };
    menus.update_launcher = [] { update_launcher_menu(); };
    install_ui_menus(std::move(menus));
}

ContextId get_launcher_context_id() {
    return globals().context;
}

LauncherMenu* get_launcher_menu() {
    return globals().menu;
}

// Opening and closing the context is the whole update. If it is already open, it is left to
// whoever opened it, who also closes it.
void update_launcher_menu() {
    const ContextId context = globals().context;
    if (context.open_if_not_open()) {
        context.close();
    }
}

void set_mod_menu_game_id(const std::string& mod_game_id) {
    globals().mod_menu_game_id = mod_game_id;
}

// Returns a reference to the global itself, so a later set_mod_menu_game_id() shows through it;
// copy the string to keep the old id.
const std::string& get_mod_menu_game_id() {
    return globals().mod_menu_game_id;
}

// Forgets the context and menu without destroying them and takes the two hooks out again. The init
// callback is kept, so another init_launcher_menu() uses it once more.
void reset_launcher() {
    LauncherGlobals& g = globals();
    g.context = ContextId::null();
    g.menu = nullptr;
    g.mod_menu_game_id.clear();
    UiStateLock lock(ui_state_mutex());
    UiMenus menus = ui_menus();
    menus.launcher_context = nullptr;
    menus.update_launcher = nullptr;
    install_ui_menus(std::move(menus));
}

} // namespace xlateui
