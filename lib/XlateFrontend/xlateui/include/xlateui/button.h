// The standard text button: a rounded, focusable box in one of seven colour
// styles with a label, a pulsing focus border, hover, focus and disabled
// state styles, and pressed callbacks called on a click while enabled.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "xlateui/element.h"

namespace xlateui {

class Label;

enum class ButtonStyle : int { Primary = 0, Secondary, Tertiary, Success, Warning, Danger, Basic };

class Button : public Element {
public:
    // size is the height in dp: 48 takes the Normal label, 32 Small, other
    // sizes Large.
    Button(ResourceId id, Element* parent, std::string_view text, ButtonStyle style, int size);
    std::string_view get_type_name() const override { return "Button"; }
    void process_event(const Event& event) override;
    void set_text(std::string_view text) override;

    // Recolours the button and its state styles; values outside the seven
    // styles change nothing.
    void set_style(ButtonStyle style);
    void add_pressed_callback(std::function<void()> callback) { pressed_callbacks_.push_back(std::move(callback)); }
    ButtonStyle get_style() const { return style_; }
    Label* get_label() const { return label_; }

    Style hover_style;
    Style focus_style;
    Style disabled_style;
    Style hover_disabled_style;

protected:
    void on_pressed() override;

private:
    ButtonStyle style_;
    int size_;
    std::vector<std::function<void()>> pressed_callbacks_;
    Label* label_ = nullptr;
};

// What the buttons that carry an icon (IconButton, PillButton) share: the
// four state styles, the pressed callbacks, and their events. A press runs
// the callbacks while enabled; focus and hover switch their state and
// brighten the icon; the enabled flag switches the enabled look and dims it.
class IconCarryingButton : public Element {
public:
    void process_event(const Event& event) override;
    void add_pressed_callback(std::function<void()> callback) { pressed_callbacks_.push_back(std::move(callback)); }

    Style hover_style;
    Style focus_style;
    Style disabled_style;
    Style hover_disabled_style;

protected:
    IconCarryingButton(ResourceId id, Element* parent);
    // The state styles' text colours, the disabled cursor and opacity.
    void colour_state_styles();
    // Registered once: restyling only recolours them.
    void register_state_styles();
    // Text while hovered or focused, TextDim otherwise.
    virtual void set_icon_color(ThemeColor color) = 0;
    void on_pressed() override;
    void on_focus_changed(bool focused) override;
    void on_hover_changed(bool shown) override;
    void on_enabled_changed(bool enabled) override;

private:
    std::vector<std::function<void()>> pressed_callbacks_;
};

} // namespace xlateui
