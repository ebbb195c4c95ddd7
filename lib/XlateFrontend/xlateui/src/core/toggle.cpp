/*
 * Implements a sliding on/off switch and a variant with an icon at each end. Events become named
 * states that are set on the track, the inner border and the knob together, and each of these
 * picks its look from its own set of styles. A click changes the checked state at once, while the
 * knob follows over a chain of queued updates until it reaches its rest position. Subclasses vary
 * the look by supplying other colours, which apply_colors writes into the styles.
 */
#include "xlateui/toggle.h"

#include <cmath>

#include "kestrel/clock.h"
#include "xlateui/borders.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

// Sizes in dp. The checked rest position mirrors the unchecked one: width - knob - rest_unchecked,
// so 144 - 56 - 8 = 80 for the large size and 64 - 24 - 6 = 34 for the small one. The icon inset
// centres an icon on the resting knob: 16 + 40 / 2 equals 8 + 56 / 2, both 36. Change these values
// together.
struct ToggleSize {
    float width, height, knob, rest_unchecked, rest_checked, icon, icon_inset;
};
constexpr ToggleSize kLarge{144, 72, 56, 8, 80, 40, 16};
constexpr ToggleSize kSmall{64, 36, 24, 6, 34, 12, 12};

const ToggleSize& size_of(bool large) {
    return large ? kLarge : kSmall;
}

constexpr int kDisabledAlpha = 128;

} // namespace

Toggle::Toggle(ResourceId id, Element* parent, bool large)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false),
      large_(large) {
    const ToggleSize& size = size_of(large);
    const ContextId context = get_current_context_id();
    enable_focus();
    set_position(Position::Relative);
    set_width(size.width, Unit::Dp);
    set_height(size.height, Unit::Dp);
    set_border_radius(size.height / 2, Unit::Dp);
    set_opacity(0.9f);
    set_cursor(Cursor::Pointer);
    set_background_color(ThemeColor::Transparent);
    register_styles(*this, track_styles_);

    focus_border_ = context.create_element<FocusBorder>(this, false);
    // The radius is half the height of a box that reaches 4 border widths beyond the track at top
    // and bottom, so its ends stay round. The inner border does the same for a box one border
    // width smaller on each side.
    focus_border_->set_border_radius((size.height + 8 * theme_border_width) / 2, Unit::Dp);

    inner_border_ = context.create_element<PseudoBorder>(this, true, 0.0f, 0.0f);
    inner_border_->set_border_radius((size.height - 2 * theme_border_width) / 2, Unit::Dp);
    register_styles(*inner_border_, inner_styles_);

    knob_ = context.create_element<Element>(this, 0u, std::string("div"), false);
    knob_->set_position(Position::Absolute);
    // The top edge goes to the middle and is then pulled up by half the knob's own height, which
    // centres it vertically.
    knob_->set_top(50, Unit::Percent);
    knob_->set_translate_2D(0, -50, Unit::Percent);
    knob_->set_width(size.knob, Unit::Dp);
    knob_->set_height(size.knob, Unit::Dp);
    knob_->set_border_radius(size.knob / 2, Unit::Dp);
    register_styles(*knob_, knob_styles_);

    apply_colors(false);
    apply_colors(true);
    // Forced, because an unchanged state would otherwise return early and leave the knob without
    // its first position. Nobody is notified.
    set_checked_internal(false, false, true, false);
}

// The combined styles are added after the single ones, so that a checked and hovered element ends
// up with the checked_hover look.
void Toggle::register_styles(Element& element, ElementStyles& styles) {
    element.add_style(&styles.hover, "hover");
    element.add_style(&styles.focus, "focus");
    element.add_style(&styles.disabled, "disabled");
    element.add_style(&styles.checked, "checked");
    element.add_style(&styles.checked_hover, {"checked", "hover"});
    element.add_style(&styles.checked_focus, {"checked", "focus"});
    element.add_style(&styles.checked_disabled, {"checked", "disabled"});
}

ToggleColors Toggle::get_unchecked_colors() const {
    return {ThemeColor::BW50, ThemeColor::WhiteA5, ThemeColor::TextDim, ThemeColor::TextDim};
}

ToggleColors Toggle::get_checked_colors() const {
    return {ThemeColor::Primary, ThemeColor::PrimaryA30, ThemeColor::Primary, ThemeColor::PrimaryD};
}

// Fills one half of the styles, either the unchecked or the checked set, from the colours the get_
// methods return. Run it again for a half whenever its colours change. Hover and focus only
// recolour the track and inner border; the knob keeps its base colour in both.
void Toggle::apply_colors(bool checked) {
    const ToggleColors colors = checked ? get_checked_colors() : get_unchecked_colors();
    // The unchecked set's base is the element's own style.
    Style& track_base = checked ? static_cast<Style&>(track_styles_.checked) : *this;
    Style& inner_base = checked ? static_cast<Style&>(inner_styles_.checked) : *inner_border_;
    Style& knob_base = checked ? static_cast<Style&>(knob_styles_.checked) : *knob_;
    Style& track_hover = checked ? track_styles_.checked_hover : track_styles_.hover;
    Style& track_focus = checked ? track_styles_.checked_focus : track_styles_.focus;
    Style& track_disabled = checked ? track_styles_.checked_disabled : track_styles_.disabled;
    Style& inner_hover = checked ? inner_styles_.checked_hover : inner_styles_.hover;
    Style& inner_focus = checked ? inner_styles_.checked_focus : inner_styles_.focus;
    Style& inner_disabled = checked ? inner_styles_.checked_disabled : inner_styles_.disabled;
    Style& knob_disabled = checked ? knob_styles_.checked_disabled : knob_styles_.disabled;

    track_base.set_border_color(colors.border);
    for (Style* s : {&track_hover, &track_focus}) {
        s->set_border_color(colors.border);
        s->set_background_color(colors.highlight);
    }
    track_disabled.set_border_color(colors.border, kDisabledAlpha);
    inner_base.set_border_color(colors.border);
    inner_hover.set_border_color(colors.border);
    inner_focus.set_border_color(colors.border);
    inner_disabled.set_border_color(colors.border, kDisabledAlpha);
    knob_base.set_background_color(colors.knob);
    knob_disabled.set_background_color(colors.disabled_knob, kDisabledAlpha);
    // Writing the own style may have covered a state style in force.
    apply_styles();
    inner_border_->apply_styles();
    knob_->apply_styles();
}

float Toggle::get_rest_position(bool checked) const {
    const ToggleSize& size = size_of(large_);
    return checked ? size.rest_checked : size.rest_unchecked;
}

// The three elements hold separate styles, so a state set on only one of them would leave the
// switch half restyled.
void Toggle::set_state(std::string_view state, bool on) {
    set_style_enabled(state, on);
    inner_border_->set_style_enabled(state, on);
    knob_->set_style_enabled(state, on);
}

// Does nothing if the state is unchanged, unless forced. With animate, knob_position_ keeps its
// current value and step_animation moves it later, so a click in mid-slide turns the knob round
// from where it is. Callbacks run after checked_ is set but before the checked style is.
void Toggle::set_checked_internal(bool checked, bool animate, bool force, bool notify) {
    if (!force && checked == checked_) {
        return;
    }
    checked_ = checked;
    if (animate) {
        // Restarts the clock, so the first step doesn't count the time since an earlier animation.
        animation_time_ = kestrel::time_since_start();
        queue_update();
    } else {
        knob_position_ = get_rest_position(checked);
    }
    knob_->set_left(knob_position_, Unit::Dp);
    if (notify) {
        for (const auto& callback : checked_callbacks_) {
            callback(checked);
        }
    }
    set_state("checked", checked);
}

void Toggle::step_animation() {
    const int64_t now = kestrel::time_since_start();
    // Nanoseconds become seconds, and a clock that went backwards counts as no time passed.
    const float elapsed = std::max(0.0f, static_cast<float>(now - animation_time_) / 1'000'000'000.0f);
    animation_time_ = now;
    const float target = get_rest_position(checked_);
    const float reach = kKnobSpeedDpPerSecond * elapsed;
    const float distance = target - knob_position_;
    // Landing exactly on the target prevents overshoot. With a reach of 10 dp, a large knob goes
    // from 8 through 18 up to 78, then finds 2 dp left and lands on 80.
    if (std::fabs(distance) <= reach) {
        knob_position_ = target;
    } else {
        knob_position_ += distance > 0 ? reach : -reach;
    }
    if (std::fabs(target - knob_position_) < kKnobLandingDp) {
        knob_position_ = target;
        knob_->set_left(knob_position_, Unit::Dp);
        // Returning without queue_update ends the chain.
        return;
    }
    knob_->set_left(knob_position_, Unit::Dp);
    queue_update();
}

void Toggle::process_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            if (is_enabled()) {
                set_checked_internal(!checked_, true, false, true);
            }
            break;
        case EventType::Focus:
            set_state("focus", std::get<EventFocus>(event.payload).active);
            // With the knob at rest, the queued step finds a distance of 0 and stops at once.
            queue_update();
            break;
        case EventType::Hover:
            // A disabled toggle never enters hover, but leaving is always applied.
            set_state("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        case EventType::Enable: {
            const bool enabled = std::get<EventEnable>(event.payload).active;
            set_state("disabled", !enabled);
            set_cursor(enabled ? Cursor::Pointer : Cursor::None);
            set_focusable(enabled);
            break;
        }
        case EventType::Update:
            step_animation();
            break;
        default:
            break;
    }
}

IconToggle::IconToggle(ResourceId id, Element* parent, std::string_view unchecked_icon, std::string_view checked_icon,
                       bool large)
    : Toggle(id, parent, large) {
    // The base constructor ran with Toggle's own colours, since overrides don't take effect until
    // this class is under construction. Only the unchecked set differs, so only that one is
    // written again.
    apply_colors(false);
    const ToggleSize& size = size_of(large);
    const ContextId context = get_current_context_id();
    const auto make_icon = [&](std::string_view src, bool left) {
        Svg* icon = context.create_element<Svg>(this, src);
        icon->set_position(Position::Absolute);
        icon->set_width(size.icon, Unit::Dp);
        icon->set_height(size.icon, Unit::Dp);
        icon->set_top(50, Unit::Percent);
        icon->set_translate_2D(0, -50, Unit::Percent);
        if (left) {
            icon->set_left(size.icon_inset, Unit::Dp);
        } else {
            icon->set_right(size.icon_inset, Unit::Dp);
        }
        icon->set_image_color(ThemeColor::White);
        // Pointer input passes through the icon to the toggle beneath it.
        icon->set_pointer_events(PointerEvents::None);
        return icon;
    };
    unchecked_icon_ = make_icon(unchecked_icon, true);
    checked_icon_ = make_icon(checked_icon, false);
}

ToggleColors IconToggle::get_unchecked_colors() const {
    return {ThemeColor::Secondary, ThemeColor::SecondaryA30, ThemeColor::Secondary, ThemeColor::SecondaryD};
}

void IconToggle::set_checked_internal(bool checked, bool animate, bool force, bool notify) {
    // Read before the base call, which overwrites the state. Icon opacities change after the base
    // has run its callbacks.
    const bool was_checked = is_checked();
    Toggle::set_checked_internal(checked, animate, force, notify);
    if (unchecked_icon_ && checked_icon_ && (force || was_checked != checked)) {
        unchecked_icon_->set_opacity(checked ? 0.5f : 1.0f);
        checked_icon_->set_opacity(checked ? 1.0f : 0.5f);
    }
}

} // namespace xlateui
