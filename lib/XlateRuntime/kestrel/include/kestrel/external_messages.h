// The external message queue: the one way from host threads (VI, graphics,
// RSP tasks, the controller port, cartridge DMA) into the game's message
// queues. Posting never blocks and never touches RDRAM; game threads deliver
// what is pending at every message call and while idle.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrel {

struct QueuedMessage {
    uint32_t mq = 0; // destination OSMesgQueue; 0 is never delivered
    uint32_t msg = 0;
    bool jam = false;     // in front of the oldest message instead of behind
    bool requeue = false; // kept and retried while the destination is full
    int64_t timestamp = 0; // steady clock milliseconds when posted
};

// A requeued message is given up once it is this old at a delivery pass.
inline constexpr int64_t kRequeueWindowMs = 1001;

// Any host thread.
void enqueue_external_message(uint32_t mq, uint32_t msg, bool jam, bool requeue);
// Game thread: delivers everything pending without waiting. Messages kept for
// another try go back behind whatever arrived meanwhile.
void deliver_external_messages(uint8_t* rdram);
// Game thread: blocks until one message is pending, then delivers like
// deliver_external_messages.
void wait_for_external_message(uint8_t* rdram);

// Messages waiting on the external queue (0 when none).
std::size_t pending_external_messages();

} // namespace kestrel
