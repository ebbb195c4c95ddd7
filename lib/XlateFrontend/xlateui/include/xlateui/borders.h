// Small elements other widgets compose: a flex Container, a PseudoBorder
// drawn as an absolutely placed child inside or around its parent's box, and
// the FocusBorder around a widget that pulses while the widget has "focus".
#pragma once

#include <cstdint>

#include "xlateui/element.h"

namespace xlateui {

class Container : public Element {
public:
    Container(ResourceId id, Element* parent, FlexDirection direction, JustifyContent justify, uint32_t events);
    std::string_view get_type_name() const override { return "Container"; }
};

class PseudoBorder : public Element {
public:
    // A width of 0 or less draws the theme's border width. Inside, the border
    // lies width inside the parent's box; outside, its inner edge lies offset
    // outside it. The colour is the owner's.
    PseudoBorder(ResourceId id, Element* parent, bool inside, float width, float offset);
    std::string_view get_type_name() const override { return "PseudoBorder"; }
};

class FocusBorder : public PseudoBorder {
public:
    // Twice the theme's border width, that far outside the parent (twice as
    // far with wide_gap); invisible until the parent's "focus" state turns on,
    // which starts its per-frame update.
    FocusBorder(ResourceId id, Element* parent, bool wide_gap);
    std::string_view get_type_name() const override { return "FocusBorder"; }
    void process_event(const Event& event) override;

protected:
    void on_parent_state_enabled(std::string_view state) override;
};

} // namespace xlateui
