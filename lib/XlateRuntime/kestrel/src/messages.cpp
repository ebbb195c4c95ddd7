/*
 * Implements the N64 message queues on records in RDRAM: a ring of 32-bit messages plus one list
 * of waiting receivers and one of waiting senders. osSendMesg and osRecvMesg first deliver what
 * host threads have queued, then call mesg_send or mesg_recv, and last let a thread that became
 * runnable take the CPU. The records have no lock and rely on one game thread running at a time,
 * so osSendMesg passes calls from other threads to the external queue.
 */
#include "kestrel/messages.h"

#include <atomic>
#include <cstdio>

#include "kestrel/external_messages.h"
#include "kestrel/message_health.h"
#include "kestrel/os_records.h"
#include "kestrel/threads.h"
#include "kestrel/traced_game_words.h"
#include "platform/platform.h"
#include "thread_registry.h"
#include "xlate/rdram.h"

namespace kestrel {

namespace {

// The start-up traces cover this many calls each.
constexpr int kTracedCalls = 80;
constexpr std::size_t kTracedFrames = 24;

// Message calls run on the game thread holding the CPU, one at a time; the
// counters are atomic only so that no ordering is assumed of the callers.
std::atomic<int> g_present_sends{0};
std::atomic<int> g_recv_calls{0};

// Ring arithmetic that survives a record with no capacity.
int32_t wrap(int64_t index, int32_t count) {
    // The % operator keeps the sign of its left side, so the count is added before a second %:
    // with count 8, index -1 gives -1, then 7. The 64-bit index keeps the callers' sums from
    // overflowing.
    return count > 0 ? static_cast<int32_t>(((index % count) + count) % count) : 0;
}

uint32_t element(const uint8_t* rdram, uint32_t mq, int32_t index) {
    return xlate::read(rdram, mq, OSMesgQueue::msg) + 4 * static_cast<uint32_t>(index);
}

// Makes the head of one of the queue's thread queues runnable.
void wake_one(uint8_t* rdram, uint32_t thread_queue) {
    if (!thread_queue_empty(rdram, thread_queue)) {
        schedule_running_thread(rdram, thread_queue_pop(rdram, thread_queue));
    }
}

void trace_present_send(const uint8_t* rdram, uint32_t mq) {
    if (mq != kPresentQueue) {
        return;
    }
    const int n = g_present_sends.load(std::memory_order_relaxed);
    if (n < kTracedCalls) {
        g_present_sends.store(n + 1, std::memory_order_relaxed);
        std::fprintf(stderr, "[brx][frame#%d] presentptr=0x%08X\n", n + 1, xlate::rd_u32(rdram, kPresentPointer));
    }
}

// Where the first blocking receive came from, as offsets from the program's
// load address.
void trace_host_frames() {
    void* frames[kTracedFrames];
    const std::size_t count = platform::capture_return_addresses(frames, kTracedFrames);
    const auto base = reinterpret_cast<uintptr_t>(platform::program_load_address());
    std::fprintf(stderr, "[brx][recv#0] base=%p frames:", platform::program_load_address());
    for (std::size_t i = 0; i < count; i++) {
        // Offsets stay comparable between runs that load the program elsewhere: a frame at
        // 0x140001234 with base 0x140000000 prints +0x1234.
        std::fprintf(stderr, " +0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames[i]) - base));
    }
    std::fprintf(stderr, "\n");
}

} // namespace

// Only the record is written. The buffer keeps its old contents, which are not read while
// valid_count is 0.
void osCreateMesgQueue(uint8_t* rdram, uint32_t mq, uint32_t msg_buf, uint32_t count) {
    xlate::write(rdram, mq, OSMesgQueue::mt_queue, 0);
    xlate::write(rdram, mq, OSMesgQueue::full_queue, 0);
    xlate::write(rdram, mq, OSMesgQueue::valid_count, 0);
    xlate::write(rdram, mq, OSMesgQueue::first, 0);
    xlate::write(rdram, mq, OSMesgQueue::msg_count, count);
    xlate::write(rdram, mq, OSMesgQueue::msg, msg_buf);
}

bool mesg_send(uint8_t* rdram, uint32_t mq, uint32_t msg, bool jam, bool block) {
    // Tested again after each wake-up, since another sender may have filled the freed slot before
    // this thread ran.
    while (xlate::read(rdram, mq, OSMesgQueue::valid_count) >= xlate::read(rdram, mq, OSMesgQueue::msg_count)) {
        if (!block) {
            count_watched_send(mq, false);
            return false;
        }
        // The thread joins the waiting list before it yields; otherwise no receiver could find it
        // there to wake it.
        thread_queue_insert(rdram, xlate::address_of(mq, OSMesgQueue::full_queue), blocking_caller());
        yield_self(rdram);
    }
    // Read after the loop, because other threads change the record while this one waits.
    const int32_t count = xlate::read(rdram, mq, OSMesgQueue::msg_count);
    const int32_t valid = xlate::read(rdram, mq, OSMesgQueue::valid_count);
    int32_t index;
    if (jam) {
        // A jammed message goes in front of the oldest one, so it is received next: with count 8
        // and first 0, index and first become 7. An ordinary one goes behind the newest: first 6
        // with 3 valid messages gives index 1.
        index = wrap(static_cast<int64_t>(xlate::read(rdram, mq, OSMesgQueue::first)) + count - 1, count);
        xlate::write(rdram, mq, OSMesgQueue::first, index);
    } else {
        index = wrap(static_cast<int64_t>(xlate::read(rdram, mq, OSMesgQueue::first)) + valid, count);
    }
    xlate::wr_u32(rdram, element(rdram, mq, index), msg);
    xlate::write(rdram, mq, OSMesgQueue::valid_count, valid + 1);
    wake_one(rdram, xlate::address_of(mq, OSMesgQueue::mt_queue));
    count_watched_send(mq, true);
    return true;
}

bool mesg_recv(uint8_t* rdram, uint32_t mq, uint32_t msg_ptr, bool block) {
    // Being woken does not reserve a message: another receiver may have taken it, so the count is
    // tested again.
    while (xlate::read(rdram, mq, OSMesgQueue::valid_count) <= 0) {
        if (!block) {
            return false;
        }
        thread_queue_insert(rdram, xlate::address_of(mq, OSMesgQueue::mt_queue), blocking_caller());
        yield_self(rdram);
    }
    const int32_t count = xlate::read(rdram, mq, OSMesgQueue::msg_count);
    const int32_t first = xlate::read(rdram, mq, OSMesgQueue::first);
    // With a msg_ptr of 0 the message is still removed, but stored nowhere.
    if (msg_ptr != 0) {
        xlate::wr_u32(rdram, msg_ptr, xlate::rd_u32(rdram, element(rdram, mq, first)));
    }
    xlate::write(rdram, mq, OSMesgQueue::first, wrap(static_cast<int64_t>(first) + 1, count));
    xlate::write(rdram, mq, OSMesgQueue::valid_count, xlate::read(rdram, mq, OSMesgQueue::valid_count) - 1);
    // One slot was freed, so one waiting sender is woken.
    wake_one(rdram, xlate::address_of(mq, OSMesgQueue::full_queue));
    return true;
}

int32_t osSendMesg(uint8_t* rdram, uint32_t mq, uint32_t msg, uint32_t flag) {
    // A host thread cannot block here: the flag is ignored and 0 is returned before delivery.
    // Since requeue is false, the message is discarded if its queue is full when delivery is
    // tried.
    if (!is_game_thread()) {
        enqueue_external_message(mq, msg, false, false);
        return 0;
    }
    trace_present_send(rdram, mq);
    // Host messages go first, so they precede this one in a shared queue and may even fill it.
    deliver_external_messages(rdram);
    const bool sent = mesg_send(rdram, mq, msg, false, flag == kMesgBlock);
    // A receiver of higher priority that the send made runnable runs now.
    check_running_queue(rdram);
    return sent ? 0 : -1;
}

int32_t osRecvMesg(uint8_t* rdram, uint32_t mq, uint32_t msg_ptr, uint32_t flag) {
    deliver_external_messages(rdram);
    // Kept for the closing trace line, since other threads may advance the counter while this one
    // is blocked.
    const int n = g_recv_calls.load(std::memory_order_relaxed);
    const bool traced = n < kTracedCalls;
    if (traced) {
        g_recv_calls.store(n + 1, std::memory_order_relaxed);
        std::fprintf(stderr, "[brx][recv#%d] mq=0x%X block=%d validCount=%d\n", n, mq, flag == kMesgBlock ? 1 : 0,
                     xlate::read(rdram, mq, OSMesgQueue::valid_count));
        if (n == 0 && flag == kMesgBlock) {
            trace_host_frames();
        }
    }
    const bool received = mesg_recv(rdram, mq, msg_ptr, flag == kMesgBlock);
    if (traced) {
        std::fprintf(stderr, "[brx][recv#%d] -> %s\n", n, received ? "got msg" : "empty");
    }
    // The receive may have made a blocked sender of higher priority runnable.
    check_running_queue(rdram);
    return received ? 0 : -1;
}

} // namespace kestrel
