/*
 * A focusable button that shows a binding as a glyph, or a question icon when it is unknown, and a
 * breathing dot in a ring while it records. The constructor creates all these children at once;
 * set_binding and set_recording then only switch which are seen. The animations run on a chain of
 * updates: set_recording and on_focus_changed start it, and on_update asks for the next update as
 * long as the button records or has focus. A press runs the callbacks and then toggles the
 * recording.
 */
#include "xlateui/binding_button.h"

#include <cmath>

#include "kestrel/clock.h"
#include "xlateui/label.h"
#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

// The breathing dot: 0.85 +- 0.075 over 1.5 s, with this pi.
constexpr float kBreathPeriodMs = 1500;
constexpr float kBreathPi = 3.14159f;
// The full swing of the scale, below 1: on_update uses half of it to either side of 0.85, giving
// 0.775 to 0.925.
constexpr float kBreathDepth = 0.15f;

// Top and left put the element's corner at the middle of the parent; the translation then takes
// back half of the element's own size. This needs no known size, which suits a glyph whose width
// depends on its text.
void centre(Style& s) {
    s.set_top(50, Unit::Percent);
    s.set_left(50, Unit::Percent);
    s.set_translate_2D(-50, -50, Unit::Percent);
}

} // namespace

BindingButton::BindingButton(ResourceId id, Element* parent, std::string binding)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false) {
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis(100, Unit::Percent);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_width(100, Unit::Percent);
    set_height(56 - 2 * theme_border_width, Unit::Dp);
    set_padding(8, Unit::Dp);
    set_border_width(theme_border_width, Unit::Dp);
    set_border_radius(theme_radius_small, Unit::Dp);
    set_border_color(ThemeColor::Transparent);
    set_background_color(ThemeColor::Transparent);
    set_border_color(ThemeColor::ElevatedSoft);
    set_background_color(ThemeColor::ElevatedSoft);
    set_color(ThemeColor::TextDim);
    set_cursor(Cursor::Pointer);

    hover_style.set_border_color(ThemeColor::ElevatedBorder);
    hover_style.set_background_color(ThemeColor::Elevated);
    hover_style.set_color(ThemeColor::Text);
    focus_style.set_border_color(ThemeColor::ElevatedBorderHard);
    focus_style.set_background_color(ThemeColor::Elevated);
    focus_style.set_color(ThemeColor::TextActive);
    disabled_style.set_color(ThemeColor::TextDim);
    disabled_style.set_opacity(0.5f);
    disabled_style.set_cursor(Cursor::None);
    // The styles are registered by address, and on_update later rewrites focus_style through the
    // same member, so they have to stay members that live as long as the button.
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");

    const ContextId context = get_current_context_id();
    glyph_ = context.create_element<Element>(this, 0u, std::string("div"), true);
    glyph_->set_position(Position::Absolute);
    centre(*glyph_);
    glyph_->set_font_family("promptfont");
    glyph_->set_font_size(32, Unit::Dp);
    glyph_->set_font_style(FontStyle::Normal);
    glyph_->set_font_weight(400);
    glyph_->set_line_height(32, Unit::Dp);
    glyph_->set_opacity(1);
    // Hover goes to the element under the pointer only: the children let it
    // through to the button.
    glyph_->set_pointer_events(PointerEvents::None);

    question_icon_ = context.create_element<Svg>(this, "icons/Question.svg");
    question_icon_->set_position(Position::Absolute);
    question_icon_->set_width(32, Unit::Dp);
    question_icon_->set_height(32, Unit::Dp);
    centre(*question_icon_);
    question_icon_->set_pointer_events(PointerEvents::None);

    // Needs glyph_ and question_icon_, since it sets the display of both.
    set_binding(std::move(binding));

    record_overlay_ = context.create_element<Element>(this, 0u, std::string("div"), false);
    record_overlay_->set_display(Display::Flex);
    record_overlay_->set_position(Position::Absolute);
    record_overlay_->set_inset(0, Unit::Dp);
    record_overlay_->set_align_items(AlignItems::Center);
    record_overlay_->set_justify_content(JustifyContent::Center);
    // Hidden through opacity, not display; set_recording switches the same property.
    record_overlay_->set_opacity(0);
    record_overlay_->set_pointer_events(PointerEvents::None);

    // A radius of half the size makes it a circle. Breathing takes it from 18.6dp (0.775 * 24) to
    // 22.2dp, so it stays inside the 36dp ring, which does not scale.
    record_dot_ = context.create_element<Element>(record_overlay_, 0u, std::string("div"), false);
    record_dot_->set_width(24, Unit::Dp);
    record_dot_->set_height(24, Unit::Dp);
    record_dot_->set_border_radius(12, Unit::Dp);
    record_dot_->set_background_color(ThemeColor::Danger);

    record_ring_holder_ = context.create_element<Element>(record_overlay_, 0u, std::string("div"), false);
    // Out of the flex flow, so the ring takes no room beside the dot and both share the centre of
    // the overlay.
    record_ring_holder_->set_position(Position::Absolute);
    record_ring_holder_->set_top(50, Unit::Percent);
    record_ring_holder_->set_left(50, Unit::Percent);
    record_ring_holder_->set_width(36, Unit::Dp);
    record_ring_holder_->set_height(36, Unit::Dp);
    record_ring_holder_->set_translate_2D(-50, -50, Unit::Percent);

    record_ring_ = context.create_element<Svg>(record_ring_holder_, "icons/RecordBorder.svg");
    record_ring_->set_width(36, Unit::Dp);
    record_ring_->set_height(36, Unit::Dp);
    record_ring_->set_image_color(ThemeColor::Danger);
}

BindingButton::~BindingButton() {
    pressed_callbacks_.clear();
}

// Only the exact text "UNKNOWN" brings up the question icon; an empty text shows an empty glyph.
// The choice is made through display, which set_recording leaves alone.
void BindingButton::set_binding(std::string text) {
    binding_ = std::move(text);
    const bool unknown = binding_ == "UNKNOWN";
    glyph_->set_text(unknown ? std::string_view() : std::string_view(binding_));
    glyph_->set_display(unknown ? Display::None : Display::Block);
    question_icon_->set_display(unknown ? Display::Block : Display::None);
}

// Works on opacity alone, so the glyph or icon chosen by set_binding comes back when recording
// ends, even if the binding changed meanwhile. Turning it off needs no update: the next on_update
// finds recording_ false and stops asking for more on its account.
void BindingButton::set_recording(bool on) {
    recording_ = on;
    glyph_->set_opacity(on ? 0 : 1);
    question_icon_->set_opacity(on ? 0 : 1);
    record_overlay_->set_opacity(on ? 1 : 0);
    if (on) {
        queue_update();
    }
}

void BindingButton::on_update() {
    if (recording_) {
        queue_update();
        // In milliseconds, the unit of kBreathPeriodMs. At 375 ms the sine is 1 and the scale
        // 0.925; at 1125 ms it is -1 and the scale 0.775; at 1500 ms the cycle starts again.
        const auto t = static_cast<float>(kestrel::time_since_start() / 1'000'000);
        const float s = std::sin(t / kBreathPeriodMs * 2 * kBreathPi);
        const float scale = s * kBreathDepth * 0.5f - kBreathDepth + 1;
        record_dot_->set_scale_2D(scale, scale);
    }
    if (is_style_enabled("focus")) {
        const Color pulse = get_pulse_color(kFocusPulseMs);
        focus_style.set_color(pulse);
        focus_style.set_border_color(pulse);
        // Changing the registered style is not enough by itself: the new pulse colour is put on
        // the element here.
        apply_styles();
        queue_update();
    }
}

void BindingButton::process_event(const Event& event) {
    translate_control_event(event);
}

// The callbacks run before the toggle and see the old recording state. The toggle reads recording_
// after them, so a callback that calls set_recording itself has its change reversed.
void BindingButton::on_pressed() {
    for (const auto& callback : pressed_callbacks_) {
        callback();
    }
    set_recording(!recording_);
}

// Only gaining focus needs a start; after a loss, on_update no longer finds the "focus" style and
// lets the chain end.
void BindingButton::on_focus_changed(bool focused) {
    if (focused) {
        queue_update();
    }
}

} // namespace xlateui
