/*
 * Backs the xlate-color tag: an inline element that takes a theme colour when an attribute named
 * after an accent, such as warning, changes.
 */
#include "xlateui/element_color.h"

#include <memory>
#include <string_view>

#include "xlateui/doc/element_document.h"
#include "xlateui/element.h"

namespace xlateui {

namespace {

struct Accent {
    std::string_view name;
    ThemeColor color;
};

constexpr Accent kAccents[] = {
    {"primary", ThemeColor::Primary}, {"secondary", ThemeColor::Secondary}, {"warning", ThemeColor::Warning},
    {"danger", ThemeColor::Danger},   {"success", ThemeColor::Success},
};

} // namespace

ElementColor::ElementColor(std::string tag) : doc::Element(std::move(tag)) {
    SetProperty(doc::PropertyId::Display, doc::Property::Keyword(static_cast<int>(doc::style::Display::Inline)));
}

void ElementColor::OnAttributeChange(const std::vector<std::string>& changed_attributes) {
    doc::Element::OnAttributeChange(changed_attributes);
    for (const std::string& name : changed_attributes) {
        for (const Accent& accent : kAccents) {
            // Only the attribute's name counts; its value is not read. The break leaves just the
            // inner loop, so if primary and danger are both listed, both are applied in list
            // order.
            if (name == accent.name) {
                xlateui::Element shim(ResourceId::null(), this);
                shim.set_color(accent.color, -1);
                break;
            }
        }
    }
}

void register_element_color_instancer() {
    doc::RegisterElementInstancer(
        "xlate-color", [](std::string_view tag) { return std::make_unique<ElementColor>(std::string(tag)); });
}

} // namespace xlateui
