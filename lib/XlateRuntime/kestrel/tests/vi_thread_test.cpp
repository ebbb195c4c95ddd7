// The VI: its 60 Hz schedule, the placeholder frames before the game starts,
// the register block the VI calls lead to, and the VI and AI events.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "event_fixture.h"
#include "kestrel/clock.h"
#include "kestrel/vi_state.h"

namespace kestrel::test {

namespace {

using namespace std::chrono_literals;

// Checks when the VI ticks, what each tick posts and which register block reaches the renderer.
// The schedule tests compute wake times and tick numbers from given times, without sleeping. The
// others call ViTicker::tick by hand and let a GraphicsRunner serve the queued actions to a
// recording renderer, whose log is compared. A tick sends the block computed at the tick before,
// so a change made through the osVi calls shows up one tick late. EventTest supplies the memory
// and queues, while modes, events and retrace counts have to be set before the ticks they are
// meant for.
constexpr ViRegisters kFirstPlaceholderBlock{
    .status = 0x311E,
    .origin = 0x00700280,
    .width = 320,
    .v_intr = 2,
    .v_current = 0,
    .burst = 0x03E52239,
    .v_sync = 0x20D,
    .h_sync = 0xC15,
    .leap = 0x0C150C15,
    .h_start = 0x006C02EC,
    .v_start = 0x002501FF,
    .v_burst = 0x000E0204,
    .x_scale = 0x200,
    .y_scale = 0x400,
};

// Tick n belongs at start + n × 1,000,000 / 60 microseconds, rounded down, so tick 61 is due at
// 1,016,666. Counting from the start keeps rounding errors from adding up. A time that has passed,
// or lies two seconds or more ahead, is replaced by now: tick 180 is due at 3 s, which is kept at
// 1.000001 s but not at 1 s.
TEST(ViSchedule, WakeTimesLieOnTheAbsoluteGridUnlessPassedOrTooFarAhead) {
    const kestrel::steady_time start = kestrel::time_start();
    struct Case {
        uint64_t n;
        std::chrono::microseconds now; // since start
        std::chrono::microseconds wake;
    };
    const Case cases[] = {
        {1, 0us, 16'666us},               // integer microseconds
        {60, 500'000us, 1'000'000us},
        {61, 1'000'000us, 1'016'666us},
        {3, 1'000'000us, 1'000'000us},    // passed: now
        {180, 1'000'001us, 3'000'000us},  // just under two seconds ahead
        {180, 1'000'000us, 1'000'000us},  // two seconds ahead: now
        {240, 1'000'000us, 1'000'000us},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(kestrel::vi_wake_time(c.n, start + c.now), start + c.wake);
    }
}

// The next tick is the number of whole sixtieths passed, plus one. At 16,666,666 ns the first
// sixtieth isn't complete, so the answer is 1; one nanosecond later it is 2. At 10.5 s, 630 have
// passed and the next is 631.
TEST(ViSchedule, NextTickSkipsWhatWasMissed) {
    struct Case {
        int64_t ns_since_start;
        uint64_t next;
    };
    const Case cases[] = {
        {0, 1},
        {16'666'666, 1},
        {16'666'667, 2},
        {1'000'000'000, 61},
        {10'500'000'000, 631}, // woke half a second late: the ticks in between are gone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrel::vi_tick_after(c.ns_since_start), c.next) << c.ns_since_start;
    }
}

// Adds a way to look at the register block that follows from the current VI settings.
class ViTick : public EventTest {
protected:
    // Ticks once to compute a block from the next state, once more to queue
    // it, and returns what reaches the renderer.
    ViRegisters block_after(kestrel::ViTicker& ticker, bool started = true) {
        ticker.tick(1, started);
        ticker.tick(2, started);
        RecordingRenderer context;
        kestrel::GraphicsRunner runner(context, {});
        // Clears out earlier calls, so that what is read below comes from this batch.
        renderer_log().clear();
        // A zero wait is enough because both ticks have already queued their actions.
        EXPECT_TRUE(runner.serve_batch(0us));
        const auto calls = renderer_log().calls();
        EXPECT_FALSE(calls.empty());
        // The last call carries the block of interest, since the first tick sends the older one.
        // With an empty log, back() would be undefined, so an empty block is returned after the
        // failed check.
        return calls.empty() ? ViRegisters{} : calls.back().registers;
    }
};

// Before the start the two placeholder framebuffers take turns, and each tick gives one blank and
// one update. Both events are registered first, so the empty queues at the end show that they were
// held back and not just missing.
TEST_F(ViTick, PlaceholderFramesAlternateAndNoEventIsPostedBeforeTheGameStarts) {
    kestrel::osViSetEvent(kViQueue, 0x11, 1);
    kestrel::osSetEventMesg(kestrel::kEventAi, kAiQueue, 0x22);
    kestrel::ViTicker ticker(rdram);
    RecordingRenderer context;
    kestrel::GraphicsRunner runner(context, {});

    const uint32_t framebuffers[] = {0x80700000, 0x80725800, 0x80700000, 0x80725800};
    for (int i = 0; i < 4; i++) {
        ticker.tick(static_cast<uint64_t>(i + 1), false);
        EXPECT_EQ(kestrel::osViGetCurrentFramebuffer(), framebuffers[i]);
        ASSERT_TRUE(runner.serve_batch(0us));
    }

    const auto calls = renderer_log().calls();
    // Checked as an ASSERT because the fixed indices below rely on exactly eight calls, with
    // blanks at even places and updates at odd ones.
    ASSERT_EQ(renderer_log().ops(),
              (std::vector<std::string>{"blank", "update", "blank", "update", "blank", "update", "blank", "update"}));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(calls[2 * i].framebuffer, framebuffers[i]);
    }
    // Each update shows the block computed at the tick before.
    EXPECT_EQ(calls[1].registers, ViRegisters{});
    // The first tick's block. Its origin is framebuffer 0x80700000 without the top bit, plus
    // 0x280.
    EXPECT_EQ(calls[3].registers, kFirstPlaceholderBlock);
    // The same sum for the other framebuffer: 0x725800 + 0x280 = 0x725A80.
    EXPECT_EQ(calls[5].registers.origin, 0x00725A80u);
    EXPECT_EQ(calls[7].registers.origin, 0x00700280u);
    EXPECT_TRUE(take(kViQueue).empty());
    EXPECT_TRUE(take(kAiQueue).empty());
}

// The first tick posts, and then every retrace_count-th after it: with 3, ticks 1 and 4 out of
// six. A count of 0 acts like 1. The AI message goes out on each tick whatever the count is.
TEST_F(ViTick, AfterStartViGoesOutEveryRetraceCountTicksAndAiOnEveryTick) {
    struct Case {
        uint32_t retrace_count;
        std::string pattern; // '1' where a tick posts the VI message
    };
    const Case cases[] = {{0, "111111"}, {1, "111111"}, {2, "101010"}, {3, "100100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retrace_count);
        use_game_mode();
        kestrel::osViSetEvent(kViQueue, 0x11, c.retrace_count);
        kestrel::osSetEventMesg(kestrel::kEventAi, kAiQueue, 0x22);
        // A new ticker and a newly set event for each row, so the pattern begins at its first tick
        // again.
        kestrel::ViTicker ticker(rdram);
        std::string pattern;
        for (uint64_t n = 1; n <= c.pattern.size(); n++) {
            ticker.tick(n, true);
            // Empties the queue as it reads, so a message is counted for the tick that posted it.
            const auto vi = take(kViQueue);
            pattern += vi.empty() ? '0' : '1';
            if (!vi.empty()) {
                EXPECT_EQ(vi, std::vector<uint32_t>{0x11});
            }
            EXPECT_EQ(take(kAiQueue), std::vector<uint32_t>{0x22}) << "tick " << n;
        }
        EXPECT_EQ(pattern, c.pattern);
        // No runner serves the actions queued by these ticks, so they are cleared before the next
        // row.
        drain_actions();
    }
}

// Compares a whole register block for a game mode, then changes the black setting alone. Blacking
// the screen sets h_start to 0, and ending it must bring back the mode's own value.
TEST_F(ViTick, GameModeAndFramebufferGiveTheRegisterBlockAndBlackClearsHStart) {
    use_game_mode();
    // The origin expected below is this address without its top bit, plus 0x500.
    kestrel::osViSwapBuffer(0x80300000);
    kestrel::osViBlack(0);
    kestrel::ViTicker ticker(rdram);

    const ViRegisters expected{
        .status = 0x3216,
        .origin = 0x00300500, // the first field's origin, never the second's
        .width = 0x280,
        .v_intr = 2,
        .v_current = 0,
        .burst = 0x044A2271,
        .v_sync = 0x271,
        .h_sync = 0x170C69,
        .leap = 0x0C6F0C6E,
        .h_start = 0x00800300,
        .v_start = 0x002301FD,
        .v_burst = 0x000E0204,
        .x_scale = 0x400,
        .y_scale = 0x800,
    };
    EXPECT_EQ(block_after(ticker), expected);
    // The two ticks switched states, and the game set the framebuffer just once. The new next
    // state must still hold it, or the picture would jump back to an older buffer.
    EXPECT_EQ(kestrel::osViGetNextFramebuffer(), 0x80300000u) << "the next state starts as a copy of the current";

    kestrel::osViBlack(0x100); // only the low byte counts
    EXPECT_EQ(block_after(ticker).h_start, 0x00800300u);
    // Here the low byte is 1, so the screen goes black; with 0x100 it was 0 and nothing changed.
    kestrel::osViBlack(1);
    EXPECT_EQ(block_after(ticker).h_start, 0u);
    kestrel::osViBlack(0);
    EXPECT_EQ(block_after(ticker).h_start, 0x00800300u);
}

// Feature bits come in pairs, one to switch a setting on and one to switch it off, applied from
// the lowest bit up. So 0x03 sets 0x08 and clears it again, while 0x15 adds 0x08, 0x04 and 0x10 to
// 0x3000 and gives 0x301C. Feature 0x40 adds 0x10000 and takes out 0x300; 0x80 undoes both.
TEST_F(ViTick, SpecialFeaturesEditTheControlWord) {
    struct Case {
        uint32_t mode_control;
        uint32_t features;
        uint32_t status;
    };
    const Case cases[] = {
        {0x3000, 0x01, 0x3008},    {0x3008, 0x02, 0x3000},   {0x3000, 0x04, 0x3004},
        {0x3004, 0x08, 0x3000},    {0x3000, 0x10, 0x3010},   {0x3010, 0x20, 0x3000},
        {0x3316, 0x40, 0x13016},   {0x3316, 0xC0, 0x3316},   // on, then off again with the mode's bits
        {0x3000, 0x03, 0x3000},    // set, then cleared: the order counts
        {0x3000, 0x15, 0x301C},
    };
    kestrel::ViTicker ticker(rdram);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        // Sets the control word afresh for each row and has to come before the features, which
        // edit it.
        use_game_mode(c.mode_control);
        kestrel::osViSetSpecialFeatures(c.features);
        EXPECT_EQ(block_after(ticker).status, c.status);
    }
}

// A PI registration is ignored: with nothing else registered, the SP and SI completions must leave
// the queue empty. After SP and SI are registered, each completion reaches its own queue with its
// own message.
TEST_F(ViTick, OnlySpSiAiAndDpCanBeRegistered) {
    kestrel::osSetEventMesg(kestrel::kEventPi, kSpQueue, 0x88);
    kestrel::sp_complete();
    kestrel::si_complete();
    EXPECT_TRUE(take(kSpQueue).empty());

    kestrel::osSetEventMesg(kestrel::kEventSp, kSpQueue, 0x44);
    kestrel::osSetEventMesg(kestrel::kEventSi, kSiQueue, 0x55);
    kestrel::sp_complete();
    kestrel::si_complete();
    EXPECT_EQ(take(kSpQueue), std::vector<uint32_t>{0x44});
    EXPECT_EQ(take(kSiQueue), std::vector<uint32_t>{0x55});
}

// The program's VI callback runs whether or not the game has started, unlike the VI and AI
// messages, which wait for the start.
TEST_F(ViTick, ViCallbackRunsOnEveryTickBeforeAndAfterStart) {
    static int calls;
    // A static keeps its value if the test is repeated in one process, so it is set back here.
    calls = 0;
    kestrel::set_events_callbacks({[] { calls++; }, nullptr});
    kestrel::ViTicker ticker(rdram);
    ticker.tick(1, false);
    ticker.tick(2, true);
    EXPECT_EQ(calls, 2);
}

} // namespace

} // namespace kestrel::test
