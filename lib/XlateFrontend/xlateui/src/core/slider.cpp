/*
 * Shows a number as a text label beside a track with a thin line and a knob on it. Presses and
 * drags go through set_from_pointer, left and right navigation through process_event, and both end
 * in set_value_internal. That method rounds to a step, stores value_, moves the knob, rewrites the
 * label and, if asked, runs the callbacks. Focus is kept as the "focus" style flag on the knob,
 * which the Update event reads to go on with or end the colour pulse.
 */
#include "xlateui/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "xlateui/clickable.h"
#include "xlateui/label.h"
#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

// The value truncated toward zero for the integer formats, saturated where
// an int cannot hold it (a cast would be undefined there).
int truncated(double value) {
    // NaN compares false with both limits below and would reach the cast, so it is sorted out
    // first.
    if (std::isnan(value)) {
        return 0;
    }
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (t <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(t);
}

} // namespace

Slider::Slider(ResourceId id, Element* parent, SliderType type)
    : Element(id, parent,
              event_bit(EventType::Focus) | event_bit(EventType::Enable) | event_bit(EventType::Update) |
                  event_bit(EventType::Navigate),
              "div", false),
      type_(type) {
    const ContextId context = get_current_context_id();
    set_cursor(Cursor::Pointer);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_text_align(TextAlign::Left);
    set_min_width(120, Unit::Dp);
    enable_focus();
    // Left and right change the value in process_event, so they must not lead the focus to another
    // element.
    set_nav_none(NavDirection::Left);
    set_nav_none(NavDirection::Right);

    value_label_ = context.create_element<Label>(this, "0", LabelStyle::Normal);
    value_label_->set_margin_right(20, Unit::Dp);
    // Equal minimum and maximum widths keep the label at 60 Dp, so the track does not change size
    // as the text gets longer or shorter.
    value_label_->set_min_width(60, Unit::Dp);
    value_label_->set_max_width(60, Unit::Dp);

    // Track and line share these handlers because set_from_pointer measures against the track
    // whichever was hit. If one press reaches both, the second call works out the same value and
    // normally stops at the equality check, without a second notification.
    const auto pressed = [this](float x, float) { set_from_pointer(x); };
    const auto dragged = [this](float x, float, DragPhase) { set_from_pointer(x); };
    track_ = context.create_element<Clickable>(this, true);
    track_->set_flex(1, 0);
    track_->add_pressed_callback(pressed);
    track_->add_dragged_callback(dragged);

    line_ = context.create_element<Clickable>(track_, true);
    line_->set_width(100, Unit::Percent);
    line_->set_height(2, Unit::Dp);
    line_->set_margin_top(8, Unit::Dp);
    line_->set_background_color(ThemeColor::WhiteA20);
    line_->add_pressed_callback(pressed);
    line_->add_dragged_callback(dragged);

    knob_ = context.create_element<Clickable>(line_, true);
    knob_->set_position(Position::Relative);
    knob_->set_width(16, Unit::Dp);
    knob_->set_height(16, Unit::Dp);
    // Centres the 16 Dp knob on the 2 Dp line: (2 - 16) / 2 = -7. The side margins of -8 are half
    // its width, so the percentage given to set_left places the knob's middle and not its edge.
    knob_->set_margin_top(-7, Unit::Dp);
    knob_->set_margin_right(-8, Unit::Dp);
    knob_->set_margin_left(-8, Unit::Dp);
    knob_->set_background_color(ThemeColor::TextDim);
    knob_->set_border_radius(theme_radius_small, Unit::Dp);
    // The press goes on to the line and the track, which set the value.
    knob_->add_pressed_callback([this](float, float) { focus(); });
    knob_->add_dragged_callback(dragged);
    knob_->set_cursor(Cursor::Pointer);

    // Forced, because value_ is compared with itself here and the knob and label would otherwise
    // not be filled in. Both must exist by now.
    set_value_internal(value_, true, false);
}

// Gives the knob's place from 0 to 100: with limits 10 and 20, a value of 15 gives 50 and 25 gives
// 100. Only the place is limited; value_ is left alone.
double Slider::knob_percent() const {
    const double range = max_ - min_;
    // An empty range (minimum = maximum) has no fraction to take.
    if (!(range != 0) || !std::isfinite(range)) {
        return 0;
    }
    const double r = (value_ - min_) / range;
    if (r > 1) {
        return 100;
    }
    // Written as a negation so that a NaN fraction ends up at 0 too.
    if (!(r >= 0)) {
        return 0;
    }
    return r * 100;
}

void Slider::set_value_internal(double value, bool force, bool notify) {
    // Quotients past long's range (or not finite) cannot round; they stay.
    const double steps = step_ != 0 ? value / step_ : 0;
    if (step_ != 0 && std::fabs(steps) < 0x1p62) {
        // Steps are counted from zero, not from min_, and halves round away from zero: 12.5 with a
        // step of 5 is 2.5 steps, which rounds to 3 and gives 15.
        value = static_cast<double>(std::lround(steps)) * step_;
    }
    if (!force && value == value_) {
        return;
    }
    value_ = value;
    knob_->set_left(static_cast<float>(knob_percent()), Unit::Percent);
    char buffer[32];
    switch (type_) {
        case SliderType::Decimal:
            std::snprintf(buffer, sizeof buffer, "%.*f", precision_, value_);
            break;
        case SliderType::Percent:
            std::snprintf(buffer, sizeof buffer, "%d%%", truncated(value_));
            break;
        default:
            std::snprintf(buffer, sizeof buffer, "%d", truncated(value_));
            break;
    }
    label_text_ = buffer;
    value_label_->set_text(label_text_);
    // Value, knob and label are already updated, so a callback sees the new state.
    if (notify) {
        for (const auto& callback : value_changed_callbacks_) {
            const auto call = callback;
            call(value_);
        }
    }
}

void Slider::set_from_pointer(float x) {
    const float width = track_->get_client_width();
    // With the track starting at 100 and 200 wide, x = 150 gives 0.25, so limits 0 and 10 give 2.5
    // before step rounding. Points beyond the ends count as the ends, and a track without width
    // gives min_.
    const float fraction = width > 0 ? std::clamp((x - track_->get_absolute_left()) / width, 0.0f, 1.0f) : 0.0f;
    set_value_internal(min_ + fraction * (max_ - min_), false, true);
    focus();
}

// Takes unsigned, float and double values; a value of another kind leaves the slider unchanged.
void Slider::set_input_value(ElementValue value) {
    if (const uint32_t* u = std::get_if<uint32_t>(&value)) {
        set_value(static_cast<double>(*u));
    } else if (const float* f = std::get_if<float>(&value)) {
        set_value(static_cast<double>(*f));
    } else if (const double* d = std::get_if<double>(&value)) {
        set_value(*d);
    }
}

void Slider::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            knob_->set_style_enabled("focus", active);
            // Only gaining focus starts the updates. After a loss, the update still queued finds
            // the flag off, restores the plain colour and queues no more.
            if (active) {
                queue_update();
            }
            if (focus_callback_) {
                focus_callback_(active);
            }
            break;
        }
        case EventType::Enable: {
            const bool enabled = std::get<EventEnable>(event.payload).active;
            set_cursor(enabled ? Cursor::Pointer : Cursor::None);
            set_focusable(enabled);
            knob_->set_background_color(enabled ? ThemeColor::TextDim : ThemeColor::BW25);
            break;
        }
        case EventType::Update:
            if (!is_enabled()) {
                knob_->set_background_color(ThemeColor::BW25);
            } else if (knob_->is_style_enabled("focus")) {
                knob_->set_background_color(get_pulse_color(kFocusPulseMs));
                queue_update();
            } else {
                knob_->set_background_color(ThemeColor::TextDim);
            }
            break;
        case EventType::Navigate: {
            const NavDirection direction = std::get<EventNavigate>(event.payload).direction;
            if (direction != NavDirection::Left && direction != NavDirection::Right) {
                break;
            }
            // The candidate is held to the limits before set_value_internal sees it. At 10 with a
            // maximum of 10 and a step of 1, going right gives 11, then 10 again, so nothing is
            // set and no callback runs.
            double candidate = direction == NavDirection::Right ? value_ + step_ : value_ - step_;
            if (candidate > max_) {
                candidate = max_;
            } else if (candidate < min_) {
                candidate = min_;
            }
            if (candidate != value_) {
                set_value_internal(candidate, false, true);
            }
            break;
        }
        default:
            break;
    }
}

} // namespace xlateui
