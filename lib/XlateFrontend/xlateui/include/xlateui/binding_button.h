// The button that shows one binding of one game input: the binding text as
// a prompt-font glyph, a question mark for a binding the input layer cannot
// name, nothing for an empty one; while its owner waits for a new input, a
// red dot breathing inside a red ring. What a click does is the owner's.
#pragma once

#include <functional>
#include <list>
#include <string>

#include "xlateui/element.h"

namespace xlateui {

class Svg;

class BindingButton : public Element {
public:
    // Runs with a UI context open.
    BindingButton(ResourceId id, Element* parent, std::string binding);
    ~BindingButton() override;
    std::string_view get_type_name() const override { return "BindingButton"; }
    void process_event(const Event& event) override;

    // "UNKNOWN" exactly shows the question icon; any other text, the empty
    // one too, is the glyph's.
    void set_binding(std::string text);
    // Shows or hides the recording look; the icon set_binding chose comes
    // back with the glyph afterwards.
    void set_recording(bool on);
    void add_pressed_callback(std::function<void()> callback) { pressed_callbacks_.push_back(std::move(callback)); }

    bool is_recording() const { return recording_; }
    const std::string& get_binding() const { return binding_; }
    Element* get_glyph() const { return glyph_; }
    Svg* get_question_icon() const { return question_icon_; }
    Element* get_record_overlay() const { return record_overlay_; }
    Element* get_record_dot() const { return record_dot_; }
    Element* get_record_ring_holder() const { return record_ring_holder_; }
    Svg* get_record_ring() const { return record_ring_; }

    Style hover_style;
    Style focus_style;
    Style disabled_style;

protected:
    void on_pressed() override;
    void on_focus_changed(bool focused) override;
    void on_update() override;

private:
    bool recording_ = false;
    std::string binding_;
    Element* glyph_ = nullptr;
    Svg* question_icon_ = nullptr;
    Element* record_overlay_ = nullptr;
    Element* record_dot_ = nullptr;
    Element* record_ring_holder_ = nullptr;
    Svg* record_ring_ = nullptr;
    std::list<std::function<void()>> pressed_callbacks_;
};

} // namespace xlateui
