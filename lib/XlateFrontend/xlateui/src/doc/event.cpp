// Event names and which events bubble.
#include "xlateui/doc/event.h"

#include <array>

namespace xlateui::doc {

namespace {

// Maps event ids to names and back, and tells which events bubble. The id is the index into this
// table, so the entries must stay in EventId's order.
constexpr std::array<std::string_view, static_cast<size_t>(EventId::NumDefinedIds)> kNames = {
    "",        "mousedown", "mouseup",   "click",  "mousemove", "mouseover", "mouseout", "mousescroll", "focus", "blur",
    "keydown", "keyup",     "textinput", "change", "drag",      "dragstart", "dragend",  "show",        "hide",
};

} // namespace

std::string_view GetEventName(EventId id) {
    const auto index = static_cast<size_t>(id);
    return index < kNames.size() ? kNames[index] : std::string_view{};
}

EventId GetEventId(std::string_view name) {
    // Starts past the empty entry at 0, so an empty name gives Invalid like an unknown one.
    for (size_t i = 1; i < kNames.size(); i++) {
        if (kNames[i] == name) {
            return static_cast<EventId>(i);
        }
    }
    return EventId::Invalid;
}

// An id not listed here bubbles, so a new event that should stay on its target needs a case.
bool EventBubbles(EventId id) {
    switch (id) {
        case EventId::Focus:
        case EventId::Blur:
        case EventId::Show:
        case EventId::Hide:
            return false;
        default:
            return true;
    }
}

} // namespace xlateui::doc
