// Names and layout relevance of the document layer's properties.
#include "xlateui/doc/property.h"

#include <array>
#include <cmath>

namespace xlateui::doc {

namespace {

// Indexed by PropertyId, so the order must be that of the enum; a name inserted at the wrong place
// shifts the meaning of those after it. The compiler rejects too many names, but too few would
// leave empty ones at the end.
constexpr std::array<std::string_view, static_cast<size_t>(PropertyId::NumDefinedIds)> kNames = {
    "",
    "display",
    "position",
    "box-sizing",
    "top",
    "right",
    "bottom",
    "left",
    "width",
    "height",
    "min-width",
    "min-height",
    "max-width",
    "max-height",
    "margin-top",
    "margin-right",
    "margin-bottom",
    "margin-left",
    "padding-top",
    "padding-right",
    "padding-bottom",
    "padding-left",
    "border-top-width",
    "border-right-width",
    "border-bottom-width",
    "border-left-width",
    "border-top-color",
    "border-right-color",
    "border-bottom-color",
    "border-left-color",
    "border-top-left-radius",
    "border-top-right-radius",
    "border-bottom-right-radius",
    "border-bottom-left-radius",
    "background-color",
    "color",
    "image-color",
    "opacity",
    "cursor",
    "flex-grow",
    "flex-shrink",
    "flex-basis",
    "flex-direction",
    "justify-content",
    "align-items",
    "row-gap",
    "column-gap",
    "overflow-x",
    "overflow-y",
    "font-family",
    "font-size",
    "font-style",
    "font-weight",
    "line-height",
    "letter-spacing",
    "text-align",
    "white-space",
    "text-transform",
    "drag",
    "focus",
    "tab-index",
    "pointer-events",
    "nav-up",
    "nav-right",
    "nav-down",
    "nav-left",
    "transform",
};

} // namespace

// An id outside the table gives an empty name, just as slot 0 does.
std::string_view GetPropertyName(PropertyId id) {
    const auto index = static_cast<size_t>(id);
    return index < kNames.size() ? kNames[index] : std::string_view{};
}

// A linear search that compares case exactly; ParseDeclaration lowers the name beforehand. Slot 0
// has no name and is left out of the search.
PropertyId GetPropertyId(std::string_view name) {
    if (name.empty()) {
        return PropertyId::Invalid;
    }
    for (size_t i = 1; i < kNames.size(); i++) {
        if (kNames[i] == name) {
            return static_cast<PropertyId>(i);
        }
    }
    return PropertyId::Invalid;
}

// Lists the properties that can change without a new layout. Anything else counts as relevant, so
// a newly added property costs a layout too many at worst, not a stale one, until it is listed
// here.
bool PropertyAffectsLayout(PropertyId id) {
    switch (id) {
        case PropertyId::BorderTopColor:
        case PropertyId::BorderRightColor:
        case PropertyId::BorderBottomColor:
        case PropertyId::BorderLeftColor:
        case PropertyId::BorderTopLeftRadius:
        case PropertyId::BorderTopRightRadius:
        case PropertyId::BorderBottomRightRadius:
        case PropertyId::BorderBottomLeftRadius:
        case PropertyId::BackgroundColor:
        case PropertyId::Color:
        case PropertyId::ImageColor:
        case PropertyId::Opacity:
        case PropertyId::Cursor:
        case PropertyId::Drag:
        case PropertyId::Focus:
        case PropertyId::TabIndex:
        case PropertyId::PointerEvents:
        case PropertyId::NavUp:
        case PropertyId::NavRight:
        case PropertyId::NavDown:
        case PropertyId::NavLeft:
        case PropertyId::Transform:
            return false;
        default:
            return true;
    }
}

// Takes whole numbers as well, so callers need not know in which form the value was stored.
std::optional<float> Property::GetFloat() const {
    if (const float* f = std::get_if<float>(&value)) {
        return *f;
    }
    if (const int* i = std::get_if<int>(&value)) {
        return static_cast<float>(*i);
    }
    return std::nullopt;
}

std::optional<int> Property::GetInt() const {
    if (const int* i = std::get_if<int>(&value)) {
        return *i;
    }
    if (const float* f = std::get_if<float>(&value)) {
        // Accepts whole floats only: 700.0 gives 700, 1.5 gives nothing. The bound of 2e9 lies
        // below the largest int, 2147483647, and keeps the cast defined.
        if (std::isfinite(*f) && std::floor(*f) == *f && std::fabs(*f) < 2e9f) {
            return static_cast<int>(*f);
        }
    }
    return std::nullopt;
}

TransformPtr Property::GetTransform() const {
    if (const TransformPtr* t = std::get_if<TransformPtr>(&value)) {
        return *t;
    }
    return nullptr;
}

bool Property::operator==(const Property& other) const {
    // Units count even where the amounts agree, so 0px and 0% are different.
    if (unit != other.unit) {
        return false;
    }
    const TransformPtr a = GetTransform();
    const TransformPtr b = other.GetTransform();
    // Transforms are compared by content, because the variant's own comparison would look at the
    // pointers and call two equal transforms different. A transform on one side alone is unequal.
    if (a || b) {
        return a && b && *a == *b;
    }
    return value == other.value;
}

} // namespace xlateui::doc
