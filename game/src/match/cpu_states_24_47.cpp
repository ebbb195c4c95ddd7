// The CPU's state routines of states 24 to 36 and 38 to 47: directions held
// toward or away from the opponent, its corner, the own side's point or the
// partner, buttons timed against the opponent's animation, the states of an
// opponent at its corner and of the own action 60, and a few one-frame
// commands. Each runs one phase a frame: it presses and holds command bits
// in the context, watches the own action and the opponent, and goes back to
// state 0 or hands over.
#include <initializer_list>

#include "angle_calls.h"
#include "cpu_frame.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/vector_records.h"
#include "game/match/cpu.h"
#include "game/match/geometry.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::match;
using cpu::Cpu;
using C = CpuContext;
using R = ParticipantRecord;

namespace {

constexpr uint16_t kLR = cpu::kL | cpu::kR;
constexpr int16_t kDecide = 0;
constexpr int16_t kModeCorner = 4;
constexpr int32_t kEvenChance = 500;
constexpr int16_t kCornerAction = 9;
constexpr int32_t kQuarterTurn = 1024;
constexpr int32_t kSideTurn = 768;
constexpr int32_t kFacing = 170;
constexpr float kNearCentre = 100.0f;
constexpr float kApproachLimit = 125.0f;
constexpr float kBesidePartner = 80.0f;
constexpr double kNear = 160.0;
constexpr double kFar = 200.0;
constexpr double kReachPerFrame = 10.0;
// Participants 2 and 3 have the index bit 0x02.
constexpr uint32_t kSecondSide = 0x02;
constexpr uint32_t kSideEntries[2] = {2, 0};
// The group bits of the three same-zone pairs.
constexpr uint32_t kSameZone = 0x1110000;

// Frame slot of a point of the arena (the origin, a side point) whose
// address goes to the geometry.
constexpr uint32_t kPointSlot = kCallFrame;
constexpr uint32_t kPointFrame = kPointSlot + engine::Vec3f::size + 4;

uint32_t body_point(uint32_t record) {
    return R::body_points.at(record, kReferencePoint);
}

int32_t absolute_value(const Cpu& c, int32_t v) {
    return static_cast<int32_t>(call(func_8009F650, c.rdram, c.ctx, static_cast<uint32_t>(v)));
}

// The opponent's action is still the one of the moment the state was set.
bool same_opponent_action(const Cpu& c) {
    return c.opponent_action() == xlate::read(c.rdram, c.context, C::opponent_action);
}

float true_distance(const Cpu& c) {
    return xlate::read(c.rdram, c.context, C::planar_distance);
}

bool near(const Cpu& c) {
    return static_cast<double>(c.distance()) < kNear;
}

bool corner_mode(const Cpu& c) {
    return xlate::read(c.rdram, c.context, C::mode_mark) == kModeCorner;
}

void save(const Cpu& c, uint16_t bits) {
    xlate::write(c.rdram, c.context, C::saved_command, bits);
}

void hold_saved(const Cpu& c) {
    c.hold(xlate::read(c.rdram, c.context, C::saved_command));
}

void start_countdown(const Cpu& c, int32_t frames) {
    xlate::write(c.rdram, c.context, C::countdown, static_cast<int16_t>(frames));
}

// The direction bits of sector k.
uint16_t sector_direction(const Cpu& c, int32_t k) {
    return xlate::rd_u16(c.rdram, rom::kSectorDirections.address + 2 * (static_cast<uint32_t>(k) & 7));
}

int32_t sector(const Cpu& c, uint32_t from, uint32_t to) {
    return static_cast<int32_t>(call(func_8009F828, c.rdram, c.ctx, from, to));
}

int32_t sector_angle(const Cpu& c, int32_t k) {
    return xlate::rd_s32(c.rdram, rom::kSectorAngles.address + 4 * (static_cast<uint32_t>(k) & 7));
}

float planar_distance(const Cpu& c, uint32_t a, uint32_t b) {
    call(func_8009FB94, c.rdram, c.ctx, a, b, 0u);
    return c.ctx->f0.fl;
}

// The direction toward the opponent: along the axes while the own
// participant is outside on the floor, else by sector.
uint16_t toward_opponent(const Cpu& c) {
    if (c.own_flag(FlagsB::outside)) {
        return static_cast<uint16_t>(call(func_800E5644, c.rdram, c.ctx));
    }
    return static_cast<uint16_t>(call(func_800E55E8, c.rdram, c.ctx));
}

// The opponent's corner index +0x34, a signed halfword the game does not
// check against the four corners.
int16_t opponent_corner(const Cpu& c) {
    return xlate::read(c.rdram, c.opp, R::target_side);
}

float corner_distance(const Cpu& c) {
    return xlate::read(c.rdram, c.context, C::corner_distance, static_cast<uint32_t>(int32_t{opponent_corner(c)}));
}

// Any signed halfword corner keeps the table read inside RDRAM.
static_assert(rom::kCornerDirections.address - 0x8000u * 2 >= xlate::kRdramWindowStart &&
              rom::kCornerDirections.address + 0x7FFFu * 2 < xlate::kRdramWindowStart + xlate::kConsoleRdramSize);

uint16_t corner_direction(const Cpu& c) {
    const auto k = static_cast<uint32_t>(int32_t{opponent_corner(c)});
    return xlate::rd_u16(c.rdram, rom::kCornerDirections.address + 2 * k);
}

// The opponent is in its corner action at a step where it can be met.
bool opponent_at_corner(const Cpu& c) {
    if (c.opponent_action() != kCornerAction) {
        return false;
    }
    const int16_t s = xlate::read(c.rdram, c.opp, R::step);
    return s == 3 || s == 4 || s == 7;
}

uint32_t statistics_entry(const Cpu& c, uint32_t k) {
    return ParticipantStatistics::entries.at(kStatistics.at(index_of(c.rdram, c.own)), k);
}

// Far from the centre, whether sector s points along the arena side the
// own body point stands at: within a side's angle of the sector the own
// point lies in, seen from the origin.
bool along_the_side(const Cpu& c, int32_t s) {
    const StackFrame stack(c.ctx, kPointFrame);
    const uint32_t origin = stack.at(kPointSlot);
    engine::write_vec3f(c.rdram, origin, {0.0f, 0.0f, 0.0f});
    const uint32_t own = body_point(c.own);
    if (!(planar_distance(c, own, origin) > kNearCentre)) {
        return false;
    }
    const int32_t side = sector_angle(c, sector(c, origin, own));
    return absolute_value(c, folded(c.rdram, c.ctx, side, sector_angle(c, s))) < kSideTurn;
}

// A last phase: every direction pressed again in the own action 3, nothing
// in action 4 (nor in the actions `also` names), else state 0.
void press_again_in_action_3(const Cpu& c, std::initializer_list<int16_t> also = {}) {
    const int16_t a = c.action();
    if (a == 3) {
        c.press(cpu::kAllDirections);
        return;
    }
    if (a == 4) {
        return;
    }
    for (const int16_t s : also) {
        if (a == s) {
            return;
        }
    }
    c.set_state(kDecide);
}

// A state that waits for the own action to end: state 0 once it is not a.
void end_unless(const Cpu& c, int16_t a) {
    if (c.action() != a) {
        c.set_state(kDecide);
    }
}

} // namespace

// State 24: the stick for one frame.
extern "C" void func_800E2674(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    c.push_stick();
    c.set_state(kDecide);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2674, 0x38, func_800E2674);

// State 25: the direction toward the opponent held until it is nearer than 200.
extern "C" void func_800E26AC(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    if (c.own_situation() != 1) {
        c.set_state(kDecide);
        return;
    }
    c.hold(toward_opponent(c));
    if (static_cast<double>(c.distance()) < kFar) {
        c.set_state(kDecide);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E26AC, 0xE4, func_800E26AC);

// State 26: C-down, then every direction pressed once the own action 3 is
// nearer than 200, and again while it lasts.
extern "C" void func_800E2790(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    const int16_t a = c.action();
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kCDown);
            c.advance();
            return;
        case 1:
            if (a == 3) {
                if (static_cast<double>(c.distance()) < kFar) {
                    c.press(cpu::kAllDirections);
                    c.advance();
                }
            } else if (a == 4) {
                c.advance();
            } else {
                c.set_state(kDecide);
            }
            return;
        case 2:
            if (a == 3 || a == 4) {
                c.press(cpu::kAllDirections);
            } else {
                c.set_state(kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2790, 0x1C0, func_800E2790);

namespace {

// State 27's direction and its frames: toward the opponent, turned along the
// side far from the centre, else turned by a draw or not at all.
void direction_of_27(const Cpu& c) {
    const int32_t s = sector(c, body_point(c.own), body_point(c.opp));
    int32_t e = 0;
    if (along_the_side(c, s)) {
        e = c.roll(kEvenChance) ? 2 : -2;
    } else if (c.draw() >= 400) {
        e = 2 + c.draw() % 5;
    }
    save(c, sector_direction(c, s + e));
    start_countdown(c, (c.draw() & 31) + 5);
}

// State 27 once its frames are out: state 7, the first phase again or state
// 0; true when the frame ends there.
bool out_of_frames_27(const Cpu& c) {
    if (same_opponent_action(c)) {
        if (c.roll(400) &&
            static_cast<double>(c.distance()) > cpu::rom_double(c.rdram, rom::kState27DistanceLimit.address)) {
            c.set_state(7);
            return true;
        }
        if (c.roll(250)) {
            c.set_phase(0);
            return true;
        }
    }
    c.set_state(kDecide);
    return false;
}

} // namespace

// State 27: a saved direction held for the drawn frames, then state 7,
// another direction or state 0.
extern "C" void func_800E2950(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            direction_of_27(c);
            c.advance();
            return;
        case 1:
            hold_saved(c);
            if (c.count_down() < 0 && out_of_frames_27(c)) {
                return;
            }
            if (c.own_situation() != 1 || !same_opponent_action(c)) {
                c.set_state(kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2950, 0x3FC, func_800E2950);

// State 28: L held as the opponent's action 61 ends, then the own action 83
// watched.
extern "C" void func_800E2D4C(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            start_countdown(c, static_cast<int32_t>(call(func_800E2E80, rdram, ctx)));
            c.advance();
            return;
        case 1:
            if (c.count_down() <= 0) {
                c.hold(cpu::kL);
                c.advance();
            }
            return;
        case 2:
            end_unless(c, 83);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2D4C, 0x134, func_800E2D4C);

// State 29: A held as the opponent's action 61 ends, and state 1 at phase 1
// in the same frame, past its own A.
extern "C" void func_800E2F68(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            start_countdown(c, static_cast<int32_t>(call(func_800E2E80, rdram, ctx)));
            c.advance();
            return;
        case 1:
            if (c.count_down() <= 0) {
                c.hold(cpu::kA);
                c.set_state(1);
                c.set_phase(1);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2F68, 0xF8, func_800E2F68);

namespace {

// State 30's direction: away from the opponent, turned along the side far
// from the centre.
uint16_t away_direction(const Cpu& c) {
    int32_t s = sector(c, body_point(c.opp), body_point(c.own));
    if (along_the_side(c, s)) {
        s = c.roll(kEvenChance) ? (s + 2) & 7 : (s - 2) & 7;
    }
    return sector_direction(c, s);
}

} // namespace

// State 30: C-down away from the opponent, then every direction pressed.
extern "C" void func_800E3060(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(static_cast<uint16_t>(away_direction(c) | cpu::kCDown));
            start_countdown(c, 8 + (c.draw() & 7));
            c.advance();
            return;
        case 1:
            if (c.count_down() < 0) {
                c.press(cpu::kAllDirections);
                c.advance();
            }
            return;
        case 2:
            press_again_in_action_3(c);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3060, 0x2B0, func_800E3060);

namespace {

// The opponent in situation 6 has not yet passed the marked frame of its
// animation.
bool before_marked_frame(const Cpu& c) {
    if (c.opponent_situation() != 6) {
        return false;
    }
    const uint8_t marked = xlate::read(c.rdram, xlate::address_of(c.opp, R::play), engine::AnimPlayRecord::timing,
                                       engine::AnimPlayRecord::marked_frame);
    return xlate::read(c.rdram, c.opp, R::frame) <= marked;
}

} // namespace

// State 31: R held until the opponent's marked frame has passed and a skill
// roll lets go, then the own action 57 watched.
extern "C" void func_800E3310(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kR);
            c.advance();
            return;
        case 1:
            c.hold(cpu::kR);
            if (!before_marked_frame(c) && c.roll_skill()) {
                c.advance();
            }
            return;
        case 2:
            end_unless(c, 57);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3310, 0x198, func_800E3310);

// State 32: R held as the opponent's animation in situation 6 ends, or state
// 31 when there is nothing to wait for.
extern "C" void func_800E34A8(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0: {
            const auto frames = static_cast<int32_t>(call(func_800E3608, rdram, ctx));
            start_countdown(c, frames);
            if (frames == 0) {
                c.set_state(31);
            } else {
                c.advance();
            }
            return;
        }
        case 1:
            if (c.count_down() <= 0) {
                c.hold(cpu::kR);
                c.advance();
            }
            return;
        case 2:
            end_unless(c, 57);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E34A8, 0x160, func_800E34A8);

namespace {

// How near state 33 goes: the opponent's reach toward the own point plus a
// margin while the opponent is in situation 8, else 125.
float approach_limit(const Cpu& c) {
    if (c.opponent_situation() != 8) {
        return kApproachLimit;
    }
    call(func_800A0100, c.rdram, c.ctx, xlate::address_of(c.opp, R::x), body_point(c.own),
         static_cast<uint32_t>(xlate::read(c.rdram, c.opp, R::heading)));
    const double margin = cpu::rom_double(c.rdram, rom::kState33ReachMargin.address);
    return static_cast<float>(static_cast<double>(c.ctx->f0.fl) + margin);
}

} // namespace

// State 33: the direction toward the opponent saved and held until within the limit.
extern "C" void func_800E36EC(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            save(c, toward_opponent(c));
            c.advance();
            return;
        case 1:
            hold_saved(c);
            if (approach_limit(c) > true_distance(c)) {
                c.set_state(kDecide);
            }
            if (!same_opponent_action(c)) {
                c.set_state(kDecide);
            }
            if (c.own_situation() != 1) {
                c.set_state(kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E36EC, 0x1D4, func_800E36EC);

// State 34: the stick, then kept while the own action is 22 and the
// opponent's has not changed.
extern "C" void func_800E38C0(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.push_stick();
            c.advance();
            return;
        case 1:
            if (!same_opponent_action(c)) {
                c.set_state(kDecide);
            }
            end_unless(c, 22);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E38C0, 0xD8, func_800E38C0);

namespace {

// Step 2 of the own action 3 in state 35: every direction or L and R from
// afar, B within the strike memory's reach of entry 4; true when it issued
// one.
bool press_at_step_2(const Cpu& c) {
    if (c.opponent_situation() != 14 && c.roll_skill() && static_cast<double>(c.distance()) > kNear) {
        if (c.roll(kEvenChance)) {
            c.press(cpu::kAllDirections);
        } else {
            c.hold(kLR);
        }
        return true;
    }
    if (xlate::read(c.rdram, statistics_entry(c, 4), StatisticsEntry::reach) > true_distance(c)) {
        c.hold(cpu::kB);
        return true;
    }
    return false;
}

} // namespace

// State 35: C-down, then every direction, L and R or B in the own action 3.
extern "C" void func_800E3998(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    const int16_t a = c.action();
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kCDown);
            c.advance();
            return;
        case 1:
            if (a == 3) {
                if (c.step() == 2 && press_at_step_2(c)) {
                    c.advance();
                }
            } else if (a == 4) {
                c.advance();
            } else {
                c.set_state(kDecide);
            }
            return;
        case 2:
            press_again_in_action_3(c, {6, 7});
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3998, 0x2CC, func_800E3998);

// State 36: C-up for one frame, then the own action 43 watched.
extern "C" void func_800E3C64(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kCUp);
            c.advance();
            return;
        case 1:
            end_unless(c, 43);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3C64, 0xB4, func_800E3C64);

namespace {

// A draw split three ways: below 450, below 900, the rest.
enum class ThreeWay { low, middle, high };
ThreeWay three_way(const Cpu& c) {
    const int16_t r = c.draw();
    return r < 450 ? ThreeWay::low : r < 900 ? ThreeWay::middle : ThreeWay::high;
}

// State 38's buttons: L goes on to phase 1, B to phase 2.
void hold_l_to_phase_1(const Cpu& c) {
    c.hold_also(cpu::kL);
    c.set_phase(1);
}

void hold_b_to_phase_2(const Cpu& c) {
    c.hold_also(cpu::kB);
    c.set_phase(2);
}

// State 38 facing the opponent at step 2.
void answer_facing(const Cpu& c) {
    if (same_opponent_action(c)) {
        if (!c.roll(50)) {
            return;
        }
        const ThreeWay w = three_way(c);
        if (w == ThreeWay::low) {
            hold_l_to_phase_1(c);
        } else if (w == ThreeWay::middle) {
            hold_b_to_phase_2(c);
        } else {
            c.set_phase(1);
        }
        return;
    }
    if (!c.roll(800)) {
        return;
    }
    if (c.roll_skill()) {
        const int16_t s = c.opponent_situation();
        if (s == 1 || s == 10) {
            hold_b_to_phase_2(c);
        } else if (s == 6) {
            hold_l_to_phase_1(c);
        } else {
            xlate::write(c.rdram, c.context, C::opponent_action, c.opponent_action());
        }
        return;
    }
    const ThreeWay w = three_way(c);
    if (w == ThreeWay::low) {
        hold_b_to_phase_2(c);
    } else if (w == ThreeWay::middle) {
        hold_l_to_phase_1(c);
    } else {
        c.hold(0);
        c.set_phase(1);
    }
}

// Phase 0 of state 38, by the own step.
void during_action_60(const Cpu& c) {
    const int16_t step = c.step();
    if (step < 2) {
        if (c.roll_skill() && near(c)) {
            c.hold(cpu::kR);
        }
        return;
    }
    if (step > 2 || !near(c) || (c.flags() & kSameZone) == 0) {
        c.advance();
        return;
    }
    c.hold(cpu::kR);
    const int32_t turn =
        folded(c.rdram, c.ctx, xlate::read(c.rdram, c.own, R::heading), xlate::read(c.rdram, c.context, C::heading));
    if (absolute_value(c, turn) < kFacing) {
        answer_facing(c);
    }
}

// Phase 1 of state 38, once the own action 60 has ended.
void after_action_60(const Cpu& c) {
    const int16_t a = c.action();
    if (a == 60) {
        return;
    }
    if ((a != 1 && a != 39) || !c.roll_skill()) {
        c.set_state(kDecide);
        return;
    }
    const int16_t s = c.opponent_situation();
    if (s == 6) {
        c.hold(cpu::kR);
    } else if (s == 10) {
        c.set_state(c.roll(kEvenChance) ? int16_t{29} : int16_t{28});
    } else {
        c.set_state(kDecide);
    }
}

} // namespace

// State 38: in the own action 60, R, L or B by its step, the distance, the
// facing and the opponent's action.
extern "C" void func_800E3F94(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            during_action_60(c);
            end_unless(c, 60);
            return;
        case 1:
            after_action_60(c);
            return;
        case 2:
            end_unless(c, 32);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3F94, 0x620, func_800E3F94);

// State 39: a drawn direction held for 8..15 frames, then another, while
// the opponent's action and the own situation 1 last.
extern "C" void func_800E45B4(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            save(c, sector_direction(c, c.draw() & 7));
            hold_saved(c);
            start_countdown(c, 8 + (c.draw() & 7));
            c.advance();
            return;
        case 1:
            hold_saved(c);
            if (c.count_down() < 0) {
                c.set_phase(0);
            } else if (c.own_situation() != 1 || !same_opponent_action(c)) {
                c.set_state(kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E45B4, 0x1A4, func_800E45B4);

// State 40: C-down away from the opponent at its corner, every direction
// pressed once the corner is far or the opponent has left it.
extern "C" void func_800E4758(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(static_cast<uint16_t>(sector_direction(c, sector(c, body_point(c.opp), body_point(c.own))) |
                                         cpu::kCDown));
            c.advance();
            return;
        case 1:
            if (corner_mode(c) && (static_cast<double>(corner_distance(c)) >
                                       cpu::rom_double(rdram, rom::kState40CornerDistance.address) ||
                                   c.opponent_situation() != 17)) {
                c.press(cpu::kAllDirections);
                c.advance();
            }
            return;
        case 2:
            press_again_in_action_3(c);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4758, 0x1E0, func_800E4758);

// State 41: the direction of the opponent's corner held, handing over to
// state 1 near it while the opponent is in action 9 at steps 3, 4 or 7.
extern "C" void func_800E4938(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            if (corner_mode(c)) {
                save(c, corner_direction(c));
            }
            hold_saved(c);
            c.advance();
            return;
        case 1:
            hold_saved(c);
            if (c.action() != 1) {
                c.set_state(kDecide);
            } else if (corner_mode(c)) {
                if (!opponent_at_corner(c)) {
                    c.set_state(kDecide);
                } else if (static_cast<double>(corner_distance(c)) < kNear) {
                    c.set_state(1);
                }
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4938, 0x204, func_800E4938);

// State 42: C-down toward the opponent's corner, then every direction pressed.
extern "C" void func_800E4B3C(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            if (corner_mode(c)) {
                c.hold(static_cast<uint16_t>(corner_direction(c) | cpu::kCDown));
            }
            c.advance();
            return;
        case 1: {
            const int16_t a = c.action();
            if (a == 3) {
                c.press(cpu::kAllDirections);
                if (corner_mode(c) && (!opponent_at_corner(c) || static_cast<double>(corner_distance(c)) < kNear)) {
                    c.advance();
                }
            } else if (a != 4) {
                c.set_state(kDecide);
            }
            return;
        }
        case 2:
            press_again_in_action_3(c);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4B3C, 0x2A4, func_800E4B3C);

namespace {

// The strike memory's reach of entry 7: its count times 10 plus its
// distance, in double, narrowed to a float.
float memory_reach_7(const Cpu& c) {
    const uint32_t e = statistics_entry(c, 7);
    const double reach =
        static_cast<double>(xlate::read(c.rdram, e, StatisticsEntry::first_active_frame)) * kReachPerFrame +
        static_cast<double>(xlate::read(c.rdram, e, StatisticsEntry::reach));
    return static_cast<float>(reach);
}

} // namespace

// State 43: B on an opponent turned away, within the strike memory's reach
// of entry 7.
extern "C" void func_800E4DE0(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0: {
            if (c.action() != 1) {
                c.set_state(kDecide);
                return;
            }
            const int32_t turn =
                folded(rdram, ctx, xlate::read(rdram, c.own, R::heading), xlate::read(rdram, c.opp, R::heading));
            if (absolute_value(c, turn) > kQuarterTurn && memory_reach_7(c) > c.distance()) {
                c.hold(cpu::kB);
                c.advance();
            }
            return;
        }
        case 1:
            end_unless(c, 31);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4DE0, 0x1AC, func_800E4DE0);

// State 44: the direction of the own side's point held for 5..20 frames.
extern "C" void func_800E4F8C(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0: {
            const StackFrame stack(ctx, kPointFrame);
            const uint32_t entry = kSideEntries[(index_of(rdram, c.own) & kSecondSide) == 0 ? 0 : 1];
            const uint32_t side = rom::kSidePoints.address + rom::kSidePoints.element_size * entry;
            const uint32_t point = stack.at(kPointSlot);
            // Its y is not read.
            engine::write_vec3f(
                rdram, point,
                {xlate::read(rdram, side, CornerPoint::x), 0.0f, xlate::read(rdram, side, CornerPoint::z)});
            save(c, sector_direction(c, sector(c, body_point(c.own), point)));
            start_countdown(c, (c.draw() & 15) + 5);
            c.advance();
            return;
        }
        case 1:
            hold_saved(c);
            if (c.count_down() < 0) {
                c.set_state(kDecide);
            }
            end_unless(c, 1);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4F8C, 0x1C8, func_800E4F8C);

// State 45: the direction of the partner held, C-up pressed beside it,
// while it is on the edge zone in action 1 or 115.
extern "C" void func_800E5154(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    const uint32_t self = body_point(c.own);
    const uint32_t partner = record_of(index_of(rdram, c.own) ^ 1);
    const uint32_t there = body_point(partner);
    c.hold(sector_direction(c, sector(c, self, there)));
    const int16_t a = xlate::read(rdram, partner, R::action);
    if (!has_flag(rdram, partner, FlagsB::edge_zone) || (a != 1 && a != 115)) {
        c.set_state(kDecide);
        return;
    }
    if (planar_distance(c, self, there) < kBesidePartner) {
        c.press(cpu::kCUp);
    }
    end_unless(c, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E5154, 0x1DC, func_800E5154);

// State 46: after the own action 10, state 8 at phase 1.
extern "C" void func_800E5330(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    const int16_t a = c.action();
    if (a == 10) {
        c.set_state(8);
        c.set_phase(1);
    } else if (a != 11) {
        c.set_state(kDecide);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E5330, 0x8C, func_800E5330);

// State 47: C-down, then A in the own action 3, the own action 87 watched,
// or L and R after action 4.
extern "C" void func_800E53BC(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    const int16_t a = c.action();
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kCDown);
            c.advance();
            return;
        case 1:
            if (a == 3) {
                c.hold(cpu::kA);
            } else if (a == 4) {
                c.set_phase(3);
            } else if (a == 87) {
                c.advance();
            } else {
                c.set_state(kDecide);
            }
            return;
        case 2:
            end_unless(c, 87);
            return;
        case 3:
            if (a == 3) {
                c.hold(kLR);
                c.press(kLR);
            } else if (a == 6 || a == 39) {
                c.push_stick();
            } else if (a != 4 && a != 22) {
                c.set_state(kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E53BC, 0x22C, func_800E53BC);
