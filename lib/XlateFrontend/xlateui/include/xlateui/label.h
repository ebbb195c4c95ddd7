// Text labels with a typography preset, and SVG icons.
#pragma once

#include <string_view>

#include "xlateui/element.h"

namespace xlateui {

// Small, Normal, Large and Header take typography rows 6, 7, 4 and 2; other
// values apply none (the label inherits).
enum class LabelStyle : int { Small = 0, Normal = 1, Large = 2, Header = 3 };

class Label : public Element {
public:
    Label(ResourceId id, Element* parent, LabelStyle style);
    Label(ResourceId id, Element* parent, std::string_view text, LabelStyle style);
    Label(ResourceId id, Element* parent, std::string_view text, Typography preset);
    std::string_view get_type_name() const override { return "Label"; }
};

// An "svg" element showing the file src names (relative to the asset folder).
class Svg : public Element {
public:
    Svg(ResourceId id, Element* parent, std::string_view src);
    std::string_view get_type_name() const override { return "Svg"; }
};

} // namespace xlateui
