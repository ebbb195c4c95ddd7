/*
 * Two kinds of push button: Button, with a text label and a colour scheme, and IconCarryingButton,
 * a base for buttons whose icon is recoloured as their state changes. In Button, set_style picks a
 * table row by the style's value, alphas_for turns its kind into border and background alphas for
 * four states, and paint writes them to the element and its state styles. State styles are
 * registered once and recoloured in place afterwards. Both classes pass events to
 * translate_control_event and run their callbacks in on_pressed.
 */
#include "xlateui/button.h"

#include "xlateui/borders.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

// How a style gets its alphas: Coloured from fixed numbers, Elevated from the alphas of theme
// colours, Basic with nothing visible until hover or focus.
enum class Kind { Coloured, Elevated, Basic };

// Alphas on the scale of 0 to 255.
struct AlphaPair {
    int border;
    int background;
};

struct Alphas {
    AlphaPair base, hover, disabled, hover_disabled;
};

// Integer division drops the rest: {204, 13} becomes {51, 3} and {255, 77} becomes {63, 19}.
AlphaPair quarter(AlphaPair p) {
    return {p.border / 4, p.background / 4};
}

int alpha_of(ThemeColor color) {
    return get_theme_color(color).a;
}

// Takes only the alphas of the theme colours named here. The colour itself comes from the kStyles
// row, so an Elevated button has the Elevated colour on its border with the alpha of
// ElevatedBorder.
Alphas alphas_for(Kind kind) {
    AlphaPair base{204, 13};
    AlphaPair hover{255, 77};
    if (kind == Kind::Elevated) {
        base = {alpha_of(ThemeColor::ElevatedBorder), alpha_of(ThemeColor::ElevatedSoft)};
        hover = {alpha_of(ThemeColor::ElevatedBorderHard), alpha_of(ThemeColor::Elevated)};
    } else if (kind == Kind::Basic) {
        base = {0, 0};
        hover = {alpha_of(ThemeColor::Elevated), alpha_of(ThemeColor::Elevated)};
    }
    // The disabled states are derived, not chosen: a quarter of the base, and a quarter of the
    // hover pair, so a disabled button still answers the pointer faintly.
    return {base, hover, quarter(base), quarter(hover)};
}

void paint(Style& style, ThemeColor color, AlphaPair alphas) {
    style.set_border_color(color, alphas.border);
    style.set_background_color(color, alphas.background);
}

} // namespace

Button::Button(ResourceId id, Element* parent, std::string_view text, ButtonStyle style, int size)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false),
      style_(style), size_(size) {
    const float b = theme_border_width;
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    // Sizes 32 and 48 get the narrow padding, others the wide one. Both borders are taken off it,
    // as they are off the height below.
    const float padding = (size == 32 || size == 48 ? 12.0f : 24.0f) - 2 * b;
    set_padding_right(padding, Unit::Dp);
    set_padding_left(padding, Unit::Dp);
    set_width_auto();
    const float height = static_cast<float>(size) - 2 * b;
    set_height(height, Unit::Dp);
    set_min_height(height, Unit::Dp);
    set_max_height(height, Unit::Dp);
    set_border_width(b, Unit::Dp);
    set_border_radius(theme_radius_medium, Unit::Dp);
    const ContextId context = get_current_context_id();
    auto* focus_border = context.create_element<FocusBorder>(this, true);
    // The wide gap of FocusBorder is four border widths, so its radius grows by the same amount to
    // follow the button's corners.
    focus_border->set_border_radius(4 * b + theme_radius_medium, Unit::Dp);
    // 48 gives the normal label and 32 the small one; any other size gets the large label.
    const LabelStyle label_style = size == 48 ? LabelStyle::Normal : size == 32 ? LabelStyle::Small : LabelStyle::Large;
    label_ = context.create_element<Label>(this, text, label_style);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::Text, -1);
    set_tab_index(TabIndex::Auto);
    hover_style.set_color(ThemeColor::Text, -1);
    focus_style.set_color(ThemeColor::Text, -1);
    disabled_style.set_color(ThemeColor::TextDim, 128);
    hover_disabled_style.set_color(ThemeColor::Text, 128);
    // Registered once here: set_style runs again at every restyle and only
    // recolours them.
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    // Applies when both states hold, with colours of its own in place of those of "hover" or
    // "disabled" alone.
    add_style(&hover_disabled_style, {"hover", "disabled"});
    set_style(style);
}

// The value of ButtonStyle is the index into kStyles, so the rows have to keep the order of the
// enum. A value outside the table changes nothing, and style_ keeps the last valid one.
void Button::set_style(ButtonStyle style) {
    static constexpr struct {
        ThemeColor color;
        Kind kind;
    } kStyles[] = {
        {ThemeColor::Primary, Kind::Coloured},  {ThemeColor::Secondary, Kind::Coloured},
        {ThemeColor::Elevated, Kind::Elevated}, {ThemeColor::Success, Kind::Coloured},
        {ThemeColor::Warning, Kind::Coloured},  {ThemeColor::Danger, Kind::Coloured},
        {ThemeColor::Elevated, Kind::Basic},
    };
    const int s = static_cast<int>(style);
    if (s < 0 || s >= static_cast<int>(std::size(kStyles))) {
        return;
    }
    style_ = style;
    const ThemeColor color = kStyles[s].color;
    const Alphas a = alphas_for(kStyles[s].kind);
    paint(*this, color, a.base);
    paint(hover_style, color, a.hover);
    // Focus uses the hover alphas, so keyboard and pointer users see the same fill; the
    // FocusBorder child marks the difference.
    paint(focus_style, color, a.hover);
    paint(disabled_style, color, a.disabled);
    paint(hover_disabled_style, color, a.hover_disabled);
    apply_styles();
}

void Button::set_text(std::string_view text) {
    label_->set_text(text);
}

void Button::process_event(const Event& event) {
    translate_control_event(event);
}

void Button::on_pressed() {
    for (const auto& callback : pressed_callbacks_) {
        callback();
    }
}

// Leaves the state styles without colours and unregistered; colour_state_styles and
// register_state_styles do those two steps.
IconCarryingButton::IconCarryingButton(ResourceId id, Element* parent)
    : Element(id, parent,
              event_bit(EventType::Click) | event_bit(EventType::Focus) | event_bit(EventType::Hover) |
                  event_bit(EventType::Enable),
              "button", false) {}

// Kept apart from the registration so that it can run again for new colours without adding the
// styles twice.
void IconCarryingButton::colour_state_styles() {
    hover_style.set_color(ThemeColor::Text);
    focus_style.set_color(ThemeColor::Text);
    disabled_style.set_color(ThemeColor::TextDim);
    disabled_style.set_cursor(Cursor::None);
    disabled_style.set_opacity(0.5f);
    hover_disabled_style.set_color(ThemeColor::TextDim);
}

void IconCarryingButton::register_state_styles() {
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&hover_disabled_style, {"hover", "disabled"});
}

void IconCarryingButton::process_event(const Event& event) {
    translate_control_event(event);
}

void IconCarryingButton::on_pressed() {
    for (const auto& callback : pressed_callbacks_) {
        callback();
    }
}

// The icon's colour is set directly by this and the next two handlers, not through the state
// styles.
void IconCarryingButton::on_focus_changed(bool focused) {
    set_icon_color(focused ? ThemeColor::Text : ThemeColor::TextDim);
}

void IconCarryingButton::on_hover_changed(bool shown) {
    set_icon_color(shown ? ThemeColor::Text : ThemeColor::TextDim);
}

// Dims the icon whichever way the state went: a button enabled again starts dim, until hover or
// focus lights it.
void IconCarryingButton::on_enabled_changed(bool) {
    set_icon_color(ThemeColor::TextDim);
}

} // namespace xlateui
