// A drop-down list over the document layer's "select" control: the control
// opens, moves and chooses; the widget styles it and its three parts, keeps
// one Option per entry (the chosen ones "active", the one the keys moved
// to "focus"), tells its callbacks of each change and turns the caret while
// the list is open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xlateui/element.h"

namespace xlateui {

class Svg;

struct SelectOption {
    std::string text;
    // Reported by the control when chosen; entries are matched by it.
    std::string value;
    // Carried along unread.
    int32_t data = 0;
};

class Option : public Element {
public:
    Option(ResourceId id, Element* parent, SelectOption option);
    std::string_view get_type_name() const override { return "Option"; }
    void process_event(const Event& event) override;

    const SelectOption& get_option() const { return option_; }
    bool is_active() const { return active_; }
    // The flag and the "active" state together.
    void set_active(bool active);

    Style hover_style;
    Style focus_style;
    Style disabled_style;
    Style active_style;

protected:
    void on_hover_changed(bool shown) override;

private:
    SelectOption option_;
    bool active_ = false;
};

class Select : public Element {
public:
    using ChangeCallback = std::function<void(SelectOption&, int)>;

    // Throws std::runtime_error when the control lacks one of its parts.
    Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string initial_value);
    std::string_view get_type_name() const override { return "Select"; }
    void process_event(const Event& event) override;

    void add_change_callback(ChangeCallback callback) { change_callbacks_.push_back(std::move(callback)); }
    int get_selected_index() const { return selected_index_; }
    const std::string& get_initial_value() const { return initial_value_; }
    Element* get_wrapper() const { return wrapper_; }
    Svg* get_caret() const { return caret_; }
    const std::vector<Option*>& get_option_elements() const { return option_elements_; }
    const std::vector<SelectOption>& get_options() const { return options_; }
    bool is_list_open() const { return list_open_; }

    Style hover_style;
    Style focus_style;
    Style wrapper_focus_style;
    Style disabled_style;
    Style hover_disabled_style;

protected:
    void on_focus_changed(bool focused) override;
    void on_update() override;

private:
    void style_parts();
    void create_options();
    void on_change(const std::string& value);
    void check_list_open();

    int selected_index_ = -1;
    std::string initial_value_;
    Element* wrapper_ = nullptr;
    Svg* caret_ = nullptr;
    std::vector<Option*> option_elements_;
    std::vector<SelectOption> options_;
    bool list_open_ = false;
    // The control's highlighted entry as last shown.
    int shown_highlight_ = -1;
    std::vector<ChangeCallback> change_callbacks_;
};

} // namespace xlateui
