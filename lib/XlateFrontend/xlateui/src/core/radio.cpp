/*
 * Shows a row of text options of which one is checked. A press on a RadioOption reports its index
 * to the Radio, which focuses the option, moves the checked style and tells the index callbacks.
 * The Radio also passes enabling, and navigation links that leave the row, on to its options. Add
 * the options before setting an index or outward links, because add_option() resets or rewrites
 * some of them.
 */
#include "xlateui/radio.h"

#include <cmath>
#include <limits>

#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

constexpr Typography kOptionTypography{5};

} // namespace

RadioOption::RadioOption(ResourceId id, Element* parent, std::string_view name, uint32_t index)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable) | event_bit(EventType::Update) | event_bit(EventType::MouseButton),
              "label", true),
      index_(index) {
    enable_focus();
    set_text(name);
    set_cursor(Cursor::Pointer);
    set_typography(kOptionTypography);
    // Transparent but with a real width, so checking or focusing an option changes just the
    // border's colour and the text does not shift.
    set_border_color(ThemeColor::Text, 0);
    set_border_bottom_width(theme_border_width, Unit::Dp);
    set_color(ThemeColor::TextInactive);
    set_padding_top(8, Unit::Dp);
    // The border takes its width out of the bottom padding, so there are 8 dp below the text as
    // there are above.
    set_padding_bottom(8 - theme_border_width, Unit::Dp);
    set_text_transform(TextTransform::Uppercase);
    set_height_auto();
    set_opacity(1);

    hover_style.set_color(ThemeColor::WhiteA80);
    checked_style.set_color(ThemeColor::White);
    checked_style.set_border_color(ThemeColor::Text);
    focus_style.set_border_color(ThemeColor::SecondaryA80);
    disabled_style.set_color(ThemeColor::TextInactive);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_cursor(Cursor::None);
    add_style(&hover_style, "hover");
    add_style(&checked_style, "checked");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
}

void RadioOption::process_event(const Event& event) {
    translate_control_event(event, {.presses_while_disabled = true, .hovers_while_disabled = true});
}

void RadioOption::on_pressed() {
    if (pressed_callback_) {
        pressed_callback_(index_);
    }
}

void RadioOption::on_focus_changed(bool focused) {
    if (focused) {
        // Starts the focus pulse. on_update() then queues the next update itself while the focus
        // style is on, and the chain ends when it goes off.
        queue_update();
    }
    if (focus_callback_) {
        focus_callback_(focused);
    }
}

void RadioOption::on_update() {
    pulse_focus_style(*this, focus_style);
}

Radio::Radio(ResourceId id, Element* parent)
    : Container(id, parent, FlexDirection::Row, JustifyContent::FlexStart,
                event_bit(EventType::Focus) | event_bit(EventType::Enable) | event_bit(EventType::Update)) {
    set_row_gap(24, Unit::Dp);
    set_column_gap(24, Unit::Dp);
    set_align_items(AlignItems::FlexStart);
    set_as_navigation_container(NavContainerType::Horizontal);
}

void Radio::add_option(std::string_view name) {
    const ContextId context = get_current_context_id();
    // The index is the count before the option is stored, so the first gets 0.
    auto* option = context.create_element<RadioOption>(this, name, static_cast<uint32_t>(options_.size()));
    option->set_pressed_callback([this, option](uint32_t index) {
        option->focus();
        // Not forced, so pressing the checked option focuses it again but does not tell the index
        // callbacks.
        set_index_internal(index, false, true);
    });
    option->set_focus_callback([this](bool active) {
        if (focus_callback_) {
            focus_callback_(active);
        }
    });
    options_.push_back(option);
    if (options_.size() == 1) {
        // Forced because index_ may already be 0, and the equality test would then leave the first
        // option unchecked. It is silent, as no user chose it, and it replaces an index set
        // earlier.
        set_index_internal(0, true, false);
    } else {
        RadioOption* previous = options_[options_.size() - 2];
        // Links the new option with its left neighbour both ways: adding a third joins options 1
        // and 2. This overwrites a Right link the previous last option had.
        previous->set_nav(NavDirection::Right, option);
        option->set_nav(NavDirection::Left, previous);
    }
}

void Radio::set_index_internal(uint32_t index, bool force, bool notify) {
    if (!force && index == index_) {
        return;
    }
    // The old index can lie outside the list, since any value is stored below. With three options,
    // setting 7 leaves none checked.
    if (index_ < options_.size()) {
        options_[index_]->set_style_enabled("checked", false);
        options_[index_]->set_nav_wrap(false);
    }
    if (index < options_.size()) {
        options_[index]->set_style_enabled("checked", true);
        options_[index]->set_nav_wrap(true);
    }
    // Stored before the callbacks run, so one that asks the Radio sees the new index.
    index_ = index;
    if (notify) {
        for (const auto& callback : index_changed_callbacks_) {
            callback(index);
        }
    }
}

// Accepts unsigned, float and double values and ignores other kinds: 2.9 selects 2, and -1 selects
// 0.
void Radio::set_input_value(ElementValue value) {
    // Truncated toward zero; what lies outside the index range saturates
    // rather than being undefined (NaN reads as 0).
    const auto from_real = [](double v) -> uint32_t {
        // Written as a negated test so that NaN, which fails any comparison, lands here as well.
        if (!(v > 0)) {
            return 0;
        }
        if (v >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
            return std::numeric_limits<uint32_t>::max();
        }
        return static_cast<uint32_t>(std::trunc(v));
    };
    if (const uint32_t* u = std::get_if<uint32_t>(&value)) {
        set_index(*u);
    } else if (const float* f = std::get_if<float>(&value)) {
        set_index(from_real(*f));
    } else if (const double* d = std::get_if<double>(&value)) {
        set_index(from_real(*d));
    }
}

void Radio::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Enable: {
            const bool active = std::get<EventEnable>(event.payload).active;
            // The options are elements of their own with their own disabled style, so the state
            // has to be handed to each.
            for (RadioOption* option : options_) {
                option->set_enabled(active);
            }
            break;
        }
        case EventType::Focus:
            if (!options_.empty() && focus_callback_) {
                focus_callback_(std::get<EventFocus>(event.payload).active);
            }
            break;
        default:
            break;
    }
}

// Picks the options at the row's edge in that direction. Up and Down leave from any option, so
// they reach all; with three options, Right touches just the last and Left the first, which keeps
// the links between neighbours.
template <typename F>
void Radio::for_options_in(NavDirection direction, F&& apply) {
    if (options_.empty()) {
        return;
    }
    switch (direction) {
        case NavDirection::Up:
        case NavDirection::Down:
            for (RadioOption* option : options_) {
                apply(*option);
            }
            break;
        case NavDirection::Right:
            apply(*options_.back());
            break;
        case NavDirection::Left:
            apply(*options_.front());
            break;
    }
}

// This and the three setters below set the link on the container and then on its edge options,
// since the focus sits on an option and not on the row.
void Radio::set_nav_auto(NavDirection direction) {
    Container::set_nav_auto(direction);
    for_options_in(direction, [direction](RadioOption& o) { o.set_nav_auto(direction); });
}

void Radio::set_nav_none(NavDirection direction) {
    Container::set_nav_none(direction);
    for_options_in(direction, [direction](RadioOption& o) { o.set_nav_none(direction); });
}

void Radio::set_nav(NavDirection direction, Element* target) {
    Container::set_nav(direction, target);
    for_options_in(direction, [direction, target](RadioOption& o) { o.set_nav(direction, target); });
}

void Radio::set_nav_manual(NavDirection direction, const std::string& value) {
    Container::set_nav_manual(direction, value);
    // Capturing value by reference is enough, because the lambda is used up before this call
    // returns.
    for_options_in(direction, [direction, &value](RadioOption& o) { o.set_nav_manual(direction, value); });
}

} // namespace xlateui
