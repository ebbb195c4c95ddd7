// A paired start through the match's own frames: participant 0 stands and
// holds the button of command 4 on its pad, participant 1 is in a reaction
// that leaves it takeable each frame; the standing handler's chain starts the
// pair 0x2F/0x30 and from the next frame the starter drives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match/participant_state.h"
#include "move_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr int16_t kStanding = 0x10;
constexpr int16_t kReaction = 0x41; // a stand-in for a reaction that may be taken
constexpr uint16_t kButtonA = 0x8000;

class ExchangeStart : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_geometry_constants(ram, {1.0, 0.0, 1.0, 40000.0}); // a reach of 200
        place_contact_step_tables(ram, 10.0);
        for (uint32_t port = 0; port < 4; port++) {
            write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, 0, uint8_t{1});
        }
        ram.set_u16(rom::kSlotCommandBits.address, 0x0004);
        write(ram, kMatchGlobals.address, MatchGlobals::start_bits, xlate::bits(StartBits::started));
        place_pair(kStanding);
        write(ram, kActionTable.at(static_cast<uint32_t>(kStanding)), ActionEntry::function, 0x800A7EE4u);
        // 80 apart along z, facing each other: within reach, where the contact
        // step leaves them.
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::x, 0.0f);
            write(ram, record(i), R::z, i == 0 ? 0.0f : 80.0f);
            write(ram, record(i), R::heading, i == 0 ? 0 : 2048 - 4096);
            write(ram, record(i), R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, kProfiles.at(i), ProfileBlock::abilities, 0u);
        }
        write(ram, record(1), R::action, kReaction);
        use_routine(kReaction, 0, [](uint8_t* rdram, xlate_context*) {
            change_flags_b(rdram, xlate::read(rdram, kCurrentWords.address, CurrentWords::current), 0,
                           xlate::bits(FlagsB::can_be_taken));
        });
        use_routine(0x2F, 1, [](uint8_t*, xlate_context*) {});
        use_routine(0x30, 2, [](uint8_t*, xlate_context*) {});
    }
};

// The button held before frame 3 is read in frame 4: participant 0 starts
// the pair in its step, participant 1 (stepped this frame) does not run on
// its own, and in frame 5 the starter runs first and then steps the held one.
// The guard lasts to the next dispatch.
TEST_F(ExchangeStart, TheStandingHandlerStartsThePairOnTheHeldCommand) {
    FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("held", R::first_held), watch("opp", R::opponent),
                                    watch("link", R::first_link), watch_b("drive", FlagsB::drives_pair),
                                    watch_a("guard", FlagsA::guard)});
    frames(2, &recorder);
    hold(0, kButtonA);
    frames(3, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=16 held=255 opp=1 link=0 drive=0 guard=0 | 1: a=65 held=255 opp=0 link=1 drive=0 guard=0",
        "f2 | 0: a=16 held=255 opp=1 link=0 drive=0 guard=0 | 1: a=65 held=255 opp=0 link=1 drive=0 guard=0",
        "f3 | 0: a=16 held=255 opp=1 link=0 drive=0 guard=0 | 1: a=65 held=255 opp=0 link=1 drive=0 guard=0",
        "f4 | 0: a=47 held=1 opp=1 link=0 drive=1 guard=1 | 1: a=48 held=255 opp=0 link=0 drive=0 guard=1",
        "f5 | 0: a=47 held=1 opp=1 link=0 drive=1 guard=0 | 1: a=48 held=255 opp=0 link=0 drive=0 guard=0",
    };
    EXPECT_EQ(recorder.lines(), want);
    const std::vector<std::string> runs_want = {"f1 1:0x41", "f2 1:0x41", "f3 1:0x41", "f5 0:0x2F", "f5 1:0x30"};
    EXPECT_EQ(runs, runs_want);
}

} // namespace
} // namespace brx::match::test
