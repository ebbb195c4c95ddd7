/*
 * A plain element that reports presses, with their position, and optionally drags to its
 * callbacks. Events go to translate_control_event first, and only those it does not take reach the
 * switch.
 */
#include "xlateui/clickable.h"

namespace xlateui {

Clickable::Clickable(ResourceId id, Element* parent, bool draggable)
    : Element(id, parent, draggable ? kDraggableEvents : kEvents, "div", false) {
    set_cursor(Cursor::Pointer);
    // Dragging needs both parts: the wider event mask given to Element and this style property.
    if (draggable) {
        set_drag(Drag::Drag);
    }
}

void Clickable::process_event(const Event& event) {
    if (translate_control_event(event)) {
        return;
    }
    switch (event.type) {
        case EventType::Drag:
            if (is_enabled()) {
                const EventDrag& drag = std::get<EventDrag>(event.payload);
                // A callback may add callbacks; the list it runs is the one of the event.
                const auto callbacks = dragged_callbacks_;
                for (const auto& callback : callbacks) {
                    callback(drag.x, drag.y, drag.phase);
                }
            }
            break;
        case EventType::MouseButton: {
            const EventMouseButton& button = std::get<EventMouseButton>(event.payload);
            // Acts when button 0 goes down, not on its release, and not while disabled.
            if (is_enabled() && button.button == 0 && button.pressed) {
                // Copied for the same reason as the drag list above.
                const auto callbacks = pressed_callbacks_;
                for (const auto& callback : callbacks) {
                    callback(button.x, button.y);
                }
            }
            break;
        }
        default:
            break;
    }
}

} // namespace xlateui
