// The message-queue ring in RDRAM and the thread queues, driven directly
// with no thread waiting on them.
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/threads.h"
#include "testsupport/rdram_fixture.h"

namespace kestrel::test {

namespace {

using xlate::test::Rdram;

// Runs message-queue and thread-queue calls against a fresh Rdram and compares both their results
// and the fields they leave in memory. A queue must first go through osCreateMesgQueue, which ties
// a record at kQueue to a ring at kRing; receives then write to kWord. The thread-queue half needs
// no such set-up: it writes a priority into a record, links the record and follows the next
// pointers. The Rdram belongs to one test, but the run queue and the trace counters outlive it, so
// tests that use those empty the queue or work in a child process.
constexpr uint32_t kQueue = 0x80001000;
constexpr uint32_t kRing = 0x80001100;
constexpr uint32_t kWord = 0x80001200;

// One step of a script. When ok is false, a Recv ignores value, because a refused call has no
// message to compare.
struct Op {
    enum Kind { Send, Jam, Recv } kind;
    uint32_t value;  // the message sent, or the one expected
    bool ok = true;  // the call's result
};

// A script with the state it must leave. Checking first and valid as well as the messages catches
// a ring that delivers in order but keeps its indices wrong.
struct RingCase {
    const char* name;
    uint32_t capacity;
    std::vector<Op> ops;
    // Index of the oldest message after the last step. It keeps its place when the queue runs
    // empty, so an empty queue need not have 0 here.
    int32_t first;
    int32_t valid;
};

// A send stores at (first + valid) % capacity, and a jam steps first back by one. In the first
// case, with capacity 3, the jam moves first from 0 to 2 and B lands in slot (2 + 1) % 3 = 0. The
// two receives then move first to 0 and on to 1, which is the expected end state.
TEST(MessageQueue, RingKeepsOrderAcrossWrapsAndJams) {
    const std::vector<RingCase> cases = {
        {"jam into an empty queue wraps first to the end",
         3, {{Op::Jam, 0xA}, {Op::Send, 0xB}, {Op::Recv, 0xA}, {Op::Recv, 0xB}}, 1, 0},
        {"jam goes in front of the oldest",
         4, {{Op::Send, 1}, {Op::Send, 2}, {Op::Jam, 9}, {Op::Recv, 9}, {Op::Recv, 1}, {Op::Recv, 2}}, 2, 0},
        {"sends wrap around the ring",
         3, {{Op::Send, 1}, {Op::Send, 2}, {Op::Recv, 1}, {Op::Recv, 2}, {Op::Send, 3}, {Op::Send, 4}, {Op::Send, 5},
             {Op::Recv, 3}}, 0, 2},
        {"full queue refuses a send and a jam",
         2, {{Op::Send, 1}, {Op::Send, 2}, {Op::Send, 3, false}, {Op::Jam, 4, false}, {Op::Recv, 1}}, 1, 1},
        {"empty queue refuses a receive",
         2, {{Op::Recv, 0, false}, {Op::Send, 6}, {Op::Recv, 6}, {Op::Recv, 0, false}}, 1, 0},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new memory for each case, so that no index or message carries over from the one
        // before.
        Rdram rdram;
        kestrel::osCreateMesgQueue(rdram, kQueue, kRing, c.capacity);
        for (const Op& op : c.ops) {
            // A marker that no script sends. It shows whether a receive wrote to the word at all.
            rdram.set_u32(kWord, 0xDEAD);
            bool ok = false;
            switch (op.kind) {
            case Op::Send: ok = kestrel::mesg_send(rdram, kQueue, op.value, false, false); break;
            // The fourth argument turns the send into a jam, which puts the message in front of
            // the oldest one.
            case Op::Jam: ok = kestrel::mesg_send(rdram, kQueue, op.value, true, false); break;
            case Op::Recv:
                ok = kestrel::mesg_recv(rdram, kQueue, kWord, false);
                // A refused receive must leave the word alone, so the marker is expected back
                // instead of a zero or an old message.
                EXPECT_EQ(rdram.u32(kWord), op.ok ? op.value : 0xDEADu);
                break;
            }
            EXPECT_EQ(ok, op.ok);
        }
        EXPECT_EQ(rdram.s32(kQueue + kestrel::kOSMesgQueueFirst), c.first);
        EXPECT_EQ(rdram.s32(kQueue + kestrel::kOSMesgQueueValidCount), c.valid);
    }
}

// A message address of 0 means the caller doesn't want the value. The message must still leave the
// ring, so the second receive gets 2 and not 1.
TEST(MessageQueue, ReceiveWithoutAMessagePointerStillConsumes) {
    Rdram rdram;
    kestrel::osCreateMesgQueue(rdram, kQueue, kRing, 2);
    kestrel::mesg_send(rdram, kQueue, 1, false, false);
    kestrel::mesg_send(rdram, kQueue, 2, false, false);
    EXPECT_TRUE(kestrel::mesg_recv(rdram, kQueue, 0, false));
    EXPECT_TRUE(kestrel::mesg_recv(rdram, kQueue, kWord, false));
    EXPECT_EQ(rdram.u32(kWord), 2u);
}

// Every field is first made to differ from its fresh value, so a field that a second create
// forgets would show.
TEST(MessageQueue, CreatingAgainEmptiesTheQueue) {
    Rdram rdram;
    kestrel::osCreateMesgQueue(rdram, kQueue, kRing, 4);
    kestrel::mesg_send(rdram, kQueue, 1, false, false);
    // Moves first from 0 to 1. The send after it leaves one message held, so both first and the
    // valid count are non-zero before the second create.
    kestrel::mesg_recv(rdram, kQueue, 0, false);
    kestrel::mesg_send(rdram, kQueue, 2, false, false);
    // Plants a waiting-thread pointer by hand, since no thread waits here. Creating the queue
    // again must drop it.
    rdram.set_u32(kQueue + kestrel::kOSMesgQueueMtQueue, 0x80002000);
    // Another ring address and another capacity, to tell newly written fields from ones left as
    // they were.
    kestrel::osCreateMesgQueue(rdram, kQueue, kRing + 0x40, 8);
    EXPECT_EQ(rdram.u32(kQueue + kestrel::kOSMesgQueueMtQueue), 0u);
    EXPECT_EQ(rdram.u32(kQueue + kestrel::kOSMesgQueueFullQueue), 0u);
    EXPECT_EQ(rdram.u32(kQueue + kestrel::kOSMesgQueueValidCount), 0u);
    EXPECT_EQ(rdram.u32(kQueue + kestrel::kOSMesgQueueFirst), 0u);
    EXPECT_EQ(rdram.u32(kQueue + kestrel::kOSMesgQueueMsgCount), 8u);
    EXPECT_EQ(rdram.u32(kQueue + kestrel::kOSMesgQueueMsg), kRing + 0x40);
}

// The OS-level calls return 0 for done and -1 for refused, where mesg_send and mesg_recv return a
// bool. With capacity 1, the second send meets a full queue and the second receive an empty one.
TEST(MessageQueue, OsCallsReportRefusalsAsMinusOne) {
    Rdram rdram;
    kestrel::osCreateMesgQueue(rdram, kQueue, kRing, 1);
    // Starts at 1, a value neither outcome gives, so a call that was skipped can't pass for a
    // result.
    int32_t send_ok = 1, send_full = 1, recv_ok = 1, recv_empty = 1;
    // On a thread counted as a game thread, as the boot is: the calls act on
    // RDRAM directly.
    std::thread boot([&] {
        kestrel::set_main_thread();
        send_ok = kestrel::osSendMesg(rdram, kQueue, 5, 0);
        send_full = kestrel::osSendMesg(rdram, kQueue, 6, 0);
        recv_ok = kestrel::osRecvMesg(rdram, kQueue, kWord, 0);
        recv_empty = kestrel::osRecvMesg(rdram, kQueue, kWord, 2);  // only 1 blocks
    });
    // The results are plain variables written by the other thread. The join makes them visible
    // here and must come before the checks.
    boot.join();
    EXPECT_EQ(send_ok, 0);
    EXPECT_EQ(send_full, -1);
    EXPECT_EQ(recv_ok, 0);
    EXPECT_EQ(recv_empty, -1);
    // Still the 5 of the first receive: the refused one did not overwrite it.
    EXPECT_EQ(rdram.u32(kWord), 5u);
}

// Makes 81 receives and 81 sends and expects traces for 80 of each. Receives are numbered from 0
// and end at recv#79, while frames are numbered from 1 and end at frame#80. The pattern puts
// frame#1 straight after recv#79 and the done mark straight after frame#80, so a trace of the 81st
// call of either kind would break the match.
TEST(MessageTraceDeathTest, StartUpTracesCoverTheFirstEightyCalls) {
    // In this style the child runs the test program afresh, so the trace counters start from zero
    // whatever ran earlier in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr uint32_t kPresentQueue = 0x80040FC0;
    EXPECT_EXIT(
        {
            Rdram rdram;
            rdram.set_u32(0x80040FFC, 0x80123450);
            kestrel::osCreateMesgQueue(rdram, kPresentQueue, kRing, 100);
            kestrel::osCreateMesgQueue(rdram, kQueue, kRing + 0x200, 1);
            kestrel::mesg_send(rdram, kQueue, 3, false, false);
            std::thread boot([&] {
                // Has to come before the first OS call, so that the calls act on the queue
                // directly instead of being handled as posts from a host thread.
                kestrel::set_main_thread();
                // The first receive is a blocking one: it also shows where it came from.
                kestrel::osRecvMesg(rdram, kQueue, kWord, kestrel::kMesgBlock);
                // Starts at 1 because the blocking receive above was number 0. That one took the
                // sole message, so all of these find the queue empty.
                for (int i = 1; i < 81; i++) {
                    kestrel::osRecvMesg(rdram, kQueue, kWord, 0);
                }
                // The queue holds 100 messages, so none of the 81 sends is refused.
                for (int i = 0; i < 81; i++) {
                    kestrel::osSendMesg(rdram, kPresentQueue, static_cast<uint32_t>(i), 0);
                }
            });
            boot.join();
            std::fprintf(stderr, "<done>");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^\\[brx\\]\\[recv#0\\] mq=0x80001000 block=1 validCount=1\n"
        "\\[brx\\]\\[recv#0\\] base=0x[0-9a-f]+ frames:( \\+0x[0-9A-F]+)+\n"
        "\\[brx\\]\\[recv#0\\] -> got msg\n"
        "\\[brx\\]\\[recv#1\\] mq=0x80001000 block=0 validCount=0\n"
        "\\[brx\\]\\[recv#1\\] -> empty\n"
        ".*\\[brx\\]\\[recv#79\\] -> empty\n"
        "\\[brx\\]\\[frame#1\\] presentptr=0x80123450\n"
        ".*\\[brx\\]\\[frame#80\\] presentptr=0x80123450\n<done>$");
}

// ---- Thread queues -----------------------------------------------------------

constexpr uint32_t kHead = 0x80003000;
// Base of the thread records. They lie 0x40 bytes apart, which lets an address be turned back into
// an index.
constexpr uint32_t kThreads = 0x80003100;

// Address of record i; record(2), for example, is 0x80003180.
uint32_t record(int i) {
    return kThreads + 0x40 * static_cast<uint32_t>(i);
}

// Follows the next pointers from the head until a zero and gives the records back as indices, so
// an expected order can be written as small numbers. A list linked into a loop would keep it from
// returning.
std::vector<int> order(uint8_t* rdram, uint32_t queue) {
    std::vector<int> out;
    for (uint32_t t = kestrel::thread_queue_peek(rdram, queue); t != 0;
         t = xlate::rd_u32(rdram, t + kestrel::kOSThreadNext)) {
        out.push_back(static_cast<int>((t - kThreads) / 0x40));
    }
    return out;
}

// After the first five inserts the queue reads 4, 1, 3, 2, 0. Record 4 goes ahead of record 1
// because both have priority 10, and record 2 ahead of record 0 because both have 5.
TEST(ThreadQueue, InsertOrdersByPriorityWithNewcomersAheadOfEquals) {
    // Priorities by insertion index; the queue reads highest first, and
    // among equals the one inserted last first.
    const std::vector<int32_t> priorities = {5, 10, 5, 7, 10, -1};
    // Both an ordinary queue in RDRAM and the run queue, which is named by a special value, must
    // sort alike.
    for (const uint32_t queue : {kHead, kestrel::kRunQueue}) {
        Rdram rdram;
        for (std::size_t i = 0; i < priorities.size(); i++) {
            // The last priority, -1, is stored as 0xFFFFFFFF. It has to be compared as signed, or
            // record 5 would come first instead of last.
            rdram.set_u32(record(static_cast<int>(i)) + kestrel::kOSThreadPriority, static_cast<uint32_t>(priorities[i]));
            kestrel::thread_queue_insert(rdram, queue, record(static_cast<int>(i)));
            EXPECT_EQ(rdram.u32(record(static_cast<int>(i)) + kestrel::kOSThreadQueue), queue);
        }
        EXPECT_THAT(order(rdram, queue), ::testing::ElementsAre(4, 1, 3, 2, 0, 5));
        // Leave the process-wide run queue empty.
        while (!kestrel::thread_queue_empty(rdram, queue)) {
            kestrel::thread_queue_pop(rdram, queue);
        }
    }
}

// Removal from the middle, removal of the head and pops from the front, each checked through the
// links that remain.
TEST(ThreadQueue, RemoveAndPopUnlinkWithoutDuplicates) {
    Rdram rdram;
    for (int i = 0; i < 4; i++) {
        // Gives 40, 30, 20 and 10, so the queue order equals the index order and the expected
        // lists are easy to read.
        rdram.set_u32(record(i) + kestrel::kOSThreadPriority, static_cast<uint32_t>(40 - 10 * i));
        kestrel::thread_queue_insert(rdram, kHead, record(i));
    }
    // Queue 0 means no queue. The call reports that nothing was removed and leaves the record
    // linked where it is.
    EXPECT_FALSE(kestrel::thread_queue_remove(rdram, 0, record(1)));
    EXPECT_TRUE(kestrel::thread_queue_remove(rdram, kHead, record(2)));
    EXPECT_EQ(rdram.u32(record(2) + kestrel::kOSThreadQueue), kHead) << "remove leaves the queue field";
    // The record's queue field still names kHead here, yet the answer is false. That field alone
    // therefore doesn't prove a record is linked.
    EXPECT_FALSE(kestrel::thread_queue_remove(rdram, kHead, record(2)));
    EXPECT_TRUE(kestrel::thread_queue_remove(rdram, kHead, record(0)));
    EXPECT_THAT(order(rdram, kHead), ::testing::ElementsAre(1, 3));

    EXPECT_EQ(kestrel::thread_queue_pop(rdram, kHead), record(1));
    // Unlike remove, a pop clears the queue field of the record it returns.
    EXPECT_EQ(rdram.u32(record(1) + kestrel::kOSThreadQueue), 0u);
    EXPECT_EQ(kestrel::thread_queue_pop(rdram, kHead), record(3));
    EXPECT_TRUE(kestrel::thread_queue_empty(rdram, kHead));
    // The last pop must write zero to the head word in memory, which is what marks the queue as
    // empty.
    EXPECT_EQ(rdram.u32(kHead), 0u);
}

} // namespace

} // namespace kestrel::test
