// The round, focusable button that shows an SVG icon: the colour styles of
// the text button, with the icon kept dim until the button is hovered or
// focused.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "xlateui/button.h"

namespace xlateui {

class Svg;

class IconButton : public IconCarryingButton {
public:
    // size is the outer size in dp, borders included.
    IconButton(ResourceId id, Element* parent, std::string_view svg_path, ButtonStyle style, int size);
    std::string_view get_type_name() const override { return "IconButton"; }

    // Records the style and recolours; values outside the seven styles are
    // only recorded.
    void set_style(ButtonStyle style);
    ButtonStyle get_style() const { return style_; }
    int get_size() const { return size_; }
    Svg* get_icon() const { return icon_; }

    // The icon's size in dp for a button size: 20 -> 16, 32 -> 24, 72 -> 40,
    // any other 32.
    static float icon_size_for(int size);

private:
    void set_icon_color(ThemeColor color) override;

    ButtonStyle style_;
    int size_;
    Svg* icon_ = nullptr;
};

} // namespace xlateui
