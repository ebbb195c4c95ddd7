#include "kestrel/external_messages.h"

#include <array>
#include <vector>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "kestrel/clock.h"
#include "kestrel/message_health.h"
#include "kestrel/messages.h"

namespace kestrel {

namespace {

using ExternalQueue = moodycamel::BlockingConcurrentQueue<QueuedMessage>;

// Exists for the program's life, producers and consumers included: never
// destroyed, since parked game threads still wait on it while the process ends.
ExternalQueue& external_queue() {
    static ExternalQueue* queue = new ExternalQueue;
    return *queue;
}

constexpr std::size_t kBatch = 64;

// Per host thread, so a pass allocates nothing once it has grown.
thread_local std::vector<QueuedMessage> t_kept;
thread_local std::array<QueuedMessage, kBatch> t_batch;

struct Pass {
    uint8_t* rdram;
    int64_t now_ms;
    // A requeued message stamped at or before this is given up.
    int64_t cutoff_ms;
    // The idle wait counts neither deliveries nor messages without requeue.
    bool count_taken;
    bool any_sent = false;
};

void handle(Pass& pass, const QueuedMessage& m) {
    if (m.mq == 0) {
        if (pass.count_taken) {
            health_count_taken();
        }
        return;
    }
    if (mesg_send(pass.rdram, m.mq, m.msg, m.jam, false)) {
        pass.any_sent = true;
        count_watched_latency(m.mq, pass.now_ms - m.timestamp);
        if (pass.count_taken) {
            health_count_taken();
        }
        return;
    }
    if (!m.requeue) {
        if (pass.count_taken) {
            health_count_taken();
        }
        return;
    }
    if (m.timestamp > pass.cutoff_ms) {
        t_kept.push_back(m);
        health_count_retry(m.mq, m.msg);
    } else {
        health_count_dropped();
    }
}

// Handles every message that can be taken without waiting.
void drain(Pass& pass) {
    ExternalQueue& queue = external_queue();
    while (const std::size_t n = queue.try_dequeue_bulk(t_batch.begin(), kBatch)) {
        for (std::size_t i = 0; i < n; i++) {
            handle(pass, t_batch[i]);
        }
    }
}

// Kept messages go back unchanged, first stamps included, behind whatever
// arrived during the pass; this pass does not retry them.
void put_back_kept() {
    if (t_kept.empty()) {
        return;
    }
    health_count_requeued(static_cast<uint32_t>(t_kept.size()));
    external_queue().enqueue_bulk(t_kept.begin(), t_kept.size());
    t_kept.clear();
}

Pass begin_pass(uint8_t* rdram, bool count_taken) {
    t_kept.clear();
    const int64_t now = steady_now_ms();
    return Pass{rdram, now, now - kRequeueWindowMs, count_taken};
}

} // namespace

void enqueue_external_message(uint32_t mq, uint32_t msg, bool jam, bool requeue) {
    external_queue().enqueue(QueuedMessage{mq, msg, jam, requeue, steady_now_ms()});
}

void deliver_external_messages(uint8_t* rdram) {
    ExternalQueue& queue = external_queue();
    // Every message call comes here: an empty queue costs one atomic load
    // and no clock read.
    const std::size_t n = queue.try_dequeue_bulk(t_batch.begin(), kBatch);
    if (n == 0) {
        return;
    }
    Pass pass = begin_pass(rdram, true);
    for (std::size_t i = 0; i < n; i++) {
        handle(pass, t_batch[i]);
    }
    drain(pass);
    put_back_kept();
}

void wait_for_external_message(uint8_t* rdram) {
    t_kept.clear();
    QueuedMessage first;
    external_queue().wait_dequeue(first);
    Pass pass = begin_pass(rdram, false);
    handle(pass, first);
    drain(pass);
    // An idle thread retrying a full queue must not spin on it.
    const bool only_retries = !pass.any_sent && !t_kept.empty();
    put_back_kept();
    if (only_retries) {
        sleep_milliseconds(1);
    }
}

std::size_t pending_external_messages() {
    return external_queue().size_approx();
}

} // namespace kestrel
