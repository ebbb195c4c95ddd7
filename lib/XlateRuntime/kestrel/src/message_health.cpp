/*
 * Counts message traffic in relaxed atomics, so that counting never blocks the threads that
 * deliver messages. The health counters are taken and printed by health_log_tick about once a
 * second when BRX_HEALTH_LOG is set; the watched queues have their own statistics, taken through
 * take_delivery_stats. Taking resets each count separately, so events that happened together can
 * land in different periods.
 */
#include "kestrel/message_health.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kestrel/clock.h"
#include "kestrel/external_messages.h"

namespace kestrel {

namespace {

// Written by the game thread holding the CPU, read and reset by the VI
// Thread; relaxed, since the counts are statistics.
struct Slot {
    std::atomic<uint32_t> mq{0};
    std::atomic<uint32_t> msg{0};
    // 0 marks the slot as free; mq and msg may then still hold the pair of an earlier period.
    std::atomic<uint32_t> count{0};
};

struct Health {
    std::atomic<uint32_t> swaps{0};
    std::atomic<uint32_t> requeued{0};
    std::atomic<uint32_t> taken{0};
    std::atomic<uint32_t> dropped{0};
    std::array<Slot, 4> slots;
};
Health g_health;

struct Watched {
    std::atomic<uint32_t> mq{0};
    std::atomic<int32_t> delivered{0};
    std::atomic<int32_t> refused{0};
    std::atomic<int64_t> max_latency_ms{0};
};
std::array<Watched, 2> g_watched;

constexpr int64_t kHealthPeriodMs = 1000;

bool health_log_enabled() {
    static const bool enabled = std::getenv("BRX_HEALTH_LOG") != nullptr;
    return enabled;
}

constexpr auto kRelaxed = std::memory_order_relaxed;

} // namespace

HealthCounters take_health_counters() {
    HealthCounters c;
    c.swaps = g_health.swaps.exchange(0, kRelaxed);
    c.requeued = g_health.requeued.exchange(0, kRelaxed);
    c.taken = g_health.taken.exchange(0, kRelaxed);
    c.dropped = g_health.dropped.exchange(0, kRelaxed);
    for (std::size_t i = 0; i < c.slots.size(); i++) {
        Slot& s = g_health.slots[i];
        // Braced values are evaluated left to right, so the pair is loaded ahead of the exchange
        // that frees its slot for another pair.
        c.slots[i] = {s.mq.load(kRelaxed), s.msg.load(kRelaxed), s.count.exchange(0, kRelaxed)};
    }
    return c;
}

void health_count_swap() { g_health.swaps.fetch_add(1, kRelaxed); }
void health_count_requeued(uint32_t n) { g_health.requeued.fetch_add(n, kRelaxed); }
void health_count_taken() { g_health.taken.fetch_add(1, kRelaxed); }
void health_count_dropped() { g_health.dropped.fetch_add(1, kRelaxed); }

// Adds to the slot of this queue and message, or claims the first free one. Slots fill from the
// front, so a free slot ends the search. When four other pairs hold the slots, a fifth gets no
// entry but still counts in the requeued total.
void health_count_retry(uint32_t mq, uint32_t msg) {
    for (Slot& s : g_health.slots) {
        if (s.count.load(kRelaxed) == 0) {
            s.mq.store(mq, kRelaxed);
            s.msg.store(msg, kRelaxed);
            s.count.store(1, kRelaxed);
            return;
        }
        if (s.mq.load(kRelaxed) == mq && s.msg.load(kRelaxed) == msg) {
            s.count.fetch_add(1, kRelaxed);
            return;
        }
    }
}

void health_log_tick() {
    if (!health_log_enabled()) {
        return;
    }
    // Only the VI Thread ticks.
    static int64_t last_ms = -1;
    const int64_t now = steady_now_ms();
    // The first tick only starts the period; counts made before it appear in the first printed
    // line.
    if (last_ms < 0) {
        last_ms = now;
        return;
    }
    if (now - last_ms < kHealthPeriodMs) {
        return;
    }
    // The new period starts at this tick, not at a multiple of 1000. With ticks at 0, 990 and 1007
    // ms, the line printed at 1007 covers 1007 ms, so its per-second figures are approximate.
    last_ms = now;
    const HealthCounters c = take_health_counters();
    std::string slots;
    for (const RetrySlot& s : c.slots) {
        if (s.count != 0) {
            char buf[64];
            // With 32-bit values the longest text is 6 + 8 + 7 + 8 + 1 + 10 = 40 characters, which
            // fits the buffer.
            std::snprintf(buf, sizeof(buf), " mq=0x%X/msg=0x%X:%u", s.mq, s.msg, s.count);
            slots += buf;
        }
    }
    std::fprintf(stderr, "[brx][health] vis/s=%d ext=%zu rq/s=%d del/s=%d drop/s=%d%s\n", static_cast<int>(c.swaps),
                 pending_external_messages(), static_cast<int>(c.requeued), static_cast<int>(c.taken),
                 static_cast<int>(c.dropped), slots.c_str());
}

void watch_delivery_queue(WatchedQueue which, uint32_t mq) {
    Watched& w = g_watched[static_cast<std::size_t>(which)];
    // Counts made for the queue watched before belong to that queue.
    if (w.mq.exchange(mq, kRelaxed) != mq) {
        w.delivered.store(0, kRelaxed);
        w.refused.store(0, kRelaxed);
        w.max_latency_ms.store(0, kRelaxed);
    }
}

DeliveryStats take_delivery_stats(WatchedQueue which) {
    Watched& w = g_watched[static_cast<std::size_t>(which)];
    return {w.delivered.exchange(0, kRelaxed), w.refused.exchange(0, kRelaxed), w.max_latency_ms.exchange(0, kRelaxed)};
}

void count_watched_send(uint32_t mq, bool sent) {
    // The loop goes on after a match, because both entries may watch the same queue.
    for (Watched& w : g_watched) {
        if (w.mq.load(kRelaxed) == mq) {
            (sent ? w.delivered : w.refused).fetch_add(1, kRelaxed);
        }
    }
}

void count_watched_latency(uint32_t mq, int64_t latency_ms) {
    for (Watched& w : g_watched) {
        if (w.mq.load(kRelaxed) != mq) {
            continue;
        }
        int64_t seen = w.max_latency_ms.load(kRelaxed);
        // A failed exchange reloads seen and the comparison is made again. With seen 5 and latency
        // 8, a reset to 0 in between makes the exchange fail, and the next round stores 8.
        while (latency_ms > seen && !w.max_latency_ms.compare_exchange_weak(seen, latency_ms, kRelaxed)) {
        }
    }
}

} // namespace kestrel
