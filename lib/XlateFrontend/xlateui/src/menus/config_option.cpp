/*
 * Builds the settings rows for the options of a config, one element class per kind of value. The
 * base class makes the name label, follows the hidden state and reports which option has focus,
 * while each derived constructor then adds the control that fits its variant: radio, slider, text
 * input or toggle. Values travel from the config through shown_value into the control, and user
 * edits go back through the control's callback to report_change. The refresh methods read the
 * config afresh on each call and store nothing, so they have to be called again after the config
 * changes.
 */
#include "xlateui/config_option.h"

#include <stdexcept>

#include "xlateui/label.h"
#include "xlateui/radio.h"
#include "xlateui/slider.h"
#include "xlateui/text_input.h"
#include "xlateui/toggle.h"

namespace xlateui {

namespace {

constexpr Typography kNameRow{4};
constexpr Typography kReasonRow{6};

// Returns a reference in both cases, so the fallback has to be a static vector: a local one would
// be gone by the time the caller looped over it. An option of another kind therefore acts like an
// enum with no choices.
const std::vector<xlate::config::ConfigOptionEnumOption>& enum_values(const xlate::config::ConfigOption& option) {
    static const std::vector<xlate::config::ConfigOptionEnumOption> none;
    const auto* e = std::get_if<xlate::config::ConfigOptionEnum>(&option.variant);
    return e != nullptr ? e->options : none;
}

} // namespace

// The config pointer is kept and read by later refreshes, so the config must outlive this element.
// Focus and Hover are the events asked for here, and process_event handles just those two.
ConfigOptionElement::ConfigOptionElement(ResourceId id, Element* parent, std::string option_id,
                                         std::size_t option_index, const xlate::config::Config* config,
                                         OptionChangedCallback on_change, OptionFocusedCallback on_focus)
    : Element(id, parent, event_bit(EventType::Focus) | event_bit(EventType::Hover), "div", false),
      option_id_(std::move(option_id)), option_index_(option_index), config_(config), on_change_(std::move(on_change)),
      on_focus_(std::move(on_focus)) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_padding(12, Unit::Dp);
    set_height_auto();
    set_width(100, Unit::Percent);
    set_as_navigation_container(NavContainerType::Spatial);

    const std::string& name = option().name;
    name_label_ = get_current_context_id().create_element<Label>(this, name, kNameRow);
    // The label is made even for an empty name, because the derived constructors set its margin
    // without a null check. An unnamed option gives up its top padding instead.
    if (name.empty()) {
        set_padding_top(0, Unit::Dp);
    } else {
        name_label_->set_margin_bottom(8, Unit::Dp);
    }
    // Comes after the set_display call above, since a hidden option has to end up with
    // Display::None.
    refresh_hidden();
}

// Display and enabled state change together: the row leaves the layout and is disabled too.
// Showing it again restores Flex, the same display the constructor sets.
void ConfigOptionElement::refresh_hidden() {
    const bool hidden = config_->is_option_hidden(option_index_);
    set_display(hidden ? Display::None : Display::Flex);
    set_enabled(!hidden);
}

// When the config requires confirmation, the controls show the pending value, otherwise the
// current one. The derived refresh_value methods all read through here, so the choice is made in
// one place.
ConfigValueVariant ConfigOptionElement::shown_value() const {
    return config_->requires_confirmation() ? config_->get_pending_option_value(option_id_)
                                            : config_->get_option_value(option_id_);
}

// Gives child controls a callback that reports this row's option when they gain focus; losing
// focus is ignored. The lambda holds this, so it must not be called after the row is destroyed.
std::function<void(bool)> ConfigOptionElement::focus_reporter() const {
    return [this](bool focused) {
        if (focused) {
            on_focus_(option_id_);
        }
    };
}

void ConfigOptionElement::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus:
            // The event also arrives with active false, when focus leaves; that case must not
            // report the option again.
            if (std::get<EventFocus>(event.payload).active) {
                on_focus_(option_id_);
                scroll_into_view(false);
            }
            break;
        // Hover reports the option as focus does but does not scroll, so moving the pointer over
        // rows leaves the page where it is.
        case EventType::Hover:
            if (std::get<EventHover>(event.payload).active) {
                on_focus_(option_id_);
            }
            break;
        default:
            break;
    }
}

// ---- Enum -----------------------------------------------------------------

ConfigOptionEnum::ConfigOptionEnum(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                   const xlate::config::Config* config, OptionChangedCallback on_change,
                                   OptionFocusedCallback on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_focus)) {
    const ContextId context = get_current_context_id();
    auto* wrapper = context.create_element<Element>(this, 0u, std::string("div"), false);
    wrapper->set_display(Display::Flex);
    wrapper->set_flex_direction(FlexDirection::Row);
    wrapper->set_align_items(AlignItems::Center);
    wrapper->set_justify_content(JustifyContent::FlexStart);
    wrapper->set_width(100, Unit::Percent);
    wrapper->set_gap(12, Unit::Dp);
    // The base constructor has already run, so this 4 replaces the 8 it gave a named option.
    name_label_->set_margin_bottom(4, Unit::Dp);

    radio_ = context.create_element<Radio>(wrapper);
    radio_->add_focus_callback(focus_reporter());
    // The radio reports a position, while the config wants the value at that position. With values
    // 0, 2 and 5, index 1 reports 2. The bounds check drops an index with no choice behind it,
    // such as the one refresh_value sets for an unknown value.
    radio_->add_index_changed_callback([this](uint32_t index) {
        const auto& values = enum_values(option());
        if (index < values.size()) {
            report_change(values[index].value);
        }
    });
    disabled_reason_label_ = context.create_element<Label>(wrapper, std::string_view{}, kReasonRow);
    disabled_reason_label_->set_color(ThemeColor::Primary);
    // Choices are added in the order of enum_values, which is what lets a radio index serve as an
    // index into that vector. They must exist before the refreshes below select one and set their
    // enabled states.
    for (const auto& value : enum_values(option())) {
        radio_->add_option(value.label);
    }
    refresh_value();
    refresh_disabled_reason();
    refresh_enum_option_states();
}

// Turns the stored value back into a radio position by linear search. With values 0, 2 and 5, a
// stored 5 gives position 2, and a stored 3 runs on to position 3. A value that is not a uint32_t
// leaves the selection alone.
void ConfigOptionEnum::refresh_value() {
    const ConfigValueVariant value = shown_value();
    const auto* number = std::get_if<uint32_t>(&value);
    if (number == nullptr) {
        return;
    }
    const auto& values = enum_values(option());
    uint32_t position = 0;
    while (position < values.size() && values[position].value != *number) {
        ++position;
    }
    // Past the last choice: nothing is selected.
    radio_->set_index(position);
}

void ConfigOptionEnum::refresh_disabled_reason() {
    disabled_reason_label_->set_text(config_->get_option_disabled_reason(option_index_));
}

// A choice is enabled only if neither the whole option nor that choice is disabled, so disabling
// the option turns off every choice whatever their own states.
void ConfigOptionEnum::refresh_enum_option_states() {
    const bool disabled = config_->is_option_disabled(option_index_);
    const auto& choices = radio_->get_options();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const bool value_disabled = config_->is_enum_option_value_disabled(option_index_, static_cast<uint32_t>(i));
        choices[i]->set_enabled(!disabled && !value_disabled);
    }
}

// ---- Number ---------------------------------------------------------------

ConfigOptionNumber::ConfigOptionNumber(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                       const xlate::config::Config* config, OptionChangedCallback on_change,
                                       OptionFocusedCallback on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_focus)) {
    // Null if the option's variant is of another kind; the slider is then a Decimal one and keeps
    // its own default limits.
    const auto* limits = std::get_if<xlate::config::ConfigOptionNumber>(&option().variant);
    const bool percent = limits != nullptr && limits->percent;
    slider_ =
        get_current_context_id().create_element<Slider>(this, percent ? SliderType::Percent : SliderType::Decimal);
    slider_->set_width(100, Unit::Percent);
    slider_->set_max_width(512, Unit::Dp);
    if (limits != nullptr) {
        // A missing limit counts as 0: no minimum and a maximum of 10 gives the range 0 to 10.
        slider_->set_min_value(limits->min.value_or(0));
        slider_->set_max_value(limits->max.value_or(0));
        slider_->set_step_value(limits->step);
        slider_->set_precision(limits->precision);
    }
    // Connected after the limits are set, so setting them up cannot reach report_change.
    slider_->add_value_changed_callback([this](double value) { report_change(value); });
    slider_->add_focus_callback(focus_reporter());
    refresh_value();
    refresh_enabled();
}

void ConfigOptionNumber::refresh_value() {
    const ConfigValueVariant value = shown_value();
    if (const auto* number = std::get_if<double>(&value)) {
        slider_->set_value(*number);
    }
}

// Unlike the other kinds of row, this one passes the disabled state to the name label as well as
// to the control.
void ConfigOptionNumber::refresh_enabled() {
    const bool enabled = !config_->is_option_disabled(option_index_);
    name_label_->set_enabled(enabled);
    slider_->set_enabled(enabled);
}

// ---- String ---------------------------------------------------------------

ConfigOptionString::ConfigOptionString(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                       const xlate::config::Config* config, OptionChangedCallback on_change,
                                       OptionFocusedCallback on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_focus)) {
    name_label_->set_margin_bottom(4, Unit::Dp);
    text_input_ = get_current_context_id().create_element<TextInput>(this, true);
    text_input_->set_width(100, Unit::Percent);
    text_input_->set_max_width(100, Unit::Percent);
    // The initial text is loaded before the change callback is connected, so filling the field
    // cannot be reported as a user edit.
    refresh_value();
    text_input_->add_text_changed_callback([this](const std::string& text) { report_change(text); });
    text_input_->add_focus_callback(focus_reporter());
}

void ConfigOptionString::refresh_value() {
    const ConfigValueVariant value = shown_value();
    // A value of another type leaves the text as it is.
    if (const auto* text = std::get_if<std::string>(&value)) {
        text_input_->set_text(*text);
    }
}

void ConfigOptionString::refresh_enabled() {
    text_input_->set_enabled(!config_->is_option_disabled(option_index_));
}

// ---- Bool -----------------------------------------------------------------

ConfigOptionBool::ConfigOptionBool(ResourceId id, Element* parent, std::string option_id, std::size_t option_index,
                                   const xlate::config::Config* config, OptionChangedCallback on_change,
                                   OptionFocusedCallback on_focus)
    : ConfigOptionElement(id, parent, std::move(option_id), option_index, config, std::move(on_change),
                          std::move(on_focus)) {
    name_label_->set_margin_bottom(4, Unit::Dp);
    toggle_ = get_current_context_id().create_element<Toggle>(this, false);
    // As with the text input, the starting state is set before the callback is added, so it is not
    // sent to report_change.
    refresh_value();
    toggle_->add_checked_callback([this](bool checked) { report_change(checked); });
}

void ConfigOptionBool::refresh_value() {
    const ConfigValueVariant value = shown_value();
    if (const auto* checked = std::get_if<bool>(&value)) {
        toggle_->set_checked(*checked);
    }
}

void ConfigOptionBool::refresh_enabled() {
    toggle_->set_enabled(!config_->is_option_disabled(option_index_));
}

} // namespace xlateui
