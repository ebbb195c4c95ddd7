/*
 * Creates text and svg elements, with a label's typography chosen by style or given directly.
 */
#include "xlateui/label.h"

namespace xlateui {

namespace {

constexpr int kLabelRows[] = {6, 7, 4, 2};

void apply_label_style(Element& label, LabelStyle style) {
    const int s = static_cast<int>(style);
    // A style outside the table sets no typography here, which the modal's prompt labels rely on;
    // style 2 gets row 4.
    if (s >= 0 && s < static_cast<int>(std::size(kLabelRows))) {
        label.set_typography(Typography{kLabelRows[s]});
    }
}

} // namespace

Label::Label(ResourceId id, Element* parent, LabelStyle style) : Element(id, parent, 0, "div", true) {
    apply_label_style(*this, style);
}

Label::Label(ResourceId id, Element* parent, std::string_view text, LabelStyle style) : Label(id, parent, style) {
    set_text(text);
}

// Does not delegate to the style constructor, so preset is the only typography applied.
Label::Label(ResourceId id, Element* parent, std::string_view text, Typography preset)
    : Element(id, parent, 0, "div", true) {
    set_typography(preset);
    set_text(text);
}

Svg::Svg(ResourceId id, Element* parent, std::string_view src) : Element(id, parent, 0, "svg", false) {
    set_src(src);
}

} // namespace xlateui
