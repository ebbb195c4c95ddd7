// Game threads under the real OS layer: scripted scenarios and the exact
// order in which their threads ran.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kestrel/callbacks.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/threads.h"
#include "platform/platform.h"
#include "testsupport/hex.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"

namespace kestrel::test {

namespace {

using kestrel::kMesgBlock;
using ::testing::ElementsAre;
using xlate::test::hex;
using xlate::test::Rdram;
using xlate::test::ScriptedGame;
using xlate::test::ScriptedThread;

// Runs scripted game threads under the real scheduler and compares the exact order of their notes.
// Each test lays out its threads with a name, id, priority and body, starts the first from
// game.run and lets the OS calls inside the bodies pass control on. A thread keeps the CPU until
// it starts or wakes a higher one, lowers itself, blocks or returns, which is what makes the
// traces repeatable. Some bodies start plain host threads, whose messages are held until a game
// thread makes a message call or parks. Bodies refer to later threads through pointers, which must
// be set before the run begins.
constexpr uint32_t kNoBlock = 0;

// Names of the threads on a thread queue, head first.
std::string queue_names(uint8_t* rdram, uint32_t queue, const std::vector<const ScriptedThread*>& threads) {
    // Names are joined with single spaces, as in "W2 W1". A queued thread missing from the given
    // list is left out without notice, so callers pass every thread they expect there.
    std::string out;
    for (uint32_t t = kestrel::thread_queue_peek(rdram, queue); t != 0; t = xlate::rd_u32(rdram, t + kestrel::kOSThreadNext)) {
        for (const ScriptedThread* s : threads) {
            if (s->record == t) {
                out += out.empty() ? s->name : " " + s->name;
            }
        }
    }
    return out;
}

// B at 20 beats A at 10, so it runs to its end inside A's start call. C ties with A at 10, so it
// has to wait until A blocks.
TEST(GameThreads, StartingAHigherPriorityThreadSwitchesAtOnceAnEqualOneDoesNot) {
    Rdram rdram;
    ScriptedGame game(rdram);
    // No thread sends to this queue, so a blocking receive on it takes a thread out of the running
    // for good.
    const uint32_t never = game.queue(1);
    // Filled in after A is defined. A's body holds a reference to the pointer and reads it once it
    // runs, by which time both are set.
    const ScriptedThread* b = nullptr;
    const ScriptedThread* c = nullptr;
    const ScriptedThread& a = game.thread("A", 1, 10, [&](uint8_t* r, xlate_context*) {
        game.note("starts B");
        game.start(*b);
        game.note("back from B");
        game.start(*c);
        game.note("started C");
        // A gives up the CPU here, which is what finally lets C run.
        kestrel::osRecvMesg(r, never, 0, kMesgBlock);
    });
    b = &game.thread("B", 2, 20, [&](uint8_t*, xlate_context*) { game.note("runs"); });
    c = &game.thread("C", 3, 10, [&](uint8_t*, xlate_context*) {
        game.note("runs");
        game.finish();
    });
    game.run([&](uint8_t*, xlate_context*) { game.start(a); });
    EXPECT_THAT(game.trace(), ElementsAre("A: starts B", "B: runs", "A: back from B", "A: started C", "C: runs"));
}

// B outranks A, so it runs and returns inside A's start call, and A then carries on. B's record
// must no longer lead to a context, while A's still does.
TEST(GameThreads, ReturningThreadHandsOverAndTheCleanerFreesItsContext) {
    Rdram rdram;
    ScriptedGame game(rdram);
    const ScriptedThread* b = nullptr;
    const ScriptedThread& a = game.thread("A", 1, 10, [&](uint8_t*, xlate_context*) {
        game.start(*b);
        game.note("resumed");
        game.finish();
    });
    b = &game.thread("B", 2, 20, [&](uint8_t*, xlate_context*) { game.note("returns"); });
    game.run([&](uint8_t*, xlate_context*) { game.start(a); });
    EXPECT_THAT(game.trace(), ElementsAre("B: returns", "A: resumed"));
    EXPECT_EQ(kestrel::thread_context(rdram, b->record), nullptr);
    EXPECT_NE(kestrel::thread_context(rdram, a.record), nullptr);
    // The context is freed on another host thread some time after B returns, so the count is
    // waited for and not read at once. The one thread left is A.
    EXPECT_TRUE(ScriptedGame::wait_for_live_threads(1)) << "B's context was not freed";
}

// Newcomers go ahead of their equals on the run queue, so starting X, Y, Z gives Z Y X, and they
// run in that order.
TEST(GameThreads, EqualPriorityThreadStartedLaterRunsFirst) {
    Rdram rdram;
    ScriptedGame game(rdram);
    const uint32_t never = game.queue(1);
    std::vector<const ScriptedThread*> workers;
    const ScriptedThread& a = game.thread("A", 1, 20, [&](uint8_t* r, xlate_context*) {
        for (const ScriptedThread* w : workers) {
            game.start(*w);
        }
        // A still outranks all three at this point, so the queue can be read before any of them
        // has run.
        game.note("run queue " + queue_names(r, kestrel::kRunQueue, workers));
        kestrel::osRecvMesg(r, never, 0, kMesgBlock);
    });
    for (const char* name : {"X", "Y", "Z"}) {
        // X is started first and therefore runs last, which makes it the one to end the scenario.
        const bool last = std::string(name) == "X";
        // The flag is captured by value because it belongs to one pass of the loop and is gone
        // when the body runs.
        workers.push_back(&game.thread(name, 2, 10, [&game, never, last](uint8_t* r, xlate_context*) {
            game.note("runs");
            if (last) {
                // X must not reach the receive below: with Z and Y blocked and the run queue
                // empty, blocking would end the process.
                game.finish();
            }
            kestrel::osRecvMesg(r, never, 0, kMesgBlock);
        }));
    }
    game.run([&](uint8_t*, xlate_context*) { game.start(a); });
    EXPECT_THAT(game.trace(), ElementsAre("A: run queue Z Y X", "Z: runs", "Y: runs", "X: runs"));
}

// A goes from 20 to 15, still above B's 10, and keeps the CPU. At 5 it falls below B, which runs
// and then lowers itself to 1, so A at 5 comes back.
TEST(GameThreads, SetThreadPriSwitchesOnlyWhenTheRunQueueHeadIsNowHigher) {
    Rdram rdram;
    ScriptedGame game(rdram);
    const ScriptedThread* b = nullptr;
    const ScriptedThread* idle = nullptr;
    const ScriptedThread& a = game.thread("A", 1, 20, [&](uint8_t* r, xlate_context*) {
        game.start(*b);
        // Thread 0 stands for the calling thread.
        kestrel::osSetThreadPri(r, 0, 15);
        game.note("at " + std::to_string(kestrel::osGetThreadPri(r, 0)));
        // A thread never started only takes the priority.
        game.create(*idle);
        // 50 is far above A, but the thread isn't on the run queue, so there is no switch and its
        // state and queue fields stay zero.
        kestrel::osSetThreadPri(r, idle->record, 50);
        game.note("idle at " + std::to_string(kestrel::osGetThreadPri(r, idle->record)) + " state " +
                  std::to_string(xlate::rd_u16(r, idle->record + kestrel::kOSThreadState)) + " queue " +
                  hex(xlate::rd_u32(r, idle->record + kestrel::kOSThreadQueue)));
        // Now the head of the run queue, B at 10, is higher, so the switch happens inside this
        // call and A's next note comes after B's.
        kestrel::osSetThreadPri(r, 0, 5);
        game.note("resumed");
        game.finish();
    });
    b = &game.thread("B", 2, 10, [&](uint8_t* r, xlate_context*) {
        game.note("runs, A at " + std::to_string(kestrel::osGetThreadPri(r, a.record)));
        // Drops B below A's 5, which hands the CPU back before B has returned.
        kestrel::osSetThreadPri(r, 0, 1);
    });
    // Created but not started, so a "runs" note from it would break the trace.
    idle = &game.thread("Idle", 3, 0, [&](uint8_t*, xlate_context*) { game.note("runs"); });
    game.run([&](uint8_t*, xlate_context*) { game.start(a); });
    EXPECT_THAT(game.trace(),
                ElementsAre("A: at 15", "A: idle at 50 state 0 queue 0x00000000", "B: runs, A at 5", "A: resumed"));
}

// W2 at 12 waits ahead of W1 at 10. Raising W1 to 15 must move it to the front while it is
// blocked, so the next message goes to W1 and not to W2.
TEST(GameThreads, SetThreadPriReSortsAWaitingThreadWithinItsQueue) {
    Rdram rdram;
    ScriptedGame game(rdram);
    const uint32_t q = game.queue(4);
    std::vector<const ScriptedThread*> waiters;
    // Both waiters share this body, and each asks for its own word, so one's message can't
    // overwrite the other's.
    auto waiter = [&game, q](uint8_t* r, xlate_context*) {
        const uint32_t w = game.word();
        for (;;) {
            kestrel::osRecvMesg(r, q, w, kMesgBlock);
            game.note("got " + hex(xlate::rd_u32(r, w)));
        }
    };
    const ScriptedThread& ctl = game.thread("Ctl", 1, 5, [&](uint8_t* r, xlate_context*) {
        for (const ScriptedThread* w : waiters) {
            // Both waiters outrank Ctl at 5, so each runs at once and blocks on the empty queue
            // before the loop goes on.
            game.start(*w);
        }
        // Address of the list of threads that wait for a message on this queue, which queue_names
        // can walk like any other thread queue.
        const uint32_t mtqueue = q + kestrel::kOSMesgQueueMtQueue;
        game.note("waiting " + queue_names(r, mtqueue, waiters));
        kestrel::osSetThreadPri(r, waiters[0]->record, 15);
        game.note("waiting " + queue_names(r, mtqueue, waiters));
        // Wakes W1, which outranks Ctl. It notes its message and waits again at the front before
        // this call returns.
        kestrel::osSendMesg(r, q, 1, kNoBlock);
        game.note("waiting " + queue_names(r, mtqueue, waiters));
        game.finish();
    });
    waiters.push_back(&game.thread("W1", 2, 10, waiter));
    waiters.push_back(&game.thread("W2", 3, 12, waiter));
    game.run([&](uint8_t*, xlate_context*) { game.start(ctl); });
    EXPECT_THAT(game.trace(),
                ElementsAre("Ctl: waiting W2 W1", "Ctl: waiting W1 W2", "W1: got 0x00000001", "Ctl: waiting W1 W2"));
}

// The queue holds one message, and the external one fills it first. S then blocks, R takes 0xE1
// and waits again, and S stores 0x51. That wakes R once more, so R notes 0x51 before S sees its
// own send return 0.
TEST(GameThreads, BlockingSendToAFullQueueLetsTheHigherPriorityReceiverRunFirst) {
    Rdram rdram;
    ScriptedGame game(rdram);
    const uint32_t q = game.queue(1);
    const ScriptedThread& receiver = game.thread("R", 2, 20, [&](uint8_t* r, xlate_context*) {
        const uint32_t w = game.word();
        for (;;) {
            kestrel::osRecvMesg(r, q, w, kMesgBlock);
            game.note("got " + hex(xlate::rd_u32(r, w)));
        }
    });
    // The lower of the two, so whenever both can run, the receiver goes first.
    const ScriptedThread& sender = game.thread("S", 1, 10, [&](uint8_t* r, xlate_context*) {
        game.start(receiver);
        // Delivered by the send below, filling the queue and waking R, which
        // does not run yet.
        kestrel::enqueue_external_message(q, 0xE1, false, false);
        game.note("sends 0x51");
        // Two things happen inside this one call: the held message is delivered, and then this
        // send finds the ring full and waits for a free slot.
        const int32_t result = kestrel::osSendMesg(r, q, 0x51, kMesgBlock);
        game.note("send returned " + std::to_string(result));
        game.finish();
    });
    game.run([&](uint8_t*, xlate_context*) { game.start(sender); });
    EXPECT_THAT(game.trace(),
                ElementsAre("S: sends 0x51", "R: got 0x000000E1", "R: got 0x00000051", "S: send returned 0"));
}

// A host thread that isn't a game thread can't block on or change a queue directly, so its send is
// held and reported as done. The valid count stays 0 until A's receive first delivers the message
// and then takes it.
TEST(GameThreads, MessagePostedFromAPlainHostThreadArrivesAtTheNextMessageCall) {
    Rdram rdram;
    ScriptedGame game(rdram);
    const uint32_t q = game.queue(4);
    const ScriptedThread& a = game.thread("A", 1, 10, [&](uint8_t* r, xlate_context*) {
        const uint32_t w = game.word();
        // Starts as the refused value, so the 0 in the trace must come from the send.
        int32_t posted = -1;
        // Returns at once, blocking flag or not, and leaves RDRAM alone.
        std::thread host([&] { posted = kestrel::osSendMesg(r, q, 0x77, kMesgBlock); });
        // Guarantees the message is already held when the count is read, so the 0 there doesn't
        // depend on timing.
        host.join();
        game.note("posted " + std::to_string(posted) + ", held " +
                  std::to_string(xlate::rd_s32(r, q + kestrel::kOSMesgQueueValidCount)));
        // Doesn't block, yet succeeds, because held messages are delivered before the queue is
        // looked at.
        const int32_t got = kestrel::osRecvMesg(r, q, w, kNoBlock);
        game.note("recv " + std::to_string(got) + " " + hex(xlate::rd_u32(r, w)));
        game.finish();
    });
    game.run([&](uint8_t*, xlate_context*) { game.start(a); });
    EXPECT_THAT(game.trace(), ElementsAre("A: posted 0, held 0", "A: recv 0 0x00000077"));
}

// Hi is blocked and Idle has nothing more to do, so a message from outside is the one thing that
// can move the scenario on. Idle must deliver it while parked and give way to Hi.
TEST(GameThreads, ParkedThreadHandsTheCpuToTheThreadAnEventWakes) {
    Rdram rdram;
    ScriptedGame game(rdram);
    const uint32_t q = game.queue(2);
    // Lives outside the bodies so that it can be joined after the run; destroying a thread object
    // that is still joinable would end the process.
    std::thread poster;
    const ScriptedThread& high = game.thread("Hi", 2, 20, [&](uint8_t* r, xlate_context*) {
        const uint32_t w = game.word();
        game.note("waits");
        kestrel::osRecvMesg(r, q, w, kMesgBlock);
        game.note("got " + hex(xlate::rd_u32(r, w)));
        game.finish();
    });
    const ScriptedThread& idle = game.thread("Idle", 1, 1, [&](uint8_t* r, xlate_context*) {
        game.start(high);
        game.note("parks");
        // Started before Idle parks, so the message may arrive on either side of the pause. Both
        // orders have to give the same trace.
        poster = std::thread([q] { kestrel::enqueue_external_message(q, 0x99, false, false); });
        kestrel::pause_self(r);
    });
    game.run([&](uint8_t*, xlate_context*) { game.start(idle); });
    poster.join();
    EXPECT_THAT(game.trace(), ElementsAre("Hi: waits", "Idle: parks", "Hi: got 0x00000099"));
}

// Creating a thread again on the same record leaves the first host thread without a record. When
// it is resumed it must end without running B's body and without passing the CPU on, since A still
// holds it.
TEST(GameThreads, RecreatedRecordEndsThePreviousHostThreadWithoutAHandOver) {
    Rdram rdram;
    ScriptedGame game(rdram);
    const ScriptedThread* b = nullptr;
    const ScriptedThread& a = game.thread("A", 1, 10, [&](uint8_t* r, xlate_context*) {
        game.create(*b);
        // Has to be fetched before the second create, after which the record leads to the new
        // context.
        kestrel::UltraThreadContext* previous = kestrel::thread_context(r, b->record);
        game.create(*b);
        // Taken after the second create, so it still counts the old host thread, and one less
        // means that just that thread has ended.
        const std::size_t live = kestrel::live_game_threads();
        // Resumed although it lost its record: it must end quietly and leave
        // the CPU with A.
        previous->running.signal();
        game.note(ScriptedGame::wait_for_live_threads(live - 1) ? "previous ended" : "previous still alive");
        // Starts the second thread on the record, which shows that the old one's end did not
        // disturb it. B outranks A and runs at once.
        kestrel::osStartThread(r, b->record);
        game.finish();
    });
    b = &game.thread("B", 2, 20, [&](uint8_t*, xlate_context*) {
        game.note("runs");
        game.finish();
    });
    game.run([&](uint8_t*, xlate_context*) { game.start(a); });
    EXPECT_THAT(game.trace(), ElementsAre("A: previous ended", "B: runs"));
}

// Uses the low 16 bits of the record address, written as four hex digits, so the name stays short
// but still differs between records.
std::string named_by_callback(uint32_t thread) {
    // Short enough for a host thread name: 15 characters at the most.
    return "Named " + hex(thread & 0xFFFF, 4);
}

// Without a callback the name is made from the thread's id, so id 3 gives "Game Thread 3". With
// one, the callback's text, built from the record address, is used instead.
TEST(GameThreads, HostThreadIsNamedByTheCallbackOrByItsId) {
    struct Case {
        kestrel::threads_callbacks callbacks;
        bool by_callback;
    };
    for (const Case& c : {Case{{}, false}, Case{{named_by_callback}, true}}) {
        Rdram rdram;
        // Must be in place before the scenario starts its threads, because a host thread asks for
        // its name while starting.
        kestrel::set_thread_callbacks(c.callbacks);
        {
            // The inner scope ends the scenario before the callbacks are cleared below.
            ScriptedGame game(rdram);
            const ScriptedThread& t = game.thread("T", 3, 10, [&](uint8_t*, xlate_context*) {
                game.note(platform::get_current_thread_name());
                game.finish();
            });
            game.run([&](uint8_t*, xlate_context*) { game.start(t); });
            const std::string expected = c.by_callback ? named_by_callback(t.record) : "Game Thread 3";
            EXPECT_THAT(game.trace(), ElementsAre("T: " + expected));
        }
        kestrel::set_thread_callbacks({});
    }
}

// The shut-down's stop: waiting, queued and never-started threads end at
// once without running more game code; the one still in its code is reported
// live until it blocks, and then ends there too, like a thread it creates
// meanwhile.
TEST(GameThreads, StopEndsEveryThreadAtItsNextWaitAndReportsOneStillInItsCode) {
    // A spins at 20, W at 30 is blocked on a receive, Q at 1 is on the run queue and N is created
    // but not started. L is started after the first stop has been asked for.
    Rdram rdram;
    ScriptedGame game(rdram);
    const uint32_t never = game.queue(1);
    // Atomic because the test's thread and A's host thread use them at the same time.
    std::atomic<bool> spinning{false}, released{false};
    const ScriptedThread* waiter = nullptr;
    const ScriptedThread* queued = nullptr;
    const ScriptedThread* unstarted = nullptr;
    const ScriptedThread* late = nullptr;
    const ScriptedThread& holder = game.thread("A", 1, 20, [&](uint8_t* r, xlate_context*) {
        game.create(*unstarted);
        // W outranks A, so it runs and blocks before this returns. That puts its "waits" first in
        // the trace.
        game.start(*waiter);
        game.start(*queued);
        game.note("spins");
        spinning = true;
        // Makes no OS call, so the stop has no point at which it could end A until the flag is
        // set.
        while (!released) {
        }
        game.start(*late);
        game.note("blocks");
        // A ends inside this call, so the note after it must not appear.
        kestrel::osRecvMesg(r, never, 0, kMesgBlock);
        game.note("resumed");
    });
    waiter = &game.thread("W", 2, 30, [&](uint8_t* r, xlate_context*) {
        game.note("waits");
        kestrel::osRecvMesg(r, never, 0, kMesgBlock);
        game.note("resumed");
    });
    queued = &game.thread("Q", 3, 1, [&](uint8_t*, xlate_context*) { game.note("runs"); });
    unstarted = &game.thread("N", 4, 5, [&](uint8_t*, xlate_context*) { game.note("runs"); });
    late = &game.thread("L", 5, 2, [&](uint8_t*, xlate_context*) { game.note("runs"); });
    // Starts A without game.run, because this scenario never finishes by itself and is ended by
    // the stop calls below.
    std::thread boot([&] {
        kestrel::set_main_thread();
        game.start(holder);
    });
    boot.join();
    // Once the flag is set, W is blocked, Q is queued and N is created, so the first stop meets
    // all the states it should handle.
    while (!spinning) {
        std::this_thread::yield();
    }

    // A is still in its loop, so the wait runs out after 100 ms and the call reports that not
    // everything ended.
    EXPECT_FALSE(kestrel::stop_game_threads(std::chrono::milliseconds(100)));
    // At least one, not exactly one: A is certain to be alive, and the check makes no claim about
    // the rest.
    EXPECT_GE(kestrel::live_game_threads(), 1u);
    released = true;
    // A can now reach a wait, so all threads end well inside the limit and a long limit costs no
    // time.
    EXPECT_TRUE(kestrel::stop_game_threads(std::chrono::seconds(10)));
    EXPECT_EQ(kestrel::live_game_threads(), 0u);
    // No "resumed" and no "runs": the ended threads executed no more of their bodies, and Q, N and
    // L did not begin theirs.
    EXPECT_THAT(game.trace(), ElementsAre("W: waits", "A: spins", "A: blocks"));
}

// When a thread gives up the CPU and the run queue is empty, no game thread could go on, so the
// process ends with a message instead of hanging.
TEST(GameThreadsDeathTest, NoThreadLeftToRunEndsThroughTheTerminatePath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The only thread returns, or blocks, with an empty run queue.
    EXPECT_DEATH(
        {
            Rdram rdram;
            ScriptedGame game(rdram);
            const ScriptedThread& a = game.thread("A", 1, 10, [](uint8_t*, xlate_context*) {});
            game.run([&](uint8_t*, xlate_context*) { game.start(a); });
        },
        "No threads left to run!");
    // The same end reached by blocking: A waits on an empty queue and is itself the one thread
    // that could have sent to it.
    EXPECT_DEATH(
        {
            Rdram rdram;
            ScriptedGame game(rdram);
            const uint32_t q = game.queue(1);
            const ScriptedThread& a = game.thread(
                "A", 1, 10, [q](uint8_t* r, xlate_context*) { kestrel::osRecvMesg(r, q, 0, kMesgBlock); });
            game.run([&](uint8_t*, xlate_context*) { game.start(a); });
        },
        "No threads left to run!");
}

} // namespace

} // namespace kestrel::test
