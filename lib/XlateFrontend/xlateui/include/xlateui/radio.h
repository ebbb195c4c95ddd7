// A one-of-many choice: a row of text options, the selected one "checked";
// the group's input value is its index. Clicks select and notify, code
// selects silently, and the group's navigation targets spread over its
// first, last or every option.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "xlateui/borders.h"

namespace xlateui {

class RadioOption : public Element {
public:
    RadioOption(ResourceId id, Element* parent, std::string_view name, uint32_t index);
    std::string_view get_type_name() const override { return "LabelRadioOption"; }
    void process_event(const Event& event) override;

    void set_pressed_callback(std::function<void(uint32_t)> callback) { pressed_callback_ = std::move(callback); }
    void set_focus_callback(std::function<void(bool)> callback) { focus_callback_ = std::move(callback); }
    uint32_t get_index() const { return index_; }

    Style hover_style;
    Style checked_style;
    Style focus_style;
    Style disabled_style;

protected:
    void on_pressed() override;
    void on_focus_changed(bool focused) override;
    void on_update() override;

private:
    std::function<void(uint32_t)> pressed_callback_;
    std::function<void(bool)> focus_callback_;
    uint32_t index_;
};

class Radio : public Container {
public:
    Radio(ResourceId id, Element* parent);
    std::string_view get_type_name() const override { return "LabelRadio"; }
    void process_event(const Event& event) override;
    ElementValue get_input_value() override { return index_; }
    // An unsigned value is the index, a float or double is truncated; no
    // callbacks run.
    void set_input_value(ElementValue value) override;

    // Set on the group's own element, then passed on: up and down to every
    // option, right to the last, left to the first.
    void set_nav_auto(NavDirection direction) override;
    void set_nav_none(NavDirection direction) override;
    void set_nav(NavDirection direction, Element* target) override;
    void set_nav_manual(NavDirection direction, const std::string& value) override;

    void add_option(std::string_view name);
    void set_index(uint32_t index) { set_index_internal(index, false, false); }
    uint32_t get_index() const { return index_; }
    void add_index_changed_callback(std::function<void(uint32_t)> callback) {
        index_changed_callbacks_.push_back(std::move(callback));
    }
    // Replaces the one focus callback.
    void add_focus_callback(std::function<void(bool)> callback) { focus_callback_ = std::move(callback); }
    const std::vector<RadioOption*>& get_options() const { return options_; }

private:
    void set_index_internal(uint32_t index, bool force, bool notify);
    // The options a navigation call for the direction goes on to.
    template <typename F>
    void for_options_in(NavDirection direction, F&& apply);

    std::vector<RadioOption*> options_;
    uint32_t index_ = 0;
    std::vector<std::function<void(uint32_t)>> index_changed_callbacks_;
    std::function<void(bool)> focus_callback_;
};

} // namespace xlateui
