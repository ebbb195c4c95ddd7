// The CPU's later state routines: the walks toward and away from the
// opponent, strikes timed against the opponent's animation, the corner
// states that follow an opponent at a corner, the answer to the own action
// 60, the walks to the side's point and to the partner, and a few one-frame
// commands. Each runs one phase a frame: it presses and holds command bits
// in the context, watches the own action and the opponent, and goes back to
// state 0 or hands over.
#include "angle_calls.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/vector_records.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using C = CpuContext;
using R = ParticipantRecord;

namespace {

// Command bits as the states press and hold them.
constexpr uint16_t kAllDirections = 0x0F00;
constexpr uint16_t kButton8000 = 0x8000;
constexpr uint16_t kButton4000 = 0x4000;
constexpr uint16_t kButton0020 = 0x0020;
constexpr uint16_t kButton0010 = 0x0010;
constexpr uint16_t kButton0008 = 0x0008;
constexpr uint16_t kButton0004 = 0x0004;
constexpr uint16_t kButtons0030 = 0x0030;
constexpr uint8_t kStickPushed = 0x50;

constexpr int16_t kDecide = 0;
constexpr int16_t kModeCorner = 4;
constexpr uint32_t kEvenChance = 500;
// Group bits of the three same-zone pairs.
constexpr uint32_t kSameZone = 0x1110000;
constexpr uint32_t kCornerAction = 9;
constexpr int32_t kQuarterTurn = 1024;
constexpr int32_t kSideTurn = 768;
constexpr int32_t kFacing = 170;
constexpr float kNearCentre = 100.0f;
constexpr double kNear = 160.0;
constexpr double kFar = 200.0;
constexpr double kReachPerFrame = 10.0;
constexpr float kBesidePartner = 80.0f;
// Participants 2 and 3 have the index bit 0x02.
constexpr uint32_t kSecondSide = 0x02;

// Frame slots: a point of the arena (the origin, a side point) whose
// address goes to the geometry.
constexpr uint32_t kPointSlot = 0x18;
constexpr uint32_t kPointFrame = 0x28;

int32_t absolute_value(uint8_t* rdram, xlate_context* ctx, int32_t v) {
    return static_cast<int32_t>(call(func_8009F650, rdram, ctx, static_cast<uint32_t>(v)));
}

uint32_t context(const uint8_t* rdram) {
    return xlate::read(rdram, kCpuWorkWords.address, CpuWorkWords::context);
}

uint32_t own(const uint8_t* rdram) {
    return xlate::read(rdram, kCpuWorkWords.address, CpuWorkWords::own);
}

uint32_t opponent(const uint8_t* rdram) {
    return xlate::read(rdram, kCpuWorkWords.address, CpuWorkWords::opponent);
}

uint32_t body_point(uint32_t record) {
    return R::body_points.at(record, kReferencePoint);
}

int16_t action_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, R::action);
}

int16_t act(const uint8_t* rdram) {
    return action_of(rdram, own(rdram));
}

int16_t opp_act(const uint8_t* rdram) {
    return action_of(rdram, opponent(rdram));
}

// The opponent's action is still the one of the moment the state was set.
bool same_opponent_action(const uint8_t* rdram, uint32_t c) {
    return opp_act(rdram) == xlate::read(rdram, c, C::opponent_action);
}

int16_t phase(const uint8_t* rdram, uint32_t c) {
    return xlate::read(rdram, c, C::phase);
}

void set_phase(uint8_t* rdram, uint32_t c, int16_t p) {
    xlate::write(rdram, c, C::phase, p);
}

void advance(uint8_t* rdram, uint32_t c) {
    set_phase(rdram, c, static_cast<int16_t>(phase(rdram, c) + 1));
}

void hold(uint8_t* rdram, uint32_t c, uint16_t bits) {
    xlate::write(rdram, c, C::held, bits);
}

void hold_also(uint8_t* rdram, uint32_t c, uint16_t bits) {
    hold(rdram, c, static_cast<uint16_t>(xlate::read(rdram, c, C::held) | bits));
}

void press(uint8_t* rdram, uint32_t c, uint16_t bits) {
    xlate::write(rdram, c, C::pressed, bits);
}

void push_stick(uint8_t* rdram, uint32_t c) {
    xlate::write(rdram, c, C::stick, kStickPushed);
}

void hold_saved(uint8_t* rdram, uint32_t c) {
    hold(rdram, c, xlate::read(rdram, c, C::saved_command));
}

// One tick of the countdown; its new value.
int16_t count_down(uint8_t* rdram, uint32_t c) {
    const auto n = static_cast<int16_t>(xlate::read(rdram, c, C::countdown) - 1);
    xlate::write(rdram, c, C::countdown, n);
    return n;
}

void set_state(uint8_t* rdram, xlate_context* ctx, int16_t s) {
    call(func_800DF1D4, rdram, ctx, widened(s));
}

int32_t draw(uint8_t* rdram, xlate_context* ctx) {
    func_800A039C(rdram, ctx);
    return static_cast<int16_t>(ctx->r2);
}

bool roll(uint8_t* rdram, xlate_context* ctx, int32_t chance) {
    return call(func_800A0410, rdram, ctx, widened(static_cast<int16_t>(chance))) != 0;
}

bool roll_skill(uint8_t* rdram, xlate_context* ctx, uint32_t c) {
    return roll(rdram, ctx, xlate::read(rdram, c, C::skill));
}

float perceived(const uint8_t* rdram, uint32_t c) {
    return xlate::read(rdram, c, C::perceived_distance);
}

float true_distance(const uint8_t* rdram, uint32_t c) {
    return xlate::read(rdram, c, C::planar_distance);
}

int16_t own_situation(const uint8_t* rdram, uint32_t c) {
    return xlate::read(rdram, c, C::own_situation);
}

int16_t opponent_situation(const uint8_t* rdram, uint32_t c) {
    return xlate::read(rdram, c, C::opponent_situation);
}

bool corner_mode(const uint8_t* rdram, uint32_t c) {
    return xlate::read(rdram, c, C::mode_mark) == kModeCorner;
}

// The direction bits of sector k (0..7).
uint16_t sector_direction(const uint8_t* rdram, int32_t k) {
    return xlate::rd_u16(rdram, rom::kCpuSectorDirections.address + 2 * (static_cast<uint32_t>(k) & 7));
}

int32_t sector(uint8_t* rdram, xlate_context* ctx, uint32_t from, uint32_t to) {
    return static_cast<int32_t>(call(func_8009F828, rdram, ctx, from, to));
}

int32_t sector_angle(const uint8_t* rdram, int32_t k) {
    return xlate::rd_s32(rdram, rom::kCpuSectorAngles.address + 4 * (static_cast<uint32_t>(k) & 7));
}

float planar_distance(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b) {
    call(func_8009FB94, rdram, ctx, a, b, 0u);
    return ctx->f0.fl;
}

// The opponent's corner index +0x34, read as the game reads it: a signed
// halfword not checked against the four corners.
int16_t corner_of_opponent(const uint8_t* rdram) {
    return xlate::read(rdram, opponent(rdram), R::target_side);
}

float corner_distance(const uint8_t* rdram, uint32_t c) {
    return xlate::read(rdram, c, C::corner_distance, static_cast<uint32_t>(int32_t{corner_of_opponent(rdram)}));
}

// Any signed halfword corner keeps the table read inside RDRAM.
static_assert(rom::kCpuCornerDirections.address - 0x8000u * 2 >= xlate::kRdramWindowStart &&
              rom::kCpuCornerDirections.address + 0x7FFFu * 2 < xlate::kRdramWindowStart + xlate::kConsoleRdramSize);

uint16_t corner_direction(const uint8_t* rdram) {
    const auto k = static_cast<uint32_t>(int32_t{corner_of_opponent(rdram)});
    return xlate::rd_u16(rdram, rom::kCpuCornerDirections.address + 2 * k);
}

// The opponent is in its corner action at the step where it can be met.
bool opponent_at_corner(const uint8_t* rdram) {
    const uint32_t o = opponent(rdram);
    if (action_of(rdram, o) != kCornerAction) {
        return false;
    }
    const int16_t s = xlate::read(rdram, o, R::step);
    return s == 3 || s == 4 || s == 7;
}

// The point x = 0, z = 0 in the frame slot.
uint32_t origin_point(uint8_t* rdram, const StackFrame& stack) {
    const uint32_t p = stack.at(kPointSlot);
    engine::write_vec3f(rdram, p, {0.0f, 0.0f, 0.0f});
    return p;
}

// Far from the centre, whether the sector s points along the arena side the
// own body point stands at, within the angle of a side.
bool along_the_side(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, int32_t s) {
    const uint32_t o = origin_point(rdram, stack);
    const uint32_t p = body_point(own(rdram));
    if (!(planar_distance(rdram, ctx, p, o) > kNearCentre)) {
        return false;
    }
    const int32_t side = sector_angle(rdram, sector(rdram, ctx, o, p));
    return absolute_value(rdram, ctx, folded(rdram, ctx, side, sector_angle(rdram, s))) < kSideTurn;
}

} // namespace

// State 24: the stick for one frame.
extern "C" void func_800E2674(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    push_stick(rdram, c);
    set_state(rdram, ctx, kDecide);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2674, 0x38, func_800E2674);

// State 26: the run-up press. Hold 0x0004, then press every direction once
// the own action 3 starts near enough, and again while it runs.
extern "C" void func_800E2790(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    const int16_t a = act(rdram);
    switch (phase(rdram, c)) {
        case 0:
            hold(rdram, c, kButton0004);
            advance(rdram, c);
            return;
        case 1:
            if (a == 3) {
                if (static_cast<double>(perceived(rdram, c)) < kFar) {
                    press(rdram, c, kAllDirections);
                    advance(rdram, c);
                }
            } else if (a == 4) {
                advance(rdram, c);
            } else {
                set_state(rdram, ctx, kDecide);
            }
            return;
        case 2:
            if (a == 3 || a == 4) {
                press(rdram, c, kAllDirections);
            } else {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2790, 0x1C0, func_800E2790);

namespace {

// The wandering walk's direction: toward the opponent, turned along the
// side far from the centre, else turned at random or not at all.
void choose_wander(uint8_t* rdram, xlate_context* ctx, uint32_t c) {
    const StackFrame stack(ctx, kPointFrame);
    const int32_t s = sector(rdram, ctx, body_point(own(rdram)), body_point(opponent(rdram)));
    int32_t e = 0;
    if (along_the_side(rdram, ctx, stack, s)) {
        e = roll(rdram, ctx, kEvenChance) ? 2 : -2;
    } else if (draw(rdram, ctx) >= 400) {
        e = 2 + draw(rdram, ctx) % 5;
    }
    xlate::write(rdram, c, C::saved_command, sector_direction(rdram, s + e));
    xlate::write(rdram, c, C::countdown, static_cast<int16_t>((draw(rdram, ctx) & 31) + 5));
}

} // namespace

// State 27: the wandering walk, a saved direction held for a while, then
// state 7, another direction or state 0.
extern "C" void func_800E2950(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0:
            choose_wander(rdram, ctx, c);
            advance(rdram, c);
            return;
        case 1:
            hold_saved(rdram, c);
            if (count_down(rdram, c) < 0) {
                if (same_opponent_action(rdram, c)) {
                    if (roll(rdram, ctx, 400) && static_cast<double>(perceived(rdram, c)) >
                                                     xlate::rd_f64(rdram, rom::kCpuWanderDistance.address)) {
                        set_state(rdram, ctx, 7);
                        return;
                    }
                    if (roll(rdram, ctx, 250)) {
                        set_phase(rdram, c, 0);
                        return;
                    }
                }
                set_state(rdram, ctx, kDecide);
            }
            if (own_situation(rdram, c) != 1 || !same_opponent_action(rdram, c)) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2950, 0x3FC, func_800E2950);

namespace {

// The retreat's direction: away from the opponent, turned along the side
// far from the centre.
uint16_t retreat_direction(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kPointFrame);
    int32_t s = sector(rdram, ctx, body_point(opponent(rdram)), body_point(own(rdram)));
    if (along_the_side(rdram, ctx, stack, s)) {
        s = roll(rdram, ctx, kEvenChance) ? (s + 2) & 7 : (s - 2) & 7;
    }
    return sector_direction(rdram, s);
}

} // namespace

// State 30: a step away with 0x0004, then every direction pressed.
extern "C" void func_800E3060(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0:
            hold(rdram, c, static_cast<uint16_t>(retreat_direction(rdram, ctx) | kButton0004));
            xlate::write(rdram, c, C::countdown, static_cast<int16_t>(8 + (draw(rdram, ctx) & 7)));
            advance(rdram, c);
            return;
        case 1:
            if (count_down(rdram, c) < 0) {
                press(rdram, c, kAllDirections);
                advance(rdram, c);
            }
            return;
        case 2: {
            const int16_t a = act(rdram);
            if (a == 3) {
                press(rdram, c, kAllDirections);
            } else if (a != 4) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3060, 0x2B0, func_800E3060);

namespace {

// The opponent in situation 6 has not yet passed the marked frame of its
// animation.
bool before_marked_frame(const uint8_t* rdram, uint32_t c) {
    if (opponent_situation(rdram, c) != 6) {
        return false;
    }
    const uint32_t o = opponent(rdram);
    const uint8_t marked = xlate::read(rdram, xlate::address_of(o, R::play), engine::AnimPlayRecord::timing,
                                       engine::AnimPlayRecord::marked_frame);
    return xlate::read(rdram, o, R::frame) <= marked;
}

} // namespace

// State 31: 0x0010 held until the opponent's marked frame has passed and a
// skill roll lets go.
extern "C" void func_800E3310(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0:
            hold(rdram, c, kButton0010);
            advance(rdram, c);
            return;
        case 1:
            hold(rdram, c, kButton0010);
            if (!before_marked_frame(rdram, c) && roll_skill(rdram, ctx, c)) {
                advance(rdram, c);
            }
            return;
        case 2:
            if (act(rdram) != 57) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3310, 0x198, func_800E3310);

// State 34: the stick, kept while the own action is 22 and the opponent's
// has not changed.
extern "C" void func_800E38C0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0:
            push_stick(rdram, c);
            advance(rdram, c);
            return;
        case 1:
            if (!same_opponent_action(rdram, c)) {
                set_state(rdram, ctx, kDecide);
            }
            if (act(rdram) != 22) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E38C0, 0xD8, func_800E38C0);

namespace {

float own_statistics_reach(const uint8_t* rdram, uint32_t entry) {
    const uint32_t e = ParticipantStatistics::entries.at(kStatistics.at(index_of(rdram, own(rdram))), entry);
    return xlate::read(rdram, e, StatisticsEntry::reach);
}

int16_t own_statistics_count(const uint8_t* rdram, uint32_t entry) {
    const uint32_t e = ParticipantStatistics::entries.at(kStatistics.at(index_of(rdram, own(rdram))), entry);
    return xlate::read(rdram, e, StatisticsEntry::first_active_frame);
}

// Step 2 of the own action 3 in state 35: a rush or a 0x0030 from afar, a
// 0x4000 within the learned reach of strike 4; 1 when it issued one.
bool rush_or_strike(uint8_t* rdram, xlate_context* ctx, uint32_t c) {
    if (opponent_situation(rdram, c) != 14 && roll_skill(rdram, ctx, c) &&
        static_cast<double>(perceived(rdram, c)) > kNear) {
        if (roll(rdram, ctx, kEvenChance)) {
            press(rdram, c, kAllDirections);
        } else {
            hold(rdram, c, kButtons0030);
        }
        return true;
    }
    if (own_statistics_reach(rdram, 4) > true_distance(rdram, c)) {
        hold(rdram, c, kButton4000);
        return true;
    }
    return false;
}

} // namespace

// State 35: a run-up with 0x0004 that ends in a rush, a 0x0030 or a strike.
extern "C" void func_800E3998(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    const int16_t a = act(rdram);
    switch (phase(rdram, c)) {
        case 0:
            hold(rdram, c, kButton0004);
            advance(rdram, c);
            return;
        case 1:
            if (a == 3) {
                if (xlate::read(rdram, own(rdram), R::step) == 2 && rush_or_strike(rdram, ctx, c)) {
                    advance(rdram, c);
                }
            } else if (a == 4) {
                advance(rdram, c);
            } else {
                set_state(rdram, ctx, kDecide);
            }
            return;
        case 2:
            if (a == 3) {
                press(rdram, c, kAllDirections);
            } else if (a != 4 && a != 6 && a != 7) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3998, 0x2CC, func_800E3998);

// State 36: 0x0008 for one frame, kept while the own action is 43.
extern "C" void func_800E3C64(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0:
            hold(rdram, c, kButton0008);
            advance(rdram, c);
            return;
        case 1:
            if (act(rdram) != 43) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3C64, 0xB4, func_800E3C64);

namespace {

// A draw split three ways: below 450, below 900, the rest.
enum class ThreeWay { low, middle, high };
ThreeWay three_way(uint8_t* rdram, xlate_context* ctx) {
    const int32_t r = draw(rdram, ctx);
    return r < 450 ? ThreeWay::low : r < 900 ? ThreeWay::middle : ThreeWay::high;
}

// State 38's answers: 0x0020 goes on to phase 1, 0x4000 to phase 2.
void strike_0020(uint8_t* rdram, uint32_t c) {
    hold_also(rdram, c, kButton0020);
    set_phase(rdram, c, 1);
}

void strike_4000(uint8_t* rdram, uint32_t c) {
    hold_also(rdram, c, kButton4000);
    set_phase(rdram, c, 2);
}

// The answer of state 38 once it faces the opponent at step 2.
void answer_facing(uint8_t* rdram, xlate_context* ctx, uint32_t c) {
    if (same_opponent_action(rdram, c)) {
        if (!roll(rdram, ctx, 50)) {
            return;
        }
        const ThreeWay w = three_way(rdram, ctx);
        if (w == ThreeWay::low) {
            strike_0020(rdram, c);
        } else if (w == ThreeWay::middle) {
            strike_4000(rdram, c);
        } else {
            set_phase(rdram, c, 1);
        }
        return;
    }
    if (!roll(rdram, ctx, 800)) {
        return;
    }
    if (roll_skill(rdram, ctx, c)) {
        const int16_t s = opponent_situation(rdram, c);
        if (s == 1 || s == 10) {
            strike_4000(rdram, c);
        } else if (s == 6) {
            strike_0020(rdram, c);
        } else {
            xlate::write(rdram, c, C::opponent_action, opp_act(rdram));
        }
        return;
    }
    const ThreeWay w = three_way(rdram, ctx);
    if (w == ThreeWay::low) {
        strike_4000(rdram, c);
    } else if (w == ThreeWay::middle) {
        strike_0020(rdram, c);
    } else {
        hold(rdram, c, 0);
        set_phase(rdram, c, 1);
    }
}

void answer_action_60(uint8_t* rdram, xlate_context* ctx, uint32_t c) {
    const int16_t step = xlate::read(rdram, own(rdram), R::step);
    const bool near = static_cast<double>(perceived(rdram, c)) < kNear;
    if (step < 2) {
        if (roll_skill(rdram, ctx, c) && static_cast<double>(perceived(rdram, c)) < kNear) {
            hold(rdram, c, kButton0010);
        }
    } else if (step > 2 || !near || (xlate::read(rdram, c, C::flags) & kSameZone) == 0) {
        advance(rdram, c);
    } else {
        hold(rdram, c, kButton0010);
        const int32_t turn =
            folded(rdram, ctx, xlate::read(rdram, own(rdram), R::heading), xlate::read(rdram, c, C::heading));
        if (absolute_value(rdram, ctx, turn) < kFacing) {
            answer_facing(rdram, ctx, c);
        }
    }
}

// Phase 1 of state 38: the follow-up once the own action has ended.
void follow_up(uint8_t* rdram, xlate_context* ctx, uint32_t c) {
    const int16_t a = act(rdram);
    if (a == 60) {
        return;
    }
    if ((a != 1 && a != 39) || !roll_skill(rdram, ctx, c)) {
        set_state(rdram, ctx, kDecide);
        return;
    }
    const int16_t s = opponent_situation(rdram, c);
    if (s == 6) {
        hold(rdram, c, kButton0010);
    } else if (s == 10) {
        set_state(rdram, ctx, roll(rdram, ctx, kEvenChance) ? int16_t{29} : int16_t{28});
    } else {
        set_state(rdram, ctx, kDecide);
    }
}

} // namespace

// State 38: the answer to the own action 60, by its step, the distance, the
// facing and the opponent's action.
extern "C" void func_800E3F94(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0:
            answer_action_60(rdram, ctx, c);
            if (act(rdram) != 60) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        case 1:
            follow_up(rdram, ctx, c);
            return;
        case 2:
            if (act(rdram) != 32) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3F94, 0x620, func_800E3F94);

// State 39: a random direction held for 8..15 frames, then another, while
// the opponent's action and the own situation 1 last.
extern "C" void func_800E45B4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0:
            xlate::write(rdram, c, C::saved_command, sector_direction(rdram, draw(rdram, ctx) & 7));
            hold_saved(rdram, c);
            xlate::write(rdram, c, C::countdown, static_cast<int16_t>(8 + (draw(rdram, ctx) & 7)));
            advance(rdram, c);
            return;
        case 1:
            hold_saved(rdram, c);
            if (count_down(rdram, c) < 0) {
                set_phase(rdram, c, 0);
            } else if (own_situation(rdram, c) != 1 || !same_opponent_action(rdram, c)) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E45B4, 0x1A4, func_800E45B4);

// State 40: a run away from the opponent at a corner, then every direction
// pressed once the corner is far or the opponent has left it.
extern "C" void func_800E4758(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0: {
            const int32_t s = sector(rdram, ctx, body_point(opponent(rdram)), body_point(own(rdram)));
            hold(rdram, c, static_cast<uint16_t>(sector_direction(rdram, s) | kButton0004));
            advance(rdram, c);
            return;
        }
        case 1:
            if (corner_mode(rdram, c) && (static_cast<double>(corner_distance(rdram, c)) >
                                              xlate::rd_f64(rdram, rom::kCpuCornerRunDistance.address) ||
                                          opponent_situation(rdram, c) != 17)) {
                press(rdram, c, kAllDirections);
                advance(rdram, c);
            }
            return;
        case 2: {
            const int16_t a = act(rdram);
            if (a == 3) {
                press(rdram, c, kAllDirections);
            } else if (a != 4) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4758, 0x1E0, func_800E4758);

// State 41: a walk toward the opponent's corner, handing over to state 1
// near it while the opponent can be met there.
extern "C" void func_800E4938(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0:
            if (corner_mode(rdram, c)) {
                xlate::write(rdram, c, C::saved_command, corner_direction(rdram));
            }
            hold_saved(rdram, c);
            advance(rdram, c);
            return;
        case 1:
            hold_saved(rdram, c);
            if (act(rdram) != 1) {
                set_state(rdram, ctx, kDecide);
            } else if (corner_mode(rdram, c)) {
                if (!opponent_at_corner(rdram)) {
                    set_state(rdram, ctx, kDecide);
                } else if (static_cast<double>(corner_distance(rdram, c)) < kNear) {
                    set_state(rdram, ctx, 1);
                }
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4938, 0x204, func_800E4938);

// State 42: a run toward the opponent's corner with every direction pressed.
extern "C" void func_800E4B3C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    const int16_t a = act(rdram);
    switch (phase(rdram, c)) {
        case 0:
            if (corner_mode(rdram, c)) {
                hold(rdram, c, static_cast<uint16_t>(corner_direction(rdram) | kButton0004));
            }
            advance(rdram, c);
            return;
        case 1:
            if (a == 3) {
                press(rdram, c, kAllDirections);
                if (corner_mode(rdram, c) &&
                    (!opponent_at_corner(rdram) || static_cast<double>(corner_distance(rdram, c)) < kNear)) {
                    advance(rdram, c);
                }
            } else if (a != 4) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        case 2:
            if (a == 3) {
                press(rdram, c, kAllDirections);
            } else if (a != 4) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4B3C, 0x2A4, func_800E4B3C);

// State 43: a 0x4000 against an opponent turned away, within the learned
// reach of strike 7.
extern "C" void func_800E4DE0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0: {
            if (act(rdram) != 1) {
                set_state(rdram, ctx, kDecide);
                return;
            }
            const int32_t turn = folded(rdram, ctx, xlate::read(rdram, own(rdram), R::heading),
                                        xlate::read(rdram, opponent(rdram), R::heading));
            if (absolute_value(rdram, ctx, turn) <= kQuarterTurn) {
                return;
            }
            const double reach = static_cast<double>(own_statistics_count(rdram, 7)) * kReachPerFrame +
                                 static_cast<double>(own_statistics_reach(rdram, 7));
            if (static_cast<float>(reach) > perceived(rdram, c)) {
                hold(rdram, c, kButton4000);
                advance(rdram, c);
            }
            return;
        }
        case 1:
            if (act(rdram) != 31) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4DE0, 0x1AC, func_800E4DE0);

// State 44: a walk toward the own side's point for 5..20 frames.
extern "C" void func_800E4F8C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    switch (phase(rdram, c)) {
        case 0: {
            const StackFrame stack(ctx, kPointFrame);
            const uint32_t entry = (index_of(rdram, own(rdram)) & kSecondSide) == 0 ? 2 : 0;
            const uint32_t table = rom::kCpuSidePoints.address + rom::kCpuSidePoints.element_size * entry;
            const uint32_t p = stack.at(kPointSlot);
            engine::write_vec3f(
                rdram, p, {xlate::read(rdram, table, CornerPoint::x), 0.0f, xlate::read(rdram, table, CornerPoint::z)});
            xlate::write(rdram, c, C::saved_command,
                         sector_direction(rdram, sector(rdram, ctx, body_point(own(rdram)), p)));
            xlate::write(rdram, c, C::countdown, static_cast<int16_t>((draw(rdram, ctx) & 15) + 5));
            advance(rdram, c);
            return;
        }
        case 1:
            hold_saved(rdram, c);
            if (count_down(rdram, c) < 0) {
                set_state(rdram, ctx, kDecide);
            }
            if (act(rdram) != 1) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E4F8C, 0x1C8, func_800E4F8C);

// State 45: a walk to the partner on the edge zone, pressing 0x0008 next to
// it, while it stands or waits there.
extern "C" void func_800E5154(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    const uint32_t self = body_point(own(rdram));
    const uint32_t partner = record_of(index_of(rdram, own(rdram)) ^ 1);
    const uint32_t there = body_point(partner);
    hold(rdram, c, sector_direction(rdram, sector(rdram, ctx, self, there)));
    const int16_t pa = action_of(rdram, partner);
    if (!has_flag(rdram, partner, FlagsB::edge_zone) || (pa != 1 && pa != 115)) {
        set_state(rdram, ctx, kDecide);
        return;
    }
    if (planar_distance(rdram, ctx, self, there) < kBesidePartner) {
        press(rdram, c, kButton0008);
    }
    if (act(rdram) != 1) {
        set_state(rdram, ctx, kDecide);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E5154, 0x1DC, func_800E5154);

// State 46: after the own action 10, state 8 past its first phase.
extern "C" void func_800E5330(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    const int16_t a = act(rdram);
    if (a == 10) {
        set_state(rdram, ctx, 8);
        set_phase(rdram, c, 1);
    } else if (a != 11) {
        set_state(rdram, ctx, kDecide);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E5330, 0x8C, func_800E5330);

// State 47: a run-up with 0x0004 into the own action 87, then 0x0030 while
// running, or a strike with 0x8000.
extern "C" void func_800E53BC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = context(rdram);
    const int16_t a = act(rdram);
    switch (phase(rdram, c)) {
        case 0:
            hold(rdram, c, kButton0004);
            advance(rdram, c);
            return;
        case 1:
            if (a == 3) {
                hold(rdram, c, kButton8000);
            } else if (a == 4) {
                set_phase(rdram, c, 3);
            } else if (a == 87) {
                advance(rdram, c);
            } else {
                set_state(rdram, ctx, kDecide);
            }
            return;
        case 2:
            if (a != 87) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        case 3:
            if (a == 3) {
                hold(rdram, c, kButtons0030);
                press(rdram, c, kButtons0030);
            } else if (a == 6 || a == 39) {
                push_stick(rdram, c);
            } else if (a != 4 && a != 22) {
                set_state(rdram, ctx, kDecide);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E53BC, 0x22C, func_800E53BC);
