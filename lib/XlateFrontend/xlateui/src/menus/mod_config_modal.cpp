// A mod's own settings: the page in a modal of its own, the close that
// applies the settings and switches the mod's texture pack, and the install
// dialog of the mod menu.
#include <cstdio>

#include "glint/glint_context.h"
#include "mod_menu_context.h"
#include "xlateui/borders.h"
#include "xlateui/button.h"
#include "xlateui/config_page.h"
#include "xlateui/label.h"
#include "xlateui/mod_details_panel.h"
#include "xlateui/mod_menu.h"
#include "xlateui/modal.h"
#include "xlateui/program_config.h"
#include "xlateui/settings_page.h"
#include "xlateui/texture_pack_option.h"

namespace xlateui {

namespace {

// Built on the UI thread by the first configure request, kept for the run.
Modal* g_config_modal = nullptr;

// Returns the one shared modal, building it on first use. The context that was open before is
// closed for the build and opened again afterwards, so the caller finds the thread as it left it.
Modal* config_modal() {
    if (g_config_modal == nullptr) {
        // Making a context needs none open on the thread.
        const ContextId previous = try_close_current_context();
        const ContextId context = create_context();
        run_in_context(context, [&] {
            g_config_modal = context.create_element<Modal>(context.get_root_element(), context, ModalType::Settings);
        });
        if (previous != ContextId::null()) {
            previous.open();
        }
    }
    return g_config_modal;
}

} // namespace

// Null until the first configure request has built the modal; unlike config_modal() it never
// creates one.
Modal* get_mod_config_modal() {
    return g_config_modal;
}

// Drops the pointer and destroys nothing. The next configure request then builds a new modal.
void forget_mod_config_modal() {
    g_config_modal = nullptr;
}

// Refills the shared modal with the selected mod's settings and opens it. Nothing happens without
// a selection or when the mod has no config.
void ModMenu::mod_configure_requested() {
    if (selected_index_ < 0) {
        return;
    }
    const xlate::mods::ModDetails details = mod_details_[selected_index_];
    xlate::config::Config* config = xlate::mods::get_mod_config(details.mod_id);
    if (config == nullptr) {
        return;
    }
    Modal* modal = config_modal();
    // Declared outside the lambda because the button is focused in a second run, after the modal
    // has been opened.
    Button* back = nullptr;
    run_in_context(modal->get_context(), [&] {
        const ContextId context = modal->get_context();
        // The modal is kept for the run and can outlive this menu. The weak pointer tells whether
        // the menu still exists before the captured this is used.
        modal->set_on_close_callback([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired()) {
                config_modal_closed();
            }
        });
        Container* left = modal->get_header()->left;
        left->set_padding(16, Unit::Dp);
        left->set_padding_left(20, Unit::Dp);
        left->set_gap(24, Unit::Dp);
        left->set_flex_grow(1);
        left->set_flex_shrink(1);
        left->set_flex_basis(100, Unit::Percent);
        // The modal is reused, so the previous mod's button and title have to go first, or each
        // request would add another set.
        left->clear_children();
        back = context.create_element<Button>(left, "Back", ButtonStyle::Secondary, 48);
        back->add_pressed_callback([modal] { modal->close(); });
        // Back takes two steps: the first press moves the focus to the Back button, a press while
        // it has the focus closes the modal. It is set again on each request because the captured
        // button is a new one each time.
        modal->set_menu_action_callback(
            MenuAction::Back,
            [modal, back, context] {
                if (context.get_focused_element() == back) {
                    modal->close();
                } else {
                    back->focus();
                }
            },
            "");
        context.create_element<Label>(left, details.display_name, Typography{2});
        Element* body = modal->get_body();
        body->clear_children();
        auto* page = context.create_element<ConfigPageOptionsMenu>(body, config, false);
        // Game threads read the values through the mod API meanwhile.
        page->set_write_guard([](const std::function<void()>& write) { xlate::mods::write_mod_settings(write); });
    });
    modal->open();
    run_in_context(modal->get_context(), [&] { back->focus(); });
}

// Called when the modal closes: applies the edits, returns the focus to the configure button and
// then switches the texture pack to match.
void ModMenu::config_modal_closed() {
    if (selected_index_ < 0) {
        return;
    }
    xlate::config::Config* config = xlate::mods::get_mod_config(mod_details_[selected_index_].mod_id);
    if (config == nullptr) {
        return;
    }
    // Has to come before the loop below, which reads the applied values. It goes through the same
    // write function as the page's guard, as game threads may be reading.
    xlate::mods::write_mod_settings([config] { config->apply_pending_changes(); });
    details_panel_->get_configure_button()->focus();
    for (const xlate::config::ConfigOption& option : config->get_schema().options) {
        // Stops at the first texture pack option, so a mod with several of them is switched by
        // that one alone.
        if (apply_texture_pack_option(option, config->get_option_value(option.id))) {
            break;
        }
    }
}

// The result says whether this is a texture pack option, not whether anything was queued: it is
// true even with no mod selected or a value of an unsuitable type.
bool ModMenu::apply_texture_pack_option(const xlate::config::ConfigOption& option,
                                        const xlate::config::ConfigValue& value) {
    if (!renderer::check_hd_texture_pack_option(option, true)) {
        return false;
    }
    if (selected_index_ < 0) {
        return true;
    }
    const xlate::mods::ModDetails& details = mod_details_[selected_index_];
    // Stays empty when the option's type and the value held don't agree or are neither bool nor
    // enum; then the pack is left as it is.
    std::optional<bool> on;
    if (option.type == xlate::config::ConfigOptionType::Bool && std::holds_alternative<bool>(value)) {
        on = std::get<bool>(value);
    } else if (option.type == xlate::config::ConfigOptionType::Enum && std::holds_alternative<uint32_t>(value)) {
        // Entry 0 of an enum counts as off and any other as on, so a value of 2 enables the pack
        // just as 1 does.
        on = std::get<uint32_t>(value) != 0;
    }
    if (on.has_value()) {
        if (*on) {
            renderer::queue_secondary_texture_pack_enable(details.mod_id);
        } else {
            renderer::queue_secondary_texture_pack_disable(details.mod_id);
        }
    }
    return true;
}

void open_mod_install_dialog(const std::function<void(bool, const std::list<std::filesystem::path>&)>& done) {
    open_multiple_files_dialog(done);
}

} // namespace xlateui
