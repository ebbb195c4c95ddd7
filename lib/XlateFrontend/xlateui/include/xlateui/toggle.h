// The on/off switch: a pill track with a knob that slides to the checked
// side by the OS layer's clock, its look following "checked", "hover",
// "focus" and "disabled" on the track, its inner border and the knob.
// IconToggle adds an icon under each rest position and colours of its own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "xlateui/element.h"

namespace xlateui {

class FocusBorder;
class PseudoBorder;
class Svg;

struct ToggleColors {
    ThemeColor border;
    ThemeColor highlight; // the track's background while hovered or focused
    ThemeColor knob;
    ThemeColor disabled_knob;
};

class Toggle : public Element {
public:
    // The knob's speed, and the distance below which it lands.
    static constexpr float kKnobSpeedDpPerSecond = 740;
    static constexpr float kKnobLandingDp = 0.0001f;

    Toggle(ResourceId id, Element* parent, bool large);
    std::string_view get_type_name() const override { return "Toggle"; }
    void process_event(const Event& event) override;

    virtual ToggleColors get_unchecked_colors() const;
    virtual ToggleColors get_checked_colors() const;
    virtual void set_checked_internal(bool checked, bool animate, bool force, bool notify);

    // From code: the knob jumps and no callback runs.
    void set_checked(bool checked) { set_checked_internal(checked, false, false, false); }
    bool is_checked() const { return checked_; }
    void add_checked_callback(std::function<void(bool)> callback) { checked_callbacks_.push_back(std::move(callback)); }

    float get_knob_position() const { return knob_position_; }
    float get_rest_position(bool checked) const;
    Element* get_knob() const { return knob_; }
    PseudoBorder* get_inner_border() const { return inner_border_; }
    FocusBorder* get_focus_border() const { return focus_border_; }
    bool is_large() const { return large_; }

protected:
    void apply_colors(bool checked);

private:
    // The state styles of one element: hover, focus, disabled, checked, and
    // checked with hover, focus and disabled, in registration order.
    struct ElementStyles {
        Style hover, focus, disabled, checked, checked_hover, checked_focus, checked_disabled;
    };
    void register_styles(Element& element, ElementStyles& styles);
    void set_state(std::string_view state, bool on);
    void step_animation();

    Element* knob_ = nullptr;
    PseudoBorder* inner_border_ = nullptr;
    FocusBorder* focus_border_ = nullptr;
    float knob_position_ = 0;
    int64_t animation_time_ = 0;
    std::vector<std::function<void(bool)>> checked_callbacks_;
    ElementStyles track_styles_;
    ElementStyles inner_styles_;
    ElementStyles knob_styles_;
    bool checked_ = false;
    bool large_;
};

class IconToggle : public Toggle {
public:
    IconToggle(ResourceId id, Element* parent, std::string_view unchecked_icon, std::string_view checked_icon,
               bool large);
    std::string_view get_type_name() const override { return "IconToggle"; }
    ToggleColors get_unchecked_colors() const override;
    void set_checked_internal(bool checked, bool animate, bool force, bool notify) override;

    Svg* get_unchecked_icon() const { return unchecked_icon_; }
    Svg* get_checked_icon() const { return checked_icon_; }

private:
    Svg* unchecked_icon_ = nullptr;
    Svg* checked_icon_ = nullptr;
};

} // namespace xlateui
