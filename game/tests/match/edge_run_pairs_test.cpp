// The edge run: the glide set-up called by role and descriptor, then the
// attacker 0 and the victim 1 through the real control loop. The side
// headings face the centre from each side (side 0 lies toward +z, 1 toward
// +x); the attacker's edge lines are 250 and 262 out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/match/animation_play.h"
#include "game/match/edge_run_pairs.h"
#include "game/match/placement_records.h"
#include "state_handler_fixture.h"
#include "testsupport/call.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::regs;
using D = ContactDescriptor;

constexpr uint32_t kAttacker = 0;
constexpr uint32_t kVictim = 1;
constexpr int16_t kAttackerAction = 107;
constexpr int16_t kVictimAction = 108;
constexpr uint32_t kHit = 0x8009DF20;
constexpr uint32_t kCommonMove = 0x800A649C;
constexpr int32_t kSideHeadings[4] = {-2048, -1024, 0, 1024};
constexpr float kEdgeLines[4] = {250.0f, 262.0f, -250.0f, -262.0f};
constexpr uint32_t kOnEdge = xlate::bits(D::outside_to_edge);
constexpr uint32_t kBehind = xlate::bits(D::from_behind);
constexpr uint32_t kVariant = xlate::bits(D::edge_run_variant);

class EdgeRunPairs : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({0x27, 0x25, 0x26, 0x28, 0x29, 0x2A, 1});
        write(ram, kActionTable.at(kAttackerAction), ActionEntry::function, 0x800AFB54u);
        write(ram, kActionTable.at(kVictimAction), ActionEntry::function, 0x800AFD10u);
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kSideHeadings.address + 4 * k, static_cast<uint32_t>(kSideHeadings[k]));
            ram.set_f32(rom::kEdgeRunLines.address + 4 * k, kEdgeLines[k]);
        }
        for (int16_t id = 0xD36; id <= 0xD41; id++) {
            animation(id, 60);
        }
    }
    void place(uint32_t i, float x, float z, int32_t heading) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, record(i), R::heading, heading);
        // The set-up called alone reads body point 1; frames refresh it
        // from the skeleton.
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
        brx::test::pose_skeleton(ram, i);
    }
    // The pair as the contact outcome leaves it: the attacker drives it and
    // holds the victim, which has the attacker's descriptor.
    void start(uint32_t bits, uint32_t victim_zone) {
        write(ram, record(kAttacker), R::action, kAttackerAction);
        write(ram, record(kVictim), R::action, kVictimAction);
        for (const uint32_t i : {kAttacker, kVictim}) {
            write(ram, record(i), R::step, int16_t{0});
            write(ram, record(i), R::contact_descriptor, bits);
        }
        write(ram, record(kAttacker), R::flags_b, xlate::bits(FlagsB::outside) | xlate::bits(FlagsB::drives_pair));
        write(ram, record(kAttacker), R::first_held, static_cast<uint8_t>(kVictim));
        write(ram, record(kVictim), R::flags_b, victim_zone);
        write(ram, record(kVictim), R::first_link, static_cast<uint8_t>(kAttacker));
    }
    static uint32_t heading_word(uint32_t i) {
        return xlate::address_of(kPlacementSlots.at(i), PlacementSlot::heading);
    }
};

// The set-up called directly: target (as the per-frame step over six
// frames), final heading, animation and play mode by role and by the
// attacker's descriptor, which the victim reads from the attacker. Every
// participant starts at heading 1000.
TEST_F(EdgeRunPairs, TheSetUpByRoleAndDescriptorBits) {
    struct Case {
        const char* name;
        int16_t action;
        uint32_t bits;
        int16_t own_side, other_side;
        float own_x, own_z;
        float dx, dz;
        int32_t heading;
        int16_t animation;
        int32_t mode;
        int32_t turn;
    };
    for (const Case c : {
             Case{"attacker behind a victim on the edge zone", kAttackerAction, kOnEdge, 0, 2, 0.0f, 299.0f, 2.0f,
                  -46.0f, 0, 0xD36, 3, -166},
             Case{"the same, other animation", kAttackerAction, kOnEdge | kVariant, 0, 2, 0.0f, 299.0f, 2.0f, -46.0f, 0,
                  0xD40, 3, -166},
             Case{"attacker to its side 0 line", kAttackerAction, 0, 0, 2, 0.0f, 238.0f, 2.0f, 2.0f, -2048, 0xD38, 3,
                  174},
             Case{"attacker to its side 1 line", kAttackerAction, 0, 1, 2, 250.0f, 100.0f, 2.0f, 0.0f, -1024, 0xD38, 3,
                  -337},
             Case{"attacker to its side 2 line, from behind", kAttackerAction, kBehind, 2, 0, 0.0f, -238.0f, 2.0f,
                  -2.0f, 0, 0xD3E, 3, -166},
             Case{"attacker to its side 3 line", kAttackerAction, 0, 3, 0, -250.0f, 100.0f, -2.0f, 0.0f, 1024, 0xD38, 3,
                  4},
             Case{"victim on the edge zone turns only", kVictimAction, kOnEdge, 0, 2, 30.0f, 110.0f, 0.0f, 0.0f, -2048,
                  0xD37, 2, 174},
             Case{"the same, other animation", kVictimAction, kOnEdge | kVariant, 0, 2, 30.0f, 110.0f, 0.0f, 0.0f,
                  -2048, 0xD41, 2, 174},
             Case{"victim inside to the z = 190 line, turned away", kVictimAction, 0, 2, 0, 12.0f, 70.0f, 0.0f, 20.0f,
                  0, 0xD39, 3, -166},
             Case{"victim inside to the x = 190 line, from behind", kVictimAction, kBehind, 2, 1, 10.0f, 70.0f, 30.0f,
                  0.0f, -1024, 0xD3F, 3, -337},
             Case{"victim inside to the z = -190 line, turned away", kVictimAction, 0, 0, 2, 12.0f, -70.0f, 0.0f,
                  -20.0f, -2048, 0xD39, 3, 174},
             Case{"victim inside to the x = -190 line, from behind", kVictimAction, kBehind, 0, 3, -10.0f, 70.0f,
                  -30.0f, 0.0f, 1024, 0xD3F, 3, 4},
         }) {
        SCOPED_TRACE(c.name);
        const uint32_t p = record(0), o = record(1);
        const bool attacker = c.action == kAttackerAction;
        write(ram, p, R::action, c.action);
        write(ram, o, R::action, attacker ? kVictimAction : kAttackerAction);
        // Only the attacker's word counts: the other one has the bits flipped.
        const uint32_t flipped = c.bits ^ (kOnEdge | kBehind | kVariant);
        write(ram, p, R::contact_descriptor, attacker ? c.bits : flipped);
        write(ram, o, R::contact_descriptor, attacker ? flipped : c.bits);
        write(ram, p, R::arena_side, c.own_side);
        write(ram, o, R::arena_side, c.other_side);
        place(0, c.own_x, c.own_z, 1000);
        place(1, 12.0f, 100.0f, 0);
        write(ram, p, R::animation, int16_t{-1});
        write(ram, p, R::shift_x, 9.0f);
        write(ram, p, R::shift_z, 9.0f);
        write(ram, p, R::step_counter, int16_t{4});
        xlate::test::call(func_800C4CC8, ram, regs(p, o, heading_word(0)));
        EXPECT_EQ(read(ram, p, R::shift_x), c.dx);
        EXPECT_EQ(read(ram, p, R::shift_z), c.dz);
        EXPECT_EQ(static_cast<int32_t>(ram.u32(heading_word(0))), c.heading);
        EXPECT_EQ(read(ram, p, R::animation), c.animation);
        EXPECT_EQ(read(ram, kLastPlayMode.at(0), WordEntry::value), c.mode);
        EXPECT_EQ(read(ram, p, R::path_turn), c.turn);
        EXPECT_EQ(read(ram, p, R::step_counter), 0);
    }
}

// A victim on the edge zone stays where it is for the six glide frames and
// only turns, a sixth of the way a frame (truncated), to its own side's
// heading, which the seventh frame sets exactly.
TEST_F(EdgeRunPairs, AVictimOnTheEdgeZoneOnlyTurns) {
    start(kOnEdge, xlate::bits(FlagsB::edge_zone));
    place(kAttacker, 0.0f, 150.0f, -2048);
    place(kVictim, 0.0f, 110.0f, 0);
    FrameRecorder recorder({kVictim}, {watch("s", R::step), watch("n", R::step_counter), watch("x", R::x),
                                       watch("z", R::z), watch("h", R::heading)});
    frames(8, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 1: s=1 n=1 x=0 z=110 h=-341",
                                    "f2 | 1: s=1 n=2 x=0 z=110 h=-682",
                                    "f3 | 1: s=1 n=3 x=0 z=110 h=-1023",
                                    "f4 | 1: s=1 n=4 x=0 z=110 h=-1364",
                                    "f5 | 1: s=1 n=5 x=0 z=110 h=-1705",
                                    "f6 | 1: s=1 n=6 x=0 z=110 h=-2046",
                                    "f7 | 1: s=2 n=6 x=0 z=110 h=-2048",
                                    "f8 | 1: s=2 n=6 x=0 z=110 h=-2048",
                                }));
}

// A victim inside glides onto the line z = 190 of the attacker's side 0,
// turning to that side's heading (from behind) or its opposite.
TEST_F(EdgeRunPairs, AVictimInsideEndsOnTheLineAt190) {
    struct Case {
        uint32_t bits;
        std::vector<std::string> headings;
    };
    for (const Case& c : {
             Case{0, {"854", "684", "514", "344", "174", "4", "0"}},
             Case{kBehind, {"1194", "1364", "1534", "1704", "1874", "2044", "-2048"}},
         }) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits);
        start(c.bits, xlate::bits(FlagsB::inside));
        place(kAttacker, 0.0f, 260.0f, -2048);
        place(kVictim, 12.0f, 70.0f, 1024);
        FrameRecorder recorder({kVictim},
                               {watch("s", R::step), watch("x", R::x), watch("z", R::z), watch("h", R::heading)});
        frames(7, &recorder);
        const std::string z[7] = {"90", "110", "130", "150", "170", "190", "190"};
        std::vector<std::string> want;
        for (uint32_t f = 0; f < 7; f++) {
            want.push_back("f" + std::to_string(f + 1) + " | 1: s=" + (f < 6 ? "1" : "2") + " x=12 z=" + z[f] +
                           " h=" + c.headings[f]);
        }
        EXPECT_EQ(recorder.lines(), want);
    }
}

// The attacker stands still on its side 1 line inside a region that ends at
// x = 100: the correction by half the overrun starts with animation frame
// 44 (frame 45 of the move, played from its first), not 43. The box reaches
// 30 round body point 1, so its centre 150 lies 80 past the allowed 70.
TEST_F(EdgeRunPairs, TheAttackersBodyBoxIsKeptFromAnimationFrame44) {
    ram.set_f32(rom::kEdgeRunLines.address + 4, 150.0f);
    const float region[4] = {1000.0f, 100.0f, -1000.0f, -1000.0f};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_f32(rom::kArenaRegions.address + 4 * k, region[k]);
    }
    start(0, xlate::bits(FlagsB::inside));
    set_flags_b(kAttacker, xlate::bits(FlagsB::inside));
    place(kAttacker, 150.0f, 30.0f, -1024);
    place(kVictim, 0.0f, 30.0f, 1024);
    FrameRecorder recorder({kAttacker}, {watch("s", R::step), watch("t", R::frame), watch("x", R::x)});
    frames(47, &recorder);
    const std::vector<std::string>& l = recorder.lines();
    EXPECT_EQ(l[7], "f8 | 0: s=2 t=8 x=150");
    EXPECT_EQ(std::vector<std::string>(l.begin() + 42, l.end()), (std::vector<std::string>{
                                                                     "f43 | 0: s=2 t=43 x=150",
                                                                     "f44 | 0: s=2 t=44 x=150",
                                                                     "f45 | 0: s=2 t=45 x=110",
                                                                     "f46 | 0: s=2 t=46 x=90",
                                                                     "f47 | 0: s=2 t=47 x=80",
                                                                 }));
}

// At the end of its animation the victim takes the common move of the
// animation its set-up chose, with the attacker as the attacker, and falls;
// with any other animation it selects no move and takes no hit, and says so
// once.
TEST_F(EdgeRunPairs, TheVictimsCommonMoveFollowsItsAnimation) {
    struct Case {
        int16_t animation;
        int16_t move; // 0: none
    };
    write(ram, record(kAttacker), R::action, kIdle);
    // Each ends standing (stance 0): the knock-down then rests in 0x27.
    for (const int16_t id : {0xD36, 0xD37, 0xD39, 0xD3F, 0xD41, 0xD50}) {
        animation_ending(id, 60, 0);
    }
    testing::internal::CaptureStderr();
    for (const Case c :
         {Case{0xD37, 30}, Case{0xD39, 31}, Case{0xD3F, 32}, Case{0xD41, 30}, Case{0xD36, 0}, Case{0xD50, 0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.animation);
        const size_t moves_before = calls_of(kCommonMove).size();
        const size_t hits_before = calls_of(kHit).size();
        write(ram, record(kVictim), R::action, kVictimAction);
        xlate::test::call(func_800A0E48, ram, regs(record(kVictim), static_cast<uint32_t>(c.animation), 3));
        write(ram, record(kVictim), R::step, int16_t{2});
        write(ram, record(kVictim), R::frames_left, int16_t{0});
        frame();
        const auto all_moves = calls_of(kCommonMove);
        const auto all_hits = calls_of(kHit);
        const std::vector<front_end::test::TracedCall> moves(all_moves.begin() + moves_before, all_moves.end());
        const std::vector<front_end::test::TracedCall> hits(all_hits.begin() + hits_before, all_hits.end());
        if (c.move == 0) {
            EXPECT_TRUE(moves.empty());
            EXPECT_TRUE(hits.empty());
        } else {
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_EQ(moves[0].a0, record(kVictim));
            EXPECT_EQ(moves[0].a1, static_cast<uint32_t>(c.move));
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_EQ(hits[0].a0, record(kVictim));
            EXPECT_EQ(hits[0].a1, record(kAttacker));
            EXPECT_EQ(hits[0].a2, record(kVictim));
        }
        // Knocked down in every case.
        EXPECT_EQ(read(ram, record(kVictim), R::action), 0x27);
        EXPECT_NE(read(ram, record(kVictim), R::flags_a) & xlate::bits(FlagsA::knocked_down), 0u);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "[brx] edge run: the victim's animation 0xD36 has no move; no hit\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("edge run", log.find(line) + line.size()), std::string::npos) << log;
}

} // namespace
} // namespace brx::match::test
