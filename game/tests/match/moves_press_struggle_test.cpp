// The press-count struggle over real frames: the leader 0 holds 1 (a plain
// hold's entry, real), both loop their struggle animations counting the
// presses the game's pad reading delivers, and move 0x52 of the side that
// pressed more plays out; the closing pair follows the lower meter.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/move_records.h"
#include "game/match/moves/press_struggle.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr int16_t kLead = 0x30;
constexpr int16_t kHeld = 0x31;
constexpr int16_t kPerforms = 0x4C;
constexpr int16_t kReceives = 0x4D;
constexpr int16_t kMove = 0x52;
constexpr int16_t kStepAnimationBase = 3458;
constexpr uint16_t kButtonA = 0x8000;
constexpr uint16_t kButtonR = 0x0010;
constexpr uint32_t kNoClosing = xlate::bits(Abilities::result_family_1);

// Move 0x52's steps in each set: what its owner performs, what the other receives.
constexpr int16_t kPerformed[2] = {0xC00, 0xC10};
constexpr int16_t kReceived[2] = {0xC01, 0xC11};

void stay(uint8_t*, xlate_context*) {}

class PressStruggle : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kLead);
        write(ram, record(1), R::action, kHeld);
        write(ram, kActionTable.at(kLead), ActionEntry::function, 0x800AD79Cu);
        write(ram, kActionTable.at(kHeld), ActionEntry::function, 0x800AD7C4u);
        use_routine(kPerforms, 0, stay);
        use_routine(kReceives, 2, stay);
        write(ram, record(0), R::contact_descriptor, xlate::bits(ContactDescriptor::plain_hold));
        // Buttons A, B and R give commands 0x8000, 0x4000 and 0x10.
        const uint16_t commands[3] = {0x8000, 0x4000, 0x0010};
        for (uint32_t k = 0; k < 3; k++) {
            for (uint32_t port = 0; port < 2; port++) {
                write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, k,
                      static_cast<uint8_t>(k == 2 ? 4 : k + 1));
            }
            ram.set_u16(rom::kSlotCommandBits.address + 2 * k, commands[k]);
        }
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::heading, i == 0 ? 0 : 2048);
            write(ram, record(i), R::meter, int16_t{50});
            abilities(i, 0);
            write(ram, record(i), R::first_held, uint8_t{0xFF});
            put_move(i);
        }
        write(ram, record(0), R::first_held, uint8_t{1});
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::drives_pair));
        write(ram, record(1), R::first_link, uint8_t{0});
        animation(0xB78, 4); // the entry
        animation(0xB79, 4);
        struggle(8);
        animation(0xB91, 5); // the closing pair
        animation(0xB92, 5);
        for (uint32_t i = 0; i < 2; i++) {
            animation(kPerformed[i], 20);
            animation(kReceived[i], 20);
        }
    }
    void struggle(int16_t frames) {
        animation(0xB8F, frames);
        animation(0xB90, frames);
    }
    void abilities(uint32_t i, uint32_t bits) { write(ram, kProfiles.at(i), ProfileBlock::abilities, bits); }
    void put_move(uint32_t set) {
        const uint32_t entry = MoveSet::entries.at(kMoveSets.at(set), static_cast<uint32_t>(kMove));
        for (uint32_t w = 0; w < 6; w++) {
            ram.set_u32(entry + 4 * w, 0u);
        }
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(kMove), 8);
        write(ram, kStepAnimations.at(set), StepAnimationTable::step, 8,
              static_cast<int16_t>(kPerformed[set] - kStepAnimationBase));
        write(ram, kStepAnimations.at(set), StepAnimationTable::step, 9,
              static_cast<int16_t>(kReceived[set] - kStepAnimationBase));
    }
    // Presses port `port` reads in the frames given (a press is a new button).
    void press(uint32_t port, std::vector<int> at) {
        for (const int f : at) {
            script[f - 1][port] = (f & 1) != 0 ? kButtonA : kButtonR;
        }
    }
    void run(int count) {
        for (int f = 0; f < count; f++) {
            now++;
            for (uint32_t port = 0; port < 2; port++) {
                const auto it = script.find(now);
                hold(port, it == script.end() ? 0 : it->second[port]);
            }
            frame();
            recorder.record(ram);
        }
    }
    bool leads(uint32_t i) const { return (read(ram, record(i), R::flags_b) & xlate::bits(FlagsB::drives_pair)) != 0; }
    int16_t count(uint32_t i) const { return read(ram, kSecondPressCounters.at(i), HalfEntry::value); }

    // A case of a table from a fresh start.
    void fresh() {
        TearDown();
        front_end::test::reset_trace();
        recorder = new_recorder();
        script.clear();
        now = 0;
        SetUp();
    }
    static FrameRecorder new_recorder() {
        const Watched presses{"c", [](const uint8_t* rdram, uint32_t r) {
                                  const auto i = static_cast<uint32_t>(read(rdram, r, R::index)) & 3u;
                                  return std::to_string(read(rdram, kSecondPressCounters.at(i), HalfEntry::value));
                              }};
        return {{0, 1},
                {watch("a", R::action), watch("s", R::step), watch("t", R::step_counter), watch("n", R::action_scratch),
                 watch("id", R::animation), presses}};
    }

    FrameRecorder recorder = new_recorder();
    std::map<int, std::map<uint32_t, uint16_t>> script;
    int now = 0;
};

// The struggle animation of 8 frames, equal meters and equal presses. The
// glides end in f7 on both sides, the entry animations have run out by f8,
// where the struggle starts with the counts reset (the presses of f2 and f5
// are lost). The leader's timer goes 30 -> -1 over the 31 calls of step 3
// (f9..f39); its loop runs out at f16, f24, f32, f40: the first end after
// the timer is f40, where the pressing ends and the closing pair starts
// (equal meters: the held side counts as the lower and plays 0xB92). Its 5
// frames run out at f45, f46 decides: 3 against
// 3 is the leader's, which performs at once; the held side, reading the
// cleared +0x350, receives in the same frame.
TEST_F(PressStruggle, ATieGoesToTheLeader) {
    press(0, {2, 10, 20, 44});
    press(1, {5, 12, 30, 43});
    run(47);
    const std::vector<std::string>& l = recorder.lines();
    ASSERT_EQ(l.size(), 47u);
    EXPECT_EQ(l[6], "f7 | 0: a=48 s=2 t=60 n=0 id=2936 c=0 | 1: a=49 s=2 t=7 n=0 id=2937 c=0");
    EXPECT_EQ(l[7], "f8 | 0: a=48 s=3 t=30 n=0 id=2959 c=0 | 1: a=49 s=3 t=7 n=0 id=2960 c=0");
    EXPECT_EQ(l[9], "f10 | 0: a=48 s=3 t=28 n=0 id=2959 c=1 | 1: a=49 s=3 t=7 n=0 id=2960 c=0");
    EXPECT_EQ(l[37], "f38 | 0: a=48 s=3 t=0 n=0 id=2959 c=2 | 1: a=49 s=3 t=7 n=0 id=2960 c=2");
    EXPECT_EQ(l[38], "f39 | 0: a=48 s=3 t=-1 n=1 id=2959 c=2 | 1: a=49 s=3 t=7 n=0 id=2960 c=2");
    EXPECT_EQ(l[39], "f40 | 0: a=48 s=4 t=-2 n=7 id=2961 c=2 | 1: a=49 s=4 t=7 n=0 id=2962 c=2");
    EXPECT_EQ(l[42], "f43 | 0: a=48 s=4 t=-2 n=7 id=2961 c=2 | 1: a=49 s=4 t=7 n=0 id=2962 c=3");
    EXPECT_EQ(l[43], "f44 | 0: a=48 s=4 t=-2 n=7 id=2961 c=3 | 1: a=49 s=4 t=7 n=0 id=2962 c=3");
    EXPECT_EQ(l[44], "f45 | 0: a=48 s=5 t=-2 n=7 id=2961 c=3 | 1: a=49 s=5 t=7 n=0 id=2962 c=3");
    EXPECT_EQ(l[45], "f46 | 0: a=76 s=0 t=-2 n=0 id=3072 c=3 | 1: a=77 s=0 t=7 n=0 id=3073 c=3");
    EXPECT_EQ(read(ram, record(0), R::move_index), kMove);
    EXPECT_EQ(read(ram, record(0), R::move_owner), 0);
    EXPECT_EQ(read(ram, record(0), R::first_held), 1);
    EXPECT_EQ(read(ram, record(1), R::first_link), 0);
}

TEST_F(PressStruggle, AHeldSideThatPressedMoreTakesTheLead) {
    press(0, {10});
    press(1, {10, 20});
    run(47);
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(count(1), 2);
    // f46 decides for the held side, which reads it in the same frame and
    // gives both their actions.
    EXPECT_EQ(recorder.lines()[44], "f45 | 0: a=48 s=5 t=-2 n=7 id=2961 c=1 | 1: a=49 s=5 t=7 n=0 id=2962 c=2");
    EXPECT_EQ(recorder.lines()[45], "f46 | 0: a=77 s=0 t=-2 n=0 id=3089 c=1 | 1: a=76 s=0 t=7 n=0 id=3088 c=2");
    EXPECT_EQ(read(ram, record(0), R::action), kReceives);
    EXPECT_EQ(read(ram, record(1), R::action), kPerforms);
    EXPECT_EQ(read(ram, record(1), R::move_index), kMove);
    EXPECT_EQ(read(ram, record(1), R::move_owner), 1);
    EXPECT_TRUE(leads(1));
    EXPECT_FALSE(leads(0));
    EXPECT_EQ(read(ram, record(1), R::first_held), 0);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
    EXPECT_EQ(read(ram, record(0), R::first_link), 1);
}

// The closing pair by the meters and the lower side's data-block bit: the
// leader's and the held side's animation, or none (straight to the decision).
TEST_F(PressStruggle, TheLowerMeterChoosesTheClosingPair) {
    struct Case {
        int16_t lead_meter, held_meter;
        uint32_t lead_bits, held_bits;
        int16_t lead_id, held_id, lead_step;
    };
    const Case cases[] = {
        {50, 50, 0, 0, 0xB91, 0xB92, 4},          // equal: the held side is the lower
        {40, 50, 0, 0, 0xB92, 0xB91, 4},          // the leader is the lower
        {60, 50, 0, 0, 0xB91, 0xB92, 4},          //
        {50, 50, 0, kNoClosing, 0xB8F, 0xB90, 5}, // the lower one's bit keeps it out
        {40, 50, kNoClosing, 0, 0xB8F, 0xB90, 5}, //
        {40, 50, 0, kNoClosing, 0xB92, 0xB91, 4}, // the higher one's bit counts for nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lead_meter) + " " + std::to_string(c.held_meter) + " " +
                     std::to_string(c.lead_bits) + std::to_string(c.held_bits));
        fresh();
        write(ram, record(0), R::meter, c.lead_meter);
        write(ram, record(1), R::meter, c.held_meter);
        abilities(0, c.lead_bits);
        abilities(1, c.held_bits);
        run(40);
        EXPECT_EQ(read(ram, record(0), R::animation), c.lead_id);
        EXPECT_EQ(read(ram, record(1), R::animation), c.held_id);
        EXPECT_EQ(read(ram, record(0), R::step), c.lead_step);
        EXPECT_EQ(read(ram, record(1), R::step), c.lead_step);
    }
}

// The timer is below 0 on the 31st call of step 3 (f39); the pressing ends
// at the next end of the leader's loop, started at f8: f40 for 8 frames
// (the ends at f16, f24 and f32 come before it), f48 for 40.
TEST_F(PressStruggle, ThePressingEndsAtTheFirstLoopEndAfterTheTimer) {
    for (const int16_t frames : {int16_t{8}, int16_t{40}}) {
        SCOPED_TRACE(frames);
        fresh();
        struggle(frames);
        const int end = frames == 8 ? 40 : 48;
        run(end - 1);
        EXPECT_EQ(recorder.lines()[37].find("0: a=48 s=3 t=0 n=0 "), 6u) << recorder.lines()[37];
        EXPECT_EQ(recorder.lines()[38].find("0: a=48 s=3 t=-1 n=1 "), 6u) << recorder.lines()[38];
        EXPECT_EQ(read(ram, record(0), R::step), 3);
        run(1);
        EXPECT_EQ(read(ram, record(0), R::step), 4);
        EXPECT_EQ(read(ram, record(0), R::action_scratch), 7);
    }
}

} // namespace
} // namespace brx::match::test
