// The short transition handlers: what step 0 plays, what each does while it
// waits, and each one's own end test, called one frame at a time with the
// frames left written between the calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "animation_fixture.h"
#include "front_end_trace.h"
#include "game/match/participant_records.h"
#include "game/match/transition_handlers.h"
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
using Handler = void (*)(uint8_t*, xlate_context*);

constexpr uint32_t kWalkStep = 0x800B7A60;
constexpr int16_t kBefore = 0x44;

class TransitionHandlers : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 0.0, 1.0, 2500.0});
        place_contact_step_tables(ram, 40.0);
        brx::test::write_four_participants(ram);
        brx::test::write_current(ram, 0, 1);
        for (uint32_t i = 2; i < kParticipants; i++) {
            write(ram, record(i), R::slot_code, int16_t{-1});
        }
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::flags_a, 0u);
            write(ram, record(i), R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, record(i), R::animation, int16_t{-1});
            write(ram, record(i), R::action, kBefore);
            write(ram, record(i), R::step, int16_t{0});
            write(ram, kProfiles.at(i), ProfileBlock::abilities, 0u);
        }
        write(ram, record(1), R::x, 500.0f);
        for (const int16_t id : {0xD22, 0xD23, 0xD07, 0xD34, 0xCDE, 0xCDF, 0xD24, 0xB6F, 0xC15, 0xC16}) {
            animation(id, 5);
        }
        for (int32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kSideHeadings.address + 4 * static_cast<uint32_t>(k), static_cast<uint32_t>(100 + k));
        }
    }
    void animation(int16_t id, int16_t frames) {
        brx::test::AnimationFile file;
        file.frames = frames;
        brx::test::place_animation(ram, id, file);
    }
    void run(Handler h) {
        front_end::test::reset_trace();
        xlate::test::call(h, ram, {});
    }
    void frames_left(int16_t n) { write(ram, cur, R::frames_left, n); }
    // The opponent in contact, so the contact separation moves the current
    // participant away from it.
    void in_contact() {
        for (const uint32_t at : {xlate::address_of(record(1), R::x), R::body_points.at(record(1), kReferencePoint)}) {
            write(ram, at, BodyPoint::x, read(ram, cur, R::x) + 20.0f);
            write(ram, at, BodyPoint::z, read(ram, cur, R::z));
        }
    }
    bool separated() {
        return read(ram, cur, R::x) != read(ram, R::body_points.at(record(1), kReferencePoint), BodyPoint::x) - 20.0f;
    }
    int16_t action() { return read(ram, cur, R::action); }
    int16_t step() { return read(ram, cur, R::step); }
    bool runs_again() { return (read(ram, cur, R::flags_b) & xlate::bits(FlagsB::run_again)) != 0; }

    const uint32_t cur = record(0);
};

// Step 0 plays and advances; frames left above 0 keep each handler waiting,
// and the frames left at which each ends leads to its next action and step.
TEST_F(TransitionHandlers, EachHandlersEndCondition) {
    struct Case {
        const char* name;
        Handler handler;
        int16_t first_animation;
        int16_t ends_at;     // frames left on the call that ends it
        int16_t keeps_at;    // frames left that keep it waiting
        int16_t next_action; // after the end
        int16_t next_step;
        bool again;
    };
    const Case cases[] = {
        {"edge turn", func_800A86FC, 0xD23, 0, 1, 1, 0, false},
        {"turn back", func_800A9580, 0xCDE, -3, 2, 1, 0, true},
        {"pose", func_800A9880, 0xD24, 0, 1, 1, 0, true},
        {"short walk", func_800AAFC0, 0xB6F, 0, 3, 3, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run(c.handler);
        EXPECT_EQ(read(ram, cur, R::animation), c.first_animation);
        EXPECT_EQ(step(), 1);
        EXPECT_EQ(action(), kBefore);
        frames_left(c.keeps_at);
        run(c.handler);
        EXPECT_EQ(action(), kBefore);
        EXPECT_EQ(step(), 1);
        frames_left(c.ends_at);
        run(c.handler);
        EXPECT_EQ(action(), c.next_action);
        EXPECT_EQ(step(), c.next_step);
        EXPECT_EQ(runs_again(), c.again);
    }
}

// The own move 0x7F ends on the frame with one frame left, not at 0: a
// count that steps over 1 keeps it in its action.
TEST_F(TransitionHandlers, TheOwnMoveEndsOnlyWithOneFrameLeft) {
    struct Case {
        int16_t left;
        int16_t want;
    };
    for (const Case c : {Case{2, kBefore}, Case{1, 0x27}, Case{0, kBefore}, Case{-1, kBefore}}) {
        SCOPED_TRACE(std::to_string(c.left));
        SetUp();
        write(ram, cur, R::step, int16_t{1});
        frames_left(c.left);
        run(func_800A9730);
        EXPECT_EQ(action(), c.want);
    }
}

TEST_F(TransitionHandlers, TheOwnMoveSelectsItsMoveAndWaitsAFrame) {
    write(ram, cur, R::move_owner, int8_t{3});
    run(func_800A9730);
    EXPECT_EQ(read(ram, cur, R::move_owner), 0) << "its own set";
    EXPECT_EQ(read(ram, cur, R::move_index), 0x7F);
    EXPECT_EQ(step(), 1);
    // The call that started it does not end it, whatever it left.
    EXPECT_EQ(action(), kBefore);
}

// Bit 0x20 set faces the target side itself, clear the side after it; side
// 3 is followed by 0. The edge turn sets the standing action for the next
// frame, with no run-again.
TEST_F(TransitionHandlers, TheEdgeTurnFacesTheTargetOrTheNextSide) {
    struct Case {
        bool turn_side;
        int16_t target;
        int32_t heading;
        int16_t first;
    };
    for (const Case c : {Case{true, 2, 102, 0xD22}, Case{false, 2, 103, 0xD23}, Case{false, 3, 100, 0xD23},
                         Case{true, 3, 103, 0xD22}}) {
        SCOPED_TRACE(std::to_string(c.target) + (c.turn_side ? " set" : " clear"));
        SetUp();
        write(ram, cur, R::flags_a, c.turn_side ? xlate::bits(FlagsA::turn_side) : 0u);
        write(ram, cur, R::target_side, c.target);
        write(ram, cur, R::heading, 7);
        run(func_800A86FC);
        EXPECT_EQ(read(ram, cur, R::animation), c.first);
        EXPECT_EQ(read(ram, cur, R::heading), 7);
        frames_left(0);
        run(func_800A86FC);
        EXPECT_EQ(read(ram, cur, R::heading), c.heading);
        EXPECT_EQ(read(ram, cur, R::animation), 0xD07);
        EXPECT_EQ(action(), 1);
        EXPECT_FALSE(runs_again());
    }
}

// An animation already run out at step 0 ends the edge turn in that call.
TEST_F(TransitionHandlers, TheEdgeTurnGoesOnFromStepZero) {
    animation(0xD23, 0);
    write(ram, cur, R::target_side, int16_t{0});
    run(func_800A86FC);
    EXPECT_EQ(action(), 1);
    EXPECT_EQ(read(ram, cur, R::heading), 101);
}

TEST_F(TransitionHandlers, TheTurnBackChoosesItsAnimation) {
    struct Case {
        const char* name;
        uint32_t flags_b;
        uint32_t abilities;
        int16_t want;
        int32_t heading;
    };
    const uint32_t inside = xlate::bits(FlagsB::inside);
    const Case cases[] = {
        {"inside", inside, 0, 0xCDE, 7},
        {"behind", inside | xlate::bits(FlagsB::quarter_turn_off), 0, 0xCDF, 7},
        {"by the profile", inside, 0x40, 0xCDF, 7},
        {"on the edge", xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::quarter_turn_off), 0x40, 0xD34, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write(ram, cur, R::flags_b, c.flags_b);
        write(ram, record(1), R::flags_b, c.flags_b & kZoneBits);
        write(ram, kProfiles.at(0), ProfileBlock::abilities, c.abilities);
        write(ram, cur, R::arena_side, int16_t{2});
        write(ram, cur, R::heading, 7);
        in_contact();
        run(func_800A9580);
        EXPECT_EQ(read(ram, cur, R::animation), c.want);
        EXPECT_EQ(read(ram, cur, R::heading), c.heading);
        EXPECT_TRUE(separated()) << "the separation runs in the call of step 0 too";
    }
}

// The short walk sets the corner intent bits, walks every frame and enters
// the movement state's walking step with the walking-blocked bit cleared.
TEST_F(TransitionHandlers, TheShortWalkHandsOverToWalking) {
    write(ram, cur, R::movement_intent, uint16_t{0x0102});
    write(ram, cur, R::step_counter, int16_t{9});
    write(ram, kEdgeCrossings.at(0), HalfEntry::value, int16_t{4});
    write(ram, kMatchGlobals.address, MatchGlobals::command_held, uint16_t{0x0900});
    run(func_800AAFC0);
    EXPECT_EQ(read(ram, cur, R::movement_intent), 0x01E2);
    EXPECT_EQ(read(ram, kEdgeCrossings.at(0), HalfEntry::value), 0);
    EXPECT_EQ(read(ram, cur, R::step_counter), 1);
    const auto walks = calls_of(kWalkStep);
    ASSERT_EQ(walks.size(), 1u);
    EXPECT_EQ(walks[0].a0, cur);
    EXPECT_EQ(walks[0].a1, 0x0900u);
    EXPECT_EQ(walks[0].a2, 1u);
    write(ram, cur, R::flags_b, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::walking_blocked));
    frames_left(0);
    run(func_800AAFC0);
    EXPECT_EQ(read(ram, cur, R::step_counter), 2);
    EXPECT_EQ(action(), 3);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(read(ram, cur, R::movement_intent), 0x0162);
    EXPECT_EQ(read(ram, cur, R::flags_b) & xlate::bits(FlagsB::walking_blocked), 0u);
}

// The rise plays its second animation at the first end and ends in 0x27 at
// the second; the separation runs on every waiting call.
TEST_F(TransitionHandlers, TheRiseHasTwoParts) {
    in_contact();
    run(func_800ACBD8);
    EXPECT_EQ(read(ram, cur, R::animation), 0xC15);
    EXPECT_FALSE(separated());
    frames_left(0);
    run(func_800ACBD8);
    EXPECT_EQ(read(ram, cur, R::animation), 0xC16);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(action(), kBefore);
    EXPECT_TRUE(separated());
    frames_left(1);
    run(func_800ACBD8);
    EXPECT_EQ(action(), kBefore);
    frames_left(0);
    run(func_800ACBD8);
    EXPECT_EQ(action(), 0x27);
    EXPECT_TRUE(runs_again());
}

// A step the handler does not know does nothing, frames left run out or not.
TEST_F(TransitionHandlers, AnUnknownStepDoesNothing) {
    for (const Handler h : {func_800A86FC, func_800A9580, func_800A9730, func_800A9880, func_800AAFC0, func_800ACBD8}) {
        SetUp();
        write(ram, cur, R::step, int16_t{3});
        frames_left(0);
        run(h);
        EXPECT_EQ(action(), kBefore);
        EXPECT_EQ(step(), 3);
        EXPECT_TRUE(front_end::test::trace().empty());
    }
}

} // namespace
} // namespace brx::match::test
