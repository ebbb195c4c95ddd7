// The start checks over two standing participants on planted tables: the
// paired starts with their links and flags on both records, the single
// action each check falls back to, the edge zone and the rules' outside
// count, and the boundaries of the angle tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "animation_fixture.h"
#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/match/moves/start_checks.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Calls the start checks directly on two planted participant records and reads the outcome back
// from those records. SetUp puts both in the standing action with the opponent near, inside and
// able to be taken, and a test then changes the one condition it is about. Table rows call SetUp
// again by hand, because a start leaves actions, flags and links behind that would decide the next
// row. Five of the checks and the 0x4000 strike go through check(), which picks the function by
// address; the others are called with their own register sets. Anything planted on top of the
// defaults has to be written after SetUp.
constexpr uint32_t kEffect = 0x800D8094;
// The planted reach constant is 50 squared, 2500, so a distance of 40 lies within reach and 60
// beyond it.
constexpr float kReach = 50.0f;
constexpr float kNear = 40.0f;
constexpr float kFar = 60.0f;
// Both records begin in this action, and no row expects a check to start it, so reading it back
// means that nothing was started.
constexpr int16_t kStanding = 0x10;
// Address of the relation record. Most of the checks take this address as their last argument,
// while 0x800B9DA0 and 0x800B9FE8 take the distance itself.
constexpr uint32_t kRelation = 0x800F0720;
// Planted in first_held before each check. A pairing replaces it with the partner's index, so
// finding it again shows that nobody was taken hold of.
constexpr uint8_t kNobody = 0xFF;

// A float argument travels in an integer register here, so its bit pattern is needed and not its
// converted value: 40.0f becomes 0x42200000, not 40. The memcpy keeps this within the aliasing
// rules.
uint32_t float_bits(float f) {
    uint32_t w = 0;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

// Joins the flags into one word, and an empty list gives 0. The inner call needs its xlate::
// prefix, because the plain name would find this function instead.
uint32_t bits(std::initializer_list<FlagsB> flags) {
    uint32_t b = 0;
    for (const FlagsB f : flags) {
        b |= xlate::bits(f);
    }
    return b;
}

class StartChecks : public MatchFixture {
protected:
    // Runs before each test and again between table rows. The general records are written first,
    // so that the specific values below replace them.
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        brx::test::write_current(ram, 0, 1);
        p = record(0);
        o = record(1);
        // A reach radius of 50 whatever the direction; no margins.
        place_geometry_constants(ram, {1.0, 0.0, 1.0, kReach * kReach});
        // The kneeling test uses 40 as near enough and exactly 100 as too far, so the limit itself
        // is already outside.
        ram.set_f64(rom::kKneelingPairLimit.address, 100.0);
        for (const int16_t id : {0xC13, 0xC14}) {
            brx::test::AnimationFile file;
            file.frames = 10;
            brx::test::place_animation(ram, id, file);
        }
        // Participant 0 faces 1 across the ring, 30 apart along z.
        for (const uint32_t r : {p, o}) {
            write(ram, r, R::action, kStanding);
            write(ram, r, R::flags_a, 0u);
            write(ram, r, R::flags_b, bits({FlagsB::inside}));
            write(ram, r, R::first_held, kNobody);
            // Each record first links to itself, 0 on p and 1 on o. A 0 found on the opponent
            // afterwards can therefore come only from a check that linked it to the starter.
            write(ram, r, R::first_link, static_cast<uint8_t>(r == p ? 0 : 1));
        }
        // Has to follow the loop, which gives both records the inside flag alone. Only the
        // opponent may be taken.
        write(ram, o, R::flags_b, bits({FlagsB::inside, FlagsB::can_be_taken}));
        abilities(0);
        relation(kNear, 0);
    }
    // Distance and heading are planted directly and not computed from the positions, so a test can
    // set a distance of 60 without moving anybody.
    void relation(float distance, int32_t heading) {
        write(ram, kRelation, PlanarRelation::distance, distance);
        write(ram, kRelation, PlanarRelation::heading, heading);
    }
    // Moves a participant in the x-z plane, in its position and in its reference body point alike.
    // If only one were written, a check measuring from the other would still see the old place.
    // The height is left as it was.
    void place(uint32_t r, float x, float z) {
        for (const uint32_t at : {xlate::address_of(r, R::x), R::body_points.at(r, kReferencePoint)}) {
            write(ram, at, BodyPoint::x, x);
            write(ram, at, BodyPoint::z, z);
        }
    }
    // Replaces the whole ability word of participant 0, so abilities given earlier do not add up.
    void abilities(uint32_t word) { write(ram, kProfiles.at(0), ProfileBlock::abilities, word); }
    // Puts p, o, the held buttons and the last argument in the four argument registers and returns
    // the result register. What the last argument means depends on the check: the bits of the
    // distance or the address of the relation. An address not listed runs 0x800BADA4, so a new
    // check needs its own case here.
    uint32_t check(uint32_t address, uint16_t held, uint32_t last) {
        // The lambda is generic so that it accepts each translated function whatever its type.
        const auto fn = [&](auto f) { return xlate::test::call(f, ram, regs(p, o, held, last)).v0_u32(); };
        switch (address) {
            case 0x800B9DA0:
                return fn(func_800B9DA0);
            case 0x800B9FE8:
                return fn(func_800B9FE8);
            case 0x800BA448:
                return fn(func_800BA448);
            case 0x800BA850:
                return fn(func_800BA850);
            case 0x800BAC04:
                return fn(func_800BAC04);
            default:
                return fn(func_800BADA4);
        }
    }
    // The single starts leave this bit set and the paired starts leave it clear, which is how the
    // tests tell the two kinds apart beyond the action number.
    bool run_again(uint32_t r) { return (read(ram, r, R::flags_b) & xlate::bits(FlagsB::run_again)) != 0; }
    size_t effects() { return calls_of(kEffect).size(); }

    uint32_t p = 0, o = 0;
};

// Each check that pairs: both actions from the next step, the starter
// driving and holding, the other linked back, both guarded.
TEST_F(StartChecks, PairedStartsLinkBothRecords) {
    // One row for each paired start. The opponent's action is the starter's plus one in every row,
    // as in 0x2F and 0x30.
    struct Case {
        const char* name;
        uint32_t check;
        uint16_t held;
        int16_t starter, other;
        // Whether the opponent's first link is moved to the starter, and whether the bit 0x1000000
        // of the starter's flags A is cleared.
        bool links_first, clears_bit;
        // 0xAA is the value planted before the call, so a row expecting it says that the check
        // leaves the byte alone.
        uint8_t variant;
    };
    const Case cases[] = {
        {"0x2F from held 4", 0x800B9DA0, 0x0004, 0x2F, 0x30, true, true, 0xAA},
        {"0x2D from held 0x10", 0x800B9FE8, 0x0010, 0x2D, 0x2E, false, false, 0xAA},
        {"0x33 from held 0x8000", 0x800BA850, 0x8000, 0x33, 0x34, true, true, 0x00},
        {"0x33 from held 0x20", 0x800BAC04, 0x0020, 0x33, 0x34, true, true, 0x10},
        {"0x2B from held 8", 0x800BADA4, 0x0008, 0x2B, 0x2C, true, false, 0xAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before left both records in their paired actions, linked and guarded.
        SetUp();
        // Planted so that clearing the bit can be seen. With the zero that SetUp leaves, a check
        // that clears it and one that does not would look the same.
        write(ram, p, R::flags_a, 0x1000000u);
        write(ram, p, R::paired_start_variant, uint8_t{0xAA});
        const uint32_t distance = c.check == 0x800B9DA0 || c.check == 0x800B9FE8 ? float_bits(kNear) : kRelation;
        EXPECT_EQ(check(c.check, c.held, distance), 1u);
        EXPECT_EQ(read(ram, p, R::action), c.starter);
        EXPECT_EQ(read(ram, o, R::action), c.other);
        EXPECT_FALSE(run_again(p));
        EXPECT_FALSE(run_again(o));
        // The whole word is compared, so guard must be the only bit added. The first row expects
        // guard alone, the second 0x1000000 with guard.
        EXPECT_EQ(read(ram, p, R::flags_a), (c.clears_bit ? 0u : 0x1000000u) | xlate::bits(FlagsA::guard));
        EXPECT_EQ(read(ram, o, R::flags_a), xlate::bits(FlagsA::guard));
        // The starter gets both bits of 0x6000000, the opponent only 0x2000000. The bit 0x4000000
        // thus marks the side that drives the pair.
        EXPECT_EQ(read(ram, p, R::flags_b) & 0x6000000u, 0x6000000u);
        EXPECT_EQ(read(ram, o, R::flags_b) & 0x6000000u, 0x2000000u);
        EXPECT_EQ(read(ram, p, R::first_held), 1);
        EXPECT_EQ(read(ram, o, R::opponent), 0);
        // Without the link the opponent keeps its own index 1 from SetUp.
        EXPECT_EQ(read(ram, o, R::first_link), c.links_first ? 0 : 1);
        EXPECT_EQ(read(ram, p, R::paired_start_variant), c.variant);
    }
}

// What each check starts alone when the pair fails: the opponent guarded,
// out of reach, not to be taken, or in another zone.
TEST_F(StartChecks, SingleActionsWhenThePairFails) {
    struct Case {
        const char* name;
        uint32_t check;
        uint16_t held;
        int16_t single; // 0: nothing started
    };
    const Case checks[] = {
        {"held 4", 0x800B9DA0, 0x0004, 3},         {"held 0x10", 0x800B9FE8, 0x0010, 0x39},
        {"held 0x8000", 0x800BA850, 0x8000, 0x3D}, {"held 0x20", 0x800BAC04, 0x0020, 0x53},
        {"held 8", 0x800BADA4, 0x0008, 0},
    };
    // The opponent's two flag words and the distance. Both words are written whole, so a row must
    // name each flag that is to stay.
    struct Failure {
        const char* name;
        uint32_t opp_a, opp_b;
        float distance;
    };
    // Each row breaks one condition and keeps the others. The guarded opponent, for example, is
    // still inside, can be taken and stands at 40, so only the guard can have stopped the pair.
    const Failure failures[] = {
        {"guarded", xlate::bits(FlagsA::guard), bits({FlagsB::inside, FlagsB::can_be_taken}), kNear},
        {"out of reach", 0, bits({FlagsB::inside, FlagsB::can_be_taken}), kFar},
        {"not to be taken", 0, bits({FlagsB::inside}), kNear},
        {"outside", 0, bits({FlagsB::outside, FlagsB::can_be_taken}), kNear},
    };
    for (const Case& c : checks) {
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(c.name) + ", " + f.name);
            SetUp();
            write(ram, o, R::flags_a, f.opp_a);
            write(ram, o, R::flags_b, f.opp_b);
            relation(f.distance, 0);
            // The distance goes into the relation and also into the register form that two of the
            // checks read, so both kinds see the same failure.
            const uint32_t last = c.check == 0x800B9DA0 || c.check == 0x800B9FE8 ? float_bits(f.distance) : kRelation;
            // Clears the recorded calls after SetUp, so that the count below covers this one
            // check.
            front_end::test::reset_trace();
            EXPECT_EQ(check(c.check, c.held, last), c.single != 0 ? 1u : 0u);
            EXPECT_EQ(read(ram, p, R::action), c.single != 0 ? c.single : kStanding);
            // A single action asks to be run again, unlike the paired starts above.
            EXPECT_EQ(run_again(p), c.single != 0);
            EXPECT_EQ(read(ram, o, R::action), kStanding);
            EXPECT_EQ(read(ram, p, R::first_held), kNobody);
            // Every one of these starts the effect, also the check that then starts nothing.
            EXPECT_EQ(effects(), 1u);
        }
    }
}

// Everything a pair needs is in place, yet 0x0800 held beside the command 0x0004 makes the check
// start action 3 alone and leave the opponent standing.
TEST_F(StartChecks, TheFirstHeldDirectionTakesActionThreeAlone) {
    EXPECT_EQ(check(0x800B9DA0, 0x0004 | 0x0800, float_bits(kNear)), 1u);
    EXPECT_EQ(read(ram, p, R::action), 3);
    EXPECT_EQ(read(ram, o, R::action), kStanding);
    // The direction without the command bit starts nothing. The participant is still in action 3
    // from the first call, so only the result can be checked here.
    EXPECT_EQ(check(0x800B9DA0, 0x0800, float_bits(kNear)), 0u);
}

// On the edge zone nobody pairs: held 0x10 gives 8, held 0x4000 and 0x8000
// (ability 2) the edge moves by the held side masks and the opponent's zone.
TEST_F(StartChecks, TheEdgeZoneNeverPairs) {
    struct Case {
        const char* name;
        uint32_t check;
        uint16_t held;
        FlagsB opp_zone;
        int16_t want;
    };
    // With a side mask held, that mask decides: 0x0200 gives 0x1A and 0x0100 gives 0x1B. With
    // neither held, the check and the opponent's zone decide, so 0x8000 gives 0x1B against an
    // opponent outside and 0x1C against one on the edge.
    const Case cases[] = {
        {"held 0x10", 0x800B9FE8, 0x0010, FlagsB::edge_zone, 8},
        {"0x4000 with the second mask", 0x800BA448, 0x4000 | 0x0200, FlagsB::edge_zone, 0x1A},
        {"0x4000 with the first mask", 0x800BA448, 0x4000 | 0x0100, FlagsB::inside, 0x1B},
        {"0x4000, opponent inside", 0x800BA448, 0x4000, FlagsB::inside, 0x1A},
        {"0x8000, opponent outside", 0x800BA850, 0x8000, FlagsB::outside, 0x1B},
        {"0x8000, opponent on the edge", 0x800BA850, 0x8000, FlagsB::edge_zone, 0x1C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The tables hold one 16-bit mask for each side, so side 2 lies 4 bytes in. It has to
        // agree with the arena_side written below.
        ram.set_u16(rom::kStartSideMasks.address + 2 * 2, 0x0100);
        ram.set_u16(rom::kStartSecondSideMasks.address + 2 * 2, 0x0200);
        abilities(0x2);
        write(ram, p, R::flags_b, bits({FlagsB::edge_zone}));
        write(ram, p, R::arena_side, int16_t{2});
        // The opponent can be taken and stands within reach, so a missing flag or too great a
        // distance is not what keeps the pair from starting.
        write(ram, o, R::flags_b, bits({c.opp_zone, FlagsB::can_be_taken}));
        const uint32_t last = c.check == 0x800B9FE8 ? float_bits(kNear) : kRelation;
        EXPECT_EQ(check(c.check, c.held, last), 1u);
        EXPECT_EQ(read(ram, p, R::action), c.want);
        EXPECT_TRUE(run_again(p));
        EXPECT_EQ(read(ram, o, R::action), kStanding);
        EXPECT_EQ(read(ram, p, R::first_held), kNobody);
    }
}

// The fallback of held 0x8000 with ability 2 away from the edge, and the
// bit 0x80 both strike checks clear before they look at their command.
TEST_F(StartChecks, StrikeFallbacksAndTheStickMoveBit) {
    abilities(0x2);
    // The guard makes the pair fail. Without ability 2 the same failure gives 0x3D, as the single
    // actions above show; with it the fallback is 0x1D.
    write(ram, o, R::flags_a, xlate::bits(FlagsA::guard));
    // Starting out of action 0x17 is what leaves the from_actions_16_17 bit. SetUp cleared flags
    // A, so both expected bits come from this start.
    write(ram, p, R::action, int16_t{0x17});
    EXPECT_EQ(check(0x800BA850, 0x8000, kRelation), 1u);
    EXPECT_EQ(read(ram, p, R::action), 0x1D);
    EXPECT_EQ(read(ram, p, R::flags_a), xlate::bits(FlagsA::from_actions_16_17) | 0x200000u);
    for (const uint32_t c : {0x800BA448u, 0x800BA850u}) {
        SCOPED_TRACE(c);
        write(ram, p, R::flags_a, xlate::bits(FlagsA::from_actions_16_17));
        // 0x0010 is the command of neither check, so nothing starts and the cleared bit is all
        // that changes.
        EXPECT_EQ(check(c, 0x0010, kRelation), 0u);
        EXPECT_EQ(read(ram, p, R::flags_a), 0u);
    }
    // Within reach from the opponent's reference point: 0x4E, or 0x23 when carrying.
    SetUp();
    EXPECT_EQ(check(0x800BA448, 0x4000, kRelation), 1u);
    EXPECT_EQ(read(ram, p, R::action), 0x4E);
    SetUp();
    write(ram, p, R::flags_a, xlate::bits(FlagsA::carrying_object));
    EXPECT_EQ(check(0x800BA448, 0x4000, kRelation), 1u);
    EXPECT_EQ(read(ram, p, R::action), 0x23);
}

// Held 0x20 against a walking opponent lined up within 112 of the relation's
// heading, or 1936 and more from it.
TEST_F(StartChecks, AWalkingOpponentLinedUpGivesAction18) {
    // The relation's heading is 0, so the opponent's heading is itself the difference. A full turn
    // is 4096 and a half turn 2048, which makes 1936 the same margin of 112 measured from the
    // opposite heading. Both limits are inclusive: 112 and 1936 pass, 113 and 1935 fall back to
    // 0x53.
    for (const auto& [heading, want] : {std::pair{112, 0x18}, std::pair{113, 0x53}, std::pair{1936, 0x18},
                                        std::pair{1935, 0x53}, std::pair{-112, 0x18}, std::pair{-1936, 0x18}}) {
        SCOPED_TRACE(heading);
        SetUp();
        // The opponent lacks can_be_taken, so the pair cannot start and the choice lies between
        // 0x18 and 0x53.
        write(ram, o, R::flags_b, bits({FlagsB::inside, FlagsB::moving}));
        write(ram, o, R::movement_intent, uint16_t{0x20});
        write(ram, o, R::heading, heading);
        EXPECT_EQ(check(0x800BAC04, 0x0020, kRelation), 1u);
        EXPECT_EQ(read(ram, p, R::action), want);
    }
}

// The kneeling opponent is turned to the participant's heading when that is
// a quarter turn or more from its own, else to the opposite one.
TEST_F(StartChecks, TheKneelingPair) {
    struct Case {
        int32_t opp_heading, target;
    };
    // The participant's heading is 0, so the opponent's heading is the difference between them. At
    // 1024, a quarter turn, the target is 0; at 1023 it is the opposite heading, -2048. The
    // negative pair shows that only the size of the difference counts.
    for (const Case c : {Case{1024, 0}, Case{1023, -2048}, Case{-1024, 0}, Case{-1023, -2048}}) {
        SCOPED_TRACE(c.opp_heading);
        SetUp();
        // This start does not need can_be_taken: the kneeling action 0x29 stands in its place.
        write(ram, o, R::flags_b, bits({FlagsB::inside}));
        write(ram, o, R::action, int16_t{0x29});
        write(ram, p, R::heading, 0);
        write(ram, o, R::heading, c.opp_heading);
        EXPECT_EQ(check(0x800BADA4, 0x0008, kRelation), 1u);
        EXPECT_EQ(read(ram, o, R::path_turn), c.target);
        EXPECT_EQ(read(ram, p, R::action), 0x53);
        // The participant enters 0x53 at step 2, while the opponent keeps its action and only
        // moves on to step 3.
        EXPECT_EQ(read(ram, p, R::step), 2);
        EXPECT_EQ(read(ram, o, R::action), 0x29);
        EXPECT_EQ(read(ram, o, R::step), 3);
        EXPECT_EQ(read(ram, o, R::opponent), 0);
        EXPECT_EQ(read(ram, o, R::first_link), 0);
        EXPECT_EQ(read(ram, p, R::first_held), kNobody);
        // Both are linked but neither drives: 0x4000000 stays clear on both sides and nobody is
        // held, unlike the paired starts.
        EXPECT_EQ(read(ram, p, R::flags_b) & 0x6000000u, 0x2000000u);
        EXPECT_EQ(read(ram, o, R::flags_b) & 0x6000000u, 0x2000000u);
        EXPECT_EQ(read(ram, p, R::flags_a) & xlate::bits(FlagsA::guard), xlate::bits(FlagsA::guard));
    }
    // Past its second step, on the edge or too far: nothing.
    for (int k = 0; k < 3; k++) {
        SetUp();
        write(ram, o, R::flags_b, bits({k == 1 ? FlagsB::edge_zone : FlagsB::inside}));
        write(ram, o, R::action, int16_t{0x29});
        // One condition fails for each k: step 2 for k = 0, the edge zone for k = 1, and a
        // distance of exactly the planted limit of 100 for k = 2.
        write(ram, o, R::step, int16_t{k == 0 ? 2 : 0});
        relation(k == 2 ? 100.0f : kNear, 0);
        EXPECT_EQ(check(0x800BADA4, 0x0008, kRelation), 0u) << k;
        EXPECT_EQ(read(ram, o, R::action), 0x29);
    }
}

// The strike toward an opponent outside starts 0x58 within an eighth of a
// turn of the side's diagonal heading; the edge moves 0x59 and 0x5B by
// ability and mask, 0x5B also under the rules' bit 4.
TEST_F(StartChecks, StrikesFromTheEdges) {
    // This function takes five arguments. The first four go in registers and the edges, the fifth,
    // on the stack.
    const auto strike = [&](uint16_t held, uint16_t pressed, uint16_t edges) {
        xlate::test::CallArgs a = regs(p, o, held, pressed);
        a.stack = {edges};
        return xlate::test::call(func_800B93F0, ram, a).v0_u32();
    };
    // An eighth of a turn is 512. The opponent stands straight along z, at heading 0, so a
    // diagonal of 512 or -512 is just within the limit and 513 just outside it.
    for (const auto& [heading, started] : {std::pair{512, true}, std::pair{513, false}, std::pair{-512, true}}) {
        SCOPED_TRACE(heading);
        SetUp();
        place(p, 0.0f, 0.0f);
        place(o, 0.0f, 30.0f);
        write(ram, o, R::flags_b, bits({FlagsB::outside}));
        // All four diagonals get the same heading, so the result does not depend on which side the
        // strike picks.
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, static_cast<uint32_t>(heading));
        }
        EXPECT_EQ(strike(0, 0x8000, 0x0800), started ? 1u : 0u);
        EXPECT_EQ(read(ram, p, R::action), started ? 0x58 : kStanding);
    }
    struct Case {
        const char* name;
        uint32_t ability;
        bool no_outside_count;
        uint16_t held, edges;
        int16_t want;
    };
    // 0x59 needs the first side mask both held and among the edges, and the rule forbids it. 0x5B
    // needs only the second mask among the edges, with nothing held, and starts under the rule as
    // well.
    const Case cases[] = {
        {"0x59", 0x10000, false, 0x0100, 0x0100, 0x59},
        {"0x59 without the held side", 0x10000, false, 0x0200, 0x0100, kStanding},
        {"0x59 under the rule", 0x10000, true, 0x0100, 0x0100, kStanding},
        {"0x5B", 0x100000, false, 0, 0x0200, 0x5B},
        {"0x5B under the rule", 0x100000, true, 0, 0x0200, 0x5B},
        {"0x5B without its edge", 0x100000, true, 0, 0x0100, kStanding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Two bytes in is the entry of side 1, the arena_side given below.
        ram.set_u16(rom::kStartSideMasks.address + 2, 0x0100);
        ram.set_u16(rom::kStartSecondSideMasks.address + 2, 0x0200);
        write(ram, p, R::flags_b, bits({FlagsB::edge_zone}));
        write(ram, p, R::arena_side, int16_t{1});
        abilities(c.ability);
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_b,
              static_cast<uint16_t>(c.no_outside_count ? 0x04 : 0));
        EXPECT_EQ(strike(c.held, 0x8000, c.edges), c.want != kStanding ? 1u : 0u);
        EXPECT_EQ(read(ram, p, R::action), c.want);
    }
}

// A side outside 0..3 allows nothing, however the words beside the four
// masks read: each row plants all directions in the word its side would
// reach past (or before) the table.
TEST_F(StartChecks, ASideOutsideTheFourMasksAllowsNothing) {
    struct Case {
        const char* name;
        int16_t side;
        uint32_t beside;
        std::function<uint32_t()> run;
    };
    // The same buttons, edges and ability that start 0x59 from a valid side, so here only the side
    // can be what prevents it.
    const auto strike_59 = [&] {
        abilities(0x10000);
        xlate::test::CallArgs a = regs(p, o, 0x0100, 0x8000);
        a.stack = {0x0100};
        return xlate::test::call(func_800B93F0, ram, a).v0_u32();
    };
    // The start is read from the run_again bit and not from the result register.
    const auto from_edge = [&] {
        write(ram, o, R::flags_b, 0u);
        xlate::test::call(func_800BA694, ram, regs(p, o, 0x0100, kRelation));
        return run_again(p) ? 1u : 0u;
    };
    const auto edge_corner = [&] {
        // Replaces the flags the loop wrote, because this check is tried with a full meter as well
        // as the edge zone.
        write(ram, p, R::flags_b, bits({FlagsB::edge_zone, FlagsB::meter_full}));
        return xlate::test::call(func_800BA1E8, ram, regs(p, 0x0004, 0x0100, 0x0100)).v0_u32();
    };
    // Four masks of two bytes end at offset 8, where side 4 would read; side -1 would read two
    // bytes before the first.
    const Case cases[] = {
        {"edge strike, side 4", 4, rom::kStartSideMasks.address + 8, strike_59},
        {"edge strike, side -1", -1, rom::kStartSideMasks.address - 2, strike_59},
        {"from the edge, side 4", 4, rom::kStartSecondSideMasks.address + 8, from_edge},
        {"corner from the edge, side 4", 4, rom::kEdgeCornerMasks.address + 8, edge_corner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write(ram, p, R::flags_b, bits({FlagsB::edge_zone}));
        write(ram, p, R::arena_side, c.side);
        // With all bits set, the word would match whatever direction is tested, so a check that
        // read it would start its action.
        ram.set_u16(c.beside, 0xFFFF);
        EXPECT_EQ(c.run(), 0u);
        EXPECT_EQ(read(ram, p, R::action), kStanding);
    }
}

// Action 0x54 from inside by the eight-way code's mask, and from the edge
// zone by the first side mask unless the rules' bit 4 is set.
TEST_F(StartChecks, EdgeMovesAndTheRulesOutsideCount) {
    // Plants the direction 0x0800 in both tables, for code 1 of the eight-way masks and for side
    // 0, so one input serves both halves of the test.
    const auto masks = [&] {
        ram.set_u16(rom::kEightWayDirectionMasks.address + 2 * 1, 0x0800); // code 1, up
        ram.set_u16(rom::kStartSideMasks.address, 0x0800);
    };
    const auto move = [&](uint16_t held, uint16_t edges) {
        return xlate::test::call(func_800B9A94, ram, regs(p, held, 0x0008, edges)).v0_u32();
    };
    for (const bool rule : {false, true}) {
        SCOPED_TRACE(rule);
        SetUp();
        masks();
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_b, static_cast<uint16_t>(rule ? 0x04 : 0));
        // Inside the ring the rule makes no difference and the move starts either way.
        EXPECT_EQ(move(0x0800, 0x0800), 1u);
        EXPECT_EQ(read(ram, p, R::action), 0x54);
        EXPECT_EQ(read(ram, p, R::target_side), 0);
        SetUp();
        masks();
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_b, static_cast<uint16_t>(rule ? 0x04 : 0));
        write(ram, p, R::flags_b, bits({FlagsB::edge_zone}));
        write(ram, p, R::arena_side, int16_t{0});
        EXPECT_EQ(move(0x0800, 0x0800), rule ? 0u : 1u);
        EXPECT_EQ(read(ram, p, R::action), rule ? kStanding : 0x54);
    }
}

// A record in the corner's action counts only while it holds a participant;
// the participant's own record is among those scanned.
TEST_F(StartChecks, TheCornerIsFreeUnlessAPresentRecordTakesIt) {
    struct Case {
        const char* name;
        uint32_t who;
        int16_t slot, action, target;
        uint32_t free;
    };
    // A record blocks the corner when it holds a participant, is in action 9 or 0x13 and targets
    // the same corner. Each free row drops one of these: the action, the participant (slot code
    // -1) or the corner.
    const Case cases[] = {
        {"nobody there", 2, 0x101, kStanding, 1, 1}, {"another in action 9", 2, 0x101, 9, 1, 0},
        {"another in 0x13", 3, 0x101, 0x13, 1, 0},   {"an empty record", 2, -1, 9, 1, 1},
        {"another corner", 2, 0x101, 9, 2, 1},       {"the participant itself", 0, 0x101, 9, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Clears the targets of all four records, so that none left by the set-up can take corner
        // 1 by chance.
        for (uint32_t k = 0; k < 4; k++) {
            write(ram, record(k), R::target_side, int16_t{-1});
        }
        write(ram, p, R::target_side, int16_t{1});
        // Written after the participant's own target. In the last row both are record 0, which
        // then blocks itself through action 9.
        write(ram, record(c.who), R::slot_code, c.slot);
        write(ram, record(c.who), R::action, c.action);
        write(ram, record(c.who), R::target_side, c.target);
        EXPECT_EQ(xlate::test::call(func_800BB194, ram, regs(p)).v0_u32(), c.free);
    }
}

// A stick value of 0 returns 0 without the effect. A value of 1 starts action 0x16, and the effect
// count goes from 0 to 1 across the two calls.
TEST_F(StartChecks, TheStickStartsTheStickMove) {
    EXPECT_EQ(xlate::test::call(func_800BB134, ram, regs(p, 0)).v0_u32(), 0u);
    EXPECT_EQ(effects(), 0u);
    EXPECT_EQ(xlate::test::call(func_800BB134, ram, regs(p, 1)).v0_u32(), 1u);
    EXPECT_EQ(read(ram, p, R::action), 0x16);
    EXPECT_TRUE(run_again(p));
    EXPECT_EQ(effects(), 1u);
}

} // namespace
} // namespace brx::match::test
