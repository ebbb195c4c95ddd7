// The knocked-over reaction over real frames from its stub: the animation
// by zone and hit descriptor, the side's heading and no path on the edge
// zone, the common move whose damage the landing takes, the rest with half
// the rating on the edge zone against the knock-down off it, and the weak
// landing below a health value of 25.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/match/contest_ratings.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "strike_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_every_call;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kStub = 0x800AED08;
constexpr int16_t kKnockedOver = 0x56;
constexpr int16_t kRest = 0x27, kFallen = 0x13;
constexpr uint32_t kHealthValue = 0x800A0594;
constexpr uint8_t kFallenPosture = 5, kOutsidePosture = 2;
constexpr int16_t kFrames = 3;
constexpr uint32_t kEdge = 0x8, kInside = 0x4;
constexpr uint32_t kStrong = 0x4000, kFront = 0x800, kAirborne = 0x100000;

class KnockedOver : public StrikeFixture {
protected:
    void SetUp() override {
        StrikeFixture::SetUp();
        hand_over_to({kRest, kFallen});
        for (const int16_t id : {0xD3C, 0xD35, 0xBE1, 0xBE2, 0xBDE, 0xBE0}) {
            ending(id, kFallenPosture, 0);
        }
        ending(0xBEC, kFallenPosture, 0);
        ending(0xBED, kFallenPosture, 0);
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kSideHeadings.address + 4 * k, 1000 + 100 * k);
        }
        on_every_call(kHealthValue, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::n64_reg(health); });
        on_every_call(kHit, [this](uint8_t* rdram, xlate_context* ctx) {
            hits.push_back(std::to_string(read(rdram, arg(ctx, 0), R::move_index)) + " " +
                           std::to_string(read(rdram, arg(ctx, 0), R::index)) + "," +
                           std::to_string(read(rdram, arg(ctx, 1), R::index)) + "," +
                           std::to_string(read(rdram, arg(ctx, 2), R::index)));
        });
        write(ram, record(0), R::heading, 7);
        hits.clear();
    }
    void ending(int16_t id, uint8_t posture, uint8_t stance) {
        brx::test::AnimationFile file;
        file.frames = kFrames;
        file.kind = stance;
        brx::test::AnimInfoFields info;
        info.low = posture;
        brx::test::place_animation(ram, id, file, info);
    }
    void knock(uint32_t zone, uint32_t descriptor) {
        write(ram, record(0), R::flags_b, zone);
        write(ram, record(0), R::hit_descriptor, descriptor);
        run_handler(kKnockedOver, kStub);
    }
    // Frames until participant 0 leaves the action (at most 12); the
    // animations it played, in order.
    std::vector<int16_t> run() {
        std::vector<int16_t> played;
        for (int f = 0; f < 12 && read(ram, record(0), R::action) == kKnockedOver; f++) {
            frame();
            const int16_t a = read(ram, record(0), R::animation);
            if (played.empty() || played.back() != a) {
                played.push_back(a);
            }
        }
        return played;
    }
    int16_t rating() {
        return static_cast<int16_t>(xlate::test::call(func_8009E6C4, ram, regs(record(0), 0, 0)).v0_s32());
    }

    int32_t health = 100;
    int16_t last_hit = 32;
    std::vector<std::string> hits;
};

TEST_F(KnockedOver, TheAnimationByZoneAndDescriptor) {
    struct Case {
        uint32_t zone, descriptor;
        int16_t animation;
        int16_t move; // whose damage the landing takes
    };
    const Case cases[] = {
        {kEdge, 0, 0xD35, 18},
        {kEdge, kAirborne, 0xD3C, 18},
        {kEdge, kStrong | kFront | 0x200000, 0xD35, 18},
        {kInside, kStrong | kFront, 0xBE1, 17},
        {kInside, kStrong, 0xBE2, 17},
        {kInside, kFront, 0xBDE, 17},
        {kInside, kAirborne, 0xBE0, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.animation));
        fresh();
        knock(c.zone, c.descriptor);
        EXPECT_EQ(run().front(), c.animation);
        EXPECT_EQ(hits, std::vector<std::string>{std::to_string(c.move) + " 0,1,0"});
    }
}

// On the edge zone the participant faces its side's heading and never
// moves along a path, not even one left in its record; thrown off, the path
// starts with the knock and steps on the next frame.
TEST_F(KnockedOver, OnlyAThrownParticipantMovesAlongAPath) {
    write(ram, record(0), R::shift_x, 3.0f);
    write(ram, record(0), R::shift_z, 4.0f);
    write(ram, record(0), R::step_counter, int16_t{5});
    const float x = read(ram, record(0), R::x), z = read(ram, record(0), R::z);
    knock(kEdge, 0);
    run();
    EXPECT_EQ(read(ram, record(0), R::x), x);
    EXPECT_EQ(read(ram, record(0), R::z), z);
    // The dispatcher takes the side from the position every step.
    EXPECT_EQ(read(ram, record(0), R::heading), 1000 + 100 * read(ram, record(0), R::arena_side));
    EXPECT_EQ(read(ram, record(0), R::action), kRest);

    fresh();
    write(ram, record(0), R::target_side, int16_t{0});
    knock(kInside, 0);
    frame();
    EXPECT_EQ(read(ram, record(0), R::step_counter), 6);
    EXPECT_EQ(read(ram, record(0), R::heading), 7);
    frame();
    EXPECT_EQ(read(ram, record(0), R::step_counter), 5);
}

// An edge animation that ends off the edge zone lands by that animation,
// on the off-edge branch.
TEST_F(KnockedOver, AnEdgeAnimationEndingOffTheEdgeLandsByIt) {
    for (const auto& [descriptor, move] : {std::pair{0u, 34}, std::pair{kAirborne, 33}}) {
        SCOPED_TRACE(move);
        fresh();
        ending(0xD35, kOutsidePosture, 0);
        ending(0xD3C, kOutsidePosture, 0);
        write(ram, kPressCounters.at(0), HalfEntry::value, int16_t{9});
        knock(kEdge, descriptor);
        run();
        EXPECT_EQ(hits, std::vector<std::string>{std::to_string(move) + " 0,1,0"});
        EXPECT_EQ(read(ram, kPressCounters.at(0), HalfEntry::value), 9); // no rating stored, no reset
    }
}

TEST_F(KnockedOver, TheLandingByZoneAndHealth) {
    struct Case {
        const char* name;
        uint32_t zone;
        int32_t health;
        uint8_t stance; // the knock's end stance
        std::vector<int16_t> animations;
        int16_t action;
        bool halved;
    };
    const Case cases[] = {
        {"on the edge zone the rating is halved", kEdge, 10, 0, {0xD35}, kRest, true},
        {"off it with 25 knocked down at once", kInside, 25, 0, {0xBE0}, kFallen, false},
        {"with 24 a weak landing first", kInside, 24, 0, {0xBE0, 0xBEC}, kFallen, false},
        {"face down the other weak landing", kInside, 24, 8, {0xBE0, 0xBED}, kFallen, false},
        {"an odd stance of 7 lies face up", kInside, 24, 7, {0xBE0, 0xBEC}, kFallen, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ending(0xD35, kFallenPosture, c.stance);
        ending(0xBE0, kFallenPosture, c.stance);
        health = c.health;
        write(ram, kLastHitAmount.at(0), HalfEntry::value, last_hit);
        write(ram, kPressCounters.at(0), HalfEntry::value, int16_t{9});
        knock(c.zone, 0);
        EXPECT_EQ(run(), c.animations);
        EXPECT_EQ(read(ram, record(0), R::action), c.action);
        const int16_t r = rating();
        if (c.halved) {
            ASSERT_EQ(r % 2, 1) << "an odd rating shows the halving's truncation";
        }
        const bool stored = c.halved || c.animations.size() == 2;
        if (stored) {
            EXPECT_EQ(read(ram, record(0), R::step_counter), c.halved ? r / 2 : r);
        } else {
            EXPECT_NE(read(ram, record(0), R::step_counter), r); // the path's frames left
        }
        EXPECT_EQ(read(ram, kPressCounters.at(0), HalfEntry::value), stored ? 0 : 9);
    }
}

} // namespace
} // namespace brx::match::test
