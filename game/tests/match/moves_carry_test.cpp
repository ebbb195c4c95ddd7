// The carry over real frames: the carrier 0 lifts 1 with the first step of
// its carry move, turning toward the side or corner it chose, walks there
// with its walking move 0xBE + c and slams; the carried 1 follows the
// carrier's +0x350. The body-box correction answers the edge bits a test
// gives it, so the arrival is the test's to place (every side's mask is the
// same bit). The routines run inside their recorders (they are traced), so
// that answer reaches every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/arena_positions.h"
#include "game/match/cpu_records.h"
#include "game/match/move_records.h"
#include "game/match/move_selection.h"
#include "game/match/moves/carry.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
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
using front_end::test::trace;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kCarrier = 0x32;
constexpr int16_t kCarried = 0x33;
constexpr int16_t kCarryMove = 0x60;
constexpr uint8_t kWalkOffset = 2; // the walking move is 0xBE + 2
constexpr int16_t kWalkMove = 0xC0;
constexpr int16_t kStepAnimationBase = 3458;
constexpr int16_t kLift = 0xC20, kLifted = 0xC21, kWalk = 0xC22, kCarriedLoop = 0xC23, kSlam = 0xC24, kSlammed = 0xC25;
constexpr uint32_t kBodyBox = 0x800A4760;
constexpr uint32_t kHit = 0x8009DF20;
constexpr uint16_t kEdge = 0x0100;
constexpr uint16_t kButtonZ = 0x2000;

constexpr uint32_t kCorner = xlate::bits(MoveFlags::corner_carry);
constexpr uint32_t kBackward = xlate::bits(MoveFlags::carry_backward);
constexpr uint32_t kCarriedTests = xlate::bits(MoveFlags::carried_arrival);

void stay(uint8_t*, xlate_context*) {}

class Carry : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kCarrier);
        write(ram, record(1), R::action, kCarried);
        write(ram, kActionTable.at(kCarrier), ActionEntry::function, 0x800ADC88u);
        write(ram, kActionTable.at(kCarried), ActionEntry::function, 0x800ADCB0u);
        for (const int16_t rest : {0x13, 0x25, 0x26, 0x27, 0x42, 0x43}) {
            use_routine(rest, 0, stay);
        }
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::x, 0.0f);
            write(ram, record(i), R::z, i == 0 ? 0.0f : 50.0f);
            write(ram, record(i), R::heading, i == 0 ? 0 : 2048);
            write(ram, record(i), R::attributes, 3, int8_t{50});
            write(ram, record(i), R::first_held, uint8_t{0xFF});
            write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, 0.0f);
            write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, i == 0 ? 0.0f : 50.0f);
            brx::test::pose_skeleton(ram, i);
        }
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::drives_pair));
        write(ram, record(0), R::first_held, uint8_t{1});
        write(ram, record(1), R::first_link, uint8_t{0});
        // Every walking step is 2 long.
        for (uint32_t k = 0; k < rom::kStepRows.count; k++) {
            ram.set_f32(rom::kStepRows.address + 4 * k, 2.0f);
        }
        const float corners[4][2] = {{100, 100}, {100, -100}, {-100, -100}, {-100, 100}};
        const int32_t corner_headings[4] = {512, 1536, -1536, -512};
        const int32_t side_headings[4] = {0, 1024, 2048, -1024};
        for (uint32_t k = 0; k < 4; k++) {
            write(ram, rom::kCornerPoints.address + CornerPoint::size * k, CornerPoint::x, corners[k][0]);
            write(ram, rom::kCornerPoints.address + CornerPoint::size * k, CornerPoint::z, corners[k][1]);
            ram.set_u32(rom::kThrowHeadings.address + 4 * k, static_cast<uint32_t>(corner_headings[k]));
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, static_cast<uint32_t>(side_headings[k]));
            ram.set_u16(rom::kStartSideMasks.address + 2 * k, kEdge);
        }
        edges(0, 0);
        put_move(kCarryMove, 0, {kLift, kLifted});
        put_move(kWalkMove, 0, {kWalk, kCarriedLoop, kSlam, kSlammed});
        animation(kLift, 7);
        animation(kLifted, 7);
        animation(kWalk, 10);
        animation(kCarriedLoop, 10);
        animation(kSlam, 6);
        // The slammed one ends in posture 8, a heavy fall.
        brx::test::place_animation(ram, kSlammed, {.kind = 8, .frames = 6});
        on_every_call(kHit, [this](uint8_t*, xlate_context* ctx) {
            hits.push_back("f" + std::to_string(frame_now) + " " + std::to_string(arg(ctx, 0) == record(0)) +
                           std::to_string(arg(ctx, 1) == record(0)) + std::to_string(arg(ctx, 2) == record(1)));
        });
    }
    // Both moves of the carry with `flags`, selected for the carrier.
    void carry_flags(uint32_t flags) {
        move_flags = flags;
        put_move(kCarryMove, flags, {kLift, kLifted});
        put_move(kWalkMove, flags, {kWalk, kCarriedLoop, kSlam, kSlammed});
        xlate::test::call(func_800A63F8, ram, regs(record(0), 0, static_cast<uint32_t>(kCarryMove)));
    }
    void put_move(int16_t move, uint32_t flags, std::vector<int16_t> steps) {
        const uint32_t entry = MoveSet::entries.at(kMoveSets.at(0), static_cast<uint32_t>(move));
        const uint32_t words[6] = {0, 1, uint32_t{kWalkOffset} << 26, 0, flags << 8, 0};
        for (uint32_t w = 0; w < 6; w++) {
            ram.set_u32(entry + 4 * w, words[w]);
        }
        const auto first = static_cast<uint16_t>(move == kCarryMove ? 16 : 20);
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(move), first);
        for (uint32_t k = 0; k < steps.size(); k++) {
            write(ram, kStepAnimations.at(0), StepAnimationTable::step, first + k,
                  static_cast<int16_t>(steps[k] - kStepAnimationBase));
        }
    }
    // The side the carrier's heading points to, by the arena's geometry.
    int32_t side_in_front() {
        const uint32_t scratch = kPlacementSlots.at(3);
        return xlate::test::call(func_800A37F8, ram,
                                 regs(xlate::address_of(record(0), R::x),
                                      static_cast<uint32_t>(read(ram, record(0), R::heading)), scratch))
            .v0_s32();
    }
    int32_t corner_heading(uint32_t corner) {
        return xlate::test::call(func_800A28D4, ram, regs(record(0), corner)).v0_s32();
    }
    // The edge bits the body-box correction reports for each participant;
    // every call is noted with its divisor.
    void edges(uint32_t carrier_bits, uint32_t carried_bits) {
        on_every_call(kBodyBox, [this, carrier_bits, carried_bits](uint8_t*, xlate_context* ctx) {
            const bool carrier = arg(ctx, 0) == record(0);
            corrections.push_back("f" + std::to_string(frame_now) + " " + (carrier ? "0" : "1") + " " +
                                  show_float(arg_float(ctx, 2)));
            ctx->r2 = carrier ? carrier_bits : carried_bits;
        });
    }
    // A case of a table from a fresh start.
    void fresh() {
        TearDown();
        front_end::test::reset_trace();
        recorder = new_recorder();
        corrections.clear();
        hits.clear();
        frame_now = 0;
        SetUp();
    }
    static FrameRecorder new_recorder() {
        return {{0, 1},
                {watch("a", R::action), watch("s", R::step), watch("n", R::action_scratch), watch("h", R::heading)}};
    }
    void run(int count) {
        for (int f = 0; f < count; f++) {
            frame_now++;
            frame();
            recorder.record(ram);
        }
    }

    FrameRecorder recorder = new_recorder();
    std::vector<std::string> corrections;
    std::vector<std::string> hits;
    uint32_t move_flags = 0;
    int frame_now = 0;
};

// The side in front has heading 100 (or -100) from the carrier's 0: the
// lift of 7 frames turns by 100 / 7 = 14 per frame (-14), truncated, so
// after its 7 frames the carrier faces 98 (-98), short of the target by
// less than one step. The carried one is kept 50 ahead, facing the other
// way; both sides reach their walking step in f7.
TEST_F(Carry, TheLiftSpreadsTheTurnTruncatingTowardZero) {
    for (const int32_t target : {100, -100}) {
        SCOPED_TRACE(target);
        fresh();
        ram.set_u32(rom::kDiagonalHeadings.address, static_cast<uint32_t>(target));
        carry_flags(0);
        recorder = FrameRecorder{{0}, {watch("s", R::step), watch("h", R::heading), watch("t", R::path_turn)}};
        run(7);
        const int32_t step = target / 7;
        std::vector<std::string> want;
        for (int f = 1; f <= 7; f++) {
            want.push_back("f" + std::to_string(f) + " | 0: s=" + (f < 7 ? "1" : "2") +
                           " h=" + std::to_string(step * f) + " t=" + std::to_string(step));
        }
        EXPECT_EQ(recorder.lines(), want);
        EXPECT_EQ(read(ram, record(1), R::step), 2);
        EXPECT_EQ(read(ram, record(1), R::heading), step * 7 + 2048 - (step < 0 ? 0 : 4096));
        EXPECT_EQ(read(ram, kPlacementSlots.at(0), PlacementSlot::z), 50.0f);
        EXPECT_EQ(read(ram, kPlacementSlots.at(0), PlacementSlot::heading), target);
        EXPECT_EQ(read(ram, record(0), R::move_index), kWalkMove);
    }
}

// A lift of no frames does not turn (and divides by nothing).
TEST_F(Carry, ALiftWithoutFramesDoesNotTurn) {
    ram.set_u32(rom::kDiagonalHeadings.address, 100u);
    animation(kLift, 0);
    carry_flags(0);
    run(3);
    EXPECT_EQ(read(ram, record(0), R::path_turn), 0);
    EXPECT_EQ(read(ram, record(0), R::heading), 0);
    EXPECT_EQ(read(ram, record(0), R::step), 1);
}

// Exactly one side makes the arrival test, as bit 0x80000 of the carrier's
// move says, each with its own divisor in a side carry; the other side's
// edge bits count for nothing. A corner carry arrives when the corner in
// reach is the chosen one. The walk starts in f8: the carrier's own arrival slams at
// once, and the carried one (which runs after it) follows in the same
// frame; the carried one's arrival is read by the carrier one frame later.
TEST_F(Carry, OneSideMakesTheArrivalTest) {
    struct Case {
        uint32_t flags;
        bool carrier_reports; // a side carry: whose correction reports the side's edge
        int32_t heading;      // a corner carry: 512 chooses corner 0 at (100, 100), 1536 corner 1
        float reach;          // of the corners: 100 reaches from the carried one only, 50 ahead
        int slam_frame;       // 0: none by f12
        const char* divisors;
    };
    const Case cases[] = {
        {0, true, 0, 0, 8, "f8 0 4 | f8 1 8"},
        {0, false, 0, 0, 0, "f8 0 4 | f8 1 8"},
        {kCarriedTests, true, 0, 0, 0, "f8 0 8 | f8 1 4"},
        {kCarriedTests, false, 0, 0, 9, "f8 0 8 | f8 1 4"},
        {kCorner, false, 512, 1000, 8, "f8 0 4 | f8 1 4"},
        {kCorner, false, 512, 100, 0, "f8 0 4 | f8 1 4"},
        {kCorner | kCarriedTests, false, 512, 100, 9, "f8 0 4 | f8 1 4"},
        {kCorner | kCarriedTests, false, 512, 1000, 9, "f8 0 4 | f8 1 4"},
        {kCorner, false, 1536, 1000, 0, "f8 0 4 | f8 1 4"}, // corner 0 is in reach first, not the chosen one
        {kCorner | kCarriedTests, false, 1536, 1000, 0, "f8 0 4 | f8 1 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.carrier_reports ? " carrier" : " carried") + " " +
                     std::to_string(c.heading) + " " + std::to_string(c.reach));
        fresh();
        carry_flags(c.flags);
        ram.set_f32(rom::kCornerReach.address + 4, c.reach);
        write(ram, record(0), R::heading, c.heading);
        if ((c.flags & kCorner) == 0) {
            edges(c.carrier_reports ? kEdge : 0x800u, c.carrier_reports ? 0x800u : kEdge);
        }
        run(12);
        int slam = 0;
        for (int f = 8; f <= 12 && slam == 0; f++) {
            const std::string& l = recorder.lines()[static_cast<size_t>(f - 1)];
            if (l.find("0: a=50 s=3 n=3") != std::string::npos && l.find("1: a=51 s=3") != std::string::npos) {
                slam = f;
            }
        }
        EXPECT_EQ(slam, c.slam_frame);
        std::string f8;
        for (const std::string& k : corrections) {
            if (k.rfind("f8 ", 0) == 0) {
                f8 += (f8.empty() ? "" : " | ") + k;
            }
        }
        EXPECT_EQ(f8, c.divisors);
    }
}

// The escape: on the frame where the carrier's animation frame equals the
// lift's marked frame, and only when the carried one has a reversal
// prepared. The carrier receives (0x43, its +0x350 keeping 0x8 for the
// carried one, linked to it), the carried one performs with the lead.
TEST_F(Carry, TheCarriedOneEscapesOnlyOnTheMarkedFrame) {
    struct Case {
        uint8_t marked;
        bool prepared;
        int escape_frame; // 0: none
    };
    // The routine sees the frame the previous frame's pass left: marked
    // frame 3 is seen in f4.
    const Case cases[] = {{3, true, 4}, {3, false, 0}, {5, true, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.marked) + (c.prepared ? " prepared" : ""));
        fresh();
        brx::test::AnimInfoFields info;
        info.timing[engine::AnimPlayRecord::reversal_frame] = c.marked;
        brx::test::place_animation(ram, kLift, {.frames = 7}, info);
        carry_flags(0);
        if (c.prepared) {
            write(ram, record(1), R::flags_b, xlate::bits(FlagsB::reversal_request));
        }
        run(7);
        int escape = 0;
        for (int f = 1; f <= 7 && escape == 0; f++) {
            if (recorder.lines()[static_cast<size_t>(f - 1)].find("0: a=67 s=0 n=8") != std::string::npos) {
                escape = f;
            }
        }
        EXPECT_EQ(escape, c.escape_frame);
        if (escape == 0) {
            EXPECT_EQ(read(ram, record(0), R::step), 2);
            continue;
        }
        // The carried one read the escape in the same frame.
        EXPECT_EQ(recorder.lines()[static_cast<size_t>(escape - 1)].find("1: a=66 s=0 n=0"),
                  recorder.lines()[static_cast<size_t>(escape - 1)].find("1: "));
        EXPECT_EQ(read(ram, record(0), R::first_link), 1);
        EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
        EXPECT_EQ(read(ram, record(1), R::first_held), 0);
        EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
        EXPECT_NE(read(ram, record(1), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    }
}

// The slam: the carried one takes the blow on the slam's last frame (f13),
// is knocked down when it has run out (f14) and goes through the knock-out
// test in mode 2 (the stance of the slam's end posture counts: 8 is a
// heavy fall); the carrier rests and lets go in the same frame.
TEST_F(Carry, TheSlamEndsInTheKnockOutTest) {
    carry_flags(0);
    edges(kEdge, 0);
    // The knock-out test asks the carried one's pad: Z held puts it out.
    write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{1});
    hold(1, kButtonZ);
    run(14);
    EXPECT_EQ(hits, std::vector<std::string>{"f13 111"});
    EXPECT_EQ(recorder.lines()[12].find("f13 | 0: a=50 s=3 n=3"), 0u) << recorder.lines()[12];
    EXPECT_EQ(read(ram, record(1), R::action), 0x26);
    EXPECT_EQ(read(ram, record(1), R::hit_reaction_bits), 0xA);
    EXPECT_EQ(read(ram, record(0), R::action), 0x27);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
    EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
}

// The corner choice (heading 512 faces corner 0; 1024 lies as near corner
// 1 as corner 0, and the later wins) over the corners third participants
// take, and the backward walk; and the side choice with its flip.
TEST_F(Carry, TheCarryChoosesItsSideOrCorner) {
    enum Occupant { absent, lying, held, moving, held_on_edge, moving_off_window, standing };
    struct Third {
        Occupant kind;
        int16_t corner;
    };
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t heading;
        Third p2, p3;
        int16_t chosen;
    };
    const Case cases[] = {
        {"free", kCorner, 512, {absent, 0}, {absent, 0}, 0},
        {"lying in it", kCorner, 512, {lying, 0}, {absent, 0}, 1},
        {"held in it", kCorner, 512, {held, 0}, {absent, 0}, 1},
        {"moving in its window", kCorner, 512, {moving, 0}, {absent, 0}, 1},
        {"held on the edge zone", kCorner, 512, {held_on_edge, 0}, {absent, 0}, 0},
        {"moving off the window", kCorner, 512, {moving_off_window, 0}, {absent, 0}, 0},
        {"standing", kCorner, 512, {standing, 0}, {absent, 0}, 0},
        {"absent but lying", kCorner, 512, {absent, 0}, {absent, 0}, 0},
        {"next taken too", kCorner, 512, {lying, 0}, {held, 1}, 3},
        {"another taken", kCorner, 512, {lying, 1}, {absent, 0}, 0},
        {"tie", kCorner, 1024, {absent, 0}, {absent, 0}, 1},
        {"backward", kCorner | kBackward, 512, {absent, 0}, {absent, 0}, 2},
        {"backward, taken", kCorner | kBackward, 512, {lying, 2}, {absent, 0}, 3},
    };
    const auto place_third = [this](uint32_t i, Third t) {
        struct Kind {
            int16_t action;
            uint32_t flags;
            uint16_t intent;
        };
        const uint32_t inside = xlate::bits(FlagsB::inside);
        const uint32_t moving = xlate::bits(FlagsB::moving);
        const uint16_t corner = xlate::bits(MovementIntent::to_corner);
        const uint16_t window = xlate::bits(MovementIntent::corner_window);
        const Kind kinds[] = {{0x13, 0, 0},
                              {0x13, 0, 0},
                              {0x0B, inside, corner},
                              {0x01, inside | moving, static_cast<uint16_t>(corner | window)},
                              {0x0B, xlate::bits(FlagsB::edge_zone), corner},
                              {0x01, inside | moving, corner},
                              {0x01, inside, 0}};
        const Kind& k = kinds[t.kind];
        write(ram, record(i), R::slot_code, static_cast<int16_t>(t.kind == absent ? -1 : 0x303));
        write(ram, record(i), R::action, k.action);
        write(ram, record(i), R::flags_b, k.flags);
        write(ram, record(i), R::movement_intent, k.intent);
        write(ram, record(i), R::target_side, t.corner);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        carry_flags(c.flags);
        brx::test::write_current(ram, 0, 1);
        write(ram, record(0), R::heading, c.heading);
        place_third(2, c.p2);
        place_third(3, c.p3);
        write(ram, record(1), R::target_side, int16_t{-1});
        // The heading toward the corner, turned by half a turn walking backward.
        int32_t want = corner_heading(static_cast<uint32_t>(c.chosen));
        if ((c.flags & kBackward) != 0) {
            want = want + 2048 > 2047 ? want - 2048 : want + 2048;
        }
        EXPECT_EQ(xlate::test::call(func_800C9110, ram, regs(record(0), record(1))).v0_s32(), want);
        EXPECT_EQ(read(ram, record(0), R::target_side), c.chosen);
        EXPECT_EQ(read(ram, record(1), R::target_side), c.chosen);
    }
    // A side carry returns the side's heading before any flip and writes
    // only the carrier's side.
    const int32_t side_headings[4] = {0, 1024, 2048, -1024};
    for (const uint32_t flags : {0u, kBackward}) {
        for (const int32_t heading : {0, 1024, 2048, -1024}) {
            SCOPED_TRACE(std::to_string(flags) + " heading " + std::to_string(heading));
            fresh();
            carry_flags(flags);
            brx::test::write_current(ram, 0, 1);
            write(ram, record(0), R::heading, heading);
            write(ram, record(1), R::target_side, int16_t{-1});
            const int32_t s = side_in_front();
            ASSERT_TRUE(s >= 0 && s < 4);
            EXPECT_EQ(xlate::test::call(func_800C9110, ram, regs(record(0), record(1))).v0_s32(), side_headings[s]);
            EXPECT_EQ(read(ram, record(0), R::target_side), flags == 0 ? s : (s + 2) & 3);
            EXPECT_EQ(read(ram, record(1), R::target_side), -1);
        }
    }
}

} // namespace
} // namespace brx::match::test
