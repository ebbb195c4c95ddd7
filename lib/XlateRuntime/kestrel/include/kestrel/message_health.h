// Counters of the external message flow and the once-a-second health line
// ("BRX_HEALTH_LOG"), plus the delivery counts of the two queues the VI
// Thread watches. Counters are atomic: game threads count, the VI Thread
// reports and resets.
#pragma once

#include <array>
#include <cstdint>

namespace kestrel {

// A destination that needed a retry, with how often it did.
struct RetrySlot {
    uint32_t mq = 0;
    uint32_t msg = 0;
    uint32_t count = 0;
};

struct HealthCounters {
    uint32_t swaps = 0;    // framebuffer swaps
    uint32_t requeued = 0; // messages kept for another try
    uint32_t taken = 0;    // delivered, or given up for lack of the requeue flag
    uint32_t dropped = 0;  // requeued messages that grew too old
    // The first four distinct destinations that needed a retry.
    std::array<RetrySlot, 4> slots{};
};

// Reads and resets every counter.
HealthCounters take_health_counters();

// Recording, by the delivery passes and the VI calls.
void health_count_swap();
void health_count_requeued(uint32_t n);
void health_count_taken();
void health_count_dropped();
void health_count_retry(uint32_t mq, uint32_t msg);

// Called once per VI tick. With BRX_HEALTH_LOG set (read once), prints the
// health line when 1000 ms or more passed since the last one; the first call
// only starts the clock.
void health_log_tick();

// The AI and VI event queues, whose deliveries the VI Thread reports.
enum class WatchedQueue { Ai = 0, Vi = 1 };

struct DeliveryStats {
    int32_t delivered = 0;      // sends that succeeded
    int32_t refused = 0;        // sends refused because the queue was full
    int64_t max_latency_ms = 0; // largest post-to-delivery delay of an external message
};

// 0 watches nothing.
void watch_delivery_queue(WatchedQueue which, uint32_t mq);
// Reads and resets the counts of one watched queue.
DeliveryStats take_delivery_stats(WatchedQueue which);

// Recording, by mesg_send and the delivery passes.
void count_watched_send(uint32_t mq, bool sent);
void count_watched_latency(uint32_t mq, int64_t latency_ms);

} // namespace kestrel
