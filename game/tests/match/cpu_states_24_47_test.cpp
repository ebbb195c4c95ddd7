// The CPU's later state routines frame by frame: each case puts the context
// in a state and phase over a scene (own action, the opponent's action and
// situation, distances, positions), plants the generator's rolls, and runs
// the state's routine through the routine table once a frame after the
// commands are cleared, as the CPU entry does. Every frame's commands and
// the state and phase after it are compared with the case, and every
// planted roll must be drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/animation_records.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/participant_records.h"
#include "game/match/random_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "table_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using front_end::test::on_every_call;
using C = CpuContext;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr uint32_t kLibraryRandom = 0x80011BF0;
constexpr uint32_t kSetState = 0x800DF1D4;
constexpr uint16_t kAll = 0x0F00;
constexpr uint8_t kStick = 0x50;

// Synthetic direction bits of sector k and toward corner k.
constexpr uint16_t dir(uint32_t k) {
    return static_cast<uint16_t>((k + 1) << 8);
}
constexpr uint16_t corner(uint32_t k) {
    return static_cast<uint16_t>(0x1000 << k | 0x0040);
}

struct Point {
    float x, z;
};

// What a case sets before its first frame; the opponent's action at the
// moment the state was set is `noted`, the opponent's own action unless a
// case gives another.
struct Scene {
    int16_t act = 1, step = 0;
    int16_t opp_act = 1, opp_step = 0;
    int16_t noted = -1;
    int16_t own_sit = 1, opp_sit = 1;
    float d = 100.0f, t = 100.0f;
    int16_t skill = 500;
    int16_t mode = 0;
    int16_t countdown = 0;
    uint16_t saved = 0;
    uint32_t flags = 0x10000;
    uint32_t own_index = 0, opp_index = 1;
    Point own_at{0.0f, 0.0f}, opp_at{0.0f, 50.0f};
    int32_t own_heading = 0, opp_heading = 0, heading_to_opp = 0;
    int16_t opp_corner = 2;
    float corner_distance = 300.0f;
};

// The commands of one frame and the state and phase after it.
struct Frame {
    uint16_t held = 0, pressed = 0;
    uint8_t stick = 0;
    int16_t state = 0, phase = 0;
    bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& f, std::ostream* os) {
    char s[64];
    std::snprintf(s, sizeof s, "{held 0x%04X pressed 0x%04X stick 0x%02X -> %d:%d}", f.held, f.pressed, f.stick,
                  f.state, f.phase);
    *os << s;
}

struct Case {
    const char* name;
    int16_t state, phase;
    Scene scene;
    std::vector<int16_t> rolls;
    std::vector<Frame> frames;
    // The own action of each frame where it changes from the scene's.
    std::vector<int16_t> acts = {};
};

class CpuStates : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        brx::test::write_four_participants(ram);
        brx::test::write_cpu_table(ram);
        for (uint32_t k = 0; k < 8; k++) {
            ram.set_u16(rom::kCpuSectorDirections.address + 2 * k, dir(k));
            ram.set_u32(rom::kCpuSectorAngles.address + 4 * k, 512 * k);
        }
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kCpuCornerDirections.address + 2 * k, corner(k));
        }
        ram.set_f64(rom::kCpuWanderDistance.address, 300.0);
        ram.set_f64(rom::kCpuCornerRunDistance.address, 250.0);
        // The side points of entries 0 and 2.
        ram.set_f32(rom::kCpuSidePoints.address, 0.0f);
        ram.set_f32(rom::kCpuSidePoints.address + 4, -200.0f);
        ram.set_f32(rom::kCpuSidePoints.address + 16, 0.0f);
        ram.set_f32(rom::kCpuSidePoints.address + 20, 200.0f);
        on_every_call(kLibraryRandom, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = draws_++; });
        // The state change of the CPU entry's file, as it is described.
        on_call(kSetState, [](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t c = read(rdram, kCpuWorkWords.address, CpuWorkWords::context);
            const uint32_t o = read(rdram, kCpuWorkWords.address, CpuWorkWords::opponent);
            write(rdram, c, C::state, static_cast<int16_t>(arg(ctx, 0)));
            write(rdram, c, C::phase, int16_t{0});
            write(rdram, c, C::opponent_action, read(rdram, o, R::action));
            write(rdram, c, C::flags, read(rdram, c, C::flags) & ~kCpuStateFlags);
        });
    }

    void place(uint32_t record, Point p) {
        const uint32_t b = R::body_points.at(record, kReferencePoint);
        write(ram, b, BodyPoint::x, p.x);
        write(ram, b, BodyPoint::z, p.z);
    }

    // The generator's next draws are the rolls, in order.
    void plant_rolls(const std::vector<int16_t>& rolls) {
        ASSERT_LE(rolls.size(), MatchGenerator::slot_count);
        for (uint32_t i = 0; i < rolls.size(); i++) {
            write(ram, kMatchGenerator.address, MatchGenerator::slots, i, rolls[i]);
        }
        draws_ = 0;
    }

    void arrange(const Case& k) {
        const Scene& s = k.scene;
        own_ = record(s.own_index);
        opp_ = record(s.opp_index);
        ctx_ = kCpuContexts.at(s.own_index);
        write(ram, kCpuWorkWords.address, CpuWorkWords::own, own_);
        write(ram, kCpuWorkWords.address, CpuWorkWords::opponent, opp_);
        write(ram, kCpuWorkWords.address, CpuWorkWords::context, ctx_);
        write(ram, own_, R::action, s.act);
        write(ram, own_, R::step, s.step);
        write(ram, own_, R::heading, s.own_heading);
        write(ram, opp_, R::action, s.opp_act);
        write(ram, opp_, R::step, s.opp_step);
        write(ram, opp_, R::heading, s.opp_heading);
        write(ram, opp_, R::target_side, s.opp_corner);
        place(own_, s.own_at);
        place(opp_, s.opp_at);
        write(ram, ctx_, C::mode_mark, s.mode);
        write(ram, ctx_, C::state, k.state);
        write(ram, ctx_, C::phase, k.phase);
        write(ram, ctx_, C::saved_command, s.saved);
        write(ram, ctx_, C::countdown, s.countdown);
        write(ram, ctx_, C::skill, s.skill);
        write(ram, ctx_, C::own_situation, s.own_sit);
        write(ram, ctx_, C::opponent_situation, s.opp_sit);
        write(ram, ctx_, C::opponent_action, s.noted == -1 ? s.opp_act : s.noted);
        write(ram, ctx_, C::perceived_distance, s.d);
        write(ram, ctx_, C::planar_distance, s.t);
        write(ram, ctx_, C::heading, s.heading_to_opp);
        for (uint32_t c = 0; c < 4; c++) {
            write(ram, ctx_, C::corner_distance, c, c == 2 ? s.corner_distance : 1000.0f + static_cast<float>(c));
        }
        write(ram, ctx_, C::flags, s.flags);
        plant_rolls(k.rolls);
    }

    // One frame of the current state's routine, its commands cleared first
    // as the CPU entry clears them.
    Frame frame() {
        write(ram, ctx_, C::held, uint16_t{0});
        write(ram, ctx_, C::pressed, uint16_t{0});
        write(ram, ctx_, C::stick, uint8_t{0});
        const auto state = static_cast<uint32_t>(read(ram, ctx_, C::state));
        const uint32_t routine = read(ram, kCpuRoutineTable.at(state), CpuRoutineEntry::function);
        xlate::test::call(xlate::get_function(routine), ram, {});
        return {read(ram, ctx_, C::held), read(ram, ctx_, C::pressed), read(ram, ctx_, C::stick),
                read(ram, ctx_, C::state), read(ram, ctx_, C::phase)};
    }

    void check(const std::vector<Case>& cases) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            arrange(k);
            std::vector<Frame> got;
            for (size_t f = 0; f < k.frames.size(); f++) {
                if (f < k.acts.size()) {
                    write(ram, own_, R::action, k.acts[f]);
                }
                got.push_back(frame());
            }
            EXPECT_EQ(got, k.frames);
            EXPECT_EQ(draws_, k.rolls.size()) << "draws of the generator";
        }
    }

    uint32_t own_ = 0, opp_ = 0, ctx_ = 0;
    uint32_t draws_ = 0;
};

TEST_F(CpuStates, State24PushesTheStickAndDecidesAgainInTheSameFrame) {
    check({{"one frame", 24, 0, {}, {}, {{0, 0, kStick, 0, 0}}}});
}

TEST_F(CpuStates, State26PressesEveryDirectionOnceTheRunStartsNearerThan200) {
    check({
        {"the run starts near and goes on",
         26,
         0,
         {.d = 150.0f},
         {},
         {{0x0004, 0, 0, 26, 1}, {0, kAll, 0, 26, 2}, {0, kAll, 0, 26, 2}, {0, kAll, 0, 26, 2}, {0, 0, 0, 0, 0}},
         {1, 3, 3, 4, 2}},
        {"at 200.0 it waits without a press", 26, 1, {.act = 3, .d = 200.0f}, {}, {{0, 0, 0, 26, 1}, {0, 0, 0, 26, 1}}},
        {"action 4 goes on without a press", 26, 1, {.act = 4}, {}, {{0, 0, 0, 26, 2}}},
        {"another action decides again", 26, 1, {.act = 2}, {}, {{0, 0, 0, 0, 0}}},
    });
}

TEST_F(CpuStates, State27WandersInASavedDirectionThenGoesOnOrDecides) {
    // Own point at the origin: the opponent at +z is sector 0. At x = 150
    // the own point is in sector 2 from the origin; an opponent at
    // (200, 50) is sector 1 (a side's angle away), one at (150, 60)
    // sector 0 (two away).
    const Scene far_along{.own_at = {150.0f, 0.0f}, .opp_at = {200.0f, 50.0f}};
    check({
        {"near the centre, a draw below 400 keeps the direction",
         27,
         0,
         {},
         {399, 32},
         {{0, 0, 0, 27, 1}, {dir(0), 0, 0, 27, 1}}},
        {"near the centre, 400 turns by 2 + 7 mod 5",
         27,
         0,
         {},
         {400, 7, 32},
         {{0, 0, 0, 27, 1}, {dir(4), 0, 0, 27, 1}}},
        {"exactly 100.0 from the origin is near the centre",
         27,
         0,
         {.own_at = {100.0f, 0.0f}, .opp_at = {150.0f, 50.0f}},
         {399, 32},
         {{0, 0, 0, 27, 1}, {dir(1), 0, 0, 27, 1}}},
        {"along the side, roll 500 turns by +2",
         27,
         0,
         far_along,
         {500, 32},
         {{0, 0, 0, 27, 1}, {dir(3), 0, 0, 27, 1}}},
        {"along the side, a failed roll turns by -2",
         27,
         0,
         far_along,
         {501, 32},
         {{0, 0, 0, 27, 1}, {dir(7), 0, 0, 27, 1}}},
        {"far but across the side, as near the centre",
         27,
         0,
         {.own_at = {150.0f, 0.0f}, .opp_at = {150.0f, 60.0f}},
         {399, 32},
         {{0, 0, 0, 27, 1}, {dir(0), 0, 0, 27, 1}}},
        {"the countdown runs for 5 frames after the first",
         27,
         1,
         {.d = 350.0f, .countdown = 5, .saved = dir(5)},
         {400},
         {{dir(5), 0, 0, 27, 1},
          {dir(5), 0, 0, 27, 1},
          {dir(5), 0, 0, 27, 1},
          {dir(5), 0, 0, 27, 1},
          {dir(5), 0, 0, 27, 1},
          {dir(5), 0, 0, 7, 0}},
         {}},
        {"run out at the wandering distance: roll 250 starts again",
         27,
         1,
         {.d = 300.0f, .saved = dir(5)},
         {400, 250},
         {{dir(5), 0, 0, 27, 0}}},
        {"run out, both rolls fail", 27, 1, {.d = 350.0f, .saved = dir(5)}, {401, 251}, {{dir(5), 0, 0, 0, 0}}},
        {"run out after the opponent's action changed",
         27,
         1,
         {.noted = 7, .saved = dir(5)},
         {},
         {{dir(5), 0, 0, 0, 0}}},
        {"the own situation ends the walk",
         27,
         1,
         {.own_sit = 2, .countdown = 3, .saved = dir(5)},
         {},
         {{dir(5), 0, 0, 0, 0}}},
        {"the opponent's action ends the walk",
         27,
         1,
         {.noted = 7, .countdown = 3, .saved = dir(5)},
         {},
         {{dir(5), 0, 0, 0, 0}}},
    });
}

} // namespace
} // namespace brx::match::test
