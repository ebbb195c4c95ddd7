// The control loop's order of steps (rotation, holders, the second-chance
// pass), runs of a new action in the same step or the next frame, the
// commands of a pad or of the CPU, the stick byte, the guard window and the
// pad mapping through the button assignment.
#include <gtest/gtest.h>

#include <vector>

#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/control_loop.h"
#include "game/match/cpu_records.h"
#include "game/match/dispatcher.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using front_end::test::trace;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kStub = 0x800A9858; // calls kMove
constexpr uint32_t kMove = 0x800CC6D8;
constexpr uint32_t kOtherStub = 0x800AB148; // calls kOtherMove
constexpr uint32_t kOtherMove = 0x800CCB44;
constexpr int16_t kAction = 5;
constexpr int16_t kOtherAction = 9;
constexpr uint32_t kCpuEntry = 0x800B5780;

class ControlLoop : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        write(ram, kActionTable.at(kAction), ActionEntry::function, kStub);
        write(ram, kActionTable.at(kOtherAction), ActionEntry::function, kOtherStub);
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::action, kAction);
            write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port[i], static_cast<int32_t>(i + 1));
        }
        on_call(kMove, [this](uint8_t*, xlate_context*) { note(kMove); });
        on_call(kOtherMove, [this](uint8_t*, xlate_context*) { note(kOtherMove); });
    }
    void note(uint32_t move) {
        const int8_t i = read(ram, kCurrentIndex.address, CurrentIndex::index);
        steps.push_back(move == kMove ? i : 10 + i);
        if (on_step) {
            on_step(i);
        }
    }
    void frame() { xlate::test::call(func_800B4178, ram, {}); }
    void set_first_stepper(uint8_t s) { write(ram, kMatchGlobals.address, MatchGlobals::first_stepper, s); }
    void set_b(uint32_t i, FlagsB flag) {
        write(ram, record(i), R::flags_b, read(ram, record(i), R::flags_b) | xlate::bits(flag));
    }

    // The index of each step's action call; 10 + index for the other action.
    std::vector<int> steps;
    std::function<void(int8_t)> on_step;
};

TEST_F(ControlLoop, EveryoneStepsOnceFromTheRotatingStartAndTheFramesPassesFollow) {
    set_first_stepper(1);
    frame();
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 0}));
    steps.clear();
    frame();
    EXPECT_EQ(steps, (std::vector<int>{2, 3, 0, 1}));
    EXPECT_EQ(read(ram, kMatchGlobals.address, MatchGlobals::first_stepper), 3);

    // The animation pass ends the frame with the pose of each participant.
    std::vector<uint32_t> loop_calls;
    for (const auto& c : trace()) {
        if (c.address == 0x800A1998 || c.address == 0x800D7EEC || c.address == 0x800D8028 ||
            (c.address == kPoseUpdate && c.a0 == 0)) {
            loop_calls.push_back(c.address);
        }
    }
    const std::vector<uint32_t> per_frame = {0x800A1998, 0x800D7EEC, 0x800D8028, kPoseUpdate};
    EXPECT_EQ(loop_calls.size(), 8u);
    EXPECT_TRUE(std::equal(per_frame.begin(), per_frame.end(), loop_calls.begin()));
    EXPECT_EQ(trace().front().address, 0x800A1998u);
    EXPECT_EQ(trace().back().address, kPoseUpdate);
    EXPECT_EQ(trace().back().a0, 3u);
}

TEST_F(ControlLoop, HoldersStepFirstWithTheirHeldParticipantsWhoAreNotSteppedTwice) {
    // 1 holds 0; 3 holds 0 and 2, but 0 has stepped by then.
    set_b(1, FlagsB::drives_pair);
    write(ram, record(1), R::first_held, uint8_t{0});
    set_b(3, FlagsB::drives_pair);
    write(ram, record(3), R::first_held, uint8_t{0});
    write(ram, record(3), R::second_held, uint8_t{2});
    set_first_stepper(0);
    frame();
    EXPECT_EQ(steps, (std::vector<int>{1, 0, 3, 2}));
    // A holder whose first held byte is none steps alone.
    steps.clear();
    write(ram, record(3), R::flags_b, 0u);
    write(ram, record(1), R::first_held, uint8_t{0xFF});
    set_first_stepper(2);
    frame();
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 0}));
}

// Set with the run-again bit on itself, a new action runs in the same step;
// set on a participant that already stepped, that one steps again after
// everybody; set without the bit, it runs from the next frame.
TEST_F(ControlLoop, ANewActionRunsInTheSameStepAtTheEndOfTheFrameOrTheNextFrame) {
    set_first_stepper(0);
    on_step = [this](int8_t i) {
        if (i == 1 && read(ram, record(1), R::action) == kAction) {
            xlate::test::call(func_800A553C, ram, regs(record(1), kOtherAction));
        }
        if (i == 3) {
            xlate::test::call(func_800A553C, ram, regs(record(0), kOtherAction));
            xlate::test::call(func_800A54B0, ram, regs(record(2), kOtherAction));
        }
    };
    frame();
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 11, 2, 3, 10}));
    steps.clear();
    on_step = nullptr;
    frame();
    EXPECT_EQ(steps, (std::vector<int>{11, 12, 3, 10}));
}

TEST_F(ControlLoop, TheTurningPassTurnsThoseThatAskTowardTheirOpponent) {
    on_step = [this](int8_t i) {
        if (i == 2) {
            set_b(2, FlagsB::turn_to_opponent);
        }
    };
    on_call(0x800A5658, [](uint8_t* rdram, xlate_context* ctx) { xlate::wr_u32(rdram, arg(ctx, 2), 0x321); });
    frame();
    const auto& t = trace();
    const auto turn = std::find_if(t.begin(), t.end(), [](const auto& c) { return c.address == 0x800A56E0; });
    ASSERT_NE(turn, t.end());
    EXPECT_EQ(turn->a0, record(2));
    EXPECT_EQ(turn->a1, 0x321u);
    EXPECT_EQ(turn->a2, 0x155u);
    EXPECT_EQ(turn->a3, 0u);
    const auto relation = std::prev(turn);
    EXPECT_EQ(relation->address, 0x800A5658u);
    EXPECT_EQ(relation->a0, record(2));
    EXPECT_EQ(relation->a1, record(3));
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const auto& c) { return c.address == 0x800A56E0; }), 1);
}

// The commands of a player's step: its pad's words through the mapping and
// the stick byte from 41 on either axis.
TEST_F(ControlLoop, APlayersCommandsComeFromItsPadWithTheStickByteFrom41) {
    struct Case {
        int8_t x, y;
        uint8_t stick;
    };
    const Case cases[] = {{40, -40, 0}, {-41, 0, 1}, {0, 41, 1}, {-40, 40, 0}, {127, -128, 1}};
    write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port[2], 4);
    const uint32_t pad = engine::kPadRecordBlock.at(3);
    write(ram, pad, engine::PadRecord::held, uint16_t{0x1FC0});
    write(ram, pad, engine::PadRecord::pressed, uint16_t{0x1000});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.x} << ", " << int{c.y});
        write(ram, pad, engine::PadRecord::stick_x, c.x);
        write(ram, pad, engine::PadRecord::stick_y, c.y);
        uint16_t held = 0;
        uint8_t stick = 0xEE;
        on_step = [&](int8_t i) {
            if (i == 2) {
                held = read(ram, kMatchGlobals.address, MatchGlobals::command_held);
                stick = read(ram, kMatchGlobals.address, MatchGlobals::command_stick);
            }
        };
        frame();
        EXPECT_EQ(held, 0x1FC0);
        EXPECT_EQ(stick, c.stick);
    }
}

// A CPU participant takes the CPU's commands even with a pad, the CPU entry
// running again while it leaves the run-again bit set.
TEST_F(ControlLoop, ACpuParticipantOnAPadTakesTheCpusCommands) {
    set_b(1, FlagsB::cpu);
    const uint32_t c = kCpuContexts.at(1);
    write(ram, c, CpuContext::held, uint16_t{0x8004});
    write(ram, c, CpuContext::pressed, uint16_t{0x0004});
    write(ram, c, CpuContext::stick, uint8_t{0x50});
    int entries = 0;
    on_call(kCpuEntry, [&](uint8_t*, xlate_context*) {
        entries++;
        const uint32_t b = read(ram, record(1), R::flags_b) & ~xlate::bits(FlagsB::run_again);
        write(ram, record(1), R::flags_b, b | (entries < 3 ? xlate::bits(FlagsB::run_again) : 0));
    });
    uint16_t held = 0, pressed = 0;
    uint8_t stick = 0;
    on_step = [&](int8_t i) {
        if (i == 1) {
            held = read(ram, kMatchGlobals.address, MatchGlobals::command_held);
            pressed = read(ram, kMatchGlobals.address, MatchGlobals::command_pressed);
            stick = read(ram, kMatchGlobals.address, MatchGlobals::command_stick);
        }
    };
    write(ram, engine::kPadRecordBlock.at(1), engine::PadRecord::held, uint16_t{0x1000});
    frame();
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(held, 0x8004);
    EXPECT_EQ(pressed, 0x0004);
    EXPECT_EQ(stick, 0x50);
    for (uint32_t i = 0; i < kParticipants; i++) {
        EXPECT_EQ(read(ram, kPlayerControlled.at(i), ByteEntry::value), i == 1 ? 0 : 1) << i;
    }
}

TEST_F(ControlLoop, AnEmptyRecordDoesNotStepAndTheGuardWindowTakesFrameZeroAsOne) {
    write(ram, record(3), R::slot_code, int16_t{-1});
    struct Case {
        int16_t frame;
        uint8_t first, last;
        bool guard;
    };
    const Case cases[] = {{0, 1, 2, true}, {0, 2, 3, false}, {5, 2, 5, true}, {6, 2, 5, false}, {-1, 0, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        steps.clear();
        const uint32_t play = R::play.at(record(0));
        write(ram, record(0), R::frame, c.frame);
        write(ram, play, engine::AnimPlayRecord::timing, engine::AnimPlayRecord::guard_window_first, c.first);
        write(ram, play, engine::AnimPlayRecord::timing, engine::AnimPlayRecord::guard_window_first + 1, c.last);
        set_first_stepper(0);
        frame();
        EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ((read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::guard)) != 0, c.guard);
        EXPECT_EQ(read(ram, record(3), R::flags_b) & xlate::bits(FlagsB::stepped_this_frame), 0u);
    }
}

// Slot k adds its command bit when its button is held; a button named by
// two slots serves the lower one; codes 0 and 6 have no button; the
// direction pad, START and the two pad bits beside them pass through.
TEST_F(ControlLoop, ThePadMappingGivesEachButtonToTheFirstSlotThatNamesIt) {
    const uint8_t codes[7] = {1, 5, 1, 0, 6, 10, 3};
    for (uint32_t k = 0; k < 7; k++) {
        write(ram, engine::kPortAssignments.at(2), engine::PortAssignment::button, k, codes[k]);
        ram.set_u16(rom::kSlotCommandBits.address + 2 * k, static_cast<uint16_t>(0x1 << k));
    }
    struct Case {
        uint16_t pad, commands;
    };
    const Case cases[] = {
        {0x8000, 0x0001},        // A: slot 0, not slot 2
        {0x2000, 0x0002},        // Z: slot 1
        {0x0001, 0x0020},        // C-right: slot 5
        {0x0020, 0x0040},        // L: slot 6
        {0x4000, 0x0000},        // B: no slot
        {0x1FC0, 0x1FC0},        // passed through
        {0xFFFF, 0x1FC0 | 0x63}, // all
    };
    const uint32_t word = 0x80300000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        ram.set_u16(word, c.pad);
        xlate::test::call(func_800B4C38, ram, regs(2, word));
        EXPECT_EQ(ram.u16(word), c.commands);
    }
}

} // namespace
} // namespace brx::match::test
