// The struggle of the held participant against its holder, both routines in
// one frame from the action table's stubs, with scripted pads: the counter's
// start by the rules, the escape when it runs out, presses bringing it
// forward, the stick and the forcing mode holding it at 1, the holder's
// wear-down hits in action 0x38, the notice shown once, the follow-ups and
// the third participant's hit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/moves/held_struggle.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "serial_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::kMatchRules;
using engine::MatchRules;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

// In both pairs the held one's action is the holder's plus one: 0x31 with 0x32, 0x37 with 0x38.
// The recorder prints decimal, so the traces below show the first pair as 49 and 50.
constexpr int16_t kHold = 0x31, kHeld = 0x32;
constexpr int16_t kWearHold = 0x37, kWearHeld = 0x38;
constexpr int16_t kSidePlacement = 0xC27; // where the side placement leaves the holder
constexpr uint16_t kButtonA = 0x8000, kButtonZ = 0x2000;
constexpr uint32_t kNotice = 0x80098AD4;
// The move-set form: move 190, whose step k is animation 3458 + 100 + k.
constexpr int16_t kHoldMove = 190;
// The two parts are added by the routine: 3458 is its own base, while 100 is what the set-up
// writes into the step table, so step 7 for example is animation 3565.
constexpr int16_t kStepBase = 3458 + 100;

// Each test gets a pair already in actions 0x31 and 0x32 with known animation lengths, so the
// frame in which a step changes can be worked out by hand. Tests of the other pair place it again
// and overwrite the held one's action.
class HeldStruggle : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kHold);
        write(ram, record(1), R::action, kHeld);
        point(kHold, 0x800ACE2C);
        point(kHeld, 0x800ACE54);
        point(kWearHold, 0x800ACF1C);
        point(kWearHeld, 0x800ACF44);
        // Action 0x27 is where the struggle leaves both participants. With an empty routine there,
        // the frame that enters it still shows the animation and counter the struggle left behind.
        use_routine(0x27, 0, [](uint8_t*, xlate_context*) {});
        // A gives the press 0x8000, Z the forcing mode's command 0x2000.
        for (uint32_t port = 0; port < 4; port++) {
            write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, 0, uint8_t{1});
            write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, 1, uint8_t{5});
        }
        ram.set_u16(rom::kSlotCommandBits.address, kButtonA);
        ram.set_u16(rom::kSlotCommandBits.address + 2, kButtonZ);
        // Step 0 derives its animations from this one: from 3111 the holder goes to 3113 and the
        // held one to 3114. A test that places the pair again has to write it again.
        write(ram, record(0), R::animation, kSidePlacement);
        // The hold lasts 12 frames, the follow-ups 3.
        animation(kSidePlacement + 2, 12);
        animation(kSidePlacement + 3, 12);
        // The follow-ups come in pairs, the holder's k and the held one's k + 1: for k = 2 these
        // are 3115 and 3116. Each pair has equal lengths, so both participants finish in the same
        // frame.
        for (int16_t k = 2; k <= 6; k += 2) {
            animation(static_cast<int16_t>(kSidePlacement + 2 + k), 3);
            animation(static_cast<int16_t>(kSidePlacement + 3 + k), 3);
        }
        // The move's first step is entry 10 of the step table, so its step k is read from entry 10
        // + k, which the loop below fills with 100 + k.
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * kHoldMove, 10);
        for (int16_t k = 0; k <= 7; k++) {
            write(ram, kStepAnimations.at(0), StepAnimationTable::step, static_cast<uint32_t>(10 + k),
                  static_cast<int16_t>(100 + k));
            // Steps 0 and 1 are the hold and last 200 frames, longer than the 70 frames of the
            // wear-down test; the follow-up steps 2 to 7 last 3.
            animation(static_cast<int16_t>(kStepBase + k), k <= 1 ? 200 : 3);
        }
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::health, int16_t{100});
            write(ram, record(i), R::health_ceiling, int16_t{100});
        }
    }
    void point(int16_t action, uint32_t stub) {
        write(ram, kActionTable.at(static_cast<uint32_t>(action)), ActionEntry::function, stub);
    }
    // The scripted pad keeps its value between frames and cases, so a test that pushes the stick
    // has to release it, or the counter of the next case would be held at 1 too.
    static void push_stick(uint32_t port, bool pushed) {
        brx::test::scripted_input().ports[port].x = pushed ? 1.0f : 0.0f;
    }
    // The pin clock of the held one sets the presses a count needs: 1 at
    // two seconds, none (a count of 3 for each press) late in it.
    void presses_needed(int16_t presses) {
        const uint32_t clock = MatchGlobals::pin_clocks.at(kMatchGlobals.address, 1);
        write(ram, clock, ClockRecord::seconds, int16_t{2});
        write(ram, clock, ClockRecord::ticks, static_cast<int16_t>(presses == 1 ? 0 : 16));
    }
    // One press of A by the held one: down for a frame, then up.
    void press_a(FrameRecorder* r) {
        hold(1, kButtonA);
        frames(1, r);
        hold(1, 0);
    }
    // A line holds the frame number and then both participants' values in decimal. The value g is
    // the holder's word of bits shared by the two routines: 2 means broken free, 4 the notice, 32
    // a chosen follow-up, so g=34 is a follow-up after an escape.
    FrameRecorder recorder{{0, 1},
                           {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch),
                            watch("c", R::struggle_countdown), watch("n", R::animation)}};
};

// Frame 1 only sets the counter to 5. It then loses one a frame, stands at 0 in f6 and escapes at
// -1 in f7. The escape only sets bit 0x2 in the holder's word: both stay in step 1 until the
// hold's 12 frames are over, and the counter stops at -7 once the follow-up has begun.
TEST_F(HeldStruggle, WithoutPressesTheHeldOneBreaksFreeOnTheSixthFrameOfItsStruggle) {
    frames(16, &recorder);
    const std::vector<std::string> want = {
        // Step 0 of both: the hold 0xC29 and the held one's 0xC2A, counter 5.
        "f1 | 0: a=49 s=1 g=0 c=0 n=3113 | 1: a=50 s=1 g=0 c=5 n=3114",
        "f2 | 0: a=49 s=1 g=0 c=0 n=3113 | 1: a=50 s=1 g=0 c=4 n=3114",
        "f3 | 0: a=49 s=1 g=0 c=0 n=3113 | 1: a=50 s=1 g=0 c=3 n=3114",
        "f4 | 0: a=49 s=1 g=0 c=0 n=3113 | 1: a=50 s=1 g=0 c=2 n=3114",
        "f5 | 0: a=49 s=1 g=0 c=0 n=3113 | 1: a=50 s=1 g=0 c=1 n=3114",
        "f6 | 0: a=49 s=1 g=0 c=0 n=3113 | 1: a=50 s=1 g=0 c=0 n=3114",
        // The sixth frame of the struggle: below 0, it breaks free.
        "f7 | 0: a=49 s=1 g=2 c=0 n=3113 | 1: a=50 s=1 g=0 c=-1 n=3114",
        "f8 | 0: a=49 s=1 g=2 c=0 n=3113 | 1: a=50 s=1 g=0 c=-2 n=3114",
        "f9 | 0: a=49 s=1 g=2 c=0 n=3113 | 1: a=50 s=1 g=0 c=-3 n=3114",
        "f10 | 0: a=49 s=1 g=2 c=0 n=3113 | 1: a=50 s=1 g=0 c=-4 n=3114",
        "f11 | 0: a=49 s=1 g=2 c=0 n=3113 | 1: a=50 s=1 g=0 c=-5 n=3114",
        "f12 | 0: a=49 s=1 g=2 c=0 n=3113 | 1: a=50 s=1 g=0 c=-6 n=3114",
        // The hold has run out: the holder chooses k = 2 (0xC2B), the held
        // one follows in the same frame one after it (0xC2C).
        "f13 | 0: a=49 s=2 g=34 c=0 n=3115 | 1: a=50 s=2 g=0 c=-7 n=3116",
        "f14 | 0: a=49 s=2 g=34 c=0 n=3115 | 1: a=50 s=2 g=0 c=-7 n=3116",
        "f15 | 0: a=49 s=2 g=34 c=0 n=3115 | 1: a=50 s=2 g=0 c=-7 n=3116",
        "f16 | 0: a=39 s=0 g=0 c=0 n=3115 | 1: a=39 s=0 g=0 c=-7 n=3116",
    };
    EXPECT_EQ(recorder.lines(), want);
    // The held one comes to rest with bit 0x80000 set, and the holder's link to a held participant
    // is empty again, so neither is left tied to the other when action 0x27 begins.
    EXPECT_NE(read(ram, record(1), R::flags_b) & 0x80000, 0u);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
}

// Against the escape in f7 without presses, one press brings it to f6 when counted 1 and to f5
// when counted 3. A press comes on top of the one that each frame takes: from 4 the counter goes
// to 4 - 1 - 1 = 2 or to 4 - 1 - 2 = 1.
TEST_F(HeldStruggle, PressesCountedOneOrThreeBringTheEscapeForward) {
    for (const int16_t needed : {1, 0}) {
        SCOPED_TRACE(needed);
        place_pair(kHold);
        write(ram, record(1), R::action, kHeld);
        write(ram, record(0), R::animation, kSidePlacement);
        FrameRecorder r{{1}, {watch("s", R::step), watch("c", R::struggle_countdown)}};
        presses_needed(needed);
        frames(1, &r);
        press_a(&r);
        frames(4, &r);
        // Pressed before f2, the press counts in f3: one more off the
        // counter when counted 1, two more when counted 3.
        const std::vector<std::string> want =
            needed == 1 ? std::vector<std::string>{"f1 | 1: s=1 c=5", "f2 | 1: s=1 c=4", "f3 | 1: s=1 c=2",
                                                   "f4 | 1: s=1 c=1", "f5 | 1: s=1 c=0", "f6 | 1: s=1 c=-1"}
                        : std::vector<std::string>{"f1 | 1: s=1 c=5", "f2 | 1: s=1 c=4",  "f3 | 1: s=1 c=1",
                                                   "f4 | 1: s=1 c=0", "f5 | 1: s=1 c=-1", "f6 | 1: s=1 c=-2"};
        EXPECT_EQ(r.lines(), want);
        // Six frames have run, and without a press the counter would only now stand at 0 with the
        // word still empty, so bit 0x2 here comes from the press.
        EXPECT_EQ(read(ram, record(0), R::action_scratch), 0x2);
    }
}

// The stick is enough by itself, but the command counts only while the forcing mode is on and the
// mode only while the command is held. The last two cases show each of these alone leaving the
// counter running.
TEST_F(HeldStruggle, TheStickOrTheForcingModesCommandHoldsTheCounterAtOne) {
    struct Case {
        const char* name;
        bool stick;
        uint16_t forcing_mode, held;
        bool holds;
    };
    const Case cases[] = {
        {"stick", true, 0, 0, true},
        {"forcing mode", false, 1, kButtonZ, true},
        {"the mode alone", false, 1, 0, false},
        {"the command alone", false, 0, kButtonZ, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place_pair(kHold);
        write(ram, record(1), R::action, kHeld);
        write(ram, record(0), R::animation, kSidePlacement);
        write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, c.forcing_mode);
        push_stick(1, c.stick);
        hold(1, c.held);
        // Ten frames are enough for a free counter to go from 5 to -4 and mark the escape, yet
        // fewer than the hold's 12. A follow-up bit can't have reached the holder's word, so a
        // zero there means that there was no escape.
        frames(10);
        EXPECT_EQ(read(ram, record(1), R::struggle_countdown) == 1, c.holds);
        EXPECT_EQ(read(ram, record(0), R::action_scratch) == 0, c.holds);
        push_stick(1, false);
        hold(1, 0);
    }
}

TEST_F(HeldStruggle, InAction38TheHolderWearsTheHeldOneDownOnFrames31And62) {
    place_pair(kWearHold);
    write(ram, record(1), R::action, kWearHeld);
    write(ram, xlate::address_of(record(0), R::move), MoveParameters::parameter_c, uint8_t{0});
    // The stick keeps the counter at 1, so no escape ends the struggle and the wear-down count can
    // run through two full rounds.
    push_stick(1, true);
    // The frames whose hit set the wear-down count back to 0: the 31st and
    // 62nd of the struggle, which begins in f2.
    std::vector<int> hits;
    for (int f = 1; f <= 70; f++) {
        frames(1);
        // The first frame is left out because step 0 itself sets the count to 0 there, which would
        // look like a hit.
        if (f > 1 && read(ram, kWearDownFrames.at(1), HalfEntry::value) == 0) {
            hits.push_back(f);
        }
    }
    EXPECT_EQ(hits, (std::vector<int>{32, 63}));
    // The count starts again after a hit: the second falls in f63, and frames 64 to 70 bring it to
    // 7.
    EXPECT_EQ(read(ram, kWearDownFrames.at(1), HalfEntry::value), 7);
    EXPECT_EQ(read(ram, record(1), R::struggle_countdown), 1);
    EXPECT_EQ(read(ram, record(1), R::step), 1);
    push_stick(1, false);
}

// The notice and the escape compete for the holder's word. Once bit 0x4 is set, the counter passes
// below 0 in f7 without adding 0x2, so the follow-up starts with 0x20 + 0x4 = 36 instead of the 34
// of an escape. The rule bit 0x2 in type_b turns the notice on.
TEST_F(HeldStruggle, TheNoticeIsShownOnceAndThenNoEscapeIsTaken) {
    write(ram, kMatchRules.address, MatchRules::type_b, uint16_t{0x2});
    // No HUD here: the notice is noted, not shown.
    int notices = 0;
    front_end::test::on_every_call(kNotice, [&notices](uint8_t*, xlate_context*) { notices++; });
    // Both stand in one place, every body point of radius 10: they touch.
    for (uint32_t i = 0; i < 2; i++) {
        // The two stand 1 apart in z, far less than the 20 that two radii of 10 add up to, so the
        // touch doesn't depend on small differences in the pose.
        write(ram, record(i), R::x, 0.0f);
        write(ram, record(i), R::z, static_cast<float>(i));
        for (uint32_t p = 1; p < 20; p++) {
            write(ram, kBodyPointRadii.at(i), BodyPointRadii::radius, p, 10.0f);
        }
        brx::test::pose_skeleton(ram, i);
    }
    frames(16, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=49 s=1 g=0 c=0 n=3113 | 1: a=50 s=1 g=0 c=5 n=3114",
        // Touching in the struggle's first frame: the notice bit, once.
        "f2 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=4 n=3114",
        "f3 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=3 n=3114",
        "f4 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=2 n=3114",
        "f5 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=1 n=3114",
        "f6 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=0 n=3114",
        // Run out, but the holder's word is no longer open: no escape.
        "f7 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=-1 n=3114",
        "f8 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=-2 n=3114",
        "f9 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=-3 n=3114",
        "f10 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=-4 n=3114",
        "f11 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=-5 n=3114",
        "f12 | 0: a=49 s=1 g=4 c=0 n=3113 | 1: a=50 s=1 g=0 c=-6 n=3114",
        "f13 | 0: a=49 s=2 g=36 c=0 n=3115 | 1: a=50 s=2 g=0 c=-7 n=3116",
        "f14 | 0: a=49 s=2 g=36 c=0 n=3115 | 1: a=50 s=2 g=0 c=-7 n=3116",
        "f15 | 0: a=49 s=2 g=36 c=0 n=3115 | 1: a=50 s=2 g=0 c=-7 n=3116",
        "f16 | 0: a=39 s=0 g=0 c=0 n=3115 | 1: a=39 s=0 g=0 c=-7 n=3116",
    };
    EXPECT_EQ(recorder.lines(), want);
    // They stay in touch during the following frames, but bit 0x4 is already set and the notice
    // isn't called again.
    EXPECT_EQ(notices, 1);
}

// The held one's step 0 and step 2 called alone, its index 1 and the
// holder 0 in the current words.
class HeldStruggleSteps : public HeldStruggle {
protected:
    void SetUp() override {
        HeldStruggle::SetUp();
        write(ram, kCurrentWords.address, CurrentWords::current, record(1));
        write(ram, kCurrentWords.address, CurrentWords::opponent, record(0));
        write(ram, kCurrentIndex.address, CurrentIndex::index, int8_t{1});
        write(ram, kMatchGlobals.address, MatchGlobals::opponent_index, int8_t{0});
        // This is what the holder's own step 0 would have set, 3113. The held one takes the
        // animation one after it, 3114, when its step 0 is called alone.
        write(ram, record(0), R::animation, static_cast<int16_t>(kSidePlacement + 2));
    }
    void run() { xlate::test::call(func_800CFE44, ram, {}); }
};

// The contest rating of kind 1 here: the holder's meter / 4 + 110, three per
// struggle begun under the rule, less the held one's health 10 and half its
// meter 0: 103 for the first struggle.
TEST_F(HeldStruggleSteps, TheCounterStartsByTheRulesAndTheRatingIsCappedWhileFewEscapesAreTallied) {
    struct Case {
        const char* name;
        uint16_t type_a, type_b;
        uint32_t self_b, holder_b;
        int16_t escapes;
        int16_t countdown;
        bool pinned;
        int16_t begun;
    };
    constexpr uint16_t kRating = 0x20, kTeams = 0x200;
    constexpr uint32_t kActive = 0x2, kOutside = 0x10, kEliminated = 0x100;
    const Case cases[] = {
        {"no rule", 0, 0, 0, 0, 0, 5, false, 0},
        {"no rule, outside", 0, 0, kOutside, 0, 2, 5, false, 0},
        {"outside", 0, kRating, kOutside, 0, 0, 30, false, 0},
        {"no escapes", 0, kRating, 0, 0, 0, 87, true, 1},
        {"one escape", 0, kRating, 0, 0, 1, 87, true, 1},
        {"two escapes", 0, kRating, 0, 0, 2, 103, true, 1},
        {"eliminated", 0, kRating, kEliminated, 0, 2, 103, false, 1},
        {"teams, one active", kTeams, kRating, kActive, 0, 0, 87, false, 1},
        {"teams, both active", kTeams, kRating, kActive, kActive, 0, 87, true, 1},
        {"the other rules alone", kTeams, 0x5F, 0, 0, 0, 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, kMatchRules.address, MatchRules::type_a, c.type_a);
        write(ram, kMatchRules.address, MatchRules::type_b, c.type_b);
        write(ram, record(1), R::flags_b, c.self_b);
        write(ram, record(0), R::flags_b, c.holder_b);
        // A low health lifts the rating above the cap. With the set-up's 100 it would be 110 + 3 -
        // 100 = 13, and the limit of 87 would never show.
        write(ram, record(1), R::health, int16_t{10});
        write(ram, record(1), R::meter, int16_t{0});
        write(ram, record(0), R::meter, int16_t{0});
        // The begun count has to be cleared for each case, since it goes into the rating: a 1 left
        // over from the case before would make it 2 and the rating 110 + 6 - 10 = 106.
        write(ram, kContestCounters0.at(1), HalfEntry::value, int16_t{0});
        write(ram, kContestCounters1.at(1), HalfEntry::value, c.escapes);
        // Both counts start from 9, so the zeros read afterwards show that step 0 cleared them.
        write(ram, kWearDownFrames.at(1), HalfEntry::value, int16_t{9});
        write(ram, kStruggleRunOuts.at(1), HalfEntry::value, int16_t{9});
        write(ram, record(1), R::step, int16_t{0});
        run();
        EXPECT_EQ(read(ram, record(1), R::step), 1);
        EXPECT_EQ(read(ram, record(1), R::struggle_countdown), c.countdown);
        EXPECT_EQ((read(ram, record(1), R::flags_b) & 0x400) != 0, c.pinned);
        EXPECT_EQ(read(ram, kContestCounters0.at(1), HalfEntry::value), c.begun);
        EXPECT_EQ(read(ram, kWearDownFrames.at(1), HalfEntry::value), 0);
        EXPECT_EQ(read(ram, kStruggleRunOuts.at(1), HalfEntry::value), 0);
        EXPECT_EQ(read(ram, record(1), R::animation), kSidePlacement + 3);
        EXPECT_EQ(read(ram, record(1), R::received_move_code), -1);
    }
}

// In action 0x32 only a held one eliminated in the winner phase stays down; being outside or the
// holder's move flag 0x4 changes nothing. In action 0x38 either of those two is enough as well.
// The winner phase or the elimination alone still ends at rest.
TEST_F(HeldStruggleSteps, TheFollowUpEndsDownOrAtRestByTheActionTheMatchAndTheHoldersMove) {
    struct Case {
        const char* name;
        int16_t action;
        uint32_t self_b;
        bool winning;
        uint32_t holder_move;
        bool rests;
    };
    constexpr uint32_t kOutside = 0x10, kEliminated = 0x100;
    const Case cases[] = {
        {"held", kHeld, 0, false, 0, true},
        {"held, outside", kHeld, kOutside, false, 0x4, true},
        {"held, eliminated", kHeld, kEliminated, false, 0, true},
        {"held, winning", kHeld, 0, true, 0, true},
        {"held, eliminated while winning", kHeld, kEliminated, true, 0, false},
        {"worn", kWearHeld, 0, false, 0, true},
        {"worn, outside", kWearHeld, kOutside, false, 0, false},
        {"worn, by the holder's move", kWearHeld, 0, false, 0x4, false},
        {"worn, eliminated", kWearHeld, kEliminated, false, 0, true},
        {"worn, eliminated while winning", kWearHeld, kEliminated, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(1), R::action, c.action);
        write(ram, record(1), R::step, int16_t{2});
        // With no frames left the follow-up is over, so this one call has to choose how it ends.
        write(ram, record(1), R::frames_left, int16_t{0});
        write(ram, record(1), R::flags_b, c.self_b);
        write(ram, kMatchGlobals.address, MatchGlobals::state,
              static_cast<uint8_t>(c.winning ? xlate::bits(MatchState::winner_phase) : 0));
        write(ram, xlate::address_of(record(0), R::move), MoveParameters::flags, c.holder_move);
        run();
        // Down: the stance's action from the next call; at rest: 0x27 now.
        EXPECT_EQ(read(ram, record(1), R::action) == 0x27, c.rests);
        EXPECT_EQ((read(ram, record(1), R::flags_b) & 0x80000) != 0, c.rests);
    }
}

// For action 0x32 the animation is the holder's plus one. For 0x38 it comes from the holder's move
// and the bits beside 0x20: 0x10 gives step 7, 0x8 step 5, neither of them step 3. So 0x32 = 0x20
// + 0x10 + 0x2 gives 3558 + 7 = 3565.
TEST_F(HeldStruggleSteps, TheFollowUpIsOneStepAfterTheHoldersAndAnEscapeInsideIsTallied) {
    struct Case {
        int16_t action;
        int16_t bits;
        uint32_t self_b;
        int16_t animation;
        int16_t escapes;
    };
    constexpr uint32_t kInside = 0x4;
    const Case cases[] = {
        {kHeld, 0x22, kInside, kSidePlacement + 3, 1}, {kHeld, 0x22, 0, kSidePlacement + 3, 0},
        {kWearHeld, 0x30, 0, kStepBase + 7, 0},        {kWearHeld, 0x28, 0, kStepBase + 5, 0},
        {kWearHeld, 0x21, kInside, kStepBase + 3, 0},  {kWearHeld, 0x32, kInside, kStepBase + 7, 1},
        {kWearHeld, 0x2A, kInside, kStepBase + 5, 1},
    };
    write(ram, record(0), R::move_owner, int8_t{0});
    write(ram, record(0), R::move_index, kHoldMove);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        SCOPED_TRACE(c.action);
        write(ram, kContestCounters1.at(1), HalfEntry::value, int16_t{0});
        write(ram, record(1), R::action, c.action);
        write(ram, record(1), R::step, int16_t{1});
        // The counter is still above 0, so it is the holder's bit 0x20 and not a run-out that
        // moves the held one to step 2.
        write(ram, record(1), R::struggle_countdown, int16_t{3});
        write(ram, record(1), R::flags_b, c.self_b | 0x400);
        write(ram, record(0), R::action_scratch, c.bits);
        run();
        EXPECT_EQ(read(ram, record(1), R::step), 2);
        EXPECT_EQ(read(ram, record(1), R::animation), c.animation);
        EXPECT_EQ(read(ram, kContestCounters1.at(1), HalfEntry::value), c.escapes);
        // The pin flag set when the struggle began has to be gone once the follow-up starts.
        EXPECT_EQ(read(ram, record(1), R::flags_b) & 0x400, 0u);
    }
}

// Step 3 starts the hit's animation and goes to step 4, which waits. The held one returns only
// when its animation has ended and the holder isn't in its own step 3; it then goes back to step
// 0, where the counter and the two counts are set anew.
TEST_F(HeldStruggleSteps, AThirdParticipantsHitTakesTheHeldOneOutOfTheStruggleUntilItsAnimationEnds) {
    constexpr int16_t kHit = 0xC70;
    animation(kHit, 4);
    write(ram, kCurrentWords.address, CurrentWords::first_link, record(2));
    write(ram, record(1), R::step, int16_t{3});
    run();
    EXPECT_EQ(read(ram, record(1), R::step), 4);
    EXPECT_EQ(read(ram, record(1), R::animation), kHit);
    struct Case {
        int16_t frames_left, holder_step, step;
        bool again;
    };
    const Case cases[] = {{2, 1, 4, false}, {0, 3, 4, false}, {0, 1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder_step);
        SCOPED_TRACE(c.frames_left);
        write(ram, record(1), R::step, int16_t{4});
        // The flags are cleared so that a run-again bit found after the call was set by that call.
        write(ram, record(1), R::flags_b, 0u);
        write(ram, record(1), R::frames_left, c.frames_left);
        write(ram, record(0), R::step, c.holder_step);
        run();
        EXPECT_EQ(read(ram, record(1), R::step), c.step);
        EXPECT_EQ((read(ram, record(1), R::flags_b) & xlate::bits(FlagsB::run_again)) != 0, c.again);
    }
}

// Bits 0x2 and 0x20 in the holder's word close the hold to the notice, while 0x200 leaves it open.
// The type_b value 0xFD has the low byte's other seven bits set, so only 0x2 turns the notice on.
TEST_F(HeldStruggleSteps, TheNoticeNeedsItsRuleAnOpenHoldAndTheHeldOneNotOutside) {
    int notices = 0;
    front_end::test::on_every_call(kNotice, [&notices](uint8_t*, xlate_context*) { notices++; });
    struct Case {
        const char* name;
        uint16_t type_b;
        uint32_t self_b;
        int16_t bits;
        bool shown;
    };
    const Case cases[] = {
        {"touching", 0x2, 0, 0, true},
        {"no rule", 0x0, 0, 0, false},
        {"the other rules", 0xFD, 0, 0, false},
        {"outside", 0x2, 0x10, 0, false},
        {"broken free", 0x2, 0, 0x2, false},
        {"a follow-up chosen", 0x2, 0, 0x20, false},
        {"the held one's outright win", 0x2, 0, 0x200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices = 0;
        write(ram, kMatchRules.address, MatchRules::type_b, c.type_b);
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::x, 0.0f);
            write(ram, record(i), R::z, static_cast<float>(i));
            for (uint32_t p = 1; p < 20; p++) {
                write(ram, kBodyPointRadii.at(i), BodyPointRadii::radius, p, 10.0f);
            }
            brx::test::pose_skeleton(ram, i);
        }
        write(ram, record(1), R::step, int16_t{1});
        // One call takes the counter only from 3 to 2, so a missing notice can't be the result of
        // an escape in the same frame.
        write(ram, record(1), R::struggle_countdown, int16_t{3});
        write(ram, record(1), R::flags_b, c.self_b);
        write(ram, record(0), R::action_scratch, c.bits);
        run();
        EXPECT_EQ(notices, c.shown ? 1 : 0);
        // Bit 0x4 has to go with the call: it is what keeps later frames from showing the notice
        // again. No case starts with it set.
        EXPECT_EQ((read(ram, record(0), R::action_scratch) & 0x4) != 0, c.shown);
    }
}

} // namespace
} // namespace brx::match::test
