/*
 * Builds a pill-shaped button holding an icon, a text or both, and colours it by style. The
 * constructor derives the geometry from one size, creates only the children it has content for,
 * registers the state styles once and ends with set_style, which can be called again to recolour.
 * Where tint_ is set, set_style also decides the text and icon colour.
 */
#include "xlateui/pill_button.h"

#include "xlateui/borders.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"

namespace xlateui {

float PillButton::icon_size_for(int size) {
    switch (size) {
        case 20:
            return 16;
        case 32:
            return 12;
        case 72:
            return 40;
        default:
            return 32;
    }
}

float PillButton::side_padding_for(int size) {
    switch (size) {
        case 32:
            return 6;
        case 20:
            return 2;
        default:
            return 16;
    }
}

PillButton::PillButton(ResourceId id, Element* parent, std::string text, std::string icon_path, ButtonStyle style,
                       int size)
    : IconCarryingButton(id, parent), style_(style), size_(size) {
    const float b = theme_border_width;
    // The border adds to the set size, so it is taken off twice: with a border of 1, size 32 gives
    // inner = 30 and a radius of 15.
    const float inner = static_cast<float>(size) - 2 * b;
    enable_focus();
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    // Only the lower bound of the width is fixed, so the pill grows with its text.
    set_min_width(inner, Unit::Dp);
    set_width_auto();
    set_padding_left(side_padding_for(size), Unit::Dp);
    set_padding_right(side_padding_for(size), Unit::Dp);
    set_height(inner, Unit::Dp);
    set_min_height(inner, Unit::Dp);
    set_max_height(inner, Unit::Dp);
    set_border_width(b, Unit::Dp);
    set_border_radius(inner / 2, Unit::Dp);
    set_border_color(ThemeColor::Transparent);
    set_cursor(Cursor::Pointer);
    set_color(ThemeColor::TextDim);
    set_tab_index(TabIndex::Auto);
    set_opacity(1);
    colour_state_styles();

    const ContextId context = get_current_context_id();
    auto* focus_border = context.create_element<FocusBorder>(this, true);
    focus_border->set_border_radius(inner / 2 + b * 4, Unit::Dp);
    if (!icon_path.empty()) {
        icon_ = context.create_element<Svg>(this, icon_path);
        icon_->set_height(icon_size_for(size), Unit::Dp);
        icon_->set_image_color(ThemeColor::TextDim);
        // Hover goes to the element under the pointer only.
        icon_->set_pointer_events(PointerEvents::None);
    }
    if (!text.empty()) {
        label_ = context.create_element<Label>(this, text, LabelStyle::Large);
        label_->set_pointer_events(PointerEvents::None);
        // The gap is needed only beside an icon, so the icon has to be created before the label.
        if (icon_) {
            label_->set_margin_left(8, Unit::Dp);
        }
    }
    // Registered once here: set_style only recolours them.
    register_state_styles();
    set_style(style);
}

void PillButton::set_icon_color(ThemeColor color) {
    // The pointer is null when no icon path was given. With tint_ set, the icon keeps the colour
    // that set_style gave it.
    if (icon_ && !tint_) {
        icon_->set_image_color(color);
    }
}

void PillButton::set_style(ButtonStyle style) {
    // Rows follow the numeric order of ButtonStyle; the last one, index 6, is the plain style.
    static constexpr struct {
        ThemeColor color;
        bool plain;
    } kStyles[] = {
        {ThemeColor::Primary, false}, {ThemeColor::Secondary, false}, {ThemeColor::Text, false},
        {ThemeColor::Success, false}, {ThemeColor::Warning, false},   {ThemeColor::Danger, false},
        {ThemeColor::Text, true},
    };
    style_ = style;
    const int s = static_cast<int>(style);
    if (s < 0 || s >= static_cast<int>(std::size(kStyles))) {
        return;
    }
    const ThemeColor color = kStyles[s].color;
    const bool plain = kStyles[s].plain;
    // A plain pill rests fully transparent and shows its border and fill only on hover or focus,
    // at alpha 77 or about 30%. The others go from a border of 204 and a fill of 13 to 255 and 77.
    set_border_color(color, plain ? 0 : 204);
    set_background_color(color, plain ? 0 : 13);
    for (Style* state : {&hover_style, &focus_style}) {
        state->set_border_color(color, plain ? 77 : 255);
        state->set_background_color(color, 77);
    }
    if (tint_) {
        set_color(color);
        if (icon_) {
            icon_->set_image_color(color);
        }
    }
    apply_styles();
}

} // namespace xlateui
