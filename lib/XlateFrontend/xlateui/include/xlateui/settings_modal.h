// The settings modal and its two start-up registries: the tabs, in the order
// they are added, and the settings groups behind the config tabs. The shell
// registers both on the main thread before the UI exists and then calls
// finalize; the UI's start-up builds the modal with init_modal, its last
// step. Order errors throw std::runtime_error with a fixed text.
#pragma once

#include <functional>
#include <string>

#include "xlate/config_store.h"
#include "xlateui/modal.h"
#include "xlateui/ui_context.h"

namespace xlateui::config {

using TabCreate = std::function<void(ContextId, Element*)>;
using TabCanClose = std::function<bool(TabCloseContext)>;
using TabOnClose = std::function<void(TabCloseContext)>;

struct ConfigTabEntry {
    std::string name;
    std::string id;
    TabCreate create;
    TabCanClose can_close; // empty: the tab may always be left
    TabOnClose on_close;
};

void add_tab(const std::string& name, const std::string& id, TabCreate create, TabCanClose can_close,
             TabOnClose on_close);
// A group with its tab: the page, the unapplied-changes prompt for a group
// that needs confirmation, and the write on leaving for one that does not.
// The reference stays valid for the whole run.
xlate::config::Config& create_config_tab(const std::string& name, const std::string& id, bool requires_confirmation);
// The first group with the id.
xlate::config::Config& get_config(const std::string& id);
bool has_config(const std::string& id);
// Loads every group in registration order, then "controls.json"; once.
void finalize();
bool is_finalized();
// Builds the modal on the first tab with its quit and close buttons; the
// UI's start-up step, after finalize.
void init_modal();
ContextId get_modal_context_id();
// An id that no tab has leaves the selection.
void set_tab(const std::string& id);
void open();
TabbedModal* get_modal();

// Forgets the tabs, the groups, the loaded flag, the start-up step and the
// modal, whose context the UI's shut-down has destroyed; a process that
// starts the UI again registers everything anew.
void reset_settings();

} // namespace xlateui::config
