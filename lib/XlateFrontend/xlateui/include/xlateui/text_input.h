// A single-line text field over the document layer's "input" control: it
// keeps a copy of the text, reports each edit to its callbacks and focus to
// one focus callback, and can be a masked password field.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xlateui/element.h"

namespace xlateui {

class TextInput : public Element {
public:
    // A field whose text is not visible is a password field.
    TextInput(ResourceId id, Element* parent, bool text_visible);
    std::string_view get_type_name() const override { return "TextInput"; }
    void process_event(const Event& event) override;
    // Replaces what the field shows at once, unescaped; no callback runs.
    void set_text(std::string_view text) override;

    const std::string& get_text() const { return text_; }
    void add_text_changed_callback(std::function<void(const std::string&)> callback) {
        text_changed_callbacks_.push_back(std::move(callback));
    }
    // Replaces the one focus callback.
    void add_focus_callback(std::function<void(bool)> callback) { focus_callback_ = std::move(callback); }

    Style focus_style;

private:
    std::string text_;
    std::vector<std::function<void(const std::string&)>> text_changed_callbacks_;
    std::function<void(bool)> focus_callback_;
};

} // namespace xlateui
