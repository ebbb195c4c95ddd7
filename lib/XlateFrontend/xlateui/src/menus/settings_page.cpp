/*
 * Shows one config group as a list of option rows beside a description pane, with an Apply footer
 * if the group needs confirmation. Edits in a row come back through a callback and reach the group
 * through write, which lets an optional guard wrap the change. In the other direction, an update
 * event that queues its own successor reads the changes recorded by the group and refreshes the
 * rows concerned. The page holds the group by plain pointer, so the group must outlive it.
 */
#include "xlateui/settings_page.h"

#include <cstdio>

#include "xlateui/borders.h"
#include "xlateui/button.h"

namespace xlateui {

namespace {

using xlate::config::ConfigOptionType;
using xlate::config::OptionUpdateKind;

// The event types the page asks for; process_event has a case for each, so a new case there needs
// its bit here.
constexpr uint32_t kPageEvents =
    event_bit(EventType::Hover) | event_bit(EventType::Update) | event_bit(EventType::MenuAction);

// Picks the row class by option type and returns null for a type outside the four cases, which the
// caller skips. The index travels with the id so that the row can address its option in the group.
ConfigOptionElement* make_row(ContextId context, Element* list, const xlate::config::Config& config, std::size_t index,
                              const OptionChangedCallback& on_change, const OptionFocusedCallback& on_focus) {
    const xlate::config::ConfigOption& option = config.get_option(index);
    switch (option.type) {
        case ConfigOptionType::Enum:
            return context.create_element<ConfigOptionEnum>(list, option.id, index, &config, on_change, on_focus);
        case ConfigOptionType::Number:
            return context.create_element<ConfigOptionNumber>(list, option.id, index, &config, on_change, on_focus);
        case ConfigOptionType::String:
            return context.create_element<ConfigOptionString>(list, option.id, index, &config, on_change, on_focus);
        case ConfigOptionType::Bool:
            return context.create_element<ConfigOptionBool>(list, option.id, index, &config, on_change, on_focus);
    }
    return nullptr;
}

} // namespace

ConfigPageOptionsMenu::ConfigPageOptionsMenu(ResourceId id, Element* parent, xlate::config::Config* config,
                                             bool markup_descriptions)
    : ConfigPage(id, parent, kPageEvents), config_(config), markup_descriptions_(markup_descriptions) {
    set_as_navigation_container(NavContainerType::Vertical);
    render_config_options();
    description_ = get_current_context_id().create_element<Element>(body->right, 0u, std::string("p"), true);
    description_->set_typography(Typography{7});
    description_->set_line_height(28, Unit::Dp);
    description_->set_padding(8, Unit::Dp);
    // Needs description_, so it comes after the element is created.
    show_description({});
    if (config_->requires_confirmation()) {
        render_confirmation_footer();
    }
    // Starts the polling: process_option_changes queues the next update each time it runs.
    queue_update();
}

void ConfigPageOptionsMenu::render_config_options() {
    const ContextId context = get_current_context_id();
    Element* column = body->left;
    column->clear_children();
    column->set_padding(0, Unit::Dp);
    column->set_display(Display::Block);
    column->set_position(Position::Relative);
    column->set_height(100, Unit::Percent);

    auto* list = context.create_element<Element>(column, 0u, std::string("div"), false);
    list->set_display(Display::Block);
    list->set_width(100, Unit::Percent);
    // Minimum and maximum together pin the list to the column's height, so a long list scrolls
    // inside it instead of stretching the page.
    list->set_min_height(100, Unit::Percent);
    list->set_max_height(100, Unit::Percent);
    list->set_padding(16, Unit::Dp);
    list->set_overflow_y(Overflow::Auto);
    list->set_as_navigation_container(NavContainerType::Vertical);

    // The old pointers refer to rows that clear_children has just removed from the column.
    option_elements_.clear();
    on_option_focus_ = [this](const std::string& option_id) { config_option_focused(option_id); };
    on_option_change_ = [this](const std::string& option_id, ConfigValueVariant value) {
        config_option_changed(option_id, std::move(value));
    };
    const std::size_t count = config_->get_schema().options.size();
    for (std::size_t i = 0; i < count; ++i) {
        ConfigOptionElement* row = make_row(context, list, *config_, i, on_option_change_, on_option_focus_);
        // A skipped option leaves no gap, so positions in option_elements_ can differ from option
        // indices; find_row therefore searches by id.
        if (row == nullptr) {
            continue;
        }
        // Applies the disabled and hidden states already in force, since process_option_changes
        // only handles recorded changes.
        row->refresh_enabled();
        row->refresh_hidden();
        option_elements_.push_back(row);
    }
}

void ConfigPageOptionsMenu::render_confirmation_footer() {
    ConfigHeaderFooter* bar = add_footer();
    bar->set_as_navigation_container(NavContainerType::Horizontal);
    apply_button_ = get_current_context_id().create_element<Button>(bar->right, "Apply", ButtonStyle::Secondary, 48);
    // Starts disabled; the update event enables it as soon as the group reports pending changes.
    apply_button_->set_enabled(false);
    apply_button_->set_nav_selected(true);
    apply_button_->add_pressed_callback([this] {
        write([this] { config_->apply_pending_changes(); });
        // Asks the group again instead of assuming that nothing is left pending.
        apply_button_->set_enabled(config_->has_pending_changes());
    });
}

// Empty text blanks the pane, which is how construction and the end of a hover use it.
void ConfigPageOptionsMenu::show_description(std::string_view text) {
    if (markup_descriptions_) {
        description_->set_input_text(text);
    } else {
        description_->set_text(text);
    }
}

void ConfigPageOptionsMenu::config_option_focused(const std::string& option_id) {
    // Remembered so that a later change to this option's description can refresh the pane.
    description_option_id_ = option_id;
    show_description(config_->get_schema().get_option_by_id(option_id).description);
}

void ConfigPageOptionsMenu::config_option_changed(const std::string& option_id, ConfigValueVariant value) {
    // The lambda captures the arguments by reference, so a write guard has to run it before
    // returning.
    write([&] { config_->set_option_value(option_id, value); });
    if (config_->requires_confirmation() && apply_button_ != nullptr) {
        apply_button_->set_enabled(config_->has_pending_changes());
    }
}

ConfigOptionElement* ConfigPageOptionsMenu::find_row(const std::string& option_id) const {
    for (ConfigOptionElement* row : option_elements_) {
        if (row->get_option_id() == option_id) {
            return row;
        }
    }
    return nullptr;
}

// The menu action's counterpart to the Apply button; it does nothing for a group without
// confirmation.
void ConfigPageOptionsMenu::apply() {
    if (config_->requires_confirmation()) {
        write([this] { config_->apply_pending_changes(); });
    }
}

// Each change the page makes to the group passes through here. A guard, if set, receives the
// change and is responsible for calling it; otherwise it runs directly.
void ConfigPageOptionsMenu::write(const std::function<void()>& change) {
    if (write_guard_) {
        write_guard_(change);
    } else {
        change();
    }
}

void ConfigPageOptionsMenu::process_event(const Event& event) {
    switch (event.type) {
        case EventType::MenuAction:
            if (std::get<EventMenuAction>(event.payload).action == MenuAction::Apply) {
                apply();
            }
            break;
        case EventType::Update:
            // Catches pending changes made or settled outside this page, and touches the button
            // only when its state really differs.
            if (apply_button_ != nullptr && apply_button_->is_enabled() != config_->has_pending_changes()) {
                apply_button_->set_enabled(config_->has_pending_changes());
            }
            process_option_changes();
            break;
        case EventType::Hover:
            if (!std::get<EventHover>(event.payload).active) {
                show_description({});
            }
            break;
        default:
            break;
    }
}

void ConfigPageOptionsMenu::process_option_changes() {
    // Queues the next pass first, so polling goes on whatever this pass finds.
    queue_update();
    // Works on a copy, so the loop does not depend on the group's own list while rows are being
    // refreshed.
    const std::vector<xlate::config::OptionUpdate> updates = config_->get_updates();
    for (const xlate::config::OptionUpdate& update : updates) {
        const std::string& option_id = config_->get_option(update.option_index).id;
        ConfigOptionElement* row = find_row(option_id);
        // Happens for an option that got no row in render_config_options; its update is logged and
        // dropped, and the rest still run.
        if (row == nullptr) {
            std::printf("Failed to update conf option: '%s'\n", option_id.c_str());
            continue;
        }
        // Null for the other row classes, for which the two enum-only kinds below are ignored.
        auto* enum_row = dynamic_cast<ConfigOptionEnum*>(row);
        for (const OptionUpdateKind kind : update.kinds) {
            switch (kind) {
                case OptionUpdateKind::DisabledState:
                    row->refresh_enabled();
                    break;
                case OptionUpdateKind::HiddenState:
                    row->refresh_hidden();
                    break;
                case OptionUpdateKind::DisabledReason:
                    if (enum_row != nullptr) {
                        enum_row->refresh_disabled_reason();
                    }
                    break;
                case OptionUpdateKind::DisabledEnumValues:
                    if (enum_row != nullptr) {
                        enum_row->refresh_enum_option_states();
                    }
                    break;
                case OptionUpdateKind::Value:
                    row->refresh_value();
                    break;
                case OptionUpdateKind::Description:
                    // The pane shows one option at a time, so a change to any other description
                    // must not overwrite it.
                    if (description_option_id_ == option_id) {
                        show_description(config_->get_option(update.option_index).description);
                    }
                    break;
            }
        }
    }
    // Without this the next update event would apply the same changes again.
    config_->clear_updates();
}

} // namespace xlateui
