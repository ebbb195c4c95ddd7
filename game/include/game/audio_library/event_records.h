// The players' time-ordered event queues: the queue embedded in each player
// record, its nodes (an array from the audio heap) and the event they carry.
// Deltas are microseconds from the pending node before.
#pragma once

#include <cstdint>

#include "game/audio_library/list_records.h"
#include "xlate/record.h"

namespace brx::audiolib {

// The type an empty take writes.
inline constexpr int16_t kNoEvent = -1;
// A posting delta that asks for the end of the queue.
inline constexpr int32_t kPostAtEnd = 0x7FFFFFFF;

// `AudioEvent`: a type and a payload whose fields each event type defines.
struct AudioEvent {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<int16_t, 0x0> type{};
    static constexpr xlate::ArrayField<uint32_t, 0x4, 3> payload{};
};
static_assert(AudioEvent::payload.end == AudioEvent::size);

// `EventNode`, on the free or the pending list of its queue.
struct EventNode {
    static constexpr uint32_t size = 28;
    static constexpr xlate::RecordAt<ListLink, 0x00> link{};
    static constexpr xlate::Field<int32_t, 0x08> delta{};
    static constexpr xlate::RecordAt<AudioEvent, 0x0C> event{};
};
static_assert(EventNode::event.end == EventNode::size);

// `EventQueue`: two list heads and a count nothing maintains.
struct EventQueue {
    static constexpr uint32_t size = 20;
    static constexpr xlate::RecordAt<ListLink, 0x00> free{};
    static constexpr xlate::RecordAt<ListLink, 0x08> pending{};
    static constexpr xlate::Field<int32_t, 0x10> count{};
};
static_assert(EventQueue::count.end == EventQueue::size);

} // namespace brx::audiolib
