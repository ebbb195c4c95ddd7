// The three-participant move through the real control loop: leader 0 and
// supporter 2 on victim 1, linked as the contact outcome links them. The
// victim stands at the centre facing +z, so a place's offset is its target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/match/move_records.h"
#include "game/match/placement_records.h"
#include "state_handler_fixture.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;
using D = ContactDescriptor;
using S = PlacementSlot;

constexpr uint32_t kLeader = 0;
constexpr uint32_t kVictim = 1;
constexpr uint32_t kSupporter = 2;
constexpr int16_t kLeaderAction = 104;
constexpr int16_t kSupporterAction = 105;
constexpr int16_t kVictimAction = 106;
constexpr uint32_t kHit = 0x8009DF20;
constexpr int8_t kMeterGain = 7;
// The step animations of the leader's moves 107..111, steps 0..2, and
// their lengths.
constexpr int16_t kStepFrames[3] = {16, 20, 24};
constexpr int16_t kStepAnimationBase = 3458;

int16_t step_animation(uint32_t move, uint32_t s) {
    return static_cast<int16_t>(kStepAnimationBase + 100 * (move - 106) + s);
}

class ThreeParticipantPlacement : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({0x27, 0x25, 0x26, 0x28, 0x29, 0x2A, 1});
        write(ram, kActionTable.at(kLeaderAction), ActionEntry::function, 0x800AF2D0u);
        write(ram, kActionTable.at(kSupporterAction), ActionEntry::function, 0x800AF6B0u);
        write(ram, kActionTable.at(kVictimAction), ActionEntry::function, 0x800AF95Cu);
        for (uint32_t move = 107; move <= 111; move++) {
            const auto first = static_cast<uint16_t>(3 * (move - 107));
            ram.set_u16(rom::kMoveFirstSteps.address + 2 * move, first);
            const uint32_t entry = MoveSet::entries.at(kMoveSets.at(kLeader), move);
            write(ram, entry, PackedMoveEntry::word, 0, static_cast<uint32_t>(kMeterGain) << 17);
            for (uint32_t s = 0; s < 3; s++) {
                const int16_t id = step_animation(move, s);
                write(ram, kStepAnimations.at(kLeader), StepAnimationTable::step, first + s,
                      static_cast<int16_t>(id - kStepAnimationBase));
                animation(id, kStepFrames[s]);
            }
        }
        write(ram, record(kSupporter), R::slot_code, int16_t{0x0303});
        write(ram, kProfiles.at(kSupporter), ProfileBlock::abilities, 0u);
    }
    void place(uint32_t i, float x, float z, int32_t heading) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, record(i), R::heading, heading);
        brx::test::pose_skeleton(ram, i);
    }
    // The three as the contact outcome leaves them: the leader holds
    // supporter and victim and drives the pair.
    void start(uint32_t leader_bits, uint32_t supporter_bits, int32_t leader_heading, int32_t supporter_heading) {
        place(kVictim, 0.0f, 0.0f, 0);
        place(kLeader, -50.0f, 180.0f, leader_heading);
        place(kSupporter, 50.0f, 130.0f, supporter_heading);
        const struct {
            uint32_t i;
            int16_t action;
            uint32_t bits;
            int8_t opponent;
            uint8_t first, second;
        } roles[] = {
            {kLeader, kLeaderAction, leader_bits, kVictim, kLeader, kSupporter},
            {kVictim, kVictimAction, 0, kLeader, kLeader, kSupporter},
            {kSupporter, kSupporterAction, supporter_bits, kVictim, kSupporter, kLeader},
        };
        for (const auto& r : roles) {
            write(ram, record(r.i), R::action, r.action);
            write(ram, record(r.i), R::step, int16_t{0});
            write(ram, record(r.i), R::animation, int16_t{-1});
            write(ram, record(r.i), R::contact_descriptor, r.bits);
            write(ram, record(r.i), R::opponent, r.opponent);
            write(ram, record(r.i), R::first_link, r.first);
            write(ram, record(r.i), R::second_link, r.second);
            write(ram, record(r.i), R::flags_b, xlate::bits(FlagsB::inside));
        }
        set_flags_b(kLeader, xlate::bits(FlagsB::drives_pair));
        write(ram, record(kLeader), R::first_held, static_cast<uint8_t>(kSupporter));
        write(ram, record(kLeader), R::second_held, static_cast<uint8_t>(kVictim));
    }
    static uint32_t slot(uint32_t i) { return kPlacementSlots.at(i); }
};

// One frame of the leader, heading 512, from (-50, 180): the place, the
// move and its step by the descriptor, the glide step toward the place over
// ten frames and a tenth of the turn, truncated.
TEST_F(ThreeParticipantPlacement, TheDescriptorBitsChooseThePlaceTheMoveAndItsStep) {
    struct Case {
        uint32_t bits;
        float x, z;
        int32_t heading;
        uint32_t move, s;
        float dx, dz;
        int32_t turn;
    };
    const uint32_t front = xlate::bits(D::three_in_front), behind = xlate::bits(D::three_behind),
                   split = xlate::bits(D::three_split), mirrored = xlate::bits(D::mirrored_place),
                   back = xlate::bits(D::from_behind), charged = xlate::bits(D::charged);
    for (const Case c : {
             Case{front | mirrored, -50.0f, 80.0f, 1707, 107, 1, 0.0f, -10.0f, 119},
             Case{front, 50.0f, 80.0f, -1707, 107, 0, 10.0f, -10.0f, 187},
             Case{front | charged, 50.0f, 80.0f, -1707, 108, 0, 10.0f, -10.0f, 187},
             Case{behind | mirrored, 50.0f, -80.0f, -341, 109, 1, 10.0f, -26.0f, -85},
             Case{behind, -50.0f, -80.0f, 341, 109, 0, 0.0f, -26.0f, -17},
             Case{behind | charged, -50.0f, -80.0f, 341, 110, 0, 0.0f, -26.0f, -17},
             Case{split | back, 0.0f, -80.0f, 0, 111, 1, 5.0f, -26.0f, -51},
             Case{split, 0.0f, 80.0f, -2048, 111, 0, 5.0f, -10.0f, 153},
             // Both of the first two: the second wins; with the third, it wins.
             Case{front | behind, -50.0f, -80.0f, 341, 109, 0, 0.0f, -26.0f, -17},
             Case{front | behind | split | back | mirrored, 0.0f, -80.0f, 0, 111, 1, 5.0f, -26.0f, -51},
             Case{front | behind | split | mirrored, 0.0f, 80.0f, -2048, 111, 0, 5.0f, -10.0f, 153},
         }) {
        SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << c.bits);
        start(c.bits, front, 512, 0);
        frame();
        EXPECT_EQ(read(ram, slot(kLeader), S::x), c.x);
        EXPECT_EQ(read(ram, slot(kLeader), S::z), c.z);
        EXPECT_EQ(read(ram, slot(kLeader), S::heading), c.heading);
        EXPECT_EQ(read(ram, record(kLeader), R::move_index), static_cast<int16_t>(c.move));
        EXPECT_EQ(read(ram, record(kLeader), R::animation), step_animation(c.move, c.s));
        EXPECT_EQ(read(ram, record(kLeader), R::shift_x), c.dx);
        EXPECT_EQ(read(ram, record(kLeader), R::shift_z), c.dz);
        EXPECT_EQ(read(ram, record(kLeader), R::path_turn), c.turn);
        // The first glide frame ran in the same frame.
        EXPECT_EQ(read(ram, record(kLeader), R::step), 1);
        EXPECT_EQ(read(ram, record(kLeader), R::step_counter), 1);
        EXPECT_EQ(read(ram, record(kLeader), R::x), -50.0f + c.dx);
        EXPECT_EQ(read(ram, record(kLeader), R::z), 180.0f + c.dz);
        EXPECT_EQ(read(ram, record(kLeader), R::heading), 512 + c.turn);
    }
}

// The leader turns 2047 in all: 204 a frame for ten frames, then the exact
// heading on the placing frame; the supporter's -1707 truncates to -170. The
// victim's slot written in the first frame anchors both: moving the victim
// afterwards does not move their places.
TEST_F(ThreeParticipantPlacement, ATurnOf2047Is204AFrameForTenFramesThenExact) {
    start(xlate::bits(D::three_in_front) | xlate::bits(D::mirrored_place), xlate::bits(D::three_in_front), -340, 0);
    FrameRecorder recorder({kLeader, kSupporter}, {watch("s", R::step), watch("n", R::step_counter), watch("x", R::x),
                                                   watch("z", R::z), watch("h", R::heading)});
    frames(1, &recorder);
    EXPECT_EQ(read(ram, slot(kVictim), S::x), 0.0f);
    EXPECT_EQ(read(ram, slot(kVictim), S::z), 0.0f);
    EXPECT_EQ(read(ram, slot(kVictim), S::heading), 0);
    place(kVictim, 30.0f, -20.0f, 0);
    frames(11, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: s=1 n=1 x=-50 z=170 h=-136 | 2: s=1 n=1 x=50 z=125 h=-170",
                                    "f2 | 0: s=1 n=2 x=-50 z=160 h=68 | 2: s=1 n=2 x=50 z=120 h=-340",
                                    "f3 | 0: s=1 n=3 x=-50 z=150 h=272 | 2: s=1 n=3 x=50 z=115 h=-510",
                                    "f4 | 0: s=1 n=4 x=-50 z=140 h=476 | 2: s=1 n=4 x=50 z=110 h=-680",
                                    "f5 | 0: s=1 n=5 x=-50 z=130 h=680 | 2: s=1 n=5 x=50 z=105 h=-850",
                                    "f6 | 0: s=1 n=6 x=-50 z=120 h=884 | 2: s=1 n=6 x=50 z=100 h=-1020",
                                    "f7 | 0: s=1 n=7 x=-50 z=110 h=1088 | 2: s=1 n=7 x=50 z=95 h=-1190",
                                    "f8 | 0: s=1 n=8 x=-50 z=100 h=1292 | 2: s=1 n=8 x=50 z=90 h=-1360",
                                    "f9 | 0: s=1 n=9 x=-50 z=90 h=1496 | 2: s=1 n=9 x=50 z=85 h=-1530",
                                    "f10 | 0: s=1 n=10 x=-50 z=80 h=1700 | 2: s=1 n=10 x=50 z=80 h=-1700",
                                    "f11 | 0: s=2 n=10 x=-50 z=80 h=1707 | 2: s=2 n=10 x=50 z=80 h=-1707",
                                    "f12 | 0: s=2 n=10 x=-50 z=80 h=1707 | 2: s=2 n=10 x=50 z=80 h=-1707",
                                }));
}

// The whole move through the loop. The supporter's 16 frames end before
// the leader's 20 and the victim's 24: it gains the leader move's meter (7)
// on its own last frame, 16, and rests from 17; the leader ends the pair and
// rests in 21; the victim takes the leader's hit on its last frame, 24 (the
// leader gains the move's meter with it and both are marked), and at 25,
// not out by the knock-out test, is knocked down standing into 0x27.
TEST_F(ThreeParticipantPlacement, TheWholeMoveFrameByFrame) {
    start(xlate::bits(D::three_in_front) | xlate::bits(D::mirrored_place), xlate::bits(D::three_in_front), 0, 0);
    FrameRecorder recorder({kLeader, kVictim, kSupporter},
                           {watch("a", R::action), watch("s", R::step), watch("l", R::frames_left),
                            watch("m", R::meter), watch_a("hit", FlagsA::took_part_in_hit),
                            watch_a("down", FlagsA::knocked_down), watch_b("p", FlagsB::drives_pair),
                            watch("h1", R::first_held), watch("h2", R::second_held)});
    std::vector<int> hits;
    for (int f = 1; f <= 26; f++) {
        const size_t before = calls_of(kHit).size();
        frames(1, &recorder);
        if (calls_of(kHit).size() != before) {
            hits.push_back(f);
        }
    }
    EXPECT_EQ(hits, std::vector<int>{24});
    const front_end::test::TracedCall hit = calls_of(kHit).at(0);
    EXPECT_EQ(hit.a0, record(kLeader));
    EXPECT_EQ(hit.a1, record(kLeader));
    EXPECT_EQ(hit.a2, record(kVictim));
    // Each line: leader 0, victim 1, supporter 2.
    std::vector<std::string> want;
    for (int f = 1; f <= 26; f++) {
        const bool leads = f <= 20, placed = f >= 11, supports = f <= 16, falls = f >= 25;
        const std::string leader = leads ? "a=104 s=" + std::string(placed ? "2" : "1") +
                                               " l=" + std::to_string(20 - f) + " m=50 hit=0 down=0 p=1 h1=2 h2=1"
                                         : "a=39 s=0 l=0 m=" + std::string(f >= 24 ? "57" : "50") +
                                               " hit=" + (f == 24 ? "1" : "0") + " down=0 p=0 h1=255 h2=255";
        const std::string victim = (falls ? std::string("a=39 s=0 l=0") : "a=106 s=1 l=" + std::to_string(24 - f)) +
                                   " m=51 hit=" + (f == 24 ? "1" : "0") + " down=" + (falls ? "1" : "0") +
                                   " p=0 h1=255 h2=255";
        const std::string supporter =
            (supports ? "a=105 s=" + std::string(placed ? "2" : "1") + " l=" + std::to_string(16 - f)
                      : std::string("a=39 s=0 l=0")) +
            " m=" + (f >= 16 ? "59" : "52") + " hit=0 down=0 p=0 h1=255 h2=255";
        want.push_back("f" + std::to_string(f) + " | 0: " + leader + " | 1: " + victim + " | 2: " + supporter);
    }
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(runs.front(), "f17 2:0x27");
}

} // namespace
} // namespace brx::match::test
