// Delivery of external messages into RDRAM queues: batching, the retry
// window on an injected clock, the counters and the health line.
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "kestrel/external_messages.h"
#include "kestrel/message_health.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "testsupport/manual_clock.h"
#include "testsupport/rdram_fixture.h"

namespace kestrel::test {

namespace {

using namespace std::chrono_literals;
using xlate::test::ManualClock;
using xlate::test::Rdram;

// Sends external messages at a full queue and a roomy one, then checks where they land and what
// gets counted. Messages wait in a pending list outside the fixture, and a delivery pass moves
// them into RDRAM, keeps them for a retry or gives them up. Reading the counters resets them, so
// each read separates the passes before it from those after. A manual clock makes the edge of the
// retry window exact.
constexpr uint32_t kFull = 0x80001000; // room for one message, holding one
constexpr uint32_t kRoomy = 0x80001040; // room for eight
constexpr uint32_t kExternalWord = 0x80001200;

class ExternalMessages : public ::testing::Test {
protected:
    // The leftover pass comes before the counter read, so anything it counts is thrown away too.
    // kFull ends up holding 0xF0, and the next send to it finds no room.
    void SetUp() override {
        kestrel::deliver_external_messages(rdram); // nothing left from elsewhere
        kestrel::take_health_counters();
        kestrel::osCreateMesgQueue(rdram, kFull, 0x80001100, 1);
        kestrel::mesg_send(rdram, kFull, 0xF0, false, false);
        kestrel::osCreateMesgQueue(rdram, kRoomy, 0x80001140, 8);
    }
    int32_t held(uint32_t mq) const { return rdram.s32(mq + kestrel::kOSMesgQueueValidCount); }
    // Reads the ring in place, so the message stays queued. With first 6, four held and room for
    // eight, the newest is in slot (6 + 4 - 1) % 8 = 1. The queue must hold a message: with first
    // 0 and none held the index would be -1.
    uint32_t newest(uint32_t mq) const {
        const int32_t count = rdram.s32(mq + kestrel::kOSMesgQueueMsgCount);
        const int32_t index = (rdram.s32(mq + kestrel::kOSMesgQueueFirst) + held(mq) - 1) % count;
        return rdram.u32(rdram.u32(mq + kestrel::kOSMesgQueueMsg) + 4 * static_cast<uint32_t>(index));
    }

    Rdram rdram;
    ManualClock clock;
};

TEST_F(ExternalMessages, RequeuedMessageWaitsForRoomUntilTheWindowCloses) {
    struct Case {
        std::chrono::milliseconds room_at;
        bool delivered;
    };
    for (const Case c : {Case{1000ms, true}, Case{1001ms, false}}) {
        SCOPED_TRACE(c.room_at.count());
        // gtest calls this once per test, so the second case needs it again to put 0xF0 back into
        // kFull.
        SetUp();
        clock.set_since_start(5s);
        kestrel::enqueue_external_message(kFull, 0xB, false, true);
        clock.advance(500ms);
        kestrel::deliver_external_messages(rdram);
        kestrel::HealthCounters first = kestrel::take_health_counters();
        EXPECT_EQ(first.requeued, 1u);
        EXPECT_EQ(first.taken, 0u);
        EXPECT_EQ(first.slots[0].mq, kFull);
        EXPECT_EQ(first.slots[0].msg, 0xBu);
        EXPECT_EQ(first.slots[0].count, 1u);
        EXPECT_EQ(kestrel::pending_external_messages(), 1u);

        // A pass while the queue is still full, then the game makes room.
        clock.set_since_start(5s + c.room_at);
        // The window runs from the enqueue at 5 s, not from the last retry: at 1001 ms this pass
        // drops the message, although the retry at 500 ms was only 501 ms earlier. At exactly 1000
        // ms it is still kept.
        kestrel::deliver_external_messages(rdram);
        kestrel::mesg_recv(rdram, kFull, 0, false);
        kestrel::deliver_external_messages(rdram);
        const kestrel::HealthCounters last = kestrel::take_health_counters();
        EXPECT_EQ(held(kFull), c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_EQ(newest(kFull), 0xBu);
        }
        EXPECT_EQ(last.taken, c.delivered ? 1u : 0u);
        EXPECT_EQ(last.dropped, c.delivered ? 0u : 1u);
        EXPECT_EQ(last.requeued, c.delivered ? 1u : 0u);
        EXPECT_EQ(kestrel::pending_external_messages(), 0u);
    }
}

TEST_F(ExternalMessages, MessagesThatMayNotWaitAreGivenUpAtOnce) {
    kestrel::enqueue_external_message(kFull, 0xC, false, false);
    kestrel::enqueue_external_message(0, 0xD, false, true); // no destination
    kestrel::deliver_external_messages(rdram);
    const kestrel::HealthCounters c = kestrel::take_health_counters();
    // Messages given up without a retry count as taken, though neither reached a queue. Dropped is
    // for those whose window ran out.
    EXPECT_EQ(c.taken, 2u);
    EXPECT_EQ(c.requeued, 0u);
    EXPECT_EQ(c.dropped, 0u);
    EXPECT_EQ(newest(kFull), 0xF0u);
    EXPECT_EQ(kestrel::pending_external_messages(), 0u);
}

TEST_F(ExternalMessages, OnePassDeliversEverythingPendingAndJamGoesFirst) {
    for (uint32_t m = 1; m <= 5; m++) {
        kestrel::enqueue_external_message(kRoomy, m, false, false);
    }
    // The third argument asks for a jam: enqueued last, this one still goes to the front, ahead of
    // 1 to 5.
    kestrel::enqueue_external_message(kRoomy, 0x10, true, false);
    kestrel::deliver_external_messages(rdram);
    EXPECT_EQ(held(kRoomy), 6);
    EXPECT_EQ(kestrel::take_health_counters().taken, 6u);
    for (uint32_t expected : {0x10u, 1u, 2u, 3u, 4u, 5u}) {
        ASSERT_TRUE(kestrel::mesg_recv(rdram, kRoomy, kExternalWord, false));
        EXPECT_EQ(rdram.u32(kExternalWord), expected);
    }
}

TEST_F(ExternalMessages, RetrySlotsNameTheFirstFourDestinations) {
    // Five distinct {queue, message} pairs retried, the first one twice.
    for (uint32_t m : {1u, 2u, 1u, 3u, 4u, 5u}) {
        kestrel::enqueue_external_message(kFull, m, false, true);
    }
    kestrel::deliver_external_messages(rdram);
    const kestrel::HealthCounters c = kestrel::take_health_counters();
    // The slots add up to five, not six: message 5 is the fifth distinct pair and gets no slot,
    // but its retry still counts.
    EXPECT_EQ(c.requeued, 6u);
    const uint32_t expected[4][2] = {{1, 2}, {2, 1}, {3, 1}, {4, 1}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(c.slots[i].mq, kFull);
        EXPECT_EQ(c.slots[i].msg, expected[i][0]);
        EXPECT_EQ(c.slots[i].count, expected[i][1]);
    }
    EXPECT_EQ(kestrel::take_health_counters().slots[0].count, 0u) << "reading resets the slots";
    clock.advance(2s);
    kestrel::deliver_external_messages(rdram);
    EXPECT_EQ(kestrel::take_health_counters().dropped, 6u);
}

TEST_F(ExternalMessages, IdleWaitDeliversWithoutCountingDeliveries) {
    kestrel::enqueue_external_message(kRoomy, 7, false, false);
    kestrel::enqueue_external_message(kFull, 8, false, true);
    // One idle wait handles both messages: 7 lands in kRoomy and 8 is kept. Taken stays at 0,
    // unlike after a delivery pass, while retries and drops are still counted.
    kestrel::wait_for_external_message(rdram);
    const kestrel::HealthCounters c = kestrel::take_health_counters();
    EXPECT_EQ(held(kRoomy), 1);
    EXPECT_EQ(c.taken, 0u);
    EXPECT_EQ(c.requeued, 1u);
    EXPECT_EQ(kestrel::pending_external_messages(), 1u);
    clock.advance(1001ms);
    kestrel::wait_for_external_message(rdram);
    EXPECT_EQ(kestrel::take_health_counters().dropped, 1u);
}

TEST_F(ExternalMessages, WatchedQueueCountsDeliveriesRefusalsAndTheLongestDelay) {
    kestrel::watch_delivery_queue(kestrel::WatchedQueue::Vi, kRoomy);
    kestrel::watch_delivery_queue(kestrel::WatchedQueue::Ai, kFull);
    kestrel::enqueue_external_message(kRoomy, 1, false, false);
    clock.advance(3ms);
    kestrel::enqueue_external_message(kRoomy, 2, false, false);
    kestrel::enqueue_external_message(kFull, 3, false, false);
    clock.advance(4ms);
    // Message 1 has waited 3 + 4 = 7 ms and message 2 only 4 ms, so the longest delay is 7.
    // Message 3 finds kFull full and may not wait, which makes it a refusal.
    kestrel::deliver_external_messages(rdram);

    const kestrel::DeliveryStats vi = kestrel::take_delivery_stats(kestrel::WatchedQueue::Vi);
    const kestrel::DeliveryStats ai = kestrel::take_delivery_stats(kestrel::WatchedQueue::Ai);
    EXPECT_EQ(vi.delivered, 2);
    EXPECT_EQ(vi.refused, 0);
    EXPECT_EQ(vi.max_latency_ms, 7);
    EXPECT_EQ(ai.delivered, 0);
    EXPECT_EQ(ai.refused, 1);
    EXPECT_EQ(kestrel::take_delivery_stats(kestrel::WatchedQueue::Vi).delivered, 0) << "reading resets";
    // Watches outlive the fixture, so they are reset here; later tests use the same two queue
    // addresses.
    kestrel::watch_delivery_queue(kestrel::WatchedQueue::Vi, 0);
    kestrel::watch_delivery_queue(kestrel::WatchedQueue::Ai, 0);
}

TEST(HealthLogDeathTest, PrintsOnceASecondWhenSwitchedOn) {
    // In this style gtest runs the test program anew for the child, so the counters start fresh
    // and the environment change stays out of the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The health line must directly follow the tick mark and end the output. Had the tick at 999
    // ms printed and reset, the counts at 1000 ms would no longer match. The exit code is 0 only
    // if printing also reset the counters.
    EXPECT_EXIT(
        {
            setenv("BRX_HEALTH_LOG", "1", 1);
            Rdram rdram;
            ManualClock clock;
            kestrel::osCreateMesgQueue(rdram, kFull, 0x80001100, 1);
            kestrel::mesg_send(rdram, kFull, 0xF0, false, false);
            kestrel::health_log_tick(); // starts the clock only
            kestrel::health_count_swap();
            kestrel::health_count_swap();
            kestrel::enqueue_external_message(kFull, 0xB, false, true);  // kept, stays pending
            kestrel::enqueue_external_message(kFull, 0xC, false, false); // taken
            kestrel::deliver_external_messages(rdram);
            clock.advance(999ms);
            kestrel::health_log_tick(); // too early: prints nothing, resets nothing
            std::fprintf(stderr, "<tick>");
            clock.advance(1ms);
            kestrel::health_log_tick();
            const kestrel::HealthCounters after = kestrel::take_health_counters();
            std::exit(after.swaps == 0 && after.requeued == 0 && after.taken == 0 && after.slots[0].count == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "<tick>\\[brx\\]\\[health\\] vis/s=2 ext=1 rq/s=1 del/s=1 drop/s=0 mq=0x80001000/msg=0xB:1\n$");
}

} // namespace

} // namespace kestrel::test
