// A button with semicircular ends whose geometry follows from one size, with
// an optional icon and an optional text, coloured by a ButtonStyle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "xlateui/button.h"

namespace xlateui {

class Label;
class Svg;

class PillButton : public IconCarryingButton {
public:
    // size is the outer height in dp, borders included.
    PillButton(ResourceId id, Element* parent, std::string text, std::string icon_path, ButtonStyle style, int size);
    std::string_view get_type_name() const override { return "PillButton"; }

    // Records the style and recolours; values outside the seven styles are
    // only recorded.
    void set_style(ButtonStyle style);
    ButtonStyle get_style() const { return style_; }
    int get_size() const { return size_; }
    Svg* get_icon() const { return icon_; }
    Label* get_label() const { return label_; }

    // The icon's height in dp for a button size: 20 -> 16, 32 -> 12,
    // 72 -> 40, any other 32.
    static float icon_size_for(int size);
    // Side padding in dp: 6 for 32, 2 for 20, else 16.
    static float side_padding_for(int size);

private:
    void set_icon_color(ThemeColor color) override;

    ButtonStyle style_;
    int size_;
    Svg* icon_ = nullptr;
    Label* label_ = nullptr;
    // Text and icon in the style's colour instead of the text colours.
    bool tint_ = false;
};

} // namespace xlateui
