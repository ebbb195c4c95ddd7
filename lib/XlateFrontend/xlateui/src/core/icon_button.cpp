/*
 * Builds a round button around a single icon and colours its resting, hover and focus states. The
 * constructor derives the geometry from one size, registers the state styles once, creates the
 * icon and ends with set_style, which can be called again to recolour. Colours come from a table
 * indexed by the button style, and the alphas depend on the row's kind.
 */
#include "xlateui/icon_button.h"

#include "xlateui/borders.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

enum class Kind { Coloured, Elevated, Basic };

struct AlphaPair {
    int border;
    int background;
};

int alpha_of(ThemeColor color) {
    return get_theme_color(color).a;
}

void paint(Style& style, ThemeColor color, AlphaPair alphas) {
    style.set_border_color(color, alphas.border);
    style.set_background_color(color, alphas.background);
}

} // namespace

float IconButton::icon_size_for(int size) {
    switch (size) {
        case 20:
            return 16;
        case 32:
            return 24;
        case 72:
            return 40;
        // Sizes without a case of their own land here, so a size of 56 gets a 32 dp icon.
        default:
            return 32;
    }
}

IconButton::IconButton(ResourceId id, Element* parent, std::string_view svg_path, ButtonStyle style, int size)
    : IconCarryingButton(id, parent), style_(style), size_(size) {
    const float b = theme_border_width;
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    // The border adds to the set width, so it is taken off on both sides: with a border of 1, size
    // 32 gives s = 30 and a radius of 15.
    const float s = static_cast<float>(size) - 2 * b;
    set_width(s, Unit::Dp);
    set_min_width(s, Unit::Dp);
    set_max_width(s, Unit::Dp);
    set_height(s, Unit::Dp);
    set_min_height(s, Unit::Dp);
    set_max_height(s, Unit::Dp);
    set_border_width(b, Unit::Dp);
    set_border_radius(s / 2, Unit::Dp);
    set_border_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::TextDim);
    set_tab_index(TabIndex::Auto);
    set_opacity(1);
    colour_state_styles();
    // Registered once here: set_style runs at every restyle and only
    // recolours them.
    register_state_styles();

    const ContextId context = get_current_context_id();
    auto* focus_border = context.create_element<FocusBorder>(this, true);
    focus_border->set_border_radius(4 * b + static_cast<float>(size), Unit::Dp);
    icon_ = context.create_element<Svg>(this, svg_path);
    icon_->set_width(icon_size_for(size), Unit::Dp);
    // Dereferences icon_, so it can run only after the icon has been created.
    set_icon_color(ThemeColor::TextDim);
    set_style(style);
}

// The icon is tinted too, since a picture does not take the text colour.
void IconButton::set_icon_color(ThemeColor color) {
    icon_->set_color(color);
    icon_->set_image_color(color);
}

void IconButton::set_style(ButtonStyle style) {
    // Rows follow the numeric order of ButtonStyle, so a new style needs its row at the same
    // position.
    static constexpr struct {
        ThemeColor color;
        Kind kind;
    } kStyles[] = {
        {ThemeColor::Primary, Kind::Coloured},  {ThemeColor::Secondary, Kind::Coloured},
        {ThemeColor::Elevated, Kind::Elevated}, {ThemeColor::Success, Kind::Coloured},
        {ThemeColor::Warning, Kind::Coloured},  {ThemeColor::Danger, Kind::Coloured},
        {ThemeColor::Elevated, Kind::Basic},
    };
    style_ = style;
    const int s = static_cast<int>(style);
    // A value outside the table is still stored in style_, but the colours stay as they were.
    if (s < 0 || s >= static_cast<int>(std::size(kStyles))) {
        return;
    }
    const ThemeColor color = kStyles[s].color;
    // The theme's alphas are read at every call.
    AlphaPair base{204, 13};
    // Of 255, 204 is 80%, 13 about 5% and 77 about 30%: coloured styles rest with a faint fill and
    // get a solid border and a stronger fill on hover and focus.
    AlphaPair hover{255, 77};
    if (kStyles[s].kind == Kind::Elevated) {
        base = {alpha_of(ThemeColor::ElevatedBorder), alpha_of(ThemeColor::ElevatedSoft)};
        hover = {alpha_of(ThemeColor::ElevatedBorderHard), alpha_of(ThemeColor::Elevated)};
    } else if (kStyles[s].kind == Kind::Basic) {
        base = {0, 0};
        hover = {alpha_of(ThemeColor::Elevated), alpha_of(ThemeColor::Elevated)};
    }
    // Disabled states keep the base colours and are dimmed by opacity.
    paint(*this, color, base);
    paint(hover_style, color, hover);
    paint(focus_style, color, hover);
    apply_styles();
}

} // namespace xlateui
