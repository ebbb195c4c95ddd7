// The edge push over real frames: the count of pushing frames and the corner
// action on the thirteenth, held while another participant stands at that
// corner; the reset by every action change, the side permission and the snap
// onto a side's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/moves/edge_push.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match/moves/move_frame.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Checks when pushing at the edge builds a count and when that count turns into the corner action,
// by two routes. EdgePush plays whole frames: push_up runs as the routine of kPushing and hands
// the held bits to func_800B9664, while a recorder writes one line per frame to compare.
// EdgePushCalls skips the frames, seeds the records, masks and counter itself and calls
// func_800B9664, func_800B9954 and func_800BB2A8 directly. Both read their results back from the
// same emulated memory, chiefly kEdgePushCounter and the participant records, so everything a call
// depends on has to be written before it.
constexpr int16_t kPushing = 0x60;
constexpr int16_t kCorner = 2;
constexpr int16_t kWaiting = 0x61;
constexpr uint16_t kUp = 0x800;
constexpr uint16_t kRight = 0x100;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint32_t kSideOf = 0x800A5D70;

// The counters lie in a table apart from the records, so the record address r is turned back into
// an index first.
Watched pushes() {
    return {"n", [](const uint8_t* rdram, uint32_t r) {
                return std::to_string(xlate::read(rdram, kEdgePushCounter.at(index_of(rdram, r)), HalfEntry::value));
            }};
}

// A standing participant on the edge zone that touches the up edge.
void push_up(uint8_t* rdram, xlate_context* ctx) {
    // The edge argument is fixed at kUp and the mode at 1; the held bits are the only input that
    // follows the pad. Holding another direction therefore reaches the function as an edge that is
    // not held.
    const uint32_t cur = moves::current(rdram);
    const uint16_t held = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
    call(func_800B9664, rdram, ctx, cur, held, kUp, 1);
}

// Does nothing, so an action given this routine lasts until something else changes it.
void wait(uint8_t*, xlate_context*) {}

class EdgePush : public MoveFixture {
protected:
    // Order matters: place_pair puts both participants in kWaiting, and participant 0 is then
    // moved to kPushing. Entry 0 of each mask table is enough because the tests stay on side 0.
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kWaiting);
        // Side 0: up the first mask, right the second.
        ram.set_u16(rom::kSideDirectionMasks.address, kUp);
        ram.set_u16(rom::kSecondSideMasks.address, kRight);
        write(ram, record(0), R::action, kPushing);
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::edge_zone));
        // On side 0, straight along +z from the centre.
        write(ram, record(0), R::x, 0.0f);
        write(ram, record(0), R::z, 200.0f);
        // Comes after x and z are written, so that the pose belongs to the new position.
        brx::test::pose_skeleton(ram, 0);
        use_routine(kPushing, 0, push_up);
        use_routine(kCorner, 1, wait);
        use_routine(kWaiting, 2, wait);
    }
};

// The count does not stop at the threshold while the corner is taken: it passes 13 and stands at
// 15 after frame 16. The first pushing frame with the corner free, frame 17, then starts the
// action, so the start cannot depend on the count being exactly 13.
TEST_F(EdgePush, TheThirteenthPushingFrameStartsTheCornerActionAndACornerTakenHoldsTheCount) {
    // 1 stands in corner 3, where the up edge of side 0 ends, until frame 17.
    write(ram, record(1), R::action, kCorner);
    write(ram, record(1), R::target_side, int16_t{3});
    FrameRecorder recorder({0}, {watch("a", R::action), pushes(), watch("t", R::target_side)});
    hold(0, kUp);
    frames(16, &recorder);
    // Participant 1 stays in kCorner; changing its target side alone frees corner 3.
    write(ram, record(1), R::target_side, int16_t{0});
    frames(2, &recorder);
    std::vector<std::string> want;
    // The pad's up reaches the command bits from frame 2.
    want.push_back("f1 | 0: a=96 n=0 t=0");
    for (int f = 2; f <= 16; f++) {
        want.push_back("f" + std::to_string(f) + " | 0: a=96 n=" + std::to_string(f - 1) + " t=0");
    }
    // One frame shows all three effects: the action becomes 2, the count falls to 0 and the target
    // is corner 3.
    want.push_back("f17 | 0: a=2 n=0 t=3");
    want.push_back("f18 | 0: a=2 n=0 t=3");
    EXPECT_EQ(recorder.lines(), want);
    // An entry of runs reads frame, participant, action, so "f17 0:0x02" means participant 0 ran
    // the corner routine in frame 17.
    const auto ran = [&](const char* run) { return std::find(runs.begin(), runs.end(), run) != runs.end(); };
    EXPECT_FALSE(ran("f16 0:0x02"));
    EXPECT_TRUE(ran("f17 0:0x02")) << "in the same frame";
    EXPECT_TRUE(ran("f18 0:0x02"));
    // Reaching the corner through the side's first mask sets turn_side; the second mask clears it,
    // as the direct call further down shows.
    EXPECT_EQ(read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::turn_side), xlate::bits(FlagsA::turn_side));
}

// Up arrives one frame late, so frames 2 to 13 are twelve pushing frames. The change to down is
// made after frame 12 but frame 13 still sees up, which gives 12; frame 14 sees down and clears
// it. The recorder's lines count from 0, hence index 12 for frame 13.
TEST_F(EdgePush, TheTwelfthFrameDoesNotStartAndAFrameWithoutTheDirectionStartsOver) {
    FrameRecorder recorder({0}, {watch("a", R::action), pushes()});
    hold(0, kUp);
    frames(12, &recorder);
    hold(0, kDown); // shows from frame 14
    frames(2, &recorder);
    EXPECT_EQ(recorder.lines()[12], "f13 | 0: a=96 n=12");
    EXPECT_EQ(recorder.lines()[13], "f14 | 0: a=96 n=0");
}

class EdgePushCalls : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::flags_b, xlate::bits(FlagsB::edge_zone));
            // Any action other than kCorner will do here: nobody may occupy a corner unless a test
            // says so.
            write(ram, record(i), R::action, int16_t{0x10});
        }
        const uint16_t first[4] = {kUp, kRight, kDown, kLeft};
        // Each side's second mask is the first mask of the next side, wrapping from side 3 to side
        // 0.
        const uint16_t second[4] = {kRight, kDown, kLeft, kUp};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kSideDirectionMasks.address + 2 * k, first[k]);
            ram.set_u16(rom::kSecondSideMasks.address + 2 * k, second[k]);
        }
        // Teams without an active participant outside: the rules forbid.
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, uint16_t{0x200});
    }
    int16_t count(uint32_t i) { return read(ram, kEdgePushCounter.at(i), HalfEntry::value); }
    // Returns 1 when the call started the corner action and 0 otherwise, whether the count rose,
    // stayed or was cleared.
    uint32_t push(uint32_t i, uint16_t held, uint16_t edges, uint32_t mode = 1) {
        return xlate::test::call(func_800B9664, ram, regs(record(i), held, edges, mode)).v0;
    }
};

TEST_F(EdgePushCalls, EachModeAndZoneLeavesTheCountAsTheRulesSay) {
    struct Case {
        const char* name;
        uint32_t flags_b;
        uint16_t held, edges;
        uint32_t mode;
        int16_t want;
    };
    // Starting from 5 tells the outcomes apart: 0 is cleared, 5 kept, 6 counted. Side 0 accepts up
    // and right, so down is off its masks. An extra held bit, left beside up, does not spoil a
    // pushing frame.
    const Case cases[] = {
        {"mode 0 clears", xlate::bits(FlagsB::edge_zone), kUp, kUp, 0, 0},
        {"mode 2 keeps", xlate::bits(FlagsB::edge_zone), kUp, kUp, 2, 5},
        {"inside keeps", xlate::bits(FlagsB::inside), kUp, kUp, 1, 5},
        {"outside keeps", xlate::bits(FlagsB::outside), kUp, kUp, 1, 5},
        {"a pushing frame counts", xlate::bits(FlagsB::edge_zone), kUp | kLeft, kUp, 1, 6},
        {"an edge off the masks clears", xlate::bits(FlagsB::edge_zone), kDown, kDown, 1, 0},
        {"not held clears", xlate::bits(FlagsB::edge_zone), kRight, kUp, 1, 0},
    };
    write(ram, record(0), R::arena_side, int16_t{0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::flags_b, c.flags_b);
        // Written anew for every case, since the one before may have changed it.
        write(ram, kEdgePushCounter.at(0), HalfEntry::value, int16_t{5});
        EXPECT_EQ(push(0, c.held, c.edges, c.mode), 0u);
        EXPECT_EQ(count(0), c.want);
    }
}

TEST_F(EdgePushCalls, AClosedEdgeOfTheSideKeepsTheCountAndTheRulesMayOpenIt) {
    struct Case {
        uint32_t index;
        int16_t side;
        uint16_t edges;
        uint32_t may;
    };
    // 2 and 3 may not push through left on side 0 nor down on side 1; 0 and 1
    // not right on side 2 nor up on side 3.
    const Case cases[] = {{2, 0, kLeft, 0},  {2, 0, kUp, 1},    {3, 1, kDown, 0},
                          {2, 2, kRight, 1}, {0, 2, kRight, 0}, {1, 3, kUp, 0},
                          {0, 3, kLeft, 1},  {1, 0, kLeft, 1},  {0, 3, kUp | kLeft, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " on side " + std::to_string(c.side));
        write(ram, record(c.index), R::arena_side, c.side);
        EXPECT_EQ(xlate::test::call(func_800B9954, ram, regs(record(c.index), c.edges)).v0, c.may);
    }
    // Down is the second mask of side 1, so it is the permission that stops this push. A refused
    // push keeps the 7, where an edge off the masks would have cleared it; with the other match
    // type the same call counts on to 8.
    write(ram, record(3), R::arena_side, int16_t{1});
    write(ram, kEdgePushCounter.at(3), HalfEntry::value, int16_t{7});
    EXPECT_EQ(push(3, kDown, kDown), 0u);
    EXPECT_EQ(count(3), 7) << "closed: kept";
    write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, uint16_t{0x100});
    EXPECT_EQ(xlate::test::call(func_800B9954, ram, regs(record(3), kDown)).v0, 1u) << "singles";
    EXPECT_EQ(push(3, kDown, kDown), 0u);
    EXPECT_EQ(count(3), 8);
}

TEST_F(EdgePushCalls, TheSecondMaskTakesTheCornerOfTheSideItself) {
    write(ram, record(0), R::arena_side, int16_t{2});
    // Twelve frames are already counted, so this single call is the thirteenth. Left is the second
    // mask of side 2, and the corner taken is 2 itself.
    write(ram, kEdgePushCounter.at(0), HalfEntry::value, int16_t{12});
    // Set beforehand so that the clearing can be seen.
    write(ram, record(0), R::flags_a, xlate::bits(FlagsA::turn_side));
    write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, uint16_t{0x100});
    EXPECT_EQ(push(0, kLeft, kLeft), 1u);
    EXPECT_EQ(read(ram, record(0), R::action), kCorner);
    EXPECT_EQ(read(ram, record(0), R::target_side), 2);
    EXPECT_EQ(read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::turn_side), 0u);
    EXPECT_EQ(count(0), 0) << "the action change resets it";
}

TEST_F(EdgePushCalls, TheSnapOfSideOneChangesXOnlyAndTakesTheSidesHeading) {
    // Four different values, so that reading another side's entry would show.
    const float lines[4] = {231.0f, 232.0f, -233.0f, -234.0f};
    const int32_t headings[4] = {2048, -1024, 0, 1024};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_f32(rom::kSideLines.address + 4 * k, lines[k]);
        // Negative headings go through the unsigned write as their two's complement bits and are
        // read back signed.
        ram.set_u32(rom::kSideHeadings.address + 4 * k, static_cast<uint32_t>(headings[k]));
    }
    struct Case {
        int16_t side;
        float x, z;
    };
    const uint32_t r = record(1);
    const float px = read(ram, R::body_points.at(r, 1), BodyPoint::x);
    const float pz = read(ram, R::body_points.at(r, 1), BodyPoint::z);
    // The side's line replaces z on sides 0 and 2 and x on sides 1 and 3. The other coordinate
    // comes from body point 1, not from the record, so neither the 5 nor the 6 written below
    // survives.
    const Case cases[] = {{0, px, 231.0f}, {1, 232.0f, pz}, {2, px, -233.0f}, {3, -234.0f, pz}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        uint32_t asked = 0;
        // Stands in for the side lookup, so the case picks the side whatever the position. It
        // holds references to this pass's variables and must be registered again in every pass.
        on_call(kSideOf, [&](uint8_t*, xlate_context* ctx) {
            asked = arg(ctx, 0);
            ctx->r2 = static_cast<uint32_t>(c.side);
        });
        write(ram, r, R::flags_b, xlate::bits(FlagsB::run_again) | xlate::bits(FlagsB::edge_zone));
        write(ram, r, R::x, 5.0f);
        write(ram, r, R::z, 6.0f);
        xlate::test::call(func_800BB2A8, ram, regs(r));
        EXPECT_EQ(asked, R::body_points.at(r, 1));
        EXPECT_EQ(read(ram, r, R::arena_side), c.side);
        EXPECT_EQ(read(ram, r, R::x), c.x);
        EXPECT_EQ(read(ram, r, R::z), c.z);
        EXPECT_EQ(read(ram, r, R::heading), headings[c.side]);
        // Comparing the whole word shows that run_again is cleared and that no other flag appears.
        EXPECT_EQ(read(ram, r, R::flags_b), xlate::bits(FlagsB::edge_zone));
    }
}

} // namespace
} // namespace brx::match::test
