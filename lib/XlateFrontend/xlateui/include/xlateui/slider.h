// A number between a minimum and a maximum: a value label and a track with
// a knob. Presses and drags on the track set the value from the pointer,
// the left and right navigation keys step it; values snap to the step.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "xlateui/element.h"

namespace xlateui {

class Clickable;
class Label;

// The label's format: Decimal "%.*f" with the precision, Percent "%d%%",
// Integer "%d" (values outside the three format as Integer).
enum class SliderType : int { Decimal = 0, Percent = 1, Integer = 2 };

class Slider : public Element {
public:
    Slider(ResourceId id, Element* parent, SliderType type);
    std::string_view get_type_name() const override { return "Slider"; }
    void process_event(const Event& event) override;
    ElementValue get_input_value() override { return value_; }
    // Unsigned, float or double; no callbacks run.
    void set_input_value(ElementValue value) override;

    void set_value(double value) { set_value_internal(value, false, false); }
    double get_value() const { return value_; }
    // Stored only: the knob and the label follow at the next value change.
    void set_min_value(double v) { min_ = v; }
    void set_max_value(double v) { max_ = v; }
    void set_step_value(double v) { step_ = v; }
    void set_precision(int32_t precision) { precision_ = precision; }
    void add_value_changed_callback(std::function<void(double)> callback) {
        value_changed_callbacks_.push_back(std::move(callback));
    }
    // Replaces the one focus callback.
    void add_focus_callback(std::function<void(bool)> callback) { focus_callback_ = std::move(callback); }

    Label* get_value_label() const { return value_label_; }
    Clickable* get_track() const { return track_; }
    Clickable* get_line() const { return line_; }
    Clickable* get_knob() const { return knob_; }
    // The label's text as last written.
    const std::string& get_label_text() const { return label_text_; }

private:
    void set_value_internal(double value, bool force, bool notify);
    void set_from_pointer(float x);
    // The knob's left in percent of the line; 0 when the range is empty.
    double knob_percent() const;

    SliderType type_;
    Label* value_label_ = nullptr;
    Clickable* track_ = nullptr;
    Clickable* line_ = nullptr;
    Clickable* knob_ = nullptr;
    double value_ = 50;
    double min_ = 0;
    double max_ = 100;
    double step_ = 0;
    int32_t precision_ = 0;
    std::vector<std::function<void(double)>> value_changed_callbacks_;
    std::function<void(bool)> focus_callback_;
    std::string label_text_;
};

} // namespace xlateui
