// The process-wide queue of generic element callbacks: one record per
// registered entry of an element for every event it handles.
#pragma once

#include <cstddef>

#include "xlateui/element.h"

namespace xlateui {

struct QueuedCallback {
    ResourceId resource;
    EventType type = EventType::None;
    EventPayload payload;
    CallbackEntry callback;
};

// Never blocks; a record the queue cannot take is dropped.
void queue_ui_callback(ResourceId resource, const Event& event, const CallbackEntry& entry);
// Takes the oldest record of some producer; false when none is queued.
bool try_take_ui_callback(QueuedCallback& out);
std::size_t ui_callback_count_approx();

} // namespace xlateui
