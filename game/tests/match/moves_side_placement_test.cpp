// The side placement over real frames: the classifier's boundaries, and the
// mover (0) walking to the side of its opponent (1) that it came from while
// the opponent follows the signals in its +0x350, with and without the
// opponent lying face down.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/match/action_records.h"
#include "game/match/moves/side_placement.h"
#include "game/match/participant_records.h"
#include "game/match/placement_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kMover = 0x5A;
constexpr int16_t kPartner = 0x5B;
constexpr int16_t kHold = 0x31;
constexpr int16_t kHeld = 0x32;

void stay(uint8_t*, xlate_context*) {}

class SidePlacement : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 10.0);
        place_pair(kMover);
        write(ram, record(1), R::action, kPartner);
        write(ram, kActionTable.at(kMover), ActionEntry::function, 0x800ACDDCu);
        write(ram, kActionTable.at(kPartner), ActionEntry::function, 0x800ACE04u);
        use_routine(kHold, 0, stay);
        use_routine(kHeld, 1, stay);
        // A path of no length in frames: placed on its second step.
        for (uint32_t k = 0; k < rom::kPathSpeedFactors.count; k++) {
            ram.set_f32(rom::kPathSpeedFactors.address + 4 * k, 0.0f);
        }
        // 1 at the centre facing +z; 0 behind it facing it, 300 off the
        // heading it turns to: three turn steps of 0x71.
        place_at(1, 0.0f, 0.0f, 0);
        place_at(0, 0.0f, -100.0f, 300);
        animation(0xC6D, 2);
        for (const int16_t id : {0xC27, 0xC28, 0xC3B, 0xC3C, 0xC17, 0xC18, 0xC1B, 0xC1C}) {
            animation(id, 3);
        }
    }
    void place_at(uint32_t i, float x, float z, int32_t heading) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, record(i), R::heading, heading);
        brx::test::pose_skeleton(ram, i);
    }
    FrameRecorder recorder{
        {0, 1}, {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch), watch("n", R::animation)}};
};

TEST_F(SidePlacement, TheClassifierSplitsAtAnEighthAndThreeEighthsAndTurnsByTwoFaceDown) {
    struct Case {
        int32_t d;
        int32_t standing, face_down;
    };
    const Case cases[] = {
        {0, 0, 2},    {511, 0, 2},   {-511, 0, 2}, {512, 3, 1},   {-512, 1, 3},
        {1536, 3, 1}, {-1536, 1, 3}, {1537, 2, 0}, {-1537, 2, 0}, {2048, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        write(ram, record(1), R::heading, c.d + 100);
        for (const bool down : {false, true}) {
            write(ram, record(1), R::flags_b, down ? xlate::bits(FlagsB::stance_parity) : 0u);
            EXPECT_EQ(xlate::test::call(func_800CEDD0, ram, regs(record(1), 100)).v0_s32(),
                      down ? c.face_down : c.standing);
        }
    }
}

TEST_F(SidePlacement, TheMoverWaitsForPlaceAndTurnThenSignalsTheSideAnimationAndTheEnd) {
    frames(7, &recorder);
    const std::vector<std::string> want = {
        // Start animation; the partner waits in step 0.
        "f1 | 0: a=90 s=1 g=0 n=3181 | 1: a=91 s=0 g=0 n=-1",
        // Side 0 chosen, first path step and first turn step.
        "f2 | 0: a=90 s=2 g=0 n=3181 | 1: a=91 s=0 g=0 n=-1",
        // Placed, not yet turned: r1 + r2 = 1 keeps step 2.
        "f3 | 0: a=90 s=2 g=0 n=3181 | 1: a=91 s=0 g=0 n=-1",
        // Both: step 4 in this frame signals 0x2 with the side animation
        // 0xC27; the partner, after it, goes straight to step 2 and on.
        "f4 | 0: a=90 s=5 g=0 n=3111 | 1: a=91 s=3 g=2 n=3112",
        "f5 | 0: a=90 s=5 g=0 n=3111 | 1: a=91 s=3 g=2 n=3112",
        "f6 | 0: a=90 s=5 g=0 n=3111 | 1: a=91 s=3 g=2 n=3112",
        // 0xC27 run out: 0x4 and the hold; the partner, after it this frame,
        // follows into 0x32.
        "f7 | 0: a=49 s=0 g=0 n=3111 | 1: a=50 s=0 g=0 n=3112",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(read(ram, record(0), R::target_side), 0);
    EXPECT_EQ(read(ram, record(0), R::heading), 0);
    EXPECT_NEAR(read(ram, record(0), R::z), -130.0f, 0.05f);
}

TEST_F(SidePlacement, AFaceDownOpponentTurnsTheSideAndAddsTheTurnAnimationsOnBothSides) {
    // 0 stands in front of 1, which lies face down: the side code of the
    // back turned by two, the place mirrored to the front's offset behind.
    write(ram, record(1), R::flags_b, xlate::bits(FlagsB::stance_parity));
    place_at(0, 0.0f, 100.0f, 2048 - 4096 + 300);
    frames(10, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=90 s=1 g=0 n=3181 | 1: a=91 s=0 g=0 n=-1",
        "f2 | 0: a=90 s=2 g=0 n=3181 | 1: a=91 s=0 g=0 n=-1",
        "f3 | 0: a=90 s=2 g=0 n=3181 | 1: a=91 s=0 g=0 n=-1",
        // Placed and turned: the turn animation 0xC17 and 0x1; the partner,
        // after it, plays 0xC18.
        "f4 | 0: a=90 s=3 g=0 n=3095 | 1: a=91 s=1 g=1 n=3096",
        "f5 | 0: a=90 s=3 g=0 n=3095 | 1: a=91 s=1 g=1 n=3096",
        "f6 | 0: a=90 s=3 g=0 n=3095 | 1: a=91 s=1 g=1 n=3096",
        // Both run out: the mover's step 4 signals 0x2 (0xC27); the partner,
        // after it, ends 0xC18 and plays 0xC28 held in the same frame.
        "f7 | 0: a=90 s=5 g=0 n=3111 | 1: a=91 s=3 g=3 n=3112",
        "f8 | 0: a=90 s=5 g=0 n=3111 | 1: a=91 s=3 g=3 n=3112",
        "f9 | 0: a=90 s=5 g=0 n=3111 | 1: a=91 s=3 g=3 n=3112",
        // The partner steps first this frame: it sees 0x4 only in the next.
        "f10 | 0: a=49 s=0 g=0 n=3111 | 1: a=91 s=3 g=7 n=3112",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(read(ram, record(0), R::target_side), 0);
    EXPECT_EQ(read(ram, kPlacementHeadings.at(0), WordEntry::value), 2048 - 4096);
}

TEST_F(SidePlacement, APartnerGivenTheSideSignalFirstSkipsItsFirstAnimation) {
    struct Case {
        int16_t signals;
        int16_t step;
        uint32_t mode;
    };
    // 0x2 alone: straight on with mode 6; 0x2 with 0x1 the held form (1).
    const Case cases[] = {{0x2, 3, 6}, {0x3, 3, 1}, {0x1, 1, 6}};
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.signals);
        write(ram, record(0), R::action, int16_t{0x5C});
        use_routine(0x5C, 2, stay);
        write(ram, record(0), R::animation, int16_t{0xC27});
        write(ram, record(1), R::action_scratch, c.signals);
        frame();
        EXPECT_EQ(read(ram, record(1), R::step), c.step);
        EXPECT_EQ(read(ram, record(1), R::animation), 0xC28);
        EXPECT_EQ(read(ram, kLastPlayMode.at(1), WordEntry::value), static_cast<int32_t>(c.mode));
    }
}

} // namespace
} // namespace brx::match::test
