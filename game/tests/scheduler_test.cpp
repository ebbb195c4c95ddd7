// The scheduler: scenes under the real OS layer (retraces from the VI tick,
// SP and DP events from the graphics batches and the SP Task Thread), and the
// choice and client list on their own.
#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kestrel/os_records.h"
#include "scheduler_fixture.h"

namespace brx::test {

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using xlate::test::CallArgs;
using xlate::test::Rdram;

// The unit bits are 3 and the two frame flags add 0x60. Both flags are needed for a swap: the
// partial tasks further down carry one or neither of them and complete without one.
constexpr uint32_t kLastAndSwap =
    kTaskUnitsRspThenRdp | xlate::bits(TaskFlags::last_of_frame) | xlate::bits(TaskFlags::swap); // 0x63

// ---- Scenes ---------------------------------------------------------------------

TEST_F(SchedulerScene, SubmittedTaskStartsAtTheNextRetraceNotAtSubmission) {
    // The gfx step between the submission and the second retrace finds no running task, so its
    // timeline line names none. A submission that started G1 by itself would already show in the
    // second entry, and G1 would be done one step too early.
    const uint32_t g1 = gfx_task("G1", kTaskUnitsRspThenRdp);
    uint32_t thread_id = 0;
    uint32_t thread_priority = 0;
    uint32_t retraces = 0;
    run([&](Console& c) {
        c.create_scheduler();
        // The thread record lies inside the scheduler record, so its id and priority are read at
        // an offset from kScheduler, right after creation and before any event could change them.
        thread_id = c.word(Scheduler::thread.at(kScheduler) + kestrel::kOSThreadId);
        thread_priority = c.word(Scheduler::thread.at(kScheduler) + kestrel::kOSThreadPriority);
        c.retrace();
        c.submit(g1);
        c.gfx();
        c.retrace();
        c.gfx();
        retraces = c.call(func_80000644);
    });
    EXPECT_THAT(timeline, ElementsAre("retrace -> rsp -, rdp -",
                                      "submit G1 -> rsp -, rdp -",
                                      "gfx -> rsp -, rdp -",
                                      "retrace -> rsp G1, rdp G1",
                                      "gfx G1 -> rsp -, rdp -, done G1"));
    EXPECT_EQ(thread_id, 4u);
    EXPECT_EQ(thread_priority, 108u);
    EXPECT_EQ(retraces, 2u);
}

TEST_F(SchedulerScene, RetraceCounterCountsViMessagesOfTheGivenFieldCount) {
    uint32_t retraces = 0;
    run([&](Console& c) {
        // The field count 2 makes the OS post a VI message on every second tick, so the four ticks
        // give 4 / 2 = 2. With the count left out, as in the scene before, two ticks count as 2.
        c.create_scheduler(2);
        for (int i = 0; i < 4; i++) {
            c.retrace();
        }
        retraces = c.call(func_80000644);
    });
    EXPECT_EQ(retraces, 2u) << "four ticks, a VI message every second one";
}

// The cases differ only in the flags of the first task. The steps of the scene are the same, so
// any difference between the two timelines comes from whether G1 asks for a swap.
struct HeldFrameCase {
    const char* what;
    uint32_t first_flags;
    std::vector<std::string> timeline;
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter. Without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const HeldFrameCase& c, std::ostream* os) {
    *os << c.what;
}

class HeldFrame : public SchedulerScene, public ::testing::WithParamInterface<HeldFrameCase> {};

TEST_P(HeldFrame, NextFrameWaitsWhileTheSwapOfTheLastIsPending) {
    // The two tasks draw to different framebuffers, so finishing G1 with a swap leaves a next
    // framebuffer that is not yet the one on screen.
    const uint32_t g1 = gfx_task("G1", GetParam().first_flags, 0x80400000);
    const uint32_t g2 = gfx_task("G2", kLastAndSwap, 0x80500000);
    run([&](Console& c) {
        c.create_scheduler();
        c.submit(g1);
        c.retrace();
        // G2 arrives while G1 holds both units, so two events remain that can start it: the end of
        // G1 and the retrace after that. The order of these steps is what separates the two cases.
        c.submit(g2);
        c.gfx();
        c.retrace();
    });
    EXPECT_THAT(timeline, ElementsAreArray(GetParam().timeline));
}

// The `what` strings become the end of the test names, so they must be unique and free of spaces
// and punctuation, unlike the descriptions in the choice table below.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, HeldFrame,
    ::testing::Values(
        // Both units are free after G1's RDP is done, but the screen still
        // shows the frame before G1's: G2 would draw over what is to be shown.
        HeldFrameCase{"SwapPending",
                      kLastAndSwap,
                      {"submit G1 -> rsp -, rdp -", "retrace -> rsp G1, rdp G1", "submit G2 -> rsp G1, rdp G1",
                       "gfx G1 -> rsp -, rdp -, done G1", "retrace -> rsp G2, rdp G2"}},
        HeldFrameCase{"NoSwap",
                      kTaskUnitsRspThenRdp,
                      {"submit G1 -> rsp -, rdp -", "retrace -> rsp G1, rdp G1", "submit G2 -> rsp G1, rdp G1",
                       "gfx G1 -> rsp G2, rdp G2, done G1", "retrace -> rsp G2, rdp G2"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SchedulerScene, AudioGoesFirstOncePerRetrace) {
    // Two audio tasks are queued before the first retrace to show that a retrace allows one audio
    // start, not as many as the RSP has room for.
    const uint32_t a1 = audio_task("A1");
    const uint32_t a2 = audio_task("A2");
    const uint32_t g1 = gfx_task("G1", kTaskUnitsRspThenRdp);
    run([&](Console& c) {
        c.create_scheduler();
        c.submit(a1);
        c.submit(a2);
        c.submit(g1);
        c.retrace();
        // The end of A1 frees the RSP, but the allowance of this retrace is spent, so G1 gets the
        // unit ahead of A2. G1 could not start beside A1, because it needs both units at once.
        c.audio();
        c.gfx();
        c.retrace();
        c.audio();
    });
    EXPECT_THAT(timeline, ElementsAre("submit A1 -> rsp -, rdp -",
                                      "submit A2 -> rsp -, rdp -",
                                      "submit G1 -> rsp -, rdp -",
                                      "retrace -> rsp A1, rdp -",
                                      "audio A1 -> rsp G1, rdp G1, done A1",
                                      // A2 waits although the RSP is free.
                                      "gfx G1 -> rsp -, rdp -, done G1",
                                      "retrace -> rsp A2, rdp -",
                                      "audio A2 -> rsp -, rdp -, done A2"));
    // Each audio task ran exactly once and in the order of submission, which the timeline alone
    // shows only by its labels.
    EXPECT_THAT(audio_runs_so_far(), ElementsAre(a1, a2));
}

TEST_F(SchedulerScene, AudioQueuedBehindAGraphicsTaskOnTheRspStartsWhenItsRspPartEnds) {
    const uint32_t g1 = gfx_task("G1", kTaskUnitsRspThenRdp);
    const uint32_t a1 = audio_task("A1");
    uint32_t state_after_retrace = 0;
    run([&](Console& c) {
        c.create_scheduler();
        c.submit(g1);
        c.retrace();
        c.submit(a1);
        c.retrace();
        // The state has to be read between the retrace and the gfx step: the retrace sets the
        // yield request, and G1 still needs both units only until its events arrive.
        state_after_retrace = c.word(xlate::address_of(g1, SchedulerTask::state));
        c.gfx();
        c.audio();
    });
    EXPECT_THAT(timeline, ElementsAre("submit G1 -> rsp -, rdp -",
                                      "retrace -> rsp G1, rdp G1",
                                      "submit A1 -> rsp G1, rdp G1",
                                      "retrace -> rsp G1, rdp G1",
                                      // The SP event starts A1, the DP event completes G1.
                                      "gfx G1 -> rsp A1, rdp -, done G1",
                                      "audio A1 -> rsp -, rdp -, done A1"));
    // The retrace asked G1 to yield; it never does here.
    EXPECT_EQ(state_after_retrace, xlate::bits(TaskState::yield_requested) | xlate::bits(TaskState::needs_rsp) |
                                       xlate::bits(TaskState::needs_rdp));
}

TEST_F(SchedulerScene, FrameEndsSwapEveryTimeAndUnblankTheScreenOnce) {
    // Each task has its own framebuffer address, and the partial ones share 0x80700000. That
    // address must not turn up among the next framebuffers, which is how a wrongly made swap would
    // show.
    const uint32_t first = gfx_task("G1", kLastAndSwap, 0x80400000);
    const uint32_t second = gfx_task("G2", kLastAndSwap, 0x80500000);
    // A frame's task lacking either flag completes without a swap.
    const uint32_t partial[] = {
        gfx_task("last only", kTaskUnitsRspThenRdp | xlate::bits(TaskFlags::last_of_frame), 0x80700000),
        gfx_task("swap only", kTaskUnitsRspThenRdp | xlate::bits(TaskFlags::swap), 0x80700000),
        gfx_task("neither", kTaskUnitsRspThenRdp, 0x80700000),
    };
    std::vector<kestrel::renderer::ViRegisters> screens;
    std::vector<uint32_t> next_framebuffers;
    // Starts at 1 so that the 0 expected at the end can only come from the read after the first
    // frame.
    uint32_t first_swap_word = 1;
    run([&](Console& c) {
        // A screen update shows the registers of the tick before it.
        auto show = [&] {
            // Two retraces are needed: the first lets a swap or a change of blanking reach the
            // registers, and the second produces the update that shows them. The gfx step lets
            // that update run before the screen is recorded.
            c.retrace();
            c.retrace();
            c.gfx();
            screens.push_back(c.shown());
        };
        auto frame = [&](uint32_t task) {
            c.submit(task);
            c.retrace();
            c.gfx();
            // Taken right after the task completes and before another retrace, so it tells which
            // buffer was asked for, not which one is already on screen.
            next_framebuffers.push_back(kestrel::osViGetNextFramebuffer());
        };
        c.create_scheduler();
        show();
        frame(first);
        first_swap_word = c.word(kFirstSwapWord);
        show();
        kestrel::osViBlack(1); // blanked again: only the first swap unblanks
        frame(second);
        show();
        for (uint32_t t : partial) {
            frame(t);
        }
    });
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_EQ(screens[0].h_start, 0u) << "black from creation";
    // The VI takes a physical address, so 0x80400000 appears as 0x00400000, plus the field offset
    // of the mode.
    EXPECT_EQ(screens[1].origin, 0x00400000u + kModeFieldOrigin);
    EXPECT_EQ(screens[1].h_start, kModeHStart);
    EXPECT_EQ(screens[2].origin, 0x00500000u + kModeFieldOrigin);
    // The origin has moved to the second frame's buffer while the screen stays black, so the swap
    // was made but did not undo the blanking.
    EXPECT_EQ(screens[2].h_start, 0u);
    EXPECT_EQ(first_swap_word, 0u);
    EXPECT_THAT(next_framebuffers, ElementsAre(0x80400000u, 0x80500000u, 0x80500000u, 0x80500000u, 0x80500000u));
    // All five tasks must complete, the three without a swap included. Each completion adds one
    // timeline line with ", done " in it.
    EXPECT_EQ(std::count_if(timeline.begin(), timeline.end(),
                            [](const std::string& l) { return l.find(", done ") != std::string::npos; }),
              5);
}

TEST_F(SchedulerScene, ClientsHearTheLatestRegisteredFirst) {
    const Client a = client("A");
    const Client b = client("B");
    run([&](Console& c) {
        c.create_scheduler();
        // Both client threads are started before they are registered, so each is already there to
        // receive when the first retrace is passed on.
        game.start(*a.thread);
        game.start(*b.thread);
        // A registration takes the client record and the queue to notify, and puts the client at
        // the head of the list. B is registered second and therefore hears every message before A.
        c.call(func_800005C0, {a.record, a.queue});
        c.call(func_800005C0, {b.record, b.queue});
        c.retrace();
        // The pre-reset event, which this system's OS never posts.
        c.event(669, "pre-reset");
        // Removal needs only the record's address. A is at the end of the list here, so B must go
        // on hearing retraces.
        c.call(func_800005F0, {a.record});
        c.retrace();
        c.call(func_800005F0, {a.record}); // no longer listed: nothing changes
        c.retrace();
    });
    EXPECT_THAT(timeline, ElementsAre("B hears retrace", "A hears retrace", "retrace -> rsp -, rdp -",
                                      "B hears pre-reset", "A hears pre-reset", "pre-reset -> rsp -, rdp -",
                                      "B hears retrace", "retrace -> rsp -, rdp -",
                                      "B hears retrace", "retrace -> rsp -, rdp -"));
}

// ---- The choice on its own -----------------------------------------------------

constexpr uint32_t kSc = kScheduler;
constexpr uint32_t kAudio1 = 0x80100000;
constexpr uint32_t kAudio2 = 0x80100100;
constexpr uint32_t kGfx = 0x80100200;
// The choice writes its picks to these two words, whose addresses it gets as arguments. A word of
// 0 means that the unit gets no task.
constexpr uint32_t kRspSlot = 0x80110000;
constexpr uint32_t kRdpSlot = 0x80110004;

struct ChoiceCase {
    const char* what;
    bool audio_pending;
    uint32_t gfx_flags;
    // The units the task still needs, in the same bits as avail, plus 0x20 in the rows for a
    // yielded task. 0x22 thus needs the RSP alone, 0x23 both units.
    uint32_t gfx_state;
    bool swap_pending;
    // The free units as a mask, 2 for the RSP and 1 for the RDP. `left` is the mask the choice
    // returns: audio that takes the RSP turns 3 into 1.
    uint32_t avail;
    // Expected.
    uint32_t left;
    uint32_t rsp;
    uint32_t rdp;
    // Whether the graphics task is still in its list after the choice. A task can be picked and
    // stay listed, as type 2 does.
    bool gfx_listed;
    bool audio_pending_after;
};

// MIPS registers hold a 32-bit word sign-extended to 64 bits, so an address such as 0x80100000
// must have its upper half set as well.
CallArgs args(uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
    CallArgs a;
    a.a0 = xlate::test::sx(a0);
    a.a1 = xlate::test::sx(a1);
    a.a2 = xlate::test::sx(a2);
    a.a3 = xlate::test::sx(a3);
    return a;
}

// The task or 0 as a letter, for messages.
const char* letter(uint32_t task) {
    return task == kGfx ? "G" : task == kAudio1 ? "A1" : task == kAudio2 ? "A2" : task == 0 ? "-" : "?";
}

TEST(SchedulerChoice, TakesTheUnitsEachTaskKindNeeds) {
    // In the second row avail is 1: the RSP bit is missing, so A1 stays pending, and type 3 needs
    // both units, so G stays too and 1 comes back unchanged. The yielded row with state 0x23
    // starts with avail 2 and still gets G in both slots, although a fresh type 3 with the same
    // mask has to wait.
    const ChoiceCase cases[] = {
        {"pending audio takes a free RSP", true, 3, 3, false, 3, 1, kAudio1, 0, true, false},
        {"pending audio waits for a busy RSP; type 3 for both units", true, 3, 3, false, 1, 1, 0, 0, true, true},
        {"a graphics head flagged 0x10 goes before pending audio", true, 0x13, 3, false, 3, 1, kGfx, 0, true, true},
        {"type 3 takes both units and leaves its list", false, 3, 3, false, 3, 0, kGfx, kGfx, false, false},
        {"type 3 waits for both units", false, 3, 3, false, 2, 2, 0, 0, true, false},
        {"a pending swap holds the graphics head back", false, 3, 3, true, 3, 3, 0, 0, true, false},
        {"yielded type 3 resumes with the RDP it still needs", false, 3, 0x23, false, 2, 0, kGfx, kGfx, false, false},
        {"yielded type 3 resumes on the RSP alone", false, 3, 0x22, false, 2, 0, kGfx, 0, false, false},
        {"type 2 takes the RSP and stays listed", false, 2, 2, false, 3, 1, kGfx, 0, true, false},
        {"type 7 with only its RDP part left takes the RDP", false, 7, 1, false, 1, 0, 0, kGfx, false, false},
        {"type 1 never starts", false, 1, 1, false, 3, 3, 0, 0, true, false},
    };
    Rdram rdram;
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the first 0x284 bytes of the scheduler record, because all rows share one memory
        // and a row changes the lists and flags. The lists are then built anew: A1 and A2 for
        // audio, one task for graphics.
        for (uint32_t w = 0; w < 0x284; w += 4) {
            rdram.set_u32(kSc + w, 0);
        }
        xlate::write(rdram, kSc, Scheduler::audio_head, kAudio1);
        xlate::write(rdram, kSc, Scheduler::audio_tail, kAudio2);
        xlate::write(rdram, kAudio1, SchedulerTask::next, kAudio2);
        xlate::write(rdram, kAudio2, SchedulerTask::next, 0);
        xlate::write(rdram, kSc, Scheduler::audio_pending, c.audio_pending ? 1 : 0);
        xlate::write(rdram, kSc, Scheduler::gfx_head, kGfx);
        xlate::write(rdram, kSc, Scheduler::gfx_tail, kGfx);
        xlate::write(rdram, kGfx, SchedulerTask::next, 0);
        xlate::write(rdram, kGfx, SchedulerTask::flags, c.gfx_flags);
        xlate::write(rdram, kGfx, SchedulerTask::state, c.gfx_state);
        // Cleared so that a pick from the row before cannot pass for one of this row.
        rdram.set_u32(kRspSlot, 0);
        rdram.set_u32(kRdpSlot, 0);
        // A swap is pending while the next framebuffer differs from the current one. No retrace
        // runs in this test, so an address 0x1000 further on stays pending during the call.
        const uint32_t shown = kestrel::osViGetCurrentFramebuffer();
        kestrel::osViSwapBuffer(c.swap_pending ? shown + 0x1000 : shown);

        const uint32_t left = xlate::test::call(func_800012CC, rdram, args(kSc, kRspSlot, kRdpSlot, c.avail)).v0_u32();
        // The VI state lives outside rdram, so the pending swap is taken back here; otherwise it
        // would hold back graphics tasks in later rows and tests.
        kestrel::osViSwapBuffer(shown);

        EXPECT_EQ(left, c.left);
        EXPECT_STREQ(letter(rdram.u32(kRspSlot)), letter(c.rsp));
        EXPECT_STREQ(letter(rdram.u32(kRdpSlot)), letter(c.rdp));
        // A single task is both head and tail, so both must become 0 when it leaves. A tail left
        // behind would still name the task that was taken.
        EXPECT_EQ(xlate::read(rdram, kSc, Scheduler::gfx_head), c.gfx_listed ? kGfx : 0u);
        EXPECT_EQ(xlate::read(rdram, kSc, Scheduler::gfx_tail), c.gfx_listed ? kGfx : 0u);
        EXPECT_EQ(xlate::read(rdram, kSc, Scheduler::audio_pending), c.audio_pending_after ? 1u : 0u);
        // Audio leaves from the head, so only A1 can be taken. The head then moves on to A2 while
        // the tail keeps its value.
        const bool audio_taken = c.rsp == kAudio1;
        EXPECT_EQ(xlate::read(rdram, kSc, Scheduler::audio_head), audio_taken ? kAudio2 : kAudio1);
        EXPECT_EQ(xlate::read(rdram, kSc, Scheduler::audio_tail), kAudio2);
    }
}

TEST(SchedulerChoice, TheLastAudioTaskLeavingEmptiesTheList) {
    Rdram rdram;
    // One task is head and tail at once here. The table above keeps two audio tasks in the list,
    // so it never reaches the step that has to clear the tail.
    xlate::write(rdram, kSc, Scheduler::audio_head, kAudio1);
    xlate::write(rdram, kSc, Scheduler::audio_tail, kAudio1);
    xlate::write(rdram, kSc, Scheduler::audio_pending, 1);
    xlate::test::call(func_800012CC, rdram, args(kSc, kRspSlot, kRdpSlot, 3));
    EXPECT_EQ(rdram.u32(kRspSlot), kAudio1);
    EXPECT_EQ(xlate::read(rdram, kSc, Scheduler::audio_head), 0u);
    EXPECT_EQ(xlate::read(rdram, kSc, Scheduler::audio_tail), 0u);
}

// ---- Client list ------------------------------------------------------------------

TEST(SchedulerClients, RemovalUnlinksAClientWhereverItStands) {
    // The map is walked in ascending address order, so A, B and C are registered in turn. Each
    // goes to the head, which gives the list CBA before a removal.
    const std::map<uint32_t, char> clients{{0x80120000, 'A'}, {0x80120008, 'B'}, {0x80120010, 'C'}};
    constexpr uint32_t kAbsent = 0x80120018;
    struct Case {
        uint32_t removed;
        std::string left; // from the head
    };
    const Case cases[] = {
        {0x80120010, "BA"}, // the head
        {0x80120008, "CA"}, // between two
        {0x80120000, "CB"}, // the last
        {kAbsent, "CBA"},
    };
    Rdram rdram;
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.removed));
        xlate::write(rdram, kSc, Scheduler::clients, 0);
        for (const auto& [client, name] : clients) {
            // Each client gets a queue address derived from its own, so the walk below can tell
            // whether a removal damaged the queue field of a record that stays.
            xlate::test::call(func_80000BDC, rdram, args(kSc, client, client + 0x100));
        }
        xlate::test::call(func_80000C2C, rdram, args(kSc, c.removed));
        std::string left;
        // The length limit ends the walk if a removal leaves a loop in the list: the result then
        // has four letters and fails the comparison instead of running forever.
        for (uint32_t p = xlate::read(rdram, kSc, Scheduler::clients); p != 0 && left.size() < 4;
             p = xlate::read(rdram, p, SchedulerClient::next)) {
            left += clients.count(p) != 0 ? clients.at(p) : '?';
            EXPECT_EQ(xlate::read(rdram, p, SchedulerClient::queue), p + 0x100);
        }
        EXPECT_EQ(left, c.left);
    }
}

} // namespace

} // namespace brx::test
