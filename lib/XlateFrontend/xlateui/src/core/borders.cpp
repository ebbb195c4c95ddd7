#include "xlateui/borders.h"

#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui {

Container::Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify, uint32_t events)
    : Element(id, parent, events, "div", false) {
    set_display(Display::Flex);
    set_flex_direction(direction);
    set_justify_content(justify);
}

PseudoBorder::PseudoBorder(ResourceId id, Element* parent, bool inside, float width, float offset)
    : Element(id, parent, 0, "div", false) {
    if (!(width > 0)) {
        width = theme_border_width;
    }
    set_border_width(width, Unit::Dp);
    set_position(Position::Absolute);
    set_pointer_events(PointerEvents::None);
    set_inset(inside ? width : -(width + offset), Unit::Dp);
}

FocusBorder::FocusBorder(ResourceId id, Element* parent, bool wide_gap)
    : PseudoBorder(id, parent, false, 2 * theme_border_width, (wide_gap ? 4 : 2) * theme_border_width) {
    set_border_color(ThemeColor::PrimaryL, 0);
}

// The chain of updates runs while the parent has focus and ends at the first
// update after it lost it, so an unfocused border costs nothing per frame.
void FocusBorder::process_event(const Event& event) {
    if (event.type != EventType::Update) {
        return;
    }
    const Element* parent = get_parent();
    if (parent && parent->is_style_enabled("focus")) {
        set_border_color(get_pulse_color(kFocusPulseMs));
        queue_update();
    } else {
        set_border_color(ThemeColor::PrimaryL, 0);
    }
}

void FocusBorder::on_parent_state_enabled(std::string_view state) {
    if (state == "focus") {
        queue_update();
    }
}

} // namespace xlateui
