/*
 * Lays out a configuration page as a column: an optional header bar, a body of two columns and an
 * optional footer bar. ConfigPage creates all three at once with both bars hidden, and the add and
 * remove methods only show or hide them. Callers fill the left and right parts of the bars and the
 * body. The rounding of the page's lower corners depends on whether the footer is shown.
 */
#include "xlateui/config_page.h"

#include "xlateui/borders.h"
#include "xlateui/theme.h"

namespace xlateui {

namespace {

// Sized by its content in both directions; the bar's SpaceBetween then pushes the two sides to
// opposite ends.
Container* make_side(ContextId context, Element* parent, JustifyContent justify) {
    auto* side = context.create_element<Container>(parent, FlexDirection::Row, justify, 0u);
    side->set_align_items(AlignItems::Center);
    side->set_width_auto();
    side->set_height_auto();
    side->set_flex_basis_auto();
    side->set_gap(8, Unit::Dp);
    side->set_as_navigation_container(NavContainerType::Horizontal);
    return side;
}

Element* make_column(ContextId context, Element* parent) {
    auto* column = context.create_element<Element>(parent, 0u, std::string("div"), false);
    // Both columns ask for the full width and shrink at the same rate, so they share it equally
    // whatever they hold: in a body 1000dp wide, each gets 500dp.
    column->set_flex_grow(1);
    column->set_flex_shrink(1);
    column->set_flex_basis(100, Unit::Percent);
    column->set_width_auto();
    column->set_height_auto();
    column->set_padding(16, Unit::Dp);
    return column;
}

} // namespace

ConfigHeaderFooter::ConfigHeaderFooter(ResourceId id, Element* parent, bool is_header)
    : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height_auto();
    set_padding(20, Unit::Dp);
    set_background_color(ThemeColor::BGShadow);
    set_as_navigation_container(NavContainerType::Horizontal);
    // The dividing line lies on the edge facing the body: the bottom of a header, the top of a
    // footer. Only the footer has rounded corners, as it ends the page.
    if (is_header) {
        set_border_bottom_width(theme_border_width, Unit::Dp);
        set_border_bottom_color(ThemeColor::BorderSoft);
    } else {
        set_border_top_width(theme_border_width, Unit::Dp);
        set_border_top_color(ThemeColor::BorderSoft);
        set_border_bottom_left_radius(theme_radius_large, Unit::Dp);
        set_border_bottom_right_radius(theme_radius_large, Unit::Dp);
    }
    const ContextId context = get_current_context_id();
    left = make_side(context, this, JustifyContent::FlexStart);
    right = make_side(context, this, JustifyContent::FlexEnd);
}

ConfigBody::ConfigBody(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis_auto();
    // Between the bars whatever its columns hold; they scroll inside it.
    set_min_height(0, Unit::Dp);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    const ContextId context = get_current_context_id();
    left = make_column(context, this);
    right = make_column(context, this);
}

// The children are created in the order the column shows them: header, body, footer.
ConfigPage::ConfigPage(ResourceId id, Element* parent, uint32_t events) : Element(id, parent, events, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis(100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    // Fits the initial state, in which the footer is hidden and the body reaches the lower edge.
    set_bottom_radius(theme_radius_large);
    const ContextId context = get_current_context_id();
    header = context.create_element<ConfigHeaderFooter>(this, true);
    // Hidden rather than left out, so header is a valid pointer from the start and keeps its place
    // above the body.
    header->set_display(Display::None);
    body = context.create_element<ConfigBody>(this);
    footer = context.create_element<ConfigHeaderFooter>(this, false);
    footer->set_display(Display::None);
}

void ConfigPage::set_bottom_radius(float radius) {
    set_border_bottom_left_radius(radius, Unit::Dp);
    set_border_bottom_right_radius(radius, Unit::Dp);
}

// Returns the same bar at each call, so calling it again, or after remove_header, gives back
// whatever was put in before.
ConfigHeaderFooter* ConfigPage::add_header() {
    header->set_display(Display::Flex);
    return header;
}

void ConfigPage::remove_header() {
    header->set_display(Display::None);
}

ConfigHeaderFooter* ConfigPage::add_footer() {
    footer->set_display(Display::Flex);
    // The footer rounds its own lower corners, so the page gives up its radius while the footer is
    // shown.
    set_bottom_radius(0);
    return footer;
}

// Only hides the bar; its contents stay. The page takes its rounded corners back, since the footer
// no longer draws them.
void ConfigPage::remove_footer() {
    footer->set_display(Display::None);
    set_bottom_radius(theme_radius_large);
}

} // namespace xlateui
