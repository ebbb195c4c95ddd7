// The eight-direction hold: the leader's choice of direction, the edge
// windows tried in order, the end of the turn with and without a reversal,
// the follower's set-up, edge-push endings and release, and over real
// frames the pair through a reversal, each routine in its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/match/action_records.h"
#include "game/match/moves/direction_hold.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using CD = ContactDescriptor;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// The frame traces print these in decimal, so a=10 is the leader's action, a=11 the follower's and
// a=3 the recoil.
constexpr int16_t kLead = 0x0A;
constexpr int16_t kFollow = 0x0B;
constexpr int16_t kRecoil = 0x03;
// SetUp enters these two in the action table under the lead and follow actions. The single-call
// tests go past that table, because leader() and follower() look their routines up by other
// addresses.
constexpr uint32_t kLeaderStub = 0x800A9968;
constexpr uint32_t kFollowerStub = 0x800A9990;
// These addresses are matched against the call trace. The tests detect the body box, the common
// move and the damage by finding a call to them, not by their effects.
constexpr uint32_t kBodyBox = 0x800A4760;
constexpr uint32_t kCommonMove = 0x800A649C;
constexpr uint32_t kDamage = 0x8009DF20;

constexpr uint16_t kUp = 0x800;
constexpr uint16_t kLeft = 0x200;
constexpr uint16_t kRight = 0x100;

// Direction d heads 512 d; the corners lie on the diagonals around the
// origin, where the leader stands.
constexpr int32_t kHeadings[8] = {0, 512, 1024, 1536, -2048, -1536, -1024, -512};
// These are the even entries of kHeadings, and the corner headings below are the odd ones. Side k
// is direction 2k and corner k is direction 2k + 1, so d / 2 gives the same index for both:
// directions 2 and 3 both give 1.
constexpr int32_t kSideHeadings[4] = {0, 1024, -2048, -1024};
constexpr int32_t kCornerHeadings[4] = {512, 1536, -1536, -512};
constexpr float kCorners[4][2] = {{200.0f, 200.0f}, {200.0f, -200.0f}, {-200.0f, -200.0f}, {-200.0f, 200.0f}};

// Brings an angle into -2048..2047, where 4096 is a full turn. For example, -2048 - 341 = -2389
// folds to 1707, the follower's heading in frame 2 of the reversal trace, and 2048 itself folds to
// -2048.
int32_t fold(int32_t a) {
    return ((a + 2048) & 4095) - 2048;
}

uint32_t bits(CD bit) {
    return xlate::bits(bit);
}

// Stands in the rest and recoil actions and changes nothing, so the fields a test reads afterwards
// are those the hold routines left on the way out.
void stay(uint8_t*, xlate_context*) {}

// Sets up participant 0 as leader and 1 as follower, 60 apart and facing each other. Tests drive
// them in two ways: leader() and follower() make a single call of one routine on a state written
// by hand, while frame() and frames() let the pair run on from the set-up.
class DirectionHold : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kLead);
        // place_pair is given the leader's action, so record 1 must be changed to the follower's
        // afterwards. With the order reversed, the call could overwrite this.
        write(ram, record(1), R::action, kFollow);
        write(ram, kActionTable.at(kLead), ActionEntry::function, kLeaderStub);
        write(ram, kActionTable.at(kFollow), ActionEntry::function, kFollowerStub);
        use_routine(0x27, 0, stay);
        use_routine(kRecoil, 1, stay);
        for (uint32_t d = 0; d < 8; d++) {
            ram.set_u32(rom::kHoldDirectionHeadings.address + 4 * d, static_cast<uint32_t>(kHeadings[d]));
        }
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kSideHeadings.address + 4 * k, static_cast<uint32_t>(kSideHeadings[k]));
            ram.set_u32(rom::kThrowTurns.address + 4 * k, static_cast<uint32_t>(kCornerHeadings[k]));
            // A corner point is two floats, x then z, hence the stride of 8 where the heading
            // tables step by 4.
            ram.set_f32(rom::kCornerPoints.address + 8 * k, kCorners[k][0]);
            ram.set_f32(rom::kCornerPoints.address + 8 * k + 4, kCorners[k][1]);
        }
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, read(ram, record(i), R::profile), ProfileBlock::abilities, 0u);
            write(ram, read(ram, record(i), R::profile), ProfileBlock::size_class, int8_t{1});
            // 0xFF means that nobody is held. Participant 0 gets the index 1 below because it
            // holds 1; when the lead changes hands, the traces show the two values trading places.
            write(ram, record(i), R::first_held, uint8_t{0xFF});
            write(ram, record(i), R::contact_descriptor, 0u);
            write(ram, record(i), R::heading, i == 0 ? 0 : -2048);
        }
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::drives_pair));
        write(ram, record(0), R::first_held, uint8_t{1});
        place(0, 0.0f, 0.0f);
        place(1, 0.0f, 60.0f);
        // Gives the twenty animations of the hold 4 frames apiece. The leader's turn is divided by
        // the length of its grip, so a test that registers another length for 0xB9F also changes
        // the expected turn per frame.
        for (int16_t id = 0xB9F; id <= 0xBB2; id++) {
            animation(id, 4);
        }
    }
    // Position and reference body point are written together and the skeleton is posed last, so
    // that code reading any of them finds the participant in the same place.
    void place(uint32_t i, float x, float z) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
        brx::test::pose_skeleton(ram, i);
    }
    // One call of a routine through the function lookup, so the trace sees
    // the calls it makes.
    void run(uint32_t routine, int current) {
        // The partner index is current ^ 1, which pairs 0 with 1. The tests that call
        // func_800D4D4C directly have to write the current pair themselves.
        brx::test::write_current(ram, current, current ^ 1);
        xlate::test::call(xlate::get_function(routine), ram, regs());
    }
    void leader() { run(0x800D3560, 0); }
    void follower() { run(0x800D4514, 1); }
    // Counts the calls to an address from trace index mark onwards. Callers take the trace's size
    // just before the call under test, so entries of earlier rows don't count; mark must not
    // exceed the present size.
    size_t calls_since(size_t mark, uint32_t address) {
        const auto& t = front_end::test::trace();
        return static_cast<size_t>(std::count_if(t.begin() + static_cast<std::ptrdiff_t>(mark), t.end(),
                                                 [address](const auto& c) { return c.address == address; }));
    }
};

// The held direction wins if it lies at least 0x300 from the leader's own heading: 0x300 off is
// taken, 0x2FF off is not. Otherwise the side nearest the leader's back is chosen, or the corner
// nearest it if a corner was held. At heading -1536 the back points to 512, midway between sides 0
// and 1024, and the earlier one, direction 0, wins.
TEST_F(DirectionHold, TheLeaderChoosesTheHeldOrTheNearestSideOrCorner) {
    struct Case {
        const char* name;
        uint32_t descriptor;
        int16_t follower_side;
        uint16_t held;
        int32_t h;
        uint32_t d;
    };
    // Both corner-variant rows fit d = (2 * side + 5) & 7, with the follower's side as input: side
    // 3 gives 3 and side 1 gives 7. The first also holds right, which would be direction 2, and
    // this has no effect. In the second, corner 7 is only 512 from the heading and is kept all the
    // same.
    const Case cases[] = {
        {"nothing held: the side behind", 0, 0, 0, 0, 4},
        {"behind between two sides: the earlier", 0, 0, 0, -1536, 0},
        {"a held side well off the own heading", 0, 0, kRight, 0, 2},
        {"a held side 0x301 off", 0, 0, kRight, 1024 - 0x301, 2},
        {"a held side 0x300 off", 0, 0, kRight, 1024 - 0x300, 2},
        {"a held side 0x2FF off: the side behind", 0, 0, kRight, 1024 - 0x2FF, 4},
        {"a held corner 0x301 off", 0, 0, kUp | kRight, 512 - 0x301, 1},
        {"a held corner 0x2FF off: the corner behind", 0, 0, kUp | kRight, 512 - 0x2FF, 3},
        {"left and right together: the side behind", 0, 0, kLeft | kRight, 0, 4},
        {"corner variant: the corner after the follower's side", bits(CD::taken_in_action_19), 3, kRight, 0, 3},
        // Nothing automatic to take instead: the direction stays.
        {"corner variant close to the own heading", bits(CD::taken_in_action_19), 1, 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::step, int16_t{0});
        write(ram, record(0), R::heading, c.h);
        write(ram, record(0), R::contact_descriptor, c.descriptor);
        // 99 is no row's result, so a turn that was not written would fail the check. For right
        // held at heading 0, the turn from the back at -2048 to 1024 folds to -1024, which over 4
        // frames gives -256.
        write(ram, record(0), R::path_turn, 99);
        write(ram, record(1), R::target_side, c.follower_side);
        write(ram, kHeldDirections.at(0), HeldDirections::directions, c.held);
        leader();
        EXPECT_EQ(read(ram, record(0), R::step), 1);
        EXPECT_EQ(read(ram, record(1), R::target_side), static_cast<int16_t>(c.d / 2));
        // The turn's share over the 4 frames of the grip, from the back.
        EXPECT_EQ(read(ram, record(0), R::path_turn), fold(kHeadings[c.d] - fold(c.h + 2048)) / 4);
        EXPECT_EQ(read(ram, record(0), R::animation), c.descriptor != 0 ? 0xBAF : 0xB9F);
        EXPECT_EQ(read(ram, record(1), R::movement_intent), 0x22);
    }
}

TEST_F(DirectionHold, ACornerFromInsideLeavesTheTurnToStep1) {
    // This replaces the whole flag word, so drives_pair goes too. The direct call of the leader's
    // routine does not depend on it here.
    write(ram, record(0), R::flags_b, xlate::bits(FlagsB::inside));
    write(ram, kHeldDirections.at(0), HeldDirections::directions, uint16_t{kUp | kRight});
    write(ram, record(0), R::heading, -2048);
    write(ram, record(0), R::path_turn, 99);
    leader();
    EXPECT_EQ(read(ram, record(1), R::movement_intent), 0x28) << "by side off, to the corner on";
    // The 99 survives: for a corner chosen from inside, the set-up leaves path_turn unwritten. The
    // same direction without the inside flag does write it, as the next test shows.
    EXPECT_EQ(read(ram, record(0), R::path_turn), 99);
    EXPECT_EQ(read(ram, record(1), R::target_side), 0);
}

TEST_F(DirectionHold, AGripWithoutFramesDoesNotTurn) {
    write(ram, kHeldDirections.at(0), HeldDirections::directions, uint16_t{kUp | kRight});
    write(ram, record(0), R::heading, -2048);
    write(ram, record(0), R::path_turn, 99);
    // The length is the divisor of the turn, and zero must give a turn of 0. With the fixture's 4
    // frames this heading would give (512 - 0) / 4 = 128, so the 0 expected below comes from the
    // empty animation and not from the angle.
    animation(0xB9F, 0);
    leader();
    EXPECT_EQ(read(ram, record(0), R::path_turn), 0);
    EXPECT_EQ(read(ram, record(0), R::step), 1);
}

TEST_F(DirectionHold, TheCharacterFlagsAreMarkedAndTheFollowersTakesTheLeadersOwnHit) {
    struct Case {
        const char* name;
        bool leader, follower, variant, meter_full;
        uint32_t marked;
        int16_t step;
        int16_t animation;
    };
    const uint32_t both = bits(CD::leader_character) | bits(CD::follower_character);
    // The follower's bit is what leads to step 6 and 0xBA7; the leader's bit alone leaves the
    // ordinary grip. In the fourth row both participants have the ability, yet neither bit is
    // marked, because the start variant is set and the follower's meter is not full. The fifth row
    // differs only in the meter and marks both.
    const Case cases[] = {
        {"neither", false, false, false, false, 0, 1, 0xB9F},
        {"the leader's", true, false, false, false, bits(CD::leader_character), 1, 0xB9F},
        {"the follower's: the own hit", false, true, false, false, bits(CD::follower_character), 6, 0xBA7},
        {"variant 0x1 against a meter not full", true, true, true, false, 0, 1, 0xB9F},
        {"variant 0x1 against a full meter", true, true, true, true, both, 6, 0xBA7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::step, int16_t{0});
        // Writing the whole descriptor also clears the character bits marked by the row before,
        // which would otherwise carry over into this one.
        write(ram, record(0), R::contact_descriptor, c.variant ? bits(CD::meter_full_start) : 0u);
        write(ram, record(1), R::flags_b, c.meter_full ? xlate::bits(FlagsB::meter_full) : 0u);
        const uint32_t holds = xlate::bits(Abilities::holds_in_struggle);
        write(ram, read(ram, record(0), R::profile), ProfileBlock::abilities, c.leader ? holds : 0u);
        write(ram, read(ram, record(1), R::profile), ProfileBlock::abilities, c.follower ? holds : 0u);
        leader();
        EXPECT_EQ(read(ram, record(0), R::contact_descriptor) & both, c.marked);
        EXPECT_EQ(read(ram, record(0), R::step), c.step);
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
    }
}

// Windows around 200..300 from the centre on each side, outer lines at 250
// pushing to 330, inner lines at 150, corners beyond 100 on both axes.
class DirectionHoldEdge : public DirectionHold {
protected:
    void SetUp() override {
        DirectionHold::SetUp();
        // Entries 0 to 7 are the x, z limits of the four inner corners, and entries 8 to 11 the
        // inner lines of the four sides.
        const double inner[12] = {100, 100, 100, -100, -100, -100, -100, 100, 150, 150, -150, -150};
        for (uint32_t i = 0; i < 12; i++) {
            window(i, inner[i]);
        }
        // Entries 12 to 27 hold four values for each side: the near and far bound along the side's
        // own axis, then the low and high bound across it. For the two negative sides the near
        // bound, -200, is the larger number, so a plain low-to-high comparison would not match
        // them.
        const double sides[16] = {200,  300,  -100, 100, 200,  300,  -100, 100,
                                  -200, -300, -100, 100, -200, -300, -100, 100};
        for (uint32_t i = 0; i < 16; i++) {
            window(12 + i, sides[i]);
        }
        for (uint32_t k = 0; k < 4; k++) {
            // Thresholds and targets both advance by 16 bytes per side, although one is a double
            // and the other a float. Indexing either by its own size would hit the wrong side.
            ram.set_f64(rom::kHoldOuterThresholds.address + 16 * k, k < 2 ? 250.0 : -250.0);
            ram.set_f32(rom::kHoldOuterTargets.address + 16 * k, k < 2 ? 330.0f : -330.0f);
        }
    }
    void window(uint32_t i, double v) { ram.set_f64(rom::kHoldEdgeWindows.address + 8 * i, v); }
};

TEST_F(DirectionHoldEdge, TheWindowsAreTriedInOrderAndTheFirstMatchStartsThePush) {
    struct Case {
        const char* name;
        FlagsB zone;
        uint32_t descriptor;
        uint32_t d;
        float x, z;
        int32_t h;
        int16_t signal; // 0: no push
        int16_t animation;
        float to_x, to_z;
        int32_t turn = -20; // 300 back to the target heading in 15
    };
    const uint32_t longer = bits(CD::charged);
    // Row 1 needs z in 200..300 and x in -100..100; row 2 only needs z beyond 250. The point (0,
    // 260) meets both and takes row 1, with signal 0x2. (0, 310) is past the window and (150, 260)
    // is beside it, so they fall to row 2 with 0x8. (150, 240) meets neither. An outer side
    // accepts a heading up to 0x5FF away and refuses 0x600.
    const Case cases[] = {
        {"outside, rows 1 and 2 both: row 1", FlagsB::outside, longer, 0, 0, 260, 300, 0x2, 0xBAB, 0, -320},
        {"outside, beyond the window: row 2", FlagsB::outside, longer, 0, 0, 310, 300, 0x8, 0xBAD, 0, 330},
        {"outside, off the window across: row 2", FlagsB::outside, longer, 0, 150, 260, 300, 0x8, 0xBAD, 150, 330},
        {"outside, neither", FlagsB::outside, longer, 0, 150, 240, 300, 0, 0, 0, 0},
        {"outside, side 1 on x", FlagsB::outside, longer, 2, 260, 0, 1024 + 300, 0x2, 0xBAB, -320, 0},
        {"outside, side 2 with its bounds the other way", FlagsB::outside, longer, 4, 0, -260, -2048 + 300, 0x2, 0xBAB,
         0, 320},
        {"outside, side 2 beyond", FlagsB::outside, longer, 4, 0, -310, -2048 + 300, 0x8, 0xBAD, 0, -330},
        {"outside, 0x5FF off the side", FlagsB::outside, longer, 0, 0, 260, 0x5FF, 0x2, 0xBAB, 0, -320, -102},
        {"outside, 0x600 off the side", FlagsB::outside, longer, 0, 0, 260, 0x600, 0, 0, 0, 0},
        {"outside, a corner", FlagsB::outside, longer, 1, 260, 260, 512, 0, 0, 0, 0},
        {"outside without the long hold", FlagsB::outside, 0, 0, 0, 260, 300, 0, 0, 0, 0},
        {"on the edge zone", FlagsB::edge_zone, longer, 0, 0, 260, 300, 0, 0, 0, 0},
        {"inside, beyond the inner line", FlagsB::inside, longer, 0, 0, 160, 300, 0x1, 0xBA9, 0, 190},
        {"inside, on the inner line", FlagsB::inside, longer, 0, 0, 150, 300, 0, 0, 0, 0},
        {"inside, side 3", FlagsB::inside, longer, 6, -160, 0, -1024 + 300, 0x1, 0xBA9, -190, 0},
        {"inside, a corner", FlagsB::inside, longer, 1, 150, 150, 512 + 300, 0x4, 0xBAD, 190, 190},
        {"inside, corner 2", FlagsB::inside, longer, 5, -150, -150, -1536 + 300, 0x4, 0xBAD, -190, -190},
        {"inside, a corner on one line", FlagsB::inside, longer, 1, 150, 100, 512 + 300, 0, 0, 0, 0},
        {"inside, 0x300 off the corner", FlagsB::inside, longer, 1, 150, 150, 512 + 0x300, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t a = record(0);
        const uint32_t b = record(1);
        write(ram, a, R::flags_b, xlate::bits(c.zone));
        write(ram, a, R::contact_descriptor, c.descriptor);
        write(ram, a, R::heading, c.h);
        write(ram, a, R::step, int16_t{1});
        write(ram, a, R::step_counter, int16_t{0});
        // The -1 in animation and target_side and the 0 in the follower's scratch make an
        // untouched field recognisable. A refused push must leave animation, step and scratch as
        // they are set here.
        write(ram, a, R::animation, int16_t{-1});
        write(ram, a, R::target_side, int16_t{-1});
        write(ram, b, R::action_scratch, int16_t{0});
        place(0, c.x, c.z);
        brx::test::write_current(ram, 0, 1);
        const uint32_t started = xlate::test::call(func_800D4D4C, ram, regs(a, b, c.d)).v0_u32();
        if (c.signal == 0) {
            EXPECT_EQ(started, 0u);
            EXPECT_EQ(read(ram, b, R::action_scratch), 0);
            EXPECT_EQ(read(ram, a, R::step), 1);
            EXPECT_EQ(read(ram, a, R::animation), -1);
            continue;
        }
        EXPECT_EQ(started, 1u);
        // The push reaches the follower through its action_scratch. The follower's set-up later
        // reads this signal to choose its pushed animation, and its ending reads it again to
        // choose the common move.
        EXPECT_EQ(read(ram, b, R::action_scratch), c.signal);
        EXPECT_EQ(read(ram, a, R::animation), c.animation);
        EXPECT_EQ(read(ram, a, R::step), 4);
        EXPECT_EQ(read(ram, a, R::step_counter), 15);
        EXPECT_EQ(read(ram, a, R::target_side), static_cast<int16_t>(c.d / 2));
        EXPECT_EQ(read(ram, b, R::target_side), static_cast<int16_t>(c.d / 2));
        // The way back to the target heading is split over the 15 steps of the counter and
        // truncated toward zero: 300 off gives -20, and 0x5FF, which is 1535, gives -102.
        EXPECT_EQ(read(ram, a, R::path_turn), c.turn);
        // The shift is the remaining distance over the same 15 steps. From 160 to the target 190
        // that is 2 a step; on an axis where the target equals the position it is 0.
        EXPECT_EQ(read(ram, a, R::shift_x), (c.to_x - c.x) / 15.0f);
        EXPECT_EQ(read(ram, a, R::shift_z), (c.to_z - c.z) / 15.0f);
    }
}

TEST_F(DirectionHold, AReversalHandsTheLeadOverAtTheEndOfTheTurnWithoutTheBodyBox) {
    struct Case {
        const char* name;
        bool counter;
        bool leader_character;
        int16_t frames_left;
        size_t body_box;
        int16_t action, step, animation;
    };
    // A ready counter has no effect while frames are left; it counts when the turn runs out. Then
    // the leader changes to the follow action at step 3 and skips the body box call, which the
    // other rows make once.
    const Case cases[] = {
        {"turning", false, false, 2, 1, kLead, 1, -1},
        {"turning, the counter ready", true, false, 2, 1, kLead, 1, -1},
        {"the turn ends: let go", false, false, 0, 1, kLead, 2, 0xBA1},
        {"the turn ends: the leader's character lets go", false, true, 0, 1, kLead, 2, 0xBA5},
        {"the turn ends reversed: follows at step 3", true, false, 0, 0, kFollow, 3, 0xBA4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reversed row leaves record 0 in the follow action, so the action is written anew for
        // each row, and once more after the loop.
        write(ram, record(0), R::action, kLead);
        write(ram, record(0), R::step, int16_t{1});
        write(ram, record(0), R::frames_left, c.frames_left);
        write(ram, record(0), R::animation, int16_t{-1});
        write(ram, record(0), R::first_link, uint8_t{0});
        write(ram, record(0), R::contact_descriptor, c.leader_character ? bits(CD::leader_character) : 0u);
        write(ram, record(1), R::flags_b, c.counter ? xlate::bits(FlagsB::counter_ready) : 0u);
        // These values are placed on the follower so that the hand-over can be seen: after the
        // reversal the former leader must hold the same intent 0x28 and side 2.
        write(ram, record(1), R::movement_intent, uint16_t{0x28});
        write(ram, record(1), R::target_side, int16_t{2});
        const size_t mark = front_end::test::trace().size();
        leader();
        EXPECT_EQ(calls_since(mark, kBodyBox), c.body_box);
        EXPECT_EQ(read(ram, record(0), R::action), c.action);
        EXPECT_EQ(read(ram, record(0), R::step), c.step);
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
        if (c.action == kFollow) {
            EXPECT_EQ(read(ram, record(0), R::movement_intent), 0x28);
            EXPECT_EQ(read(ram, record(0), R::target_side), 2);
            EXPECT_EQ(read(ram, record(0), R::first_link), 1);
        }
    }
    // The corner variant keeps no body box in the tail.
    write(ram, record(0), R::action, kLead);
    write(ram, record(0), R::step, int16_t{1});
    write(ram, record(0), R::frames_left, int16_t{2});
    // Two frames left gave one body box call in the rows above. The corner bit is what brings it
    // down to none here.
    write(ram, record(0), R::contact_descriptor, bits(CD::taken_in_action_19));
    const size_t mark = front_end::test::trace().size();
    leader();
    EXPECT_EQ(calls_since(mark, kBodyBox), 0u);
}

TEST_F(DirectionHold, TheFollowerSetsUpByTheLeadersBitsAndTheEdgePush) {
    struct Case {
        const char* name;
        int16_t edge;
        uint32_t leader_bits;
        int16_t step, animation;
        uint32_t zone;
    };
    const uint32_t outside = xlate::bits(FlagsB::outside);
    const uint32_t inside = xlate::bits(FlagsB::inside);
    const uint32_t corner = bits(CD::taken_in_action_19);
    const uint32_t character = bits(CD::follower_character);
    // The edge signal is looked at before the leader's bits: 0x8 together with the character bit
    // still goes to step 4, not 5. Among the signals 0x1 comes first, so 0x3 plays 0xBAA and does
    // not change the zone.
    const Case cases[] = {
        {"turned", 0, 0, 1, 0xBA0, outside},
        {"turned, corner variant", 0, corner, 1, 0xBB0, outside},
        {"the follower's character", 0, character, 5, 0xBA8, outside},
        {"the follower's character, corner variant", 0, character | corner, 5, 0xBB2, outside},
        {"pushed to a side from inside", 0x1, 0, 4, 0xBAA, outside},
        {"pushed to a side from outside: now inside", 0x2, 0, 4, 0xBAC, inside},
        {"0x1 before 0x2", 0x3, 0, 4, 0xBAA, outside},
        {"pushed to a corner", 0x4, 0, 4, 0xBAE, outside},
        {"pushed beyond the outer line", 0x8, character, 4, 0xBAE, outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(1), R::step, int16_t{0});
        // Signal 0x2 moves the follower from outside to inside, so the zone has to be put back
        // before the next row.
        write(ram, record(1), R::flags_b, outside);
        write(ram, record(1), R::action_scratch, c.edge);
        write(ram, record(0), R::contact_descriptor, c.leader_bits);
        follower();
        EXPECT_EQ(read(ram, record(1), R::step), c.step);
        EXPECT_EQ(read(ram, record(1), R::animation), c.animation);
        EXPECT_EQ(read(ram, record(1), R::flags_b) & (outside | inside), c.zone);
    }
}

TEST_F(DirectionHold, TheFollowersEdgePushEndsInTheCommonMoveOfItsBits) {
    struct Case {
        int16_t edge;
        uint32_t move;
    };
    // At the end the order is the reverse of the set-up's: the higher signal decides. 0x3 contains
    // 0x1 and 0x2 and gives move 8, while 0x7 and 0xB contain 0x4 or 0x8 and give 9.
    const Case cases[] = {{0x1, 7}, {0x2, 8}, {0x3, 8}, {0x4, 9}, {0x8, 9}, {0x7, 9}, {0xB, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        front_end::test::record_only({kCommonMove, kDamage});
        write(ram, record(1), R::action, kFollow);
        write(ram, record(1), R::step, int16_t{4});
        write(ram, record(1), R::frames_left, int16_t{0});
        write(ram, record(1), R::action_scratch, c.edge);
        const size_t mark = front_end::test::trace().size();
        follower();
        const auto& t = front_end::test::trace();
        const auto move = std::find_if(t.begin() + static_cast<std::ptrdiff_t>(mark), t.end(),
                                       [](const auto& x) { return x.address == kCommonMove; });
        ASSERT_NE(move, t.end());
        EXPECT_EQ(move->a0, record(1));
        EXPECT_EQ(move->a1, c.move);
        // The search starts at the common move found above, not at the mark, so the test also
        // requires the damage to come after the move.
        const auto damage = std::find_if(move, t.end(), [](const auto& x) { return x.address == kDamage; });
        ASSERT_NE(damage, t.end());
        EXPECT_EQ(damage->a0, record(1));
        EXPECT_EQ(damage->a1, record(0));
        // The third argument is the follower itself when an edge push ends. After the hurt
        // animation of a release it is the leader instead.
        EXPECT_EQ(damage->a2, record(1));
    }
}

TEST_F(DirectionHold, TheReleasedFollowerIsHurtAfterItsHurtAnimationOrRecoilsAtStep2) {
    struct Case {
        const char* name;
        int16_t playing;
        uint32_t leader_bits;
        bool hurt;
    };
    // The animation being played decides, not the leader's descriptor: with 0xBA2 the follower
    // recoils even though the leader's character bit is set.
    const Case cases[] = {
        {"after 0xBA6", 0xBA6, 0, true},
        {"after 0xBA2, the leader's character bit set", 0xBA2, bits(CD::leader_character), false},
        {"after 0xBA2", 0xBA2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        front_end::test::record_only({kCommonMove, kDamage});
        write(ram, record(1), R::action, kFollow);
        write(ram, record(1), R::step, int16_t{2});
        write(ram, record(1), R::frames_left, int16_t{0});
        write(ram, record(1), R::animation, c.playing);
        write(ram, record(1), R::heading, 0);
        // On the edge zone a run's step is 12 whatever the tables.
        write(ram, record(1), R::flags_b, xlate::bits(FlagsB::walking_blocked) | xlate::bits(FlagsB::edge_zone));
        write(ram, record(1), R::shift_x, 5.0f);
        write(ram, record(1), R::shift_z, 5.0f);
        write(ram, record(0), R::contact_descriptor, c.leader_bits);
        // A crossing count other than zero tells the two ways out apart: the recoil sets it back
        // to 0, the hurt ending leaves the 3.
        write(ram, kEdgeCrossings.at(1), HalfEntry::value, int16_t{3});
        const size_t mark = front_end::test::trace().size();
        follower();
        EXPECT_EQ(read(ram, record(1), R::flags_b) & xlate::bits(FlagsB::walking_blocked), 0u);
        EXPECT_EQ(calls_since(mark, kCommonMove), c.hurt ? 1u : 0u);
        if (c.hurt) {
            const auto& t = front_end::test::trace();
            const auto damage = std::find_if(t.begin() + static_cast<std::ptrdiff_t>(mark), t.end(),
                                             [](const auto& x) { return x.address == kDamage; });
            ASSERT_NE(damage, t.end());
            EXPECT_EQ(damage->a0, record(1));
            EXPECT_EQ(damage->a1, record(0));
            EXPECT_EQ(damage->a2, record(0));
            EXPECT_EQ(read(ram, kEdgeCrossings.at(1), HalfEntry::value), 3);
            continue;
        }
        EXPECT_EQ(read(ram, record(1), R::action), kRecoil);
        EXPECT_EQ(read(ram, record(1), R::step), 2);
        EXPECT_NE(read(ram, record(1), R::flags_b) & xlate::bits(FlagsB::run_again), 0u);
        EXPECT_EQ(read(ram, record(1), R::shift_x), 0.0f);
        // The step of 12 runs along the follower's heading, and heading 0 points to +z, so the
        // preset (5, 5) becomes (0, 12).
        EXPECT_EQ(read(ram, record(1), R::shift_z), 12.0f);
        EXPECT_EQ(read(ram, kEdgeCrossings.at(1), HalfEntry::value), 0);
    }
}

// Over real frames: 0 leads, holding right, and 1 has its counter ready.
// Both turn by -1024 / 3 a frame until the grip's 3 frames run out in
// frame 4, where 0 hands the lead over and follows at step 3 while 1 takes
// it and leads at step 3 in the same frame. In frame 6 1 hits 0, both turn
// round, and 0 plays its let-go; in frame 8 0 recoils at step 2 of action
// 0x03 and 1 rests, each in that frame.
TEST_F(DirectionHold, ThePairTurnsAndAReversalSwapsTheRolesFrameByFrame) {
    for (int16_t id : {0xB9F, 0xBA0}) {
        animation(id, 3);
    }
    for (int16_t id : {0xBA1, 0xBA2, 0xBA3, 0xBA4}) {
        animation(id, 2);
    }
    // Right is direction 2, heading 1024. From the leader's back at -2048 the turn folds to -1024,
    // and a third of it truncates to -341, so three steps end at -1023 and not at -1024.
    write(ram, kHeldDirections.at(0), HeldDirections::directions, kRight);
    write(ram, record(1), R::flags_b, xlate::bits(FlagsB::counter_ready));
    FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("an", R::animation),
                                    watch("h", R::heading), watch("held", R::first_held),
                                    watch_b("lead", FlagsB::drives_pair)});
    // The expected lines show animation ids in decimal: 2975 is 0xB9F and 2980 is 0xBA4. The half
    // turn in frame 6 adds 2048 to both headings, taking -1023 to 1025 and 1025 to -1023.
    frames(8, &recorder);
    const std::vector<std::string> want = {
        "f1 | 0: a=10 s=1 an=2975 h=0 held=1 lead=1 | 1: a=11 s=1 an=2976 h=-2048 held=255 lead=0",
        "f2 | 0: a=10 s=1 an=2975 h=-341 held=1 lead=1 | 1: a=11 s=1 an=2976 h=1707 held=255 lead=0",
        "f3 | 0: a=10 s=1 an=2975 h=-682 held=1 lead=1 | 1: a=11 s=1 an=2976 h=1366 held=255 lead=0",
        "f4 | 0: a=11 s=3 an=2980 h=-1023 held=255 lead=0 | 1: a=10 s=3 an=2979 h=1025 held=0 lead=1",
        "f5 | 0: a=11 s=3 an=2980 h=-1023 held=255 lead=0 | 1: a=10 s=3 an=2979 h=1025 held=0 lead=1",
        "f6 | 0: a=11 s=2 an=2978 h=1025 held=255 lead=0 | 1: a=10 s=2 an=2977 h=-1023 held=0 lead=1",
        "f7 | 0: a=11 s=2 an=2978 h=1025 held=255 lead=0 | 1: a=10 s=2 an=2977 h=-1023 held=0 lead=1",
        "f8 | 0: a=3 s=2 an=2978 h=1025 held=255 lead=0 | 1: a=39 s=0 an=2977 h=-1023 held=255 lead=0",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(read(ram, record(0), R::first_link), 1) << "the former leader follows 1";
    EXPECT_EQ(read(ram, record(1), R::contact_descriptor), 0u);
    // The one that drives the pair steps first: 1 since frame 5.
    const std::vector<std::string> last(runs.end() - 2, runs.end());
    EXPECT_EQ(last, (std::vector<std::string>{"f8 1:0x27", "f8 0:0x03"}));
}

// Over real frames: 0 leads from inside 10 beyond the inner line of side 0,
// holding up while it faces side 1, so the edge routine starts the push to
// z = 190 in frame 1 and the follower plays its pushed half from the same
// frame. Step 4 falls into step 5, so the first step of (0, 2) and -68 comes
// in frame 2, the follower kept facing the leader; the 4 frames of 0xBA9
// and 0xBAA run out in frame 5, after the fourth step: the leader rests and
// the knocked-down follower stands in the action of its end stance.
TEST_F(DirectionHold, TheEdgePushMovesFromTheFrameAfterItsSetUp) {
    for (int16_t id : {0xBA9, 0xBAA}) {
        animation(id, 4);
    }
    // Entry 8 is the inner line of side 0. This test uses the plain fixture, which does not fill
    // the window table, so it writes the one line it needs.
    ram.set_f64(rom::kHoldEdgeWindows.address + 8 * 8, 150.0);
    write(ram, kHeldDirections.at(0), HeldDirections::directions, kUp);
    write(ram, record(0), R::flags_b, xlate::bits(FlagsB::drives_pair) | xlate::bits(FlagsB::inside));
    // The push needs this bit: in the window test, the row without it starts nothing.
    write(ram, record(0), R::contact_descriptor, bits(CD::charged));
    write(ram, record(0), R::heading, 1024);
    write(ram, record(1), R::heading, -1024);
    place(0, 0.0f, 160.0f);
    // The leader faces 1024, which is +x, so the follower stands 60 along x and looks back at
    // -1024. That distance is the grip distance checked at the end.
    place(1, 60.0f, 160.0f);
    // The follower's place comes from the game's sine: its heading shows it.
    FrameRecorder leader_trace({0}, {watch("a", R::action), watch("s", R::step), watch("c", R::step_counter),
                                     watch("z", R::z), watch("h", R::heading)});
    FrameRecorder follower_trace(
        {1}, {watch("a", R::action), watch("s", R::step), watch("h", R::heading), watch("edge", R::action_scratch)});
    // The two participants are watched for different fields, which takes two recorders. The frames
    // are therefore stepped one at a time, and both recorders read the same state.
    for (int f = 0; f < 5; f++) {
        frame();
        leader_trace.record(ram);
        follower_trace.record(ram);
    }
    // The push is laid out for 15 steps of (190 - 160) / 15 = 2 and -1024 / 15 = -68, but the
    // 4-frame animation ends it after four, at z = 168 with 11 left on the counter. The last step
    // is still applied in the frame that goes to rest.
    EXPECT_EQ(leader_trace.lines(), (std::vector<std::string>{
                                        "f1 | 0: a=10 s=4 c=15 z=160 h=1024",
                                        "f2 | 0: a=10 s=5 c=14 z=162 h=956",
                                        "f3 | 0: a=10 s=5 c=13 z=164 h=888",
                                        "f4 | 0: a=10 s=5 c=12 z=166 h=820",
                                        "f5 | 0: a=39 s=0 c=11 z=168 h=752",
                                    }));
    // The signal 1 stays in the scratch field for the whole push and is back at 0 once the
    // follower has left the action.
    EXPECT_EQ(follower_trace.lines(), (std::vector<std::string>{
                                          "f1 | 1: a=11 s=4 h=-1024 edge=1",
                                          "f2 | 1: a=11 s=4 h=-1092 edge=1",
                                          "f3 | 1: a=11 s=4 h=-1160 edge=1",
                                          "f4 | 1: a=11 s=4 h=-1228 edge=1",
                                          "f5 | 1: a=39 s=0 h=-1296 edge=0",
                                      }));
    EXPECT_EQ(read(ram, kGripDistance.at(0), FloatEntry::value), 60.0f);
}

} // namespace
} // namespace brx::match::test
