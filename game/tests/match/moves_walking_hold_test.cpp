// The walking hold, leader and partner in one frame from their stubs with
// scripted pads: the escape when the partner's counter runs out, the finish
// by command 0x10 and both in one frame, the stick keeping the partner in,
// and the pair's walk (straight, diagonal with the data's factors, the turn,
// the variant along one axis) against a hand computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/moves/walking_hold.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "serial_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using front_end::test::record_only;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kLeader = 0x64, kPartner = 0x65;
// Pad A gives command 0x10, B 0x8000 and Z 0x4000; the d-pad passes as it is.
constexpr uint16_t kButtonA = 0x8000, kButtonB = 0x4000, kButtonZ = 0x2000;
constexpr uint16_t kUp = 0x800, kDown = 0x400, kLeft = 0x200, kRight = 0x100;
constexpr uint16_t kTurnOn = 0x8000, kTurnBack = 0x4000;
// Synthetic factors of a diagonal step, x and z told apart.
constexpr double kDiagonalX = 0.5, kDiagonalZ = 0.75;
constexpr float kStep = 1.5f;
constexpr uint32_t kBodyBox = 0x800A4760, kOwnBox = 0x800A46F0;

void stay(uint8_t*, xlate_context*) {}

class WalkingHold : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_arena_regions(ram);
        start(0);
        point(kLeader, 0x800AF230);
        point(kPartner, 0x800AF258);
        use_routine(0x27, 0, stay);
        const uint16_t commands[] = {0x10, kTurnOn, kTurnBack};
        const uint8_t buttons[] = {1, 2, 5}; // A, B, Z
        for (uint32_t port = 0; port < 4; port++) {
            for (uint32_t k = 0; k < 3; k++) {
                write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, k, buttons[k]);
            }
        }
        for (uint32_t k = 0; k < 3; k++) {
            ram.set_u16(rom::kSlotCommandBits.address + 2 * k, commands[k]);
        }
        // Axis code 0 moves along x with right/left, code 1 along z with up/down.
        const uint16_t masks[] = {kRight, kLeft, kUp, kDown};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kWalkingHoldMasks.address + 2 * k, masks[k]);
        }
        ram.set_f64(rom::kWalkingHoldDiagonalX.address, kDiagonalX);
        ram.set_f64(rom::kWalkingHoldDiagonalZ.address, kDiagonalZ);
        // Start 3 frames, hold long, ends 2 frames; the variant's the same.
        for (const int16_t base : {0xD2E, 0xD42}) {
            animation(base, 3);
            animation(static_cast<int16_t>(base + 1), 3);
            animation(static_cast<int16_t>(base + 2), 200);
            animation(static_cast<int16_t>(base + 3), 200);
            for (int16_t k = 4; k <= 7; k++) {
                animation(static_cast<int16_t>(base + k), 2);
            }
        }
        // The bodies never touch: only the walk moves the pair.
        record_only({kBodyBox, kOwnBox});
    }
    // The leader 0 at (0, 0) holds the partner 1 at (0, 30), both facing +z;
    // the partner's escape rating is (300 - 292) / 2 = 4.
    void start(uint32_t variant_bits) {
        place_pair(kLeader);
        write(ram, record(1), R::action, kPartner);
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::drives_pair) | xlate::bits(FlagsB::inside));
        write(ram, record(1), R::flags_b, xlate::bits(FlagsB::inside));
        write(ram, record(0), R::first_held, uint8_t{1});
        write(ram, record(0), R::contact_descriptor, variant_bits);
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::heading, 0);
            write(ram, record(i), R::meter, int16_t{0});
            write(ram, record(i), R::health, int16_t{292});
            write(ram, record(i), R::struggle_countdown, int16_t{0});
            place(i, 0.0f, 30.0f * static_cast<float>(i));
        }
    }
    void point(int16_t action, uint32_t stub) {
        write(ram, kActionTable.at(static_cast<uint32_t>(action)), ActionEntry::function, stub);
    }
    void place(uint32_t i, float x, float z) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
        brx::test::pose_skeleton(ram, i);
    }
    static void push_stick(uint32_t port, bool pushed) {
        brx::test::scripted_input().ports[port].x = pushed ? 1.0f : 0.0f;
    }
    void walk(uint16_t held, float distance) {
        xlate::test::call(func_800DC0B4, ram, regs(record(0), record(1), held, float_word(distance)));
    }
    std::string where(uint32_t i) const {
        return show_float(read(ram, record(i), R::x)) + "," + show_float(read(ram, record(i), R::z)) + "@" +
               std::to_string(read(ram, record(i), R::heading));
    }
    FrameRecorder recorder{{0, 1},
                           {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch),
                            watch("c", R::struggle_countdown), watch("n", R::animation)}};
};

// Start animations of 3 frames, the partner's counter 4 from f4: without a
// press it drops below 0 in f9, after the leader's call; the leader ends in
// f10 and the partner follows in the same frame.
TEST_F(WalkingHold, TheFinishAnEscapeOrBothEndTheHoldAndOnlyTheFinishChoosesItsAnimations) {
    struct Case {
        const char* name;
        int press_before; // the frame before which the leader holds A, 0 for none
        std::vector<std::string> want;
    };
    const std::vector<std::string> opening = {
        "f1 | 0: a=100 s=0 g=0 c=0 n=3394 | 1: a=101 s=2 g=0 c=0 n=3395",
        "f2 | 0: a=100 s=0 g=0 c=0 n=3394 | 1: a=101 s=2 g=0 c=0 n=3395",
        "f3 | 0: a=100 s=0 g=0 c=0 n=3394 | 1: a=101 s=2 g=0 c=0 n=3395",
        "f4 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=4 n=3397",
    };
    auto with_opening = [&opening](std::vector<std::string> rest) {
        std::vector<std::string> all = opening;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const Case cases[] = {
        {"escape: 0xD48 and 0xD49", 0,
         with_opening({
             "f5 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=3 n=3397",
             "f6 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=2 n=3397",
             "f7 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=1 n=3397",
             "f8 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=0 n=3397",
             "f9 | 0: a=100 s=1 g=2 c=0 n=3396 | 1: a=101 s=3 g=0 c=-1 n=3397",
             "f10 | 0: a=100 s=3 g=6 c=0 n=3400 | 1: a=101 s=5 g=0 c=-1 n=3401",
             "f11 | 0: a=100 s=3 g=6 c=0 n=3400 | 1: a=101 s=5 g=0 c=-1 n=3401",
             "f12 | 0: a=39 s=0 g=0 c=0 n=3400 | 1: a=39 s=0 g=0 c=-1 n=3401",
         })},
        {"finish in f6: 0xD46 and 0xD47", 5,
         with_opening({
             "f5 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=3 n=3397",
             "f6 | 0: a=100 s=3 g=5 c=0 n=3398 | 1: a=101 s=5 g=0 c=3 n=3399",
             "f7 | 0: a=100 s=3 g=5 c=0 n=3398 | 1: a=101 s=5 g=0 c=3 n=3399",
             "f8 | 0: a=39 s=0 g=0 c=0 n=3398 | 1: a=39 s=0 g=0 c=3 n=3399",
         })},
        {"finish in the frame after the escape: the finish's animations", 9,
         with_opening({
             "f5 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=3 n=3397",
             "f6 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=2 n=3397",
             "f7 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=1 n=3397",
             "f8 | 0: a=100 s=1 g=0 c=0 n=3396 | 1: a=101 s=3 g=0 c=0 n=3397",
             "f9 | 0: a=100 s=1 g=2 c=0 n=3396 | 1: a=101 s=3 g=0 c=-1 n=3397",
             "f10 | 0: a=100 s=3 g=7 c=0 n=3398 | 1: a=101 s=5 g=0 c=-1 n=3399",
             "f11 | 0: a=100 s=3 g=7 c=0 n=3398 | 1: a=101 s=5 g=0 c=-1 n=3399",
             "f12 | 0: a=39 s=0 g=0 c=0 n=3398 | 1: a=39 s=0 g=0 c=-1 n=3399",
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(0);
        FrameRecorder r{{0, 1},
                        {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch),
                         watch("c", R::struggle_countdown), watch("n", R::animation)}};
        for (int f = 1; f <= static_cast<int>(c.want.size()); f++) {
            if (f == c.press_before) {
                hold(0, kButtonA);
            }
            frames(1, &r);
        }
        hold(0, 0);
        EXPECT_EQ(r.lines(), c.want);
        EXPECT_EQ(read(ram, kWalkingHoldDistance.at(0), FloatEntry::value), 30.0f);
        EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
        EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    }
}

// The escape counter starts at the contest rating, half as much again
// (toward zero) when the leader's +0x24 has 0x2.
TEST_F(WalkingHold, TheCounterIsTheRatingAndHalfAsMuchAgainForTheLongerEscape) {
    struct Case {
        int16_t health;
        uint32_t bits;
        int16_t counter;
    };
    const uint32_t longer = xlate::bits(ContactDescriptor::charged);
    const Case cases[] = {{292, 0, 4}, {292, longer, 6}, {293, 0, 3}, {293, longer, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        SCOPED_TRACE(c.bits);
        start(c.bits);
        write(ram, record(1), R::health, c.health);
        frames(4);
        EXPECT_EQ(read(ram, record(1), R::step), 3);
        EXPECT_EQ(read(ram, record(1), R::struggle_countdown), c.counter);
    }
}

// The stick: once the counter has dropped below 0 it is put back to 0 every
// frame; the first frame without the stick lets the partner escape.
TEST_F(WalkingHold, TheStickKeepsThePartnerInUntilItIsReleased) {
    push_stick(1, true);
    frames(14);
    EXPECT_EQ(read(ram, record(1), R::struggle_countdown), 0);
    EXPECT_EQ(read(ram, record(0), R::action_scratch), 0);
    EXPECT_EQ(read(ram, record(1), R::step), 3);
    push_stick(1, false);
    int escaped = 0;
    for (int f = 15; f <= 18 && escaped == 0; f++) {
        frames(1);
        if (read(ram, record(0), R::action_scratch) != 0) {
            escaped = f;
        }
    }
    // Released before f15, the stick reads clear from f16.
    EXPECT_EQ(escaped, 16);
    EXPECT_EQ(read(ram, record(0), R::action_scratch), 0x2);
}

// The leader at (0, 0) and its partner at (0, 30), both facing +z, a step
// of 1.5: the leader's step carries the partner, and the leader ends 30
// straight behind the partner along the pair's heading.
TEST_F(WalkingHold, TheDpadWalksThePairStraightOrDiagonallyAndTurnsIt) {
    struct Case {
        const char* name;
        uint16_t held;
        float dx, dz;    // the partner's shift
        int32_t heading; // of both
    };
    const float x = static_cast<float>(kStep * kDiagonalX);
    const float z = static_cast<float>(kStep * kDiagonalZ);
    const Case cases[] = {
        {"nothing", 0, 0.0f, 0.0f, 0},
        {"up", kUp, 0.0f, kStep, 0},
        {"right", kRight, kStep, 0.0f, 0},
        {"down", kDown, 0.0f, -kStep, 0},
        {"left", kLeft, -kStep, 0.0f, 0},
        {"up and right: the factors", kUp | kRight, x, z, 0},
        {"down and left", kDown | kLeft, -x, -z, 0},
        {"turn on", kTurnOn, 0.0f, 0.0f, 34},
        {"turn back", kTurnBack, 0.0f, 0.0f, -34},
        {"both turn bits: back", kTurnOn | kTurnBack, 0.0f, 0.0f, -34},
        {"walk and turn", kUp | kTurnOn, 0.0f, kStep, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(0);
        walk(c.held, 30.0f);
        EXPECT_EQ(read(ram, record(1), R::x), c.dx);
        EXPECT_EQ(read(ram, record(1), R::z), 30.0f + c.dz);
        EXPECT_EQ(read(ram, record(0), R::heading), c.heading);
        EXPECT_EQ(read(ram, record(1), R::heading), c.heading);
        const double a = c.heading * 3.14159265358979 / 2048.0;
        EXPECT_NEAR(read(ram, record(0), R::x), c.dx - 30.0 * std::sin(a), 1e-4);
        EXPECT_NEAR(read(ram, record(0), R::z), 30.0f + c.dz - 30.0 * std::cos(a), 1e-4);
    }
}

// In the hold the leader's pad drives the walk: up held before f5 reads
// from f6, so three steps by f8 with the start distance kept; turning with
// B adds 34 a frame to both headings.
TEST_F(WalkingHold, TheLeadersPadWalksAndTurnsThePairInItsHold) {
    struct Case {
        uint16_t buttons;
        float dz;
        int32_t heading;
    };
    const Case cases[] = {{kUp, 3 * kStep, 0}, {kButtonB, 0.0f, 3 * 34}, {kButtonB | kButtonZ, 0.0f, -3 * 34}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        start(0);
        frames(4);
        hold(0, c.buttons);
        frames(4);
        hold(0, 0);
        EXPECT_EQ(read(ram, record(0), R::step), 1);
        EXPECT_EQ(read(ram, record(1), R::z), 30.0f + c.dz);
        EXPECT_EQ(read(ram, record(0), R::heading), c.heading);
        EXPECT_EQ(read(ram, record(1), R::heading), c.heading);
        const double a = c.heading * 3.14159265358979 / 2048.0;
        EXPECT_NEAR(read(ram, record(0), R::x), -30.0 * std::sin(a), 1e-4);
        EXPECT_NEAR(read(ram, record(0), R::z), 30.0f + c.dz - 30.0 * std::cos(a), 1e-4);
    }
}

// The variant moves both by the step along the axis of the leader's side
// code's lowest bit, only for that axis's bits; it neither turns nor
// places the leader.
TEST_F(WalkingHold, TheVariantWalksThePairAlongOneAxisOnly) {
    struct Case {
        const char* name;
        int16_t side;
        uint16_t held;
        float dx, dz;
    };
    const Case cases[] = {
        {"axis 0, right", 0, kRight, kStep, 0.0f},      {"axis 0, left", 2, kLeft, -kStep, 0.0f},
        {"axis 0, up: none", 0, kUp, 0.0f, 0.0f},       {"axis 1, up", 1, kUp, 0.0f, kStep},
        {"axis 1, down", 3, kDown, 0.0f, -kStep},       {"axis 1, right: none", 1, kRight, 0.0f, 0.0f},
        {"axis 1, turn: none", 1, kTurnOn, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(xlate::bits(ContactDescriptor::special_strike));
        write(ram, record(0), R::arena_side, c.side);
        walk(c.held, 12.0f);
        EXPECT_EQ(where(0), show_float(c.dx) + "," + show_float(c.dz) + "@0");
        EXPECT_EQ(where(1), show_float(c.dx) + "," + show_float(30.0f + c.dz) + "@0");
    }
}

// With the variant the partner runs its approach and gets no correction
// against the leader; the second set of animations plays on both sides.
TEST_F(WalkingHold, TheVariantPlaysTheSecondSetAndLeavesThePartnerUncorrected) {
    int partner_corrections = 0;
    front_end::test::on_every_call(
        kBodyBox, [&](uint8_t*, xlate_context* ctx) { partner_corrections += arg(ctx, 0) == record(1) ? 1 : 0; });
    for (const bool variant : {false, true}) {
        SCOPED_TRACE(variant);
        start(variant ? xlate::bits(ContactDescriptor::special_strike) : 0u);
        partner_corrections = 0;
        FrameRecorder r{{0, 1}, {watch("s", R::step), watch("n", R::animation)}};
        frames(8, &r);
        const std::vector<std::string> want =
            variant
                ? std::vector<std::string>{"f1 | 0: s=0 n=3374 | 1: s=1 n=3375", "f2 | 0: s=0 n=3374 | 1: s=1 n=3375",
                                           "f3 | 0: s=0 n=3374 | 1: s=1 n=3375", "f4 | 0: s=1 n=3376 | 1: s=1 n=3375",
                                           "f5 | 0: s=1 n=3376 | 1: s=2 n=3375", "f6 | 0: s=1 n=3376 | 1: s=3 n=3377",
                                           "f7 | 0: s=1 n=3376 | 1: s=3 n=3377", "f8 | 0: s=1 n=3376 | 1: s=3 n=3377"}
                : std::vector<std::string>{"f1 | 0: s=0 n=3394 | 1: s=2 n=3395", "f2 | 0: s=0 n=3394 | 1: s=2 n=3395",
                                           "f3 | 0: s=0 n=3394 | 1: s=2 n=3395", "f4 | 0: s=1 n=3396 | 1: s=3 n=3397",
                                           "f5 | 0: s=1 n=3396 | 1: s=3 n=3397", "f6 | 0: s=1 n=3396 | 1: s=3 n=3397",
                                           "f7 | 0: s=1 n=3396 | 1: s=3 n=3397", "f8 | 0: s=1 n=3396 | 1: s=3 n=3397"};
        EXPECT_EQ(r.lines(), want);
        EXPECT_EQ(partner_corrections, variant ? 0 : 4); // f5..f8
    }
}

} // namespace
} // namespace brx::match::test
