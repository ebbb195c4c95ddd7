#include "xlateui/drop_install.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "xlate/mod_system.h"
#include "xlate/mods/installer.h"
#include "xlate/runtime.h"
#include "xlateui/input_services.h"
#include "xlateui/mod_menu.h"
#include "xlateui/prompt.h"
#include "xlateui/settings_modal.h"
#include "xlateui/ui_context.h"
#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += '\n';
        }
        text += line;
    }
    return text;
}

void show_install_errors(const std::vector<std::string>& messages) {
    open_info_prompt("Error Installing Mods", join_lines(messages), "OK", {}, ButtonStyle::Tertiary);
}

// The scan opens what was just installed and applies "mods.json" again;
// without it an overwrite, which closed every mod, would leave none opened
// for the rest of the run. Whatever context the caller has open is closed
// around it, since the mod menu's refresh opens its own.
void refresh_mods() {
    const ContextId previous = try_close_current_context();
    xlate::scan_mods();
    // Scanned already: the mod menu, when one exists, only lists again.
    ModMenu::request_refresh(false);
    if (previous != ContextId::null()) {
        previous.open();
    }
}

// A failed move leaves the old file in place; the user is told, not left
// believing the mod was installed.
void commit(const xlate::mods::ModInstallation& installation) {
    std::vector<std::string> messages;
    xlate::mods::finish_mod_installation(installation, messages);
    refresh_mods();
    if (!messages.empty()) {
        show_install_errors(messages);
    }
}

std::vector<OverwriteEntry> overwrite_entries(const xlate::mods::ModInstallation& installation) {
    std::vector<OverwriteEntry> entries;
    for (const xlate::mods::ModInstallEntry& entry : installation.entries) {
        if (!entry.target_exists) {
            continue;
        }
        OverwriteEntry line{"?", entry.display_name, {}, entry.mod_id, xlate::Version(0, 0, 0), entry.version};
        const std::string old_id = xlate::mods::get_mod_id_from_filename(entry.target_path.filename());
        if (!old_id.empty()) {
            if (const auto details = xlate::mods::get_mod_details_by_id(old_id)) {
                line.old_name = details->display_name;
                line.old_id = details->mod_id;
                line.old_version = details->version;
            }
        }
        entries.push_back(std::move(line));
    }
    return entries;
}

void ask_to_overwrite(const xlate::mods::ModInstallation& installation, const std::vector<OverwriteEntry>& entries) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const OverwriteEntry& entry : entries) {
        lines.push_back(overwrite_line(entry));
    }
    // Each action keeps its own copy: the prompt may drop either first.
    auto confirm = [kept = installation] {
        xlate::mods::close_mods();
        commit(kept);
    };
    auto cancel = [kept = installation] {
        std::vector<std::string> messages;
        xlate::mods::cancel_mod_installation(kept, messages);
    };
    open_choice_prompt("Overwrite Mods?", join_lines(lines), "Overwrite", "Cancel", std::move(confirm),
                       std::move(cancel), ButtonStyle::Success, ButtonStyle::Danger, true);
}

} // namespace

std::string overwrite_line(const OverwriteEntry& entry) {
    const std::string old_version = entry.old_version.to_string();
    const std::string new_version = entry.new_version.to_string();
    if (entry.old_name == entry.new_name) {
        return entry.new_name + " (" + old_version + " -> " + new_version + ")";
    }
    return entry.old_name + " (" + old_version + ") -> " + entry.new_name + " (" + new_version + ")";
}

void drop_files(const std::list<std::filesystem::path>& paths) {
    if (xlateinput::runtime_services().is_game_started()) {
        return;
    }
    config::set_tab("mods");
    hide_all_contexts();
    config::open();
    open_notification("Installing Mods", "Please Wait");
    xlate::mods::ModInstallation installation;
    xlate::mods::start_mod_installation({paths.begin(), paths.end()}, installation);
    close_prompt();

    if (!installation.errors.empty()) {
        show_install_errors(installation.errors);
        std::vector<std::string> messages;
        xlate::mods::cancel_mod_installation(installation, messages);
        return;
    }
    const std::vector<OverwriteEntry> entries = overwrite_entries(installation);
    if (entries.empty()) {
        commit(installation);
        return;
    }
    ask_to_overwrite(installation, entries);
}

} // namespace xlateui
