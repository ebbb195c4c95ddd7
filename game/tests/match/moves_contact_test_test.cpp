// The candidate filter as one table over its selectors and the flags it
// reads, and the body-point contact test at its boundaries: the active
// window, the postures, the 180.0 pre-check, every strike-point code's start
// and end points with their radii, the carried object's circle, the selectors
// that test nothing or everything, ties and codes outside 1..19.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/engine/vector_records.h"
#include "game/match/carried_object_records.h"
#include "game/match/effect_slot_records.h"
#include "game/match/moves/contact_test.h"
#include "game/match/participant_records.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::kMatchRules;
using engine::MatchRules;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// The three zone bits lie in flags_b. The filter reads them as bits to admit or exclude, and the
// contact test compares them between the two sides.
constexpr uint32_t kInside = 0x04;
constexpr uint32_t kEdge = 0x08;
constexpr uint32_t kOutside = 0x10;
// A flag in flags_b, not an action number.
constexpr uint32_t kMoving = 0x4000;
// Strike selectors turn away a participant with this bit, and catching selectors accept nobody
// without it.
constexpr uint32_t kTakeable = 0x10000;
constexpr uint16_t kTeams = 0x200;
// Scratch memory for the filter's answer: four bytes, with participant indices first and 0xFF
// after them.
constexpr uint32_t kList = 0x80320000;
constexpr std::array<uint8_t, 4> kEmpty = {0xFF, 0xFF, 0xFF, 0xFF};

// Both fixtures use this. Entries 0 and 1 of the play record's timing are the first and last frame
// of the active window.
void set_window(xlate::test::Rdram& ram, uint32_t r, int16_t frame, uint8_t first, uint8_t last) {
    write(ram, r, R::frame, frame);
    write(ram, R::play.at(r), engine::AnimPlayRecord::timing, 0, first);
    write(ram, R::play.at(r), engine::AnimPlayRecord::timing, 1, last);
}

// ---- The candidate filter ---------------------------------------------------

struct Who {
    // a and b are the flags_a and flags_b words. The defaults make a participant that an ordinary
    // strike admits, so a row spells out what should keep one out.
    uint32_t a = 0;
    uint32_t b = kInside;
    int16_t action = 0x27;
    bool present = true;
};

// One row may serve several selectors that must give the same list. The entry of who at the
// mover's index matters too, because some rules read the mover's own zone.
struct FilterCase {
    const char* name;
    std::vector<int16_t> selectors;
    std::array<Who, 4> who{};
    uint32_t mover = 0;
    uint32_t descriptor = 0; // the mover's +0x24
    int16_t frame = 5;       // in the window 3..7
    bool teams = false;
    // -1 means that the mover is linked to nobody.
    int8_t linked = -1; // the mover's +0x343
    // Written in each run, but it has an effect only when the team rule is on and the selector is
    // 0.
    uint8_t team_mate = 2;
    // Its default is four zeros, which is no valid answer, so each row has to state its list.
    std::array<uint8_t, 4> want{};
};

// Calls the filter alone, without geometry, so what the list holds depends on flags, actions and
// indices.
class CandidateFilter : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
    }
    // Writes the row into memory, calls the filter for one selector and returns the four list
    // bytes.
    std::array<uint8_t, 4> run(const FilterCase& c, int16_t selector) {
        for (uint32_t i = 0; i < kParticipants; i++) {
            const Who& w = c.who[i];
            write(ram, record(i), R::flags_a, w.a);
            write(ram, record(i), R::flags_b, w.b);
            write(ram, record(i), R::action, w.action);
            // An absent participant has slot code -1. It must be left out however well its flags
            // fit.
            write(ram, record(i), R::slot_code, static_cast<int16_t>(w.present ? 0x101 : -1));
        }
        const uint32_t m = record(c.mover);
        write(ram, m, R::contact_descriptor, c.descriptor);
        write(ram, m, R::opponent, c.linked);
        write(ram, m, R::partner, c.team_mate);
        // The window is 3..7 in every row; the row moves the frame instead.
        set_window(ram, m, c.frame, 3, 7);
        write(ram, kMatchRules.address, MatchRules::type_a, c.teams ? kTeams : uint16_t{0});
        for (uint32_t k = 0; k < 4; k++) {
            // 0x5A is neither an index nor 0xFF, so a list byte that the filter fails to write
            // shows up in the comparison.
            ram.set_u8(kList + k, 0x5A);
        }
        // The selector is sign-extended into its register, so -1 arrives as a negative number and
        // not as 65535.
        xlate::test::call(func_800CA318, ram, regs(m, xlate::test::sx(selector), kList));
        // The mover is never listed, so at most three indices appear and the last byte is 0xFF.
        return {ram.u8(kList), ram.u8(kList + 1), ram.u8(kList + 2), ram.u8(kList + 3)};
    }
};

TEST_F(CandidateFilter, EachSelectorAdmitsByItsFlagsActionTeamRuleAndLink) {
    // These are flags_a bits. The row names quote sums of them: 0x80C is 0x800, 0x8 and 0x4
    // together, and 0x14 is 0x10 and 0x4.
    constexpr uint32_t kGuard = 0x4, kA8 = 0x8, kHolder = 0x800, kAttacking = 0x10;
    // Selectors that behave alike share a list, so a selector that leaves its group fails under
    // its own number.
    const std::vector<int16_t> strike = {1, 3, 8, 11};
    const std::vector<int16_t> catching = {2, 4, 9, 12};
    // These change their rule with the frame. In the window 3..7, frames 3 to 6 strike and exclude
    // a participant who can be taken; frame 7 catches and accepts no other. Frames 2 and 8 admit
    // nobody.
    const std::vector<int16_t> windowed = {5, 6, 7, 10};
    // For selector 0 the mover's descriptor picks the rule: 0 is an ordinary strike, 0x4 a hold
    // strike and 0x2000 a special one; with 0x4 and 0x2000 both set, nobody standing still is
    // admitted. The linked participant changes places with the first entry and the rest do not
    // shift: {1, 2, 3} linked to 3 gives {3, 2, 1}, not {3, 1, 2}.
    const FilterCase cases[] = {
        {.name = "the others in index order", .selectors = {0}, .want = {1, 2, 3, 0xFF}},
        {.name = "the mover itself never",
         .selectors = {0, 1, 14},
         .mover = 2,
         .team_mate = 2,
         .want = {0, 1, 3, 0xFF}},
        {.name = "an empty slot",
         .selectors = {0, 2},
         .who = {Who{}, Who{.b = kInside | kTakeable}, Who{.present = false}, Who{.b = kTakeable}},
         .want = {1, 3, 0xFF, 0xFF}},
        {.name = "ordinary strike: A 0x80C excludes, no B bit admits nothing",
         .selectors = {0},
         .who = {Who{}, Who{.a = kGuard}, Who{.a = kA8}, Who{.a = kHolder}},
         .want = kEmpty},
        {.name = "ordinary strike: no B bit",
         .selectors = {0},
         .who = {Who{.b = 0}, Who{.b = 0}, Who{.b = kOutside}, Who{.b = 0x80000000}},
         .want = {2, 3, 0xFF, 0xFF}},
        {.name = "ordinary strike: action 0x3F whatever its flags",
         .selectors = {0},
         .who = {Who{}, Who{.a = kGuard | kHolder, .b = 0, .action = 0x3F}, Who{.b = 0}, Who{.b = 0, .action = 0x3E}},
         .want = {1, 0xFF, 0xFF, 0xFF}},
        {.name = "ordinary strike from inside: outside excluded unless in 0x3F",
         .selectors = {0},
         .who = {Who{}, Who{.b = kEdge}, Who{.b = kOutside}, Who{.b = kOutside, .action = 0x3F}},
         .want = {1, 3, 0xFF, 0xFF}},
        {.name = "ordinary strike from the edge zone: outside admitted",
         .selectors = {0},
         .who = {Who{.b = kEdge}, Who{.b = kEdge}, Who{.b = kOutside}, Who{.a = kGuard}},
         .want = {1, 2, 0xFF, 0xFF}},
        {.name = "hold strike: moving only, the edge zone excluded, 0x3F no exception",
         .selectors = {0},
         .who = {Who{}, Who{.b = kMoving}, Who{.b = kEdge | kMoving}, Who{.b = kEdge | kMoving, .action = 0x3F}},
         .descriptor = 0x4,
         .want = {1, 0xFF, 0xFF, 0xFF}},
        {.name = "hold strike: a participant standing still",
         .selectors = {0},
         .descriptor = 0x4 | 0x2000,
         .want = kEmpty},
        {.name = "special strike: edge zone and outside excluded, 0x3F no exception",
         .selectors = {0},
         .who = {Who{}, Who{.b = kMoving}, Who{.b = kEdge}, Who{.b = kOutside, .action = 0x3F}},
         .descriptor = 0x2000,
         .want = {1, 0xFF, 0xFF, 0xFF}},
        {.name = "team rule skips the team-mate of selector 0",
         .selectors = {0},
         .teams = true,
         .want = {1, 3, 0xFF, 0xFF}},
        {.name = "team rule: the team-mate in 0x3F skipped too",
         .selectors = {0},
         .who = {Who{}, Who{}, Who{.b = 0, .action = 0x3F}, Who{}},
         .teams = true,
         .want = {1, 3, 0xFF, 0xFF}},
        {.name = "team rule leaves the other selectors alone",
         .selectors = {1, 13, 14},
         .teams = true,
         .want = {1, 2, 3, 0xFF}},
        {.name = "linked at position 0 stays", .selectors = {0}, .linked = 1, .want = {1, 2, 3, 0xFF}},
        {.name = "linked at position 1 swapped to the front", .selectors = {0}, .linked = 2, .want = {2, 1, 3, 0xFF}},
        {.name = "linked at position 2 swapped with the first",
         .selectors = {0, 1},
         .linked = 3,
         .want = {3, 2, 1, 0xFF}},
        {.name = "linked but not admitted",
         .selectors = {0},
         .who = {Who{}, Who{}, Who{}, Who{.a = kGuard}},
         .linked = 3,
         .want = {1, 2, 0xFF, 0xFF}},
        {.name = "linked is the mover", .selectors = {0}, .linked = 0, .want = {1, 2, 3, 0xFF}},
        {.name = "strike selectors: A 0x14 and B 0x10000 exclude, 0x80C does not",
         .selectors = strike,
         .who = {Who{}, Who{.a = kAttacking}, Who{.b = kInside | kTakeable}, Who{.a = kHolder | kA8, .b = kOutside}},
         .want = {3, 0xFF, 0xFF, 0xFF}},
        {.name = "strike selectors: no exception for 0x3F",
         .selectors = strike,
         .who = {Who{}, Who{.a = kGuard, .action = 0x3F}, Who{.b = 0, .action = 0x3F}, Who{}},
         .want = {3, 0xFF, 0xFF, 0xFF}},
        {.name = "catching selectors: only B 0x10000, A 0x14 excludes",
         .selectors = catching,
         .who = {Who{}, Who{}, Who{.b = kTakeable}, Who{.a = kGuard, .b = kTakeable}},
         .want = {2, 0xFF, 0xFF, 0xFF}},
        {.name = "window selectors inside the window strike",
         .selectors = windowed,
         .who = {Who{}, Who{}, Who{.b = kTakeable}, Who{}},
         .frame = 3,
         .want = {1, 3, 0xFF, 0xFF}},
        {.name = "window selectors one frame before the last strike",
         .selectors = windowed,
         .who = {Who{}, Who{}, Who{.b = kTakeable}, Who{}},
         .frame = 6,
         .want = {1, 3, 0xFF, 0xFF}},
        {.name = "window selectors on the last frame catch",
         .selectors = windowed,
         .who = {Who{}, Who{}, Who{.b = kTakeable}, Who{}},
         .frame = 7,
         .want = {2, 0xFF, 0xFF, 0xFF}},
        {.name = "window selectors before the window",
         .selectors = windowed,
         .who = {Who{}, Who{}, Who{.b = kTakeable}, Who{}},
         .frame = 2,
         .want = kEmpty},
        {.name = "window selectors after the window",
         .selectors = windowed,
         .who = {Who{}, Who{}, Who{.b = kTakeable}, Who{}},
         .frame = 8,
         .want = kEmpty},
        {.name = "selector 13 admits action 0x67 whatever its flags",
         .selectors = {13},
         .who = {Who{}, Who{.a = kAttacking, .b = 0, .action = 0x67}, Who{.a = kGuard}, Who{.b = kTakeable}},
         .want = {1, 3, 0xFF, 0xFF}},
        {.name = "selector 14 excludes B 0x18",
         .selectors = {14},
         .who = {Who{}, Who{.b = kEdge}, Who{.b = kOutside}, Who{.b = kInside}},
         .want = {3, 0xFF, 0xFF, 0xFF}},
        {.name = "selector 15 excludes B 0x14",
         .selectors = {15},
         .who = {Who{}, Who{.b = kEdge}, Who{.b = kOutside}, Who{.b = kInside}},
         .want = {1, 0xFF, 0xFF, 0xFF}},
        {.name = "selector 16 excludes B 0xC",
         .selectors = {16},
         .who = {Who{}, Who{.b = kEdge}, Who{.b = kOutside}, Who{.b = kInside}},
         .want = {2, 0xFF, 0xFF, 0xFF}},
        {.name = "selectors outside 0..16 admit nobody", .selectors = {17, -1, 0x7FFF}, .linked = 1, .want = kEmpty},
    };
    for (const FilterCase& c : cases) {
        for (const int16_t s : c.selectors) {
            // A row runs once for each selector, so its name alone would not tell which run
            // failed.
            SCOPED_TRACE(std::string(c.name) + ", selector " + std::to_string(s));
            EXPECT_EQ(run(c, s), c.want);
        }
    }
}

// ---- The contact test -------------------------------------------------------

constexpr float kFar = -100.0f;
// The two target points have different radii, so a reach measured with the wrong point's radius
// misses its bound.
constexpr float kTargetRadius = 2.0f;       // the candidate's point 1
constexpr float kSecondTargetRadius = 3.0f; // its point 5
// 60 keeps the two points apart: the longest reaches are 19 + 2 and 19 + 3, so no probe can touch
// both.
constexpr float kSecondTargetZ = 60.0f;

// Mover 0 strikes at participant 1, whose centre is at (0, 0) and point 5 at
// (0, 60); every point of the mover lies at (-100, -100), within 180.0 of
// that centre but out of every reach. The mover's radius of point k is k.
class ContactTest : public MatchFixture {
protected:
    // Builds a scene in which nothing touches. A test then moves one point into reach, and a hit
    // can be traced to that point.
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        brx::test::write_four_participants(ram);
        for (uint32_t i : {2u, 3u}) {
            // Empty slots keep 2 and 3 off the candidate list, leaving 1 as the sole target. The
            // tie test fills slot 2 again.
            write(ram, record(i), R::slot_code, int16_t{-1});
        }
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::opponent, int8_t{-1});
            write(ram, record(i), R::flags_b, kInside);
            for (uint32_t k = 0; k < 23; k++) {
                // Radius k for point k makes each strike-point code recognizable by its reach. The
                // others get 1.0, and participant 1's two target points are overwritten just
                // below.
                write(ram, kBodyPointRadii.at(i), BodyPointRadii::radius, k, i == 0 ? static_cast<float>(k) : 1.0f);
            }
        }
        write(ram, kBodyPointRadii.at(1), BodyPointRadii::radius, 1, kTargetRadius);
        write(ram, kBodyPointRadii.at(1), BodyPointRadii::radius, 5, kSecondTargetRadius);
        scatter(0, kFar, kFar);
        // The order matters: scatter() moves all points of participant 1 away, and the two puts
        // then bring back the pair that can be hit.
        scatter(1, 500.0f, 500.0f);
        put(1, false, 1, 0.0f, 0.0f);
        put(1, false, 5, 0.0f, kSecondTargetZ);
        set_window(ram, mover(), 5, 3, 7);
        // Three equal codes leave one strike point in play, number 17, whose start and end are the
        // same.
        codes({17, 17, 17});
    }
    static uint32_t mover() { return record(0); }
    // The codes are signed, but memory takes them as bytes, so -1 is stored as 0xFF and has to be
    // read back with its sign.
    void codes(std::array<int8_t, 3> v) {
        for (uint32_t k = 0; k < 3; k++) {
            write(ram, xlate::address_of(mover(), R::move), MoveParameters::contact_parts, k,
                  static_cast<uint8_t>(v[k]));
        }
    }
    // Every point of both arrays of participant i at (x, z).
    void scatter(uint32_t i, float x, float z) {
        for (uint32_t k = 0; k < kBodyPointCount; k++) {
            put(i, false, k, x, z);
            put(i, true, k, x, z);
        }
    }
    // The two arrays hold the same point numbers at different addresses, and second picks between
    // them. Height comes last with a default because just one test varies it.
    void put(uint32_t i, bool second, uint32_t k, float x, float z, float y = 0.0f) {
        const uint32_t p = second ? R::second_body_points.at(record(i), k) : R::body_points.at(record(i), k);
        engine::write_vec3f(ram, p, {x, y, z});
    }
    // Returns the index of the participant touched, or -1 for none. The default selector 1 is a
    // plain strike.
    int32_t test(int16_t selector = 1) {
        return xlate::test::call(func_800C98B8, ram, regs(mover(), xlate::test::sx(selector))).v0_s32();
    }
};

TEST_F(ContactTest, TheWindowIsInclusiveAndOutsideItNothingIsBuilt) {
    // Point 17 lies right on the target's centre, so the geometry always hits and the frame alone
    // decides.
    put(0, false, 17, 0.0f, 0.0f);
    struct Case {
        int16_t frame;
        uint8_t first, last;
        int32_t want;
    };
    // Besides both ends of 3..7, the table covers a window of one frame, a negative frame, and
    // 255, which must count as 255 and not as -1 when the window byte is read.
    const Case cases[] = {
        {3, 3, 7, 1}, {7, 3, 7, 1}, {2, 3, 7, -1}, {8, 3, 7, -1}, {0, 0, 0, 1}, {-1, 0, 7, -1}, {255, 0, 255, 1},
    };
    constexpr uint32_t kBelowStack = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        set_window(ram, mover(), c.frame, c.first, c.last);
        // The registers are made once and passed on, so the stack pointer used for the fill is the
        // one the call starts from.
        const xlate::test::CallArgs r = regs(mover(), 1);
        const auto sp = static_cast<uint32_t>(r.sp);
        for (uint32_t k = 0; k < kBelowStack; k++) {
            // Fills the memory below the stack pointer, where the call would put its locals, with
            // a known byte.
            ram.set_u8(sp - kBelowStack + k, 0xA5);
        }
        EXPECT_EQ(xlate::test::call(func_800C98B8, ram, r).v0_s32(), c.want);
        uint32_t written = 0;
        for (uint32_t k = 0; k < kBelowStack; k++) {
            written += ram.u8(sp - kBelowStack + k) != 0xA5 ? 1 : 0;
        }
        // Outside the window the call must return before it writes anything there, so the early
        // exit is checked as well as the -1.
        EXPECT_EQ(written != 0, c.want != -1) << "the list and points are built on the stack only in the window";
    }
}

TEST_F(ContactTest, PostureFlagsPairInsideWithEdgeTheEdgeWithAllAndOutsideWithOutside) {
    put(0, false, 17, 0.0f, 0.0f);
    // The first entry has no zone bit at all; such a participant can neither strike nor be struck.
    const uint32_t postures[] = {0, kInside, kEdge, kOutside};
    // want[mover][candidate]
    const bool want[4][4] = {
        {false, false, false, false},
        {false, true, true, false},
        {false, true, true, true},
        {false, false, false, true},
    };
    for (uint32_t m = 0; m < 4; m++) {
        for (uint32_t c = 0; c < 4; c++) {
            SCOPED_TRACE(std::to_string(postures[m]) + " against " + std::to_string(postures[c]));
            write(ram, record(0), R::flags_b, postures[m]);
            // The added bit keeps the word from being zero when the posture is 0. The filter
            // admits nobody without a flags_b bit, so without it the -1 would say nothing about
            // the posture rule.
            write(ram, record(1), R::flags_b, postures[c] | kMoving);
            // The table is not symmetric: a mover on the edge reaches a candidate outside, but one
            // outside does not reach the edge.
            EXPECT_EQ(test(), want[m][c] ? 1 : -1);
        }
    }
}

TEST_F(ContactTest, ThePreCheckReachesExactly180AndTheReachExactlyTheDistance) {
    // Point 17's reach is 17 + 2 = 19.
    struct Case {
        const char* name;
        float centre_x, point_x;
        int32_t want;
    };
    // In the first two rows the point is exactly 19 from the centre: 180 - 161, and 180.015625 -
    // 161.015625. So the second can fail only by the pre-check. The excess is 1/64, which a float
    // holds exactly, so no rounding blurs the bound.
    const Case cases[] = {
        {"180.0 apart, the point at its reach", 180.0f, 161.0f, 1},
        {"just beyond 180.0, the point at its reach", 180.015625f, 161.015625f, -1},
        {"the point just beyond its reach", 0.0f, 19.015625f, -1},
        {"the point at its reach on the other side", 0.0f, -19.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mover's point 1 is its centre, from which the 180.0 is measured. Point 17 is placed
        // separately, so the two distances vary independently.
        put(0, false, 1, 0.0f, 0.0f);
        put(1, false, 1, c.centre_x, 0.0f);
        // Point 5 goes far away so that a hit can come only from the centre.
        put(1, false, 5, c.centre_x, 500.0f);
        put(0, false, 17, c.point_x, 0.0f);
        EXPECT_EQ(test(), c.want);
    }
}

// Code v strikes from S to E (points of the first array unless marked): a
// test point at S reaches the candidate's centre from v + 2 away, one at E
// its point 5 from v + 3 away, and neither a little farther.
TEST_F(ContactTest, EachStrikePointCodeTestsItsStartAndEndWithItsRadius) {
    struct Row {
        int8_t code;
        bool second;
        uint32_t start, end;
    };
    // Codes whose start and end are the same point use the first array, and those with two
    // different points use the second.
    const Row rows[] = {
        {1, false, 1, 1},   {2, false, 2, 2},    {3, false, 3, 3},    {4, false, 4, 4},   {5, false, 5, 5},
        {6, true, 6, 8},    {7, true, 7, 6},     {8, false, 8, 8},    {9, false, 9, 9},   {10, false, 10, 10},
        {11, true, 11, 9},  {12, true, 12, 11},  {13, true, 13, 15},  {14, true, 14, 13}, {15, false, 15, 15},
        {16, true, 16, 17}, {17, false, 17, 17}, {18, false, 18, 18}, {19, true, 19, 16},
    };
    constexpr float kBeyond = 0.25f;
    for (const Row& r : rows) {
        // The same code in all three places leaves no other strike point that could cause the hit.
        codes({r.code, r.code, r.code});
        // The radius is that of the start point, at the end as well: code 6 ends at point 8 but
        // reaches with 6.
        const auto v = static_cast<float>(r.code);
        struct Probe {
            const char* what;
            uint32_t point;
            float x, z;
            int32_t want;
        };
        // For code 6 the start touches the centre from x = 8, which is 6 + 2, and misses at 8.25.
        // It touches point 5 from z = 69, which is 60 + 6 + 3. The end is probed from the negative
        // side of the centre at the same distance.
        const Probe probes[] = {
            {"S at the centre's reach", r.start, v + kTargetRadius, 0.0f, 1},
            {"S beyond the centre's reach", r.start, v + kTargetRadius + kBeyond, 0.0f, -1},
            {"S at point 5's reach", r.start, 0.0f, kSecondTargetZ + v + kSecondTargetRadius, 1},
            {"E at the centre's reach", r.end, -(v + kTargetRadius), 0.0f, 1},
            {"E at point 5's reach", r.end, 0.0f, kSecondTargetZ + v + kSecondTargetRadius, 1},
            {"E beyond point 5's reach", r.end, 0.0f, kSecondTargetZ + v + kSecondTargetRadius + kBeyond, -1},
        };
        for (const Probe& p : probes) {
            SCOPED_TRACE(std::to_string(r.code) + ": " + p.what);
            // Sends the previous probe's point away again, so exactly one point is near the
            // target.
            scatter(0, kFar, kFar);
            put(0, r.second, p.point, p.x, p.z);
            EXPECT_EQ(test(), p.want);
        }
        SCOPED_TRACE(std::to_string(r.code) + ": the other array's points");
        scatter(0, kFar, kFar);
        // The start point's number in the wrong array, placed right on the centre, must not count.
        put(0, !r.second, r.start, 0.0f, 0.0f);
        EXPECT_EQ(test(), -1);
    }
}

TEST_F(ContactTest, HeightsAreIgnored) {
    // The point is 1000 above the target, but x and z agree, and only those two are measured.
    put(0, false, 17, 0.0f, 0.0f, 1000.0f);
    EXPECT_EQ(test(), 1);
}

TEST_F(ContactTest, EachOfTheThreeCodesIsTested) {
    put(0, false, 4, 0.0f, 0.0f);
    // Code 4 takes each of the three places in turn, while point 17 stays out of reach.
    for (const auto& c : {std::array<int8_t, 3>{4, 17, 17}, {17, 4, 17}, {17, 17, 4}}) {
        codes(c);
        EXPECT_EQ(test(), 1);
    }
    // The same scene without code 4 gives no hit, so the hits above came from that code.
    codes({17, 18, 2});
    EXPECT_EQ(test(), -1);
}

TEST_F(ContactTest, SelectorsTwoAndFourTakeTheFirstListedAndOthersTestNothing) {
    // Nobody in reach, nor in a posture to be struck; 1 can be taken.
    scatter(1, 1000.0f, 1000.0f);
    // No zone bit on the mover rules out any contact by posture, so selectors 2 and 4 can succeed
    // only by skipping that rule and the distances.
    write(ram, record(0), R::flags_b, 0u);
    write(ram, record(1), R::flags_b, kTakeable);
    EXPECT_EQ(test(2), 1);
    EXPECT_EQ(test(4), 1);
    // A strike selector finds nobody here, since the filter turns away a participant who can be
    // taken.
    EXPECT_EQ(test(1), -1);
    // Standing inside the mover: the selectors outside 1..16 still touch nobody.
    scatter(1, kFar, kFar);
    write(ram, record(0), R::flags_b, kInside);
    write(ram, record(1), R::flags_b, kInside);
    put(0, false, 17, kFar, kFar);
    // The control: with a selector that strikes, this same scene is a hit, so the two misses that
    // follow are due to their selectors.
    EXPECT_EQ(test(1), 1);
    // The filter does admit candidates for selector 0, but the contact test has no strike for it.
    EXPECT_EQ(test(0), -1);
    EXPECT_EQ(test(17), -1);
}

TEST_F(ContactTest, TheLinkedParticipantWinsATie) {
    // Fills the slot emptied in SetUp, which makes 2 a candidate next to 1.
    write(ram, record(2), R::slot_code, int16_t{0x303});
    scatter(2, 500.0f, 500.0f);
    // Both candidates now have their points at the same places, so neither is nearer.
    put(2, false, 1, 0.0f, 0.0f);
    put(2, false, 5, 0.0f, kSecondTargetZ);
    put(0, false, 17, 0.0f, 0.0f);
    // On equal distance the first in the list wins, which is 1 in index order.
    EXPECT_EQ(test(), 1);
    write(ram, mover(), R::opponent, int8_t{2});
    // Being linked moves 2 to the front of the filter's list, and the tie then falls to it.
    EXPECT_EQ(test(), 2);
}

// The carried object's circle: outline points 10 and 30 ahead of the
// mover's centre at (0, 0), so centre (20, 0) and radius 10.
TEST_F(ContactTest, SelectorThreeTestsTheCarriedObjectsCircle) {
    // Participant 0 carries the object in effect slot 2, so the outline written below belongs to
    // that slot.
    write(ram, kCarriedObjectOf.at(0), CarriedObjectIndex::record, int8_t{2});
    const uint32_t slot = kEffectSlotRecords.at(2);
    write(ram, slot, EffectSlot::point_count, uint8_t{2});
    // The circle comes from the two outline points, 10 and 30 away: its centre is midway at 20 and
    // its radius is half their distance, 10.
    engine::write_vec3f(ram, EffectSlot::points.at(slot, 0), {-10.0f, 0.0f, 0.0f});
    engine::write_vec3f(ram, EffectSlot::points.at(slot, 1), {-30.0f, 0.0f, 0.0f});
    put(0, false, 1, 0.0f, 0.0f);
    struct Case {
        const char* name;
        float centre_x;
        float second_x, second_z;
        int32_t want;
    };
    // The reach is the circle's radius plus the target point's. The centre at x = 32 is 12 from
    // 20, just 10 + 2, and point 5 at z = 13 is just 10 + 3. In each row the point not under test
    // is placed out of reach.
    const Case cases[] = {
        {"the centre at the reach 10 + 2", 32.0f, 500.0f, 500.0f, 1},
        {"the centre just beyond it", 32.015625f, 500.0f, 500.0f, -1},
        {"point 5 at the reach 10 + 3", 100.0f, 20.0f, 13.0f, 1},
        {"point 5 just beyond it", 100.0f, 20.0f, 13.015625f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(1, false, 1, c.centre_x, 0.0f);
        put(1, false, 5, c.second_x, c.second_z);
        EXPECT_EQ(test(3), c.want);
    }
    SCOPED_TRACE("the posture rule first");
    // Puts the centre back at its exact reach, so the distance would allow a hit.
    put(1, false, 1, 32.0f, 0.0f);
    // The filter still admits a candidate outside for selector 3, so the refusal comes from the
    // posture rule against a mover who is inside.
    write(ram, record(1), R::flags_b, kOutside);
    EXPECT_EQ(test(3), -1);
}

// Codes outside 1..19 test nothing and the others still do; the first
// unknown one is said once.
TEST_F(ContactTest, CodesOutside1To19AreSkippedAndSaidOnce) {
    put(0, false, 17, 0.0f, 0.0f);
    // Capture starts before the first call, because the message is written on meeting the first
    // unknown code.
    testing::internal::CaptureStderr();
    // Two codes just past each side of the range come first, and the valid 17 behind them must
    // still be tested.
    codes({-1, 20, 17});
    EXPECT_EQ(test(), 1);
    codes({0, 0, 17});
    EXPECT_EQ(test(), 1);
    // The extremes of a signed byte. Point 17 is still on the target, but no code names it now.
    codes({-128, 0, 127});
    EXPECT_EQ(test(), -1) << "nothing tested, not the points of an earlier call";
    const std::string log = testing::internal::GetCapturedStderr();
    // The three calls meet seven codes outside the range, yet a single line may appear, and it
    // must name the first one, -1.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("strike-point code -1 is not 1..19"), std::string::npos) << log;
}

} // namespace
} // namespace brx::match::test
