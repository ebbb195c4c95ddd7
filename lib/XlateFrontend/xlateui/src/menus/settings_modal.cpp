/*
 * Builds the settings modal from tabs registered at start-up and gives the rest of the UI a way to
 * open it. Registration only fills two lists; finalize then loads the stored values and installs a
 * start-up step, and that step creates the modal, hands it the recorded tabs and publishes the
 * menu hooks. Calls out of that order throw: init_modal needs finalize, and opening or switching
 * tabs needs init_modal. The callbacks of a group's tab carry its id and look the group up on each
 * call.
 */
#include "xlateui/settings_modal.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "../core/ui_frame.h"
#include "xlate/runtime.h"
#include "xlateui/borders.h"
#include "xlateui/config_page.h"
#include "xlateui/general_settings.h"
#include "xlateui/icon_button.h"
#include "xlateui/input_controls_file.h"
#include "xlateui/input_services.h"
#include "xlateui/prompt.h"
#include "xlateui/settings_page.h"
#include "xlateui/ui_state.h"

namespace xlateui::config {

namespace {

struct ConfigEntry {
    std::string id;
    xlate::config::Config config;
};

// Filled and finalized on the main thread before the UI exists, read only
// afterwards. Groups sit behind pointers, so references to them survive
// later registrations.
std::vector<ConfigTabEntry> g_tabs;
std::vector<std::unique_ptr<ConfigEntry>> g_configs;
// Raised at the end of finalize and lowered by reset_settings; init_modal refuses to run while it
// is false.
bool g_loaded = false;
// Null until init_modal and again after reset_settings, which forgets the pointer without
// destroying the modal.
TabbedModal* g_modal = nullptr;

constexpr const char* kNoModal = "Config modal has not been initialized.";

TabbedModal& modal_or_throw() {
    if (g_modal == nullptr) {
        throw std::runtime_error(kNoModal);
    }
    return *g_modal;
}

// Linear search in registration order, so with duplicate ids the earliest entry is the one found.
ConfigEntry* find_config(const std::string& id) {
    for (const auto& entry : g_configs) {
        if (entry->id == id) {
            return entry.get();
        }
    }
    return nullptr;
}

void create_page(const std::string& id, ContextId context, Element* parent) {
    ConfigEntry* entry = find_config(id);
    if (entry == nullptr) {
        throw std::runtime_error("No config with ID '" + id + "' has been added to the config modal.");
    }
    // The page keeps this pointer to the group, which stays valid until reset_settings clears the
    // entries.
    context.create_element<ConfigPageOptionsMenu>(parent, &entry->config, true);
}

// Runs after the answer has settled the pending changes. Only an attempt to close the whole modal
// is carried on here; on any other context the modal stays open.
void close_modal_after_answer(TabCloseContext context) {
    if (context == TabCloseContext::ModalClose) {
        modal_or_throw().close();
    }
}

// Returning false refuses the close, and the prompt's answer takes over from there. The prompt
// appears only if the group needs confirmation and has something pending. Its callbacks run after
// this function has returned, hence the captures by value.
bool can_close_group(const std::string& id, const std::string& name, TabCloseContext context) {
    xlate::config::Config& group = get_config(id);
    if (!group.requires_confirmation() || !group.has_pending_changes()) {
        return true;
    }
    open_choice_prompt(
        name + " options have unapplied changes.", "Would you like to apply or discard the changes?", "Apply",
        "Discard",
        [id, context] {
            get_config(id).apply_pending_changes();
            close_modal_after_answer(context);
        },
        [id, context] {
            get_config(id).discard_pending_changes();
            close_modal_after_answer(context);
        },
        ButtonStyle::Success, ButtonStyle::Danger, true);
    return false;
}

// A group that needs confirmation is skipped because can_close_group has already had its changes
// applied or discarded.
void on_close_group(const std::string& id) {
    xlate::config::Config& group = get_config(id);
    if (!group.requires_confirmation()) {
        group.apply_pending_changes();
    }
}

void quit_action() {
    if (xlateinput::runtime_services().is_game_started()) {
        open_quit_game_prompt();
    } else {
        xlateinput::runtime_services().quit();
    }
}

// Runs the work with the modal's context open, whichever context the caller
// has open (a launcher row's callback has its own, the draw hook's Escape
// none): that one is closed first and opened again afterwards, outside the
// UI-state lock, which comes before any context's.
void in_modal_context(const std::function<void()>& work) {
    // Dereferences g_modal unchecked, so callers must test it first, as set_tab and open do.
    const ContextId context = g_modal->get_context();
    const ContextId previous = try_close_current_context();
    // Declared before the lock and the Close guard, so it is destroyed last: the modal's context
    // closes, the lock is released, and only then does the caller's context open again. That order
    // holds when the work throws too.
    struct Reopen {
        ContextId previous;
        ~Reopen() {
            if (previous != ContextId::null()) {
                previous.open();
            }
        }
    } reopen{previous};
    UiStateLock lock(ui_state_mutex());
    context.open();
    struct Close {
        ContextId context;
        ~Close() { context.close(); }
    } close{context};
    work();
}

// The UI's last start-up step: the modal, then the draw hook's way to it.
void start_settings_modal() {
    init_modal();
    UiStateLock lock(ui_state_mutex());
    // Takes the installed hooks, replaces two and puts the set back, all under one lock, so the
    // other menus' hooks survive. load_styles_and_menus has released the lock before it runs this
    // step.
    UiMenus menus = ui_menus();
    // Asks for g_modal on each call, so after reset_settings the hook answers with the null
    // context.
    menus.settings_context = [] { return g_modal != nullptr ? g_modal->get_context() : ContextId::null(); };
    menus.open_settings = [] { open(); };
    install_ui_menus(std::move(menus));
}

} // namespace

// Only records the tab; init_modal passes the list on, so a tab added after that does not reach
// the modal.
void add_tab(const std::string& name, const std::string& id, TabCreate create, TabCanClose can_close,
             TabOnClose on_close) {
    g_tabs.push_back(ConfigTabEntry{name, id, std::move(create), std::move(can_close), std::move(on_close)});
}

xlate::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation) {
    g_configs.push_back(
        std::make_unique<ConfigEntry>(ConfigEntry{id, xlate::config::Config(name, id, requires_confirmation)}));
    add_tab(
        name, id, [id](ContextId context, Element* parent) { create_page(id, context, parent); },
        [id, name](TabCloseContext context) { return can_close_group(id, name, context); },
        [id](TabCloseContext) { on_close_group(id); });
    return g_configs.back()->config;
}

xlate::config::Config& get_config(const std::string& id) {
    ConfigEntry* entry = find_config(id);
    if (entry == nullptr) {
        throw std::runtime_error("Could not find config with ID '" + id + "'.");
    }
    return entry->config;
}

bool has_config(const std::string& id) {
    return find_config(id) != nullptr;
}

void finalize() {
    if (g_loaded) {
        throw std::runtime_error("Configurations have already been loaded.");
    }
    // If a load throws, g_loaded stays false and the start-up step is not installed.
    for (const auto& entry : g_configs) {
        entry->config.load();
    }
    xlateinput::load_controls_file(xlate::get_config_path() / xlateinput::kControlsFileName);
    g_loaded = true;
    set_startup_step(StartupStep::SettingsModal, start_settings_modal);
}

bool is_finalized() {
    return g_loaded;
}

void init_modal() {
    if (!g_loaded) {
        throw std::runtime_error("Configurations have not been loaded. Call xlateui::config::finalize() first.");
    }
    if (g_modal != nullptr) {
        throw std::runtime_error("Config modal has already been initialized.");
    }
    g_modal = TabbedModal::create(ModalType::Settings);
    const ContextId context = g_modal->get_context();
    // Elements are created in the open context, so it stays open until the tabs and header buttons
    // are in place.
    context.open();
    for (const ConfigTabEntry& tab : g_tabs) {
        g_modal->add_tab(tab.name, tab.id, tab.create, tab.can_close, tab.on_close);
    }
    g_modal->set_selected_tab(0);
    Element* right = g_modal->get_header()->right;
    auto* quit = context.create_element<IconButton>(right, "icons/Quit.svg", ButtonStyle::Basic, 56);
    quit->add_pressed_callback(quit_action);
    auto* close = context.create_element<IconButton>(right, "icons/X.svg", ButtonStyle::Basic, 56);
    close->add_pressed_callback([] { modal_or_throw().close(); });
    context.close();
}

ContextId get_modal_context_id() {
    return modal_or_throw().get_context();
}

void set_tab(const std::string& id) {
    // Without a modal no tab can be found, so the error names the id instead of using kNoModal.
    if (g_modal == nullptr) {
        throw std::runtime_error("No tab with ID '" + id + "' has been added to the config modal.");
    }
    // The tab being left may change its page or open the prompt.
    in_modal_context([&id] { g_modal->set_selected_tab(id); });
}

void open() {
    TabbedModal& modal = modal_or_throw();
    in_modal_context([&modal] { modal.open(); });
}

TabbedModal* get_modal() {
    return &modal_or_throw();
}

// Returns to the state before registration. References handed out by create_config_tab and
// get_config dangle afterwards. The emptied start-up step is skipped by load_styles_and_menus.
void reset_settings() {
    g_tabs.clear();
    g_configs.clear();
    reset_main_volume();
    g_loaded = false;
    g_modal = nullptr;
    set_startup_step(StartupStep::SettingsModal, nullptr);
}

} // namespace xlateui::config
