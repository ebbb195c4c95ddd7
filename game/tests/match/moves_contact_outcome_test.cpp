// The contact outcome as a decision table over the mover A (participant 0)
// and the participant touched B (1): the result, both actions and steps,
// both contact descriptors and the links; then the move of three, where a
// newcomer (2) joins the hold that 0 has on 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/match/dispatcher.h"
#include "game/match/moves/contact_outcome.h"
#include "game/match/participant_records.h"
#include "match/participant_state.h"
#include "state_handler_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Both constants are addresses of routines in the guest program. The fixture answers the first
// from chance_, and the table counts calls of the second, so neither result depends on the real
// routine.
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kEffect = 0x800D8094;
// An action value, written to R::action as the neutral start. A row in which A must do nothing
// expects it back unchanged.
constexpr int16_t kMoving = 0x41;
// The zone bits share the flags_b word with the flags below, so arrange() writes the whole word
// and tests mask out the bits they want.
constexpr uint32_t kInside = 0x04, kEdge = 0x08, kOutside = 0x10;
constexpr uint32_t kCanBeTaken = 0x10000;
// kDrives and kStepped tell the two sides of a pair apart: the driver must carry both, the held
// side kStepped without kDrives.
constexpr uint32_t kStepped = 0x2000000, kDrives = 0x4000000, kRunAgain = 0x1000000;
// This bit is in flags_a, not in flags_b like the ones above.
constexpr uint32_t kGuard = 0x04;

// The defaults describe two healthy, unguarded participants inside and facing each other, and a
// row names just what differs. The rows use designated initializers, which must follow the
// declaration order, so a new field goes where the rows can still name it in sequence.
struct Case {
    const char* name;
    uint32_t a_zone = kInside, b_zone = kInside;
    bool b_turned_away = false; // A then comes from B's back half
    uint32_t a_word = 0, b_word = 0;
    // b_counter goes to step_counter. Its bound depends on the rule tested: in action 83 at step 1
    // a value of 2 still counts as early and 3 does not, while a hold at 11 can no longer be
    // joined.
    int16_t b_action = kMoving, b_step = 0, b_counter = 0, b_scratch = 0;
    bool b_guard = false;
    // Extra bits joined with b_zone in the same flags_b word.
    uint32_t b_flags = 0;
    // 200 lies above the health bound of the strong hold, which the rows place between 150 and
    // 151.
    int16_t a_health = 200, b_health = 200;
    int16_t held_stance = 0;
    // The window's first frame is 5, and the strong hold opens two frames before it: frame 3 is
    // accepted and frame 2 falls back to the plain hold.
    int16_t b_frame = 0; // B's play window is 5..8
    int16_t b_side = -1;
    // The value the answered situation routine returns. With B staggering open to a redirect, 1
    // grants the redirect and 0 leads on to the hold.
    uint32_t chance = 0;
    // Want.
    uint32_t result = 0;
    // A's action needs no sentinel because its default is the action it starts in. B's start
    // differs from row to row, so -1 stands for "whatever b_action was".
    int16_t a_action = kMoving, b_action_after = -1; // -1: B's action unchanged
    // b_step_after at -1 means the old step if B keeps its action and 0 if it gets a new one; the
    // loop works this out.
    int16_t a_step = 0, b_step_after = -1;
    // b_word_after counts only in rows with result 1. Otherwise B's word must still equal b_word.
    uint32_t a_word_after = 0, b_word_after = 0;
    bool linked = false;
    // True asks for exactly one call of the effect routine, even in rows where no pair starts.
    bool effect = true;
    // arrange() starts the meter at 50, so the default means no loss and 40 means a loss of 10.
    int16_t b_meter = 50;
    // A's side starts at -1, so a 2 here can have come only from B's side during the decision.
    int16_t a_side = -1;
};

// Arranges two participants from a Case and runs the decision on them. The fixture for three
// participants derives from it and reuses decide(), word() and the answered situation routine.
class ContactOutcome : public StateHandlerFixture {
protected:
    // The base set-up must run first, as it prepares what the handler and the record writes rely
    // on.
    void SetUp() override {
        StateHandlerFixture::SetUp();
        // The handler captures this and reads chance_ when it is called, so arrange() can change
        // the answer for each row without registering it again.
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = chance_; });
    }
    // Memory lives on from row to row, so every field a row may set or the decision may change and
    // the loop then checks is written again here, defaults included.
    void arrange(const Case& c) {
        // Writing the full flags_b word also clears the drive, step and run-again bits a previous
        // row may have left.
        const uint32_t zones[2] = {c.a_zone, c.b_zone | c.b_flags};
        const uint32_t words[2] = {c.a_word, c.b_word};
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t r = record(i);
            write(ram, r, R::action, i == 0 ? kMoving : c.b_action);
            write(ram, r, R::step, i == 0 ? int16_t{0} : c.b_step);
            write(ram, r, R::step_counter, i == 0 ? int16_t{0} : c.b_counter);
            write(ram, r, R::action_scratch, i == 0 ? int16_t{0} : c.b_scratch);
            write(ram, r, R::flags_a, i == 1 && c.b_guard ? kGuard : 0u);
            write(ram, r, R::flags_b, zones[i]);
            write(ram, r, R::contact_descriptor, words[i]);
            write(ram, r, R::health, i == 0 ? c.a_health : c.b_health);
            write(ram, r, R::meter, int16_t{50});
            // i ^ 1 gives the other index of the two: 0 gets 1, and 1 gets 0.
            write(ram, r, R::opponent, static_cast<int8_t>(i ^ 1));
            // A link to oneself means no partner. Rows without a pair expect B's link to be still
            // 1, its own index.
            write(ram, r, R::first_link, static_cast<uint8_t>(i));
            // 0xFF means that nobody is held. Index 0 is a real participant, so zero could not
            // serve for this.
            write(ram, r, R::first_held, uint8_t{0xFF});
            write(ram, r, R::target_side, i == 0 ? int16_t{-1} : c.b_side);
        }
        // The two headings lie half a turn apart. With 0, B has its back to A, and A's word gains
        // the 0x08 bit, as in the row that goes from 0x04 to 0x0C.
        write(ram, record(1), R::heading, c.b_turned_away ? 0 : -2048);
        write(ram, record(1), R::frame, c.b_frame);
        // The play record sits inside the participant record, so its address is derived from the
        // record. Timing entries 0 and 1 are the first and last frame of the window.
        const uint32_t play = xlate::address_of(record(1), R::play);
        write(ram, play, engine::AnimPlayRecord::timing, 0, uint8_t{5});
        write(ram, play, engine::AnimPlayRecord::timing, 1, uint8_t{8});
        // The held stance is kept in a table by participant, outside the record; entry 1 belongs
        // to B.
        write(ram, kHeldStanceA.at(1), HalfEntry::value, c.held_stance);
        chance_ = c.chance;
    }
    // Through the lookup, past the tests' recorder: the calls it makes are
    // noted and answered as the outermost ones.
    uint32_t decide(uint32_t a, uint32_t b) {
        // The result comes back in v0: 1 when a pair, or a group of three, has started and 0
        // otherwise. The argument order matters, mover first and touched participant second.
        return xlate::test::call(xlate::get_function(0x800C2A00), ram, regs(record(a), record(b))).v0_u32();
    }
    uint32_t word(uint32_t i) { return read(ram, record(i), R::contact_descriptor); }

private:
    // Stays 0 unless arrange(const Case&) sets it, so tests that do not use the table get 0 from
    // the situation routine.
    uint32_t chance_ = 0;
};

// Many rows come in neighbours that differ by one step across a bound: counter 2 and 3, held
// stance 2 and 3, A's health 151 and 150, frame 3 and 2. When a bound moves, both neighbours have
// to move with it.
TEST_F(ContactOutcome, DecisionTable) {
    // The words wanted are sums of bits. The plain hold sets 0x80 on both sides, and an early held
    // stance adds 0x40000, giving 0x40080. A's 0x02 is the long hold: 107/108 hands it to B, so
    // both read 0x4002, while 100/101 from behind leaves A with 0x0A and B with 0x08. The lying
    // row drops it and shows 0x30 on both.
    const Case cases[] = {
        {.name = "B in action 83 at step 1, early on one floor: both steps move on, no pair",
         .b_action = 83,
         .b_step = 1,
         .b_counter = 2,
         .a_step = 5,
         .b_step_after = 3},
        {.name = "B in action 83 at step 1 from its third frame: nothing", .b_action = 83, .b_step = 1, .b_counter = 3},
        {.name = "B in action 83 at step 1 on another floor: nothing", .a_zone = kOutside, .b_action = 83, .b_step = 1},
        {.name = "B staggering open to a redirect: action 83 at step 3 in this frame",
         .b_action = 41,
         .b_scratch = 4,
         .chance = 1,
         .b_action_after = 83,
         .a_step = 5,
         .b_step_after = 3},
        {.name = "the stagger's redirect not rolled: the hold",
         .b_action = 41,
         .b_scratch = 4,
         .result = 1,
         .a_action = 62,
         .b_action_after = 63,
         .a_word_after = 0x80,
         .b_word_after = 0x80,
         .linked = true},
        {.name = "A inside, B in the corner wait at step 4: 109/110",
         .b_action = 9,
         .b_step = 4,
         .result = 1,
         .a_action = 109,
         .b_action_after = 110,
         .linked = true},
        {.name = "the same from outside: nothing", .a_zone = kOutside, .b_action = 9, .b_step = 4},
        {.name = "the corner wait at step 7: 109/110",
         .b_action = 9,
         .b_step = 7,
         .result = 1,
         .a_action = 109,
         .b_action_after = 110,
         .linked = true},
        {.name = "the corner wait at step 6 is no corner pair: the hold",
         .b_action = 9,
         .b_step = 6,
         .result = 1,
         .a_action = 62,
         .b_action_after = 63,
         .a_word_after = 0x80,
         .b_word_after = 0x80,
         .linked = true},
        {.name = "B unguarded in action 95: 109/110",
         .b_action = 95,
         .result = 1,
         .a_action = 109,
         .b_action_after = 110,
         .linked = true},
        {.name = "B able to be taken: no effect and no pair, after the facing bit and the meter loss",
         .b_turned_away = true,
         .b_action = 22,
         .b_flags = kCanBeTaken,
         .a_word_after = 0x08,
         .effect = false,
         .b_meter = 40},
        {.name = "prepared for 72/73",
         .a_word = 0x04,
         .b_guard = true,
         .result = 1,
         .a_action = 72,
         .b_action_after = 73,
         .a_word_after = 0x04,
         .linked = true},
        {.name = "prepared for 72/73 from behind: nothing",
         .b_turned_away = true,
         .a_word = 0x04,
         .a_word_after = 0x0C},
        {.name = "hold-prone B early in its held stance",
         .b_action = 61,
         .b_step = 2,
         .held_stance = 2,
         .result = 1,
         .a_action = 62,
         .b_action_after = 63,
         .a_word_after = 0x40080,
         .b_word_after = 0x40080,
         .linked = true},
        {.name = "hold-prone B from its third frame of held stance: the plain hold",
         .b_action = 61,
         .b_step = 2,
         .held_stance = 3,
         .result = 1,
         .a_action = 62,
         .b_action_after = 63,
         .a_word_after = 0x80,
         .b_word_after = 0x80,
         .linked = true},
        {.name = "strong hold at health 151, B's word left alone",
         .b_word = 0x20,
         .b_action = 61,
         .b_step = 4,
         .a_health = 151,
         .b_health = 151,
         .b_frame = 3,
         .result = 1,
         .a_action = 64,
         .b_action_after = 65,
         .a_word_after = 0x10000,
         .b_word_after = 0x20,
         .linked = true},
        {.name = "A's health 150: on to the hold-joining test, then the plain hold",
         .b_action = 61,
         .b_step = 4,
         .a_health = 150,
         .b_health = 151,
         .b_frame = 3,
         .result = 1,
         .a_action = 62,
         .b_action_after = 63,
         .a_word_after = 0x80,
         .b_word_after = 0x80,
         .linked = true},
        {.name = "B's frame before its window less two: the plain hold",
         .b_action = 61,
         .b_step = 4,
         .a_health = 151,
         .b_health = 151,
         .b_frame = 2,
         .result = 1,
         .a_action = 62,
         .b_action_after = 63,
         .a_word_after = 0x80,
         .b_word_after = 0x80,
         .linked = true},
        {.name = "A outside, B on the edge zone: 107/108 with the long hold handed on",
         .a_zone = kOutside,
         .b_zone = kEdge,
         .a_word = 0x02,
         .result = 1,
         .a_action = 107,
         .b_action_after = 108,
         .a_word_after = 0x4002,
         .b_word_after = 0x4002,
         .linked = true},
        {.name = "A outside, B inside: 107/108",
         .a_zone = kOutside,
         .result = 1,
         .a_action = 107,
         .b_action_after = 108,
         .a_word_after = 0x8000,
         .b_word_after = 0x8000,
         .linked = true},
        {.name = "A on the edge zone from behind: 100/101 without the long hold for B",
         .a_zone = kEdge,
         .b_zone = kEdge,
         .b_turned_away = true,
         .a_word = 0x02,
         .result = 1,
         .a_action = 100,
         .b_action_after = 101,
         .a_word_after = 0x0A,
         .b_word_after = 0x08,
         .linked = true},
        {.name = "B lying at step 3 on the edge zone: its side, no plain bit, no long hold",
         .b_zone = kEdge,
         .a_word = 0x02,
         .b_action = 19,
         .b_step = 3,
         .b_side = 2,
         .result = 1,
         .a_action = 62,
         .b_action_after = 63,
         .a_word_after = 0x30,
         .b_word_after = 0x30,
         .linked = true,
         .a_side = 2},
        {.name = "B guarded: nothing", .b_guard = true},
        {.name = "B unguarded in action 102: nothing", .b_action = 102},
        {.name = "B already held by another, and nobody to join: nothing", .b_action = 63, .b_counter = 11},
    };
    for (const Case& c : cases) {
        // All rows share the same expectations below, so the row's name is what identifies a
        // failure.
        SCOPED_TRACE(c.name);
        arrange(c);
        // The recorder keeps the calls of earlier rows, so the row's own count is the difference
        // from this size.
        const size_t effects = calls_of(kEffect).size();
        EXPECT_EQ(decide(0, 1), c.result);
        const int16_t b_action = c.b_action_after < 0 ? c.b_action : c.b_action_after;
        // A stated step wins. Otherwise an unchanged action keeps its step, and a new one starts
        // at 0: B in action 9 at step 4 ends in 110 at step 0, while the redirect to 83 states
        // step 3.
        const int16_t b_step = c.b_step_after < 0 ? (c.b_action_after < 0 ? c.b_step : int16_t{0}) : c.b_step_after;
        EXPECT_EQ(read(ram, record(0), R::action), c.a_action);
        EXPECT_EQ(read(ram, record(1), R::action), b_action);
        EXPECT_EQ(read(ram, record(0), R::step), c.a_step);
        EXPECT_EQ(read(ram, record(1), R::step), b_step);
        EXPECT_EQ(word(0), c.a_word_after);
        // Without a pair B's descriptor must be untouched, so its starting word is what is
        // compared.
        EXPECT_EQ(word(1), c.result == 1 ? c.b_word_after : c.b_word);
        EXPECT_EQ(calls_of(kEffect).size() - effects, c.effect ? 1u : 0u);
        EXPECT_EQ(read(ram, record(1), R::meter), c.b_meter);
        EXPECT_EQ(read(ram, record(0), R::target_side), c.a_side);
        // arrange() wrote these words without drive, step or run-again bits, so those found now
        // were set by the decision.
        const uint32_t a_flags = read(ram, record(0), R::flags_b);
        const uint32_t b_flags = read(ram, record(1), R::flags_b);
        if (c.linked) {
            // The link must agree from both ends: A holds 1, each names the other as opponent, and
            // B's link points to A.
            EXPECT_EQ(read(ram, record(0), R::first_held), 1u);
            EXPECT_EQ(read(ram, record(0), R::opponent), 1);
            EXPECT_EQ(read(ram, record(1), R::opponent), 0);
            EXPECT_EQ(read(ram, record(1), R::first_link), 0u);
            EXPECT_EQ(a_flags & (kDrives | kStepped), kDrives | kStepped);
            // B is marked as stepped but must not drive; otherwise both sides would claim to lead
            // the pair.
            EXPECT_EQ(b_flags & (kDrives | kStepped), kStepped);
            // A always starts without guard, so finding it here proves that the decision set it.
            // Both sides of a new pair carry it.
            EXPECT_NE(read(ram, record(0), R::flags_a) & kGuard, 0u);
            EXPECT_NE(read(ram, record(1), R::flags_a) & kGuard, 0u);
        } else {
            // Without a pair, the values arrange() wrote must survive: nobody held, and B linked
            // to itself.
            EXPECT_EQ(read(ram, record(0), R::first_held), 0xFFu);
            EXPECT_EQ(read(ram, record(1), R::first_link), 1u);
            EXPECT_EQ(a_flags & (kDrives | kStepped), 0u);
        }
        // Only the redirect runs B's new action again in this frame.
        EXPECT_EQ((b_flags & kRunAgain) != 0, c.b_action_after == 83);
    }
}

// Through the real loop: 0 touches 1 in f1 while 1 has not stepped yet, so
// 1 skips its step there; from f2 the pair's driver steps first and its held
// participant right after it. In f3 the hold lets go and both rest.
TEST_F(ContactOutcome, APairStartsFromTheNextFrameAndCloses) {
    // The recorder prints actions in decimal and the run list in hex: 62 is 0x3E, 63 is 0x3F and
    // 0x27 is 39.
    constexpr int16_t kMover = 0x42, kHold = 62, kHeld = 63, kRest = 0x27;
    write(ram, record(0), R::action, kMover);
    // Nobody may count as held before the contact, and the recorder shows the first of these
    // fields as 255.
    for (uint32_t i = 0; i < 2; i++) {
        write(ram, record(i), R::first_held, uint8_t{0xFF});
        write(ram, record(i), R::second_held, uint8_t{0xFF});
    }
    // The decision is called from within a running step, as in play. It changes 0's action to 62,
    // so this routine runs in f1 and not again.
    use_routine(kMover, 1, [this](uint8_t* rdram, xlate_context* ctx) {
        brx::call(func_800C2A00, rdram, ctx, record(0), record(1));
    });
    use_routine(kHold, 2, [](uint8_t* rdram, xlate_context* ctx) {
        const uint32_t cur = read(rdram, kCurrentWords.address, CurrentWords::current);
        // A new pair starts at step 0. The first run just marks step 1, which keeps the hold for
        // the whole of f2, and the second run, in f3, lets go.
        if (read(rdram, cur, R::step) == 0) {
            write(rdram, cur, R::step, int16_t{1});
            return;
        }
        // The driver gives up both its drive bit and its held index before it changes action, so
        // the pair no longer exists when the rest action runs.
        change_flags_b(rdram, cur, xlate::bits(FlagsB::drives_pair), 0);
        write(rdram, cur, R::first_held, uint8_t{0xFF});
        brx::call(func_800A553C, rdram, ctx, cur, kRest);
    });
    use_routine(kHeld, 3, [](uint8_t* rdram, xlate_context* ctx) {
        const uint32_t cur = read(rdram, kCurrentWords.address, CurrentWords::current);
        const uint32_t opp = read(rdram, kCurrentWords.address, CurrentWords::opponent);
        // This works within one frame because the driver steps first: in f3 its action is already
        // 39 when the held side looks, so both rest together. In f2 it is still 62 and nothing
        // happens.
        if (read(rdram, opp, R::action) != kHold) {
            brx::call(func_800A553C, rdram, ctx, cur, kRest);
        }
    });
    // The rest action does nothing, yet it needs a routine so that its runs appear in the list
    // below.
    use_routine(kRest, 4, [](uint8_t*, xlate_context*) {});
    FrameRecorder recorder{{0, 1},
                           {watch("a", R::action), watch("s", R::step), watch("w", R::contact_descriptor),
                            watch("opp", R::opponent), watch("held", R::first_held), watch("link", R::first_link),
                            watch_b("drv", FlagsB::drives_pair), watch_a("g", FlagsA::guard)}};
    frames(3, &recorder);
    // w=128 is the plain hold's 0x80. Guard is set in f1, when the pair starts, and is gone in f2.
    // After the release in f3, opponent, link and word keep their values; the drive bit and the
    // held index are what end the pair.
    EXPECT_EQ(
        recorder.lines(),
        (std::vector<std::string>{
            "f1 | 0: a=62 s=0 w=128 opp=1 held=1 link=0 drv=1 g=1 | 1: a=63 s=0 w=128 opp=0 held=255 link=0 drv=0 g=1",
            "f2 | 0: a=62 s=1 w=128 opp=1 held=1 link=0 drv=1 g=0 | 1: a=63 s=0 w=128 opp=0 held=255 link=0 drv=0 g=0",
            "f3 | 0: a=39 s=0 w=128 opp=1 held=255 link=0 drv=0 g=0 | 1: a=39 s=0 w=128 opp=0 held=255 link=0 drv=0 "
            "g=0",
        }));
    // This checks the order that the lines above cannot show. Participant 1 has no entry in f1, as
    // its step is skipped. In f3 each side runs twice, first its hold action and then rest in the
    // same frame, the driver before the held side.
    EXPECT_EQ(runs, (std::vector<std::string>{"f1 0:0x42", "f2 0:0x3E", "f2 1:0x3F", "f3 0:0x3E", "f3 0:0x27",
                                              "f3 1:0x3F", "f3 1:0x27"}));
}

// Participant 0 holds 1 in a plain hold (62/63); 2 arrives, in front of 1.
struct Three {
    const char* name;
    // Bits beyond the plain hold: arrange() adds 0x80 to the holder's word, while the newcomer's
    // is written as given.
    uint32_t holder_word = 0, newcomer_word = 0;
    bool newcomer_leads = false; // only its profile has the leading bit
    // 10 is the last count at which the hold can be joined, so the default row sits right on the
    // bound.
    int16_t held_counter = 10;
    uint32_t newcomer_zone = kInside;
    // Want.
    uint32_t result = 1;
    // These belong to participants 0 and 2 whichever of them ends up leading.
    uint32_t holder_after = 0, newcomer_after = 0;
};

// Adds participant 2 to the fixture. Its own arrange() hides the one that takes a Case, so no
// field from the table's set-up is written in these tests.
class ThreeParticipants : public ContactOutcome {
protected:
    void SetUp() override {
        ContactOutcome::SetUp();
        // Code 0 marks the slot as occupied; an empty slot holds -1.
        write(ram, record(2), R::slot_code, int16_t{0});
        // The facing code reads the reference points: 2 stands between the
        // other two, in front of 1.
        const uint32_t points[3] = {0, 80, 10};
        for (uint32_t i = 0; i < 3; i++) {
            const uint32_t point = R::body_points.at(record(i), kReferencePoint);
            write(ram, point, BodyPoint::x, 0.0f);
            write(ram, point, BodyPoint::z, static_cast<float>(points[i]));
        }
    }
    // Sets up a running hold by actions, opponents and words. The held and link fields are left
    // blank even for the holder, so every link checked afterwards must come from the decision.
    void arrange(const Three& t) {
        const int16_t actions[3] = {62, 63, kMoving};
        const uint32_t words[3] = {t.holder_word | 0x80, 0x80, t.newcomer_word};
        // The holder's 0 is less than the newcomer's 1000, which makes the holder the leader
        // unless a profile overrules it. Participant 1 is turned towards the other two.
        const int32_t headings[3] = {0, -2048, 1000};
        for (uint32_t i = 0; i < 3; i++) {
            const uint32_t r = record(i);
            write(ram, r, R::action, actions[i]);
            write(ram, r, R::step, int16_t{1});
            // The held participant is guarded too. Guard turns away an ordinary contact, but it
            // must not prevent joining a hold.
            write(ram, r, R::flags_a, kGuard);
            write(ram, r, R::flags_b, i == 2 ? t.newcomer_zone : kInside);
            write(ram, r, R::contact_descriptor, words[i]);
            write(ram, r, R::heading, headings[i]);
            write(ram, r, R::first_held, uint8_t{0xFF});
            write(ram, r, R::second_held, uint8_t{0xFF});
            write(ram, r, R::first_link, static_cast<uint8_t>(i));
            write(ram, r, R::second_link, static_cast<uint8_t>(i));
            // Bit 0 is the leading bit. It is written for all three each time, so a row cannot
            // inherit it.
            write(ram, kProfiles.at(i), ProfileBlock::abilities, i == 2 && t.newcomer_leads ? 0x1u : 0u);
        }
        write(ram, record(0), R::opponent, int8_t{1});
        write(ram, record(1), R::opponent, int8_t{0});
        // The newcomer is already aimed at 1, whose own opponent field names the present holder.
        write(ram, record(2), R::opponent, int8_t{1});
        write(ram, record(1), R::step_counter, t.held_counter);
    }
};

TEST_F(ThreeParticipants, JoiningAHold) {
    // The wanted words are sums. The holder gains 0x800 and the newcomer 0x1000; both gain 0x100
    // if both are in front, 0x200 if both are behind, or 0x400 if one is. So 0x80 becomes 0x980 in
    // front, and 0x88 becomes 0xC88 with one behind. When the newcomer leads, the holder loses its
    // 0x80 and reads 0x900.
    const Three cases[] = {
        {.name = "both in front, the holder's heading the lesser: it leads, mirrored",
         .holder_after = 0x980,
         .newcomer_after = 0x1100},
        {.name = "the newcomer's long hold goes to the leader only",
         .newcomer_word = 0x02,
         .holder_after = 0x982,
         .newcomer_after = 0x1100},
        {.name = "both behind",
         .holder_word = 0x08,
         .newcomer_word = 0x08,
         .holder_after = 0xA88,
         .newcomer_after = 0x1208},
        {.name = "one behind", .holder_word = 0x08, .holder_after = 0xC88, .newcomer_after = 0x1400},
        {.name = "the newcomer's profile leads: it becomes the leader",
         .newcomer_leads = true,
         .holder_after = 0x900,
         .newcomer_after = 0x1100},
        {.name = "the hold at 11 frames cannot be joined", .held_counter = 11, .result = 0, .holder_after = 0x80},
        {.name = "the newcomer outside cannot join", .newcomer_zone = kOutside, .result = 0, .holder_after = 0x80},
    };
    for (const Three& t : cases) {
        SCOPED_TRACE(t.name);
        arrange(t);
        // The newcomer is the mover here and the participant already held is the one touched; the
        // holder is not passed in.
        EXPECT_EQ(decide(2, 1), t.result);
        // A refusal must leave the old hold as it was. The remaining checks describe a group of
        // three, so the row ends here.
        if (t.result == 0) {
            EXPECT_EQ(read(ram, record(2), R::action), kMoving);
            EXPECT_EQ(read(ram, record(1), R::action), 63);
            EXPECT_EQ(word(0), t.holder_after);
            continue;
        }
        // The roles follow the leading bit, while the words checked below stay tied to indices 0
        // and 2.
        const uint32_t leader = t.newcomer_leads ? 2 : 0;
        const uint32_t supporter = t.newcomer_leads ? 0 : 2;
        EXPECT_EQ(read(ram, record(leader), R::action), 104);
        EXPECT_EQ(read(ram, record(supporter), R::action), 105);
        EXPECT_EQ(read(ram, record(1), R::action), 106);
        EXPECT_EQ(word(0), t.holder_after);
        EXPECT_EQ(word(2), t.newcomer_after);
        // The held participant's word does not change when the second one joins.
        EXPECT_EQ(word(1), 0x80u);
        const uint32_t l = record(leader), s = record(supporter), v = record(1);
        // The leader holds both others, the supporter in the first place and the held participant
        // in the second.
        EXPECT_EQ(read(ram, l, R::first_held), supporter);
        EXPECT_EQ(read(ram, l, R::second_held), 1u);
        EXPECT_EQ(read(ram, l, R::opponent), 1);
        // Leader and supporter point at each other through their second links.
        EXPECT_EQ(read(ram, l, R::second_link), supporter);
        EXPECT_EQ(read(ram, s, R::opponent), 1);
        EXPECT_EQ(read(ram, s, R::second_link), leader);
        // When the newcomer leads, the held participant's opponent has to change from 0 to 2, so
        // this catches a group that kept its old holder.
        EXPECT_EQ(read(ram, v, R::opponent), static_cast<int8_t>(leader));
        EXPECT_EQ(read(ram, v, R::first_link), leader);
        EXPECT_EQ(read(ram, v, R::second_link), supporter);
        EXPECT_EQ(read(ram, l, R::flags_b) & (kDrives | kStepped), kDrives | kStepped);
        // One driver per group: the supporter is marked as stepped but must not drive, although it
        // may have been the holder until now.
        EXPECT_EQ(read(ram, s, R::flags_b) & (kDrives | kStepped), kStepped);
        EXPECT_EQ(read(ram, v, R::flags_b) & (kDrives | kStepped), kStepped);
    }
}

} // namespace
} // namespace brx::match::test
