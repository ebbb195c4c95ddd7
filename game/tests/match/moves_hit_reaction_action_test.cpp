// The hit-reaction action called step by step: the first frame's damage and
// animation by reaction bits, height class and health, the moves that name
// their reaction, the lifted reactions leaving at once; then the rebound
// against the arena edge by time, the corner by its angle, and the
// knock-down once the animation has run out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/match/contest_ratings.h"
#include "game/match/moves/hit_reaction_action.h"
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

using front_end::test::on_every_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kDamage = 0x8009DF20;
constexpr uint32_t kHealth = 0x800A0594;
constexpr int16_t kReaction = 0x24;
// This id is none of the animations that a reaction starts, so finding it after the frame means
// that nothing new was played.
constexpr int16_t kPlaying = 3000;
constexpr uint32_t kRunAgain = 0x1000000;
constexpr uint32_t kInside = 0x04;

// Participant 0 is hit by participant 1. The damage and health routines are replaced by hooks, so
// a test sees the arguments of the one and chooses the result of the other, and the outcome
// depends only on the reaction word, the hitter's move and that health.
class HitReactionAction : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kReaction);
        place_arena_regions(ram);
        // Participant 1 hit participant 0.
        write(ram, r, R::first_link, uint8_t{1});
        brx::test::write_current(ram, 0, 1);
        for (const int16_t id : {kPlaying, int16_t{3004}, int16_t{3006}}) {
            animation(id, 20);
        }
        // The range takes in the reaction animations the tests expect, 3276 to 3389. They all get
        // 20 frames, so none runs out within the single frame that a test plays.
        for (int16_t id = 3276; id <= 3400; id++) {
            animation(id, 20);
        }
        // The routine runs inside its recorder: its callees take every-call hooks.
        on_every_call(kDamage, [this](uint8_t*, xlate_context* ctx) {
            damage.push_back({arg(ctx, 0), arg(ctx, 1), arg(ctx, 2)});
        });
        // The result goes back in r2, the register for return values, extended to its full width.
        // The hook reads the member at the time of the call, so a case sets the health before it
        // runs the frame.
        on_every_call(kHealth, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(health); });
    }
    // The first frame of a reaction word, the animation `kPlaying` going on.
    void first_frame(uint32_t word, uint8_t height = 0) {
        write(ram, r, R::step, int16_t{0});
        write(ram, r, R::action, kReaction);
        write(ram, r, R::flags_b, kInside);
        write(ram, r, R::hit_descriptor, word);
        write(ram, r, R::animation, kPlaying);
        write(ram, kHeldAnimation.at(0), HalfEntry::value, kPlaying);
        // The reactions here play in mode 2 or 3. A 9 left after the frame shows that no animation
        // was started.
        write(ram, kLastPlayMode.at(0), WordEntry::value, 9);
        write(ram, R::move.at(x), MoveParameters::parameter_d, height);
        xlate::test::call(func_800CE4FC, ram, regs());
    }
    int16_t animation_of() { return read(ram, r, R::animation); }
    int32_t play_mode() { return read(ram, kLastPlayMode.at(0), WordEntry::value); }

    const uint32_t r = record(0);
    const uint32_t x = record(1);
    int16_t health = 200;
    std::vector<std::vector<uint32_t>> damage;
};

// In the pairs the second animation is for a hit from outside the front half, bit 0x800: 3280
// becomes 3281. The 0x2000 reaction takes its height from the move, 0x4000 and 0x8000 from the
// word's bits 0x800000, 0x1000000 and 0x2000000. Where several bits are set the later test wins,
// so 0x1006000 plays 3288 and not 3278.
TEST_F(HitReactionAction, TheAnimationByReactionBitsHeightClassAndHealth) {
    struct Case {
        const char* what;
        uint32_t word;
        uint8_t height;
        int16_t health;
        int16_t animation;
    };
    const Case cases[] = {
        {"0x2000 height 0", 0x2000, 0, 200, 3276},
        {"0x2000 height 1", 0x2000, 1, 200, 3278},
        {"0x2000 height 2", 0x2000, 2, 200, 3280},
        {"0x2000 height 3", 0x2000, 3, 200, 3282},
        {"0x2000 height 4", 0x2000, 4, 200, 3323},
        {"0x2000 height 5", 0x2000, 5, 200, 3284},
        {"0x2000 from outside the front half", 0x2800, 2, 200, 3281},
        {"0x4000 low", 0x804000, 0, 200, 3286},
        {"0x4000 middle", 0x1004000, 0, 200, 3288},
        {"0x4000 high", 0x2004000, 0, 200, 3290},
        {"0x4000 two height bits, the later wins", 0x2804000, 0, 200, 3290},
        {"0x4000 after 0x2000", 0x1006000, 1, 200, 3288},
        {"0x8000 low at 192", 0x808000, 0, 192, 3297},
        {"0x8000 middle at 192", 0x1008000, 0, 192, 3299},
        {"0x8000 high at 192", 0x2008000, 0, 192, 3301},
        {"0x8000 high at 191", 0x2008000, 0, 191, 3307},
        {"0x8000 low at 10", 0x808000, 0, 10, 3303},
        {"0x8000 high at 191 from outside", 0x2008800, 0, 191, 3308},
        {"0x10000: the move's offset 7", 0x10000, 0, 200, 3316},
        {"0x10000 from outside: no turn", 0x10800, 0, 200, 3316},
        {"0x20000", 0x20010, 0, 200, 3006},
        {"0x40000 after 0x20000", 0x60000, 0, 200, 3004},
        {"0x40000 from outside: no turn", 0x40800, 0, 200, 3004},
    };
    // The 0x10000 reaction adds this offset to its own base: 3309 + 7 = 3316. Bit 0x800 doesn't
    // shift it.
    write(ram, R::move.at(x), MoveParameters::parameter_e, uint8_t{7});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        health = c.health;
        first_frame(c.word, c.height);
        EXPECT_EQ(animation_of(), c.animation);
        EXPECT_EQ(play_mode(), 3);
        EXPECT_EQ(read(ram, r, R::step), 1);
        EXPECT_EQ(read(ram, r, R::action), kReaction);
    }
}

// The word arrives with only 0x400, or 0xC00 from outside the front half, and the hitter's move
// adds the reaction and height bits: move 179 turns 0xC00 into 0x804C00 and plays 3286 + 1. Here
// 0x808000 plays 3303 although the health is 200. Moves 174, 181 and 165 add nothing, so the old
// animation goes on.
TEST_F(HitReactionAction, MovesThatNameTheReactionAddItsBits) {
    struct Case {
        int16_t move;
        uint32_t move_flags;
        uint32_t word;
        uint32_t added;
        int16_t animation;
    };
    const Case cases[] = {
        {167, 0, 0x400, 0x804000, 3286},  {171, 0, 0x400, 0x804000, 3286},  {179, 0, 0xC00, 0x804000, 3287},
        {172, 0, 0x400, 0x1008000, 3312}, {173, 0, 0x400, 0x1008000, 3312}, {166, 0x80, 0x400, 0x1008000, 3312},
        {180, 0, 0x400, 0x808000, 3303},  {175, 0, 0xC00, 0x808000, 3304},  {174, 0, 0x400, 0, kPlaying},
        {181, 0, 0x400, 0, kPlaying},     {165, 0, 0x400, 0, kPlaying},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        write(ram, x, R::move_index, c.move);
        // The flags are written for each case, so the 0x80 given to move 166 doesn't stay for the
        // moves after it.
        write(ram, R::move.at(x), MoveParameters::flags, c.move_flags);
        first_frame(c.word);
        EXPECT_EQ(read(ram, r, R::hit_descriptor), c.word | c.added);
        EXPECT_EQ(animation_of(), c.animation);
        EXPECT_EQ(play_mode(), c.animation == kPlaying ? 9 : 3);
        EXPECT_EQ(read(ram, r, R::step), 1);
    }
}

// The game's code would play whatever id its frame slot held; the animation
// already playing goes on, with one line for the whole run: a process of its
// own (the line is the first of its run there) exits with the count.
TEST_F(HitReactionAction, AReactionThatNamesNoAnimationKeepsThePlayingOne) {
    // In this style the child process runs the test binary from the start, so a line printed once
    // per run hasn't been used up by an earlier test in the same process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Height class 6 has no animation, so both frames find none but only the first may print. The
    // child returns the number of lines as its exit code, and 1 means that the line came once; 0
    // would mean that it never came.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStderr();
            first_frame(0x10, 6);
            first_frame(0x2000, 6);
            const std::string err = testing::internal::GetCapturedStderr();
            int lines = 0;
            for (size_t at = err.find("[brx] hit reaction: reaction word 0x10 names no animation");
                 at != std::string::npos; at = err.find("[brx] hit reaction:", at + 1)) {
                // The search begins at the line for word 0x10 and then looks for the bare prefix,
                // so a second line with some other word would be counted too.
                lines++;
            }
            std::_Exit(lines);
        },
        testing::ExitedWithCode(1), "");
    // These words fail in different ways: 0x10 holds no reaction bit, 0x2000 meets a height class
    // above 5, and 0x8000 has no height bit beside it. The step still goes on to 1.
    for (const uint32_t word : {0x10u, 0x2000u, 0x8000u}) {
        SCOPED_TRACE(word);
        first_frame(word, 6);
        EXPECT_EQ(animation_of(), kPlaying);
        EXPECT_EQ(play_mode(), 9);
        EXPECT_EQ(read(ram, r, R::step), 1);
    }
}

// Bit 0x4000000 leaves out only the damage. The size is still 1 from the first frame, while the
// animation 3276 plays as before.
TEST_F(HitReactionAction, DamageUnlessTheWordSaysNone) {
    first_frame(0x2000);
    EXPECT_EQ(damage, (std::vector<std::vector<uint32_t>>{{x, x, r}}));
    first_frame(0x4002000);
    EXPECT_EQ(damage.size(), 1u);
    EXPECT_EQ(animation_of(), 3276);
}

// The order of the tests shows in what is left behind. With 0x100000 or 0x200000 the action
// changes to 0x56 before 0x2000 can start its animation. With 0x180000 the 0x80000 part comes
// first, so the heading and animation 3380 are already set when the participant leaves.
TEST_F(HitReactionAction, LiftedAndFacedReactions) {
    struct Case {
        const char* what;
        uint32_t word;
        int16_t action, step;
        int16_t animation;
        int32_t mode;
    };
    const Case cases[] = {
        {"0x100000 leaves at once", 0x102000, 0x56, 0, kPlaying, 9},
        {"0x200000 leaves at once", 0x200000, 0x56, 0, kPlaying, 9},
        {"0x80000 faces its side", 0x80800, kReaction, 1, 3380, 2},
        {"0x80000 lifted after facing", 0x180000, 0x56, 0, 3380, 2},
        {"0x400000", 0x400000, kReaction, 1, 3389, 2},
    };
    // Side 2 of the arena gets a heading of its own. The cases start from heading 5, so 777 shows
    // that the participant was turned to its side.
    ram.set_u32(rom::kSideHeadings.address + 4 * 2, 777u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(ram, r, R::arena_side, int16_t{2});
        write(ram, r, R::heading, 5);
        first_frame(c.word);
        EXPECT_EQ(read(ram, r, R::action), c.action);
        EXPECT_EQ(read(ram, r, R::step), c.step);
        EXPECT_EQ((read(ram, r, R::flags_b) & kRunAgain) != 0, c.action == 0x56);
        EXPECT_EQ(animation_of(), c.animation);
        EXPECT_EQ(play_mode(), c.mode);
        // The mask joins 0x80000 and 0x400000, the two reactions that turn the participant.
        EXPECT_EQ(read(ram, r, R::heading), (c.word & 0x480000) != 0 ? 777 : 5);
    }
    // The contest reaction keeps its rating in +0x14.
    write(ram, r, R::step_counter, int16_t{-1});
    first_frame(0x400000);
    // The expected rating is computed from the same records by calling the rating routine
    // directly, so the test checks that the value is kept and not what it is. The -1 written
    // before the frame shows that it was stored.
    const auto rating = static_cast<int16_t>(xlate::test::call(func_8009E6C4, ram, regs(r, 0, 0)).v0_u32());
    EXPECT_EQ(read(ram, r, R::step_counter), rating);
}

// On the frames after the first: every body point at (x, 0), so the box is
// point 1 with the margin of 30 and region 0 keeps its centre within 70; at
// x = 80 the correction meets the largest x edge (0x100), which the rebound
// test takes as side 1. Diagonal heading 1 is 0, so a heading of 2048 lies
// far enough from it to rebound; corner 2 lies where the participant stands.
class HitReactionEdge : public HitReactionAction {
protected:
    void SetUp() override {
        HitReactionAction::SetUp();
        // The corners start at 1000, far beyond the reach of 50, so no test meets one unless it
        // moves corner 2. With headings and turns all 0, a participant's heading is also its
        // distance from the diagonal.
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, 0u);
            ram.set_u32(rom::kThrowTurns.address + 4 * k, 0u);
            ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * k, 1000.0f);
            ram.set_f32(rom::kCornerPoints.address + CornerPoint::size * k + 4, 1000.0f);
        }
        ram.set_f32(rom::kCornerReach.address, 50.0f);
    }
    // The target side -1 and the cleared flags show afterwards whether a rebound or a corner was
    // taken. The 8 frames left keep the knock-down out of these tests.
    void following_frame(uint32_t word, int16_t time, float at_x, int32_t heading, bool corner = false) {
        write(ram, r, R::step, int16_t{1});
        write(ram, r, R::action, kReaction);
        write(ram, r, R::flags_a, 0u);
        write(ram, r, R::flags_b, kInside);
        write(ram, r, R::hit_descriptor, word);
        write(ram, r, R::frame, time);
        write(ram, r, R::frames_left, int16_t{8});
        write(ram, r, R::heading, heading);
        write(ram, r, R::target_side, int16_t{-1});
        write(ram, r, R::x, at_x);
        for (uint32_t k = 1; k < kBodyPointCount; k++) {
            write(ram, R::body_points.at(r, k), BodyPoint::x, at_x);
            write(ram, R::body_points.at(r, k), BodyPoint::z, 0.0f);
        }
        const uint32_t c2 = rom::kCornerPoints.address + CornerPoint::size * 2;
        ram.set_f32(c2, corner ? at_x : 1000.0f);
        ram.set_f32(c2 + 4, 0.0f);
        xlate::test::call(func_800CE4FC, ram, regs());
    }
    int16_t action() { return read(ram, r, R::action); }
};

// The last frame that still rebounds is 10 for 0x4000 and 4 for 0x8000 and 0x10000. A 0x2000
// reaction is moved back from the edge but never rebounds, and 0x20000 or 0x40000 in the word
// leaves out the edge test even when 0x4000 is set.
TEST_F(HitReactionEdge, AReactionDrivenAgainstTheEdgeReboundsWhileItIsYoung) {
    struct Case {
        const char* what;
        uint32_t word;
        int16_t time;
        float x;
        bool rebounds;
    };
    const Case cases[] = {
        {"0x4000 at time 10", 0x4000, 10, 80.0f, true},      {"0x4000 at time 11", 0x4000, 11, 80.0f, false},
        {"0x8000 at time 4", 0x8000, 4, 80.0f, true},        {"0x8000 at time 5", 0x8000, 5, 80.0f, false},
        {"0x10000 at time 4", 0x10000, 4, 80.0f, true},      {"0x10000 at time 5", 0x10000, 5, 80.0f, false},
        {"0x2000 never", 0x2000, 0, 80.0f, false},           {"no edge", 0x4000, 0, 20.0f, false},
        {"0x20000 tests no edge", 0x24000, 0, 80.0f, false}, {"0x40000 tests no edge", 0x44000, 0, 80.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        following_frame(c.word, c.time, c.x, 2048);
        EXPECT_EQ(action(), c.rebounds ? 0x56 : kReaction);
        EXPECT_EQ(read(ram, r, R::target_side), c.rebounds ? 1 : -1);
        EXPECT_EQ((read(ram, r, R::flags_b) & kRunAgain) != 0, c.rebounds);
        // Tested against the edge, the participant is moved back half way.
        const bool tested = (c.word & 0x60000) == 0 && c.x == 80.0f;
        // At 80 the participant is 10 past the limit of 70 and moves back by half of that, to 75.
        // At 20 it is within the limit and stays.
        EXPECT_EQ(read(ram, r, R::x), tested ? 75.0f : c.x);
    }
}

// The limit of 768 is itself excluded, on both sides of the diagonal. The corner's number goes
// into the target side, and flag 0x100000 marks the fall into action 0x13.
TEST_F(HitReactionEdge, A0x4000ReactionFallsIntoACornerItFacesWithinLessThan768) {
    struct Case {
        int32_t heading;
        bool corner_near;
        uint32_t word;
        bool taken;
    };
    const Case cases[] = {
        {767, true, 0x4000, true},   {-767, true, 0x4000, true}, {768, true, 0x4000, false},
        {-768, true, 0x4000, false}, {0, false, 0x4000, false},  {0, true, 0x8000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + " " + std::to_string(c.word));
        // Time 11 is one frame too late for the 0x4000 rebound, so the edge at 80 can't send the
        // participant to action 0x56 before the corner is tested.
        following_frame(c.word, 11, 80.0f, c.heading, c.corner_near);
        EXPECT_EQ(action(), c.taken ? 0x13 : kReaction);
        EXPECT_EQ(read(ram, r, R::target_side), c.taken ? 2 : -1);
        EXPECT_EQ((read(ram, r, R::flags_a) & 0x100000) != 0, c.taken);
    }
}

// At x = 20 no edge is near, so only the time left decides. With frames left the action stays;
// with none, the end stance of the animation chooses the next action and becomes the participant's
// stance.
TEST_F(HitReactionEdge, TheKnockDownOnceTheAnimationHasRunOut) {
    write(ram, R::play.at(r), engine::AnimPlayRecord::end_posture, uint8_t{0});
    write(ram, R::play.at(r), engine::AnimPlayRecord::end_stance, uint8_t{3});
    following_frame(0x2000, 0, 20.0f, 0);
    EXPECT_EQ(action(), kReaction);
    write(ram, r, R::frames_left, int16_t{0});
    // The routine is called directly here because following_frame would set the frames left back
    // to 8.
    xlate::test::call(func_800CE4FC, ram, regs());
    // End stance 3 falls into action 0x29.
    EXPECT_EQ(action(), 0x29);
    EXPECT_EQ(read(ram, r, R::stance), 3);
}

} // namespace
} // namespace brx::match::test
