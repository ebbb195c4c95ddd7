// A bare pointer surface: left presses and, when draggable, drag phases go
// to lists of callbacks with the pointer position; hover and disabled
// states follow the pointer and the enabled flag. The slider's track, line
// and knob are made of them.
#pragma once

#include <functional>
#include <vector>

#include "xlateui/element.h"

namespace xlateui {

class Clickable : public Element {
public:
    // Mask 539 (Click, Hover, Enable, MouseButton and bit 0), or 570 with
    // Drag instead of bit 0 when draggable.
    static constexpr uint32_t kEvents = 1u | event_bit(EventType::Click) | event_bit(EventType::Hover) |
                                        event_bit(EventType::Enable) | event_bit(EventType::MouseButton);
    static constexpr uint32_t kDraggableEvents = event_bit(EventType::Click) | event_bit(EventType::Hover) |
                                                 event_bit(EventType::Enable) | event_bit(EventType::Drag) |
                                                 event_bit(EventType::MouseButton);

    Clickable(ResourceId id, Element* parent, bool draggable);
    std::string_view get_type_name() const override { return "Clickable"; }
    void process_event(const Event& event) override;

    void add_pressed_callback(std::function<void(float, float)> callback) {
        pressed_callbacks_.push_back(std::move(callback));
    }
    void add_dragged_callback(std::function<void(float, float, DragPhase)> callback) {
        dragged_callbacks_.push_back(std::move(callback));
    }

private:
    std::vector<std::function<void(float, float)>> pressed_callbacks_;
    std::vector<std::function<void(float, float, DragPhase)>> dragged_callbacks_;
};

} // namespace xlateui
