// The CPU's state routines of states 1 to 23 and the reaction state 37. A
// routine runs the branch of its phase: phase 0 gives the first commands,
// later phases watch the own action for the one those commands start and
// end in state 0 or hand over. The reaction states run at phase 0 on every
// frame of their situation, since the entry sets them again each frame.
#include "angle_calls.h"
#include "cpu_frame.h"
#include "game/code_sections.h"
#include "game/match/cpu.h"
#include "game/match/geometry.h"
#include "game/match/moves/permission.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::match;
using cpu::Cpu;
using R = ParticipantRecord;

namespace {

// Compared with the perceived distance, which carries the noise added on this frame, so an
// opponent standing near 160 can pass the test on one frame and fail it on the next.
constexpr float kNear = 160.0f;
constexpr double kCloseEnough = 100.0;
// Used by state 20, whose range test is handed the two body points themselves, so the perceived
// distance and its noise play no part there.
constexpr float kWithin = 100.0f;
// Limit on the absolute folded difference of the two headings in state 9. The comparison is
// strict, so a gap of exactly 1792 does not count as wide.
constexpr int32_t kWideTurn = 1792;
// Per-mille chance for a choice between two equal sides. The roll passes on draws up to and
// including 500, so with draws of 0..999 that is 501 values against 499.
constexpr int16_t kEvenly = 500;

// States 1, 2 and 11 take either of these own actions as the sign that the commanded move is over.
bool action_1_or_39(const Cpu& c) {
    const int16_t a = c.action();
    return a == 1 || a == 39;
}

uint16_t sector_bits(const Cpu& c, uint32_t sector) {
    // The mask keeps the index within the eight halfwords of the table, so callers may pass a raw
    // draw or a heading code. A draw of 13 gives 13 & 7 = 5, read at byte offset 10.
    return xlate::rd_u16(c.rdram, rom::kSectorDirections.address + 2 * (sector & 7));
}
uint16_t direction_toward_opponent(const Cpu& c) {
    // The routine leaves its result in r2, so it must be read before another call overwrites the
    // register.
    func_800E55E8(c.rdram, c.ctx);
    return static_cast<uint16_t>(c.ctx->r2);
}
uint16_t axis_toward_opponent(const Cpu& c) {
    func_800E5644(c.rdram, c.ctx);
    return static_cast<uint16_t>(c.ctx->r2);
}
uint16_t picked_direction(const Cpu& c) {
    // Takes one draw and returns the value of the first list entry whose threshold reaches it, so
    // a call here moves the draw sequence on by one.
    return static_cast<uint16_t>(call(func_800DF948, c.rdram, c.ctx, rom::kHeldDirectionPicks.address));
}
uint16_t either(const Cpu& c, int32_t chance, uint16_t on_roll, uint16_t otherwise) {
    // Both values are computed before the roll, so an argument that draws by itself takes its draw
    // first. One draw is used here whichever side wins.
    return c.roll(chance) ? on_roll : otherwise;
}

// Entry k of the own strike memory.
uint32_t statistics(const Cpu& c, uint32_t k) {
    return ParticipantStatistics::entries.at(kStatistics.at(index_of(c.rdram, c.own)), k);
}
int16_t statistics_count(const Cpu& c, uint32_t k) {
    // What comes back is the entry's first active frame. States 6 and 7 compare two entries with
    // each other, while state 12 sets one against the opponent's struggle value.
    return xlate::read(c.rdram, statistics(c, k), StatisticsEntry::first_active_frame);
}

// The reaction chance: the health factor (first at health 129 and more,
// 1.0 from 65 to 128, second at 64 and less) times the multiplier in double,
// then in single times the skill.
int32_t reaction_chance(const Cpu& c, const rom::RomData& factors, double multiplier) {
    // This is the perceived health, renewed with noise on each frame, so near 64 or 129 the factor
    // can change from one frame to the next while the true health stays the same.
    const int16_t health = c.own_health();
    float m = 1.0f;
    if (health >= 129) {
        m = cpu::rom_float(c.rdram, factors.address);
    } else if (health <= 64) {
        m = cpu::rom_float(c.rdram, factors.address + 4);
    }
    // The product is rounded to single before the skill comes in, and the fraction is cut off
    // last. Health 100, multiplier 0.5 and skill 61 give 1.0 x 0.5 x 61 = 30.5, so the chance is
    // 30 per mille. Another order of rounding could shift the result by one.
    const auto scaled = static_cast<float>(static_cast<double>(m) * multiplier);
    return xlate::trunc_w(scaled * static_cast<float>(c.skill()));
}

} // namespace

// State 1: hold A; after action 1 or 39, on to 31, 11 or 29 on a near opponent.
extern "C" void func_800DFA10(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            // The entry clears the commands before each run of the routine, so this hold lasts for
            // one frame only. Phase 1 first runs on the next entry.
            c.hold(cpu::kA);
            c.advance();
            return;
        case 1:
            if (action_1_or_39(c)) {
                // The skill roll stands behind the distance test, so a far opponent costs no draw.
                // Failing either test returns to the decision.
                if (!(c.distance() < kNear && c.roll_skill())) {
                    c.set_state(0);
                } else if (c.opponent_situation() == 6) {
                    c.set_state(31);
                } else if (c.opponent_situation() == 10) {
                    // Draws up to 750 lead to state 11, the rest to state 29.
                    c.set_state(c.roll(750) ? 11 : 29);
                } else {
                    c.set_state(0);
                }
            } else if (c.action() != 61) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DFA10, 0x1B0, func_800DFA10);

// State 2: hold A; after action 1 or 39, state 1 at phase 1.
extern "C" void func_800DFBC0(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kA);
            c.advance();
            return;
        case 1:
            if (action_1_or_39(c)) {
                // The order matters, since setting the state resets the phase to 0. With the two
                // calls swapped, state 1 would begin by holding A again instead of going straight
                // to its check of the finished move.
                c.set_state(1);
                c.set_phase(1);
            } else if (c.action() == 61) {
                // A is given again on each frame of action 61 because the entry has already
                // cleared the previous frame's command. State 1 differs here, as it lets go of A
                // after its first frame.
                c.hold(cpu::kA);
            } else {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DFBC0, 0x114, func_800DFBC0);

namespace {

void state_3_follow_up(const Cpu& c) {
    if (!c.roll_skill()) {
        c.set_state(0);
        return;
    }
    const int16_t opp = c.opponent_action();
    if (opp == 1 || opp == 57) {
        c.set_state(1);
        return;
    }
    // The commands given here still go out although the state is set to 0 just below, because a
    // state change leaves the held and pressed bits alone. The next entry clears them.
    if (c.opponent_situation() == 6) {
        c.hold(cpu::kR);
    } else if (c.opponent_situation() == 10) {
        c.hold(either(c, kEvenly, cpu::kA, cpu::kL));
    }
    c.set_state(0);
}

} // namespace

// State 3: hold B, perhaps with every direction; after action 29 a follow-up.
extern "C" void func_800DFCD4(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kB);
            if (c.roll(kEvenly)) {
                // Holding replaces the whole mask, so B has to be named again beside the
                // directions. The result is 0x4000 | 0x0F00 = 0x4F00.
                c.hold(cpu::kB | cpu::kAllDirections);
            }
            c.advance();
            return;
        case 1:
            // The move must already show as action 29 on the first run of phase 1, otherwise the
            // state is given up.
            if (c.action() == 29) {
                c.advance();
            } else {
                c.set_state(0);
            }
            return;
        case 2:
            // Only action 1 ends this wait. During other own actions the phase stays as it is,
            // unless the entry forces a reaction state.
            if (c.action() != 1) {
                return;
            }
            if (!(c.distance() < kNear)) {
                c.set_state(0);
            } else if (c.roll(250)) {
                // Repeats the move by the phase alone. Unlike a state change, this keeps the noted
                // opponent action and the state flags as they were.
                c.set_phase(0);
            } else {
                state_3_follow_up(c);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DFCD4, 0x2B0, func_800DFCD4);

// State 4: hold R for 2, 6, 10 or 14 frames.
extern "C" void func_800DFF84(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint16_t kFourFrames = 0x0C;
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kR);
            // The mask 0x0C leaves 0, 4, 8 or 12. A draw of 22 gives 4: one frame here, then phase
            // 1 counts 3, 2, 1, 0, -1 and holds R on these five, six frames in all.
            xlate::write(rdram, c.context, CpuContext::countdown, static_cast<int16_t>(c.draw() & kFourFrames));
            c.advance();
            return;
        case 1:
            c.hold(cpu::kR);
            // The hold comes before the count, so R is also given on the frame that ends the
            // state.
            if (c.count_down() < 0) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DFF84, 0xF8, func_800DFF84);

// State 5: hold C-down while the opponent can be taken.
extern "C" void func_800E007C(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    // This state has no phases. The flag is asked again on each frame, and C-down is held for as
    // long as it stays set.
    if (c.opponent_flag(FlagsB::can_be_taken)) {
        c.hold(cpu::kCDown);
    } else {
        c.set_state(0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E007C, 0x64, func_800E007C);

// State 6: hold B, with every direction by the strike memory in action 29.
extern "C" void func_800E00E0(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kB);
            c.advance();
            return;
        case 1:
            if (c.action() == 29) {
                c.hold(cpu::kB);
                bool steer = false;
                // With the flag set, the larger first active frame of entries 0 and 1 decides: 12
                // against 9 steers, 9 against 12 does not, and a tie is settled by a roll. Without
                // it the roll alone decides. The choice is made anew on each frame of action 29,
                // so the directions can come and go while B stays held.
                if (c.has_flag(CpuFlags::state_2)) {
                    const int16_t first = statistics_count(c, 0);
                    const int16_t second = statistics_count(c, 1);
                    steer = first > second || (first == second && c.roll(kEvenly));
                } else {
                    steer = c.roll(kEvenly);
                }
                if (steer) {
                    c.hold_also(cpu::kAllDirections);
                }
            } else if (c.action() != 30) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E00E0, 0x1F4, func_800E00E0);

namespace {

void state_7_first(const Cpu& c) {
    c.hold(cpu::kCDown);
    func_800E0710(c.rdram, c.ctx);
    // The code is 0, 2, 4 or 6 for a fixed heading, 1, 3, 5 or 7 for a corner, and -1 when none
    // lies close enough. The signed cast is needed for the comparison with -1.
    const auto code = static_cast<int32_t>(c.ctx->r2);
    if (code != -1) {
        // With the flag set, entry 2 must be strictly above entry 3, and a tie means no turn. The
        // roll is taken only without the flag.
        const bool turn =
            c.has_flag(CpuFlags::state_2) ? statistics_count(c, 2) > statistics_count(c, 3) : c.roll(kEvenly);
        if (turn) {
            // The heading code serves as the sector index. Corner 2 has code 2 x 2 + 1 = 5 and
            // adds the direction bits of entry 5 to the held C-down.
            c.hold_also(sector_bits(c, static_cast<uint32_t>(code)));
        }
    }
    c.advance();
}

void state_7_in_action_3(const Cpu& c) {
    constexpr int16_t kWatchedStep = 2;
    // Outside step 2 no command is given and the phase stays, so the two chances below exist only
    // on frames of that step.
    if (c.step() != kWatchedStep) {
        return;
    }
    const double limit = cpu::rom_double(c.rdram, rom::kState7Terms.address);
    const double factor = cpu::rom_double(c.rdram, rom::kState7Terms.address + 8);
    // The roll comes before the situation test, so a near opponent costs a draw even when its
    // situation then rules the move out. In that case control goes on to the reach test for B.
    if (static_cast<double>(c.distance()) < limit && c.roll(c.skill_share(factor)) &&
        (c.opponent_situation() == 6 || c.opponent_situation() == 10)) {
        c.hold(cpu::kL | cpu::kR);
        c.advance();
        return;
    }
    const bool second = has_flag(c.rdram, c.own, MovementIntent::held);
    // Entry 3 applies when the own movement intent is marked as held, entry 2 otherwise. B is
    // given only if that strike's reach exceeds the perceived distance; an equal value is not
    // enough, and the test is then made again on the next frame of step 2.
    if (xlate::read(c.rdram, statistics(c, second ? 3 : 2), StatisticsEntry::reach) > c.distance()) {
        c.hold(cpu::kB);
        c.advance();
    }
}

} // namespace

// State 7: hold C-down toward a heading, then L and R or B in action 3.
extern "C" void func_800E02D4(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            state_7_first(c);
            return;
        case 1:
            if (c.action() == 3) {
                state_7_in_action_3(c);
            } else if (c.action() == 4) {
                c.advance();
            } else {
                c.set_state(0);
            }
            return;
        case 2:
            if (c.action() == 3) {
                // Pressed again on each frame for as long as action 3 lasts. Actions 4, 6 and 7
                // are waited out without a command.
                c.press(cpu::kAllDirections);
            } else if (!one_of(c.action(), {4, 6, 7})) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E02D4, 0x43C, func_800E02D4);

// State 8: press C-down toward a drawn sector, then state 43 or 9.
extern "C" void func_800E08A8(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0: {
            // The low three bits of the draw choose the sector. The same mask goes to both the
            // held and the pressed bits, so C-down arrives together with its direction.
            const auto bits = static_cast<uint16_t>(sector_bits(c, static_cast<uint32_t>(c.draw())) | cpu::kCDown);
            c.hold(bits);
            c.press(bits);
            c.advance();
            return;
        }
        case 1:
            if (c.action() == 1) {
                // While the opponent is in action 11 the outcome is still open, so the phase
                // stays. After that, situation 5 leads on and anything else gives up.
                if (c.opponent_action() == 11) {
                    return;
                }
                if (c.opponent_situation() == 5) {
                    c.advance();
                } else {
                    c.set_state(0);
                }
            } else if (!one_of(c.action(), {10, 39, 62})) {
                c.set_state(0);
            }
            return;
        case 2:
            // Draws 0 to 299 lead to state 43. The comparison is strict, unlike a roll of 300,
            // which would also pass on a draw of 300.
            c.set_state(c.draw() < 300 ? 43 : 9);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E08A8, 0x1FC, func_800E08A8);

namespace {

void give_up_unless_situation_5(const Cpu& c) {
    if (c.opponent_situation() != 5) {
        c.set_state(0);
    }
}

// Within the limit: a countdown of `frames` and a turn drawn now.
void state_9_within(const Cpu& c, double limit, int16_t frames) {
    // Out of range, the phase is kept as long as the opponent stays in situation 5, so the
    // distance is tested again on the next frame. Once that situation ends, the state is given up.
    if (!(limit > static_cast<double>(c.distance()))) {
        give_up_unless_situation_5(c);
        return;
    }
    xlate::write(c.rdram, c.context, CpuContext::countdown, frames);
    c.set_phase(3);
    // The turn is drawn once and saved, so that phase 3 holds the same directions, or none, for
    // the whole countdown.
    xlate::write(c.rdram, c.context, CpuContext::saved_command, either(c, kEvenly, cpu::kAllDirections, 0));
}

} // namespace

// State 9: hold A with a drawn turn when the headings differ by more than 1792.
extern "C" void func_800E0AA4(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0: {
            const int32_t gap =
                folded(rdram, ctx, xlate::read(rdram, c.own, R::heading), xlate::read(rdram, c.opp, R::heading));
            if ((gap < 0 ? -gap : gap) > kWideTurn) {
                // The roll chooses how close to come before A is held: phase 1 uses the limit from
                // ROM with a countdown of 15, phase 2 the distance 100 with 10. Both continue in
                // phase 3, so phase 2 never follows phase 1.
                c.set_phase(c.roll(700) ? 1 : 2);
            } else {
                give_up_unless_situation_5(c);
            }
            return;
        }
        case 1:
            state_9_within(c, cpu::rom_double(rdram, rom::kState9DistanceLimit.address), 15);
            return;
        case 2:
            state_9_within(c, kCloseEnough, 10);
            return;
        case 3:
            // The count drops before the test, so a countdown of 15 holds A for 14 frames and one
            // of 10 for 9. The action is checked on each frame, whether or not A is still held.
            if (c.count_down() > 0) {
                c.hold(static_cast<uint16_t>(xlate::read(rdram, c.context, CpuContext::saved_command) | cpu::kA));
            }
            if (c.action() == 61) {
                c.advance();
            } else if (c.action() != 1) {
                c.set_state(0);
            }
            return;
        case 4:
            if (!one_of(c.action(), {61, 72})) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E0AA4, 0x384, func_800E0AA4);

// State 10: hold R while action 45 lasts.
extern "C" void func_800E0E28(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kR);
            c.advance();
            return;
        case 1:
            // Action 45 has to be running on the first check already. R is not held again, so the
            // move goes on by itself from here.
            if (c.action() != 45) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E0E28, 0xB4, func_800E0E28);

// State 11: hold L, then again or on to 28 or 29 on an opponent in situation 10.
extern "C" void func_800E0EDC(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kL);
            c.advance();
            return;
        case 1:
            if (action_1_or_39(c)) {
                const double limit = cpu::rom_double(rdram, rom::kState11DistanceLimit.address);
                // The tests run from left to right, and the skill roll is taken for a near
                // opponent even if its situation then turns out not to be 10.
                if (static_cast<double>(c.distance()) < limit && c.roll_skill() && c.opponent_situation() == 10) {
                    const int16_t r = c.draw();
                    // One draw splits three ways: 0 to 499 repeats state 11, 500 to 749 goes to
                    // state 28, and 750 and more to state 29. Setting state 11 again resets the
                    // phase, so L is held once more on the next frame.
                    c.set_state(r < 500 ? 11 : r < 750 ? 28 : 29);
                } else {
                    c.set_state(0);
                }
            } else if (c.action() != 83) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E0EDC, 0x1C8, func_800E0EDC);

// State 12: hold B, or state 10 when the opponent's value is high.
extern "C" void func_800E10A4(uint8_t* rdram, xlate_context* ctx) {
    constexpr int16_t kMargin = 25;
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0: {
            if (c.roll_skill()) {
                const uint32_t k = c.opponent_flag(FlagsB::stance_parity) ? 6 : 5;
                const int16_t value = c.opponent_struggle();
                // The margin makes this a strict test. With an entry value of 10, a perceived
                // struggle value of 36 exceeds 10 + 25 and leads to state 10, while 35 does not.
                // No command is given on the frame of the change, and R follows when state 10
                // first runs.
                if (statistics_count(c, k) + kMargin < value) {
                    c.set_state(10);
                    return;
                }
            }
            c.hold(cpu::kB);
            c.advance();
            return;
        }
        case 1:
            if (c.action() != 78) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E10A4, 0x188, func_800E10A4);

// State 13: hold A, then press R outside while outside counts remain.
extern "C" void func_800E122C(uint8_t* rdram, xlate_context* ctx) {
    constexpr int8_t kCountsAllowed = 4;
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            c.hold(cpu::kA);
            c.advance();
            return;
        case 1:
            if (c.action() == 51 || c.action() == 53) {
                // R is pressed anew on each frame of actions 51 and 53 on which the participant is
                // outside and the global count reads 3 or less.
                if (c.own_flag(FlagsB::outside) &&
                    xlate::read(rdram, kMatchGlobals.address, MatchGlobals::outside_counts_left) < kCountsAllowed) {
                    c.press(cpu::kR);
                }
            } else {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E122C, 0x124, func_800E122C);

namespace {

constexpr uint32_t kWordBit01 = 0x01;
constexpr uint32_t kWordBit02 = 0x02;
constexpr uint32_t kWordBits0A = 0x0A;
constexpr uint16_t kBoth = cpu::kA | cpu::kB;

uint32_t contact_word(const Cpu& c) {
    return xlate::read(c.rdram, c.own, R::contact_descriptor);
}

// On the roll the stick is pushed, else A and B are pressed together.
void press_or_stick(const Cpu& c, int32_t stick_chance) {
    // A pushed stick leaves the pressed bits at the 0 the entry wrote, so callers that copy the
    // pressed bits into the held ones then add nothing.
    if (c.roll(stick_chance)) {
        c.push_stick();
    } else {
        c.press(kBoth);
    }
}

void state_14_choice(const Cpu& c, uint32_t a) {
    // Contact bit 02 is decided first and returns, so the code below this branch runs only with
    // that bit clear.
    if ((a & kWordBit02) != 0) {
        c.hold(picked_direction(c));
        if (has_ability(c.rdram, c.own, Abilities::result_family_1)) {
            c.press(either(c, 100, cpu::kA, cpu::kB));
        } else if ((a & kWordBit01) != 0) {
            // Of 100 cases, about 25 press A or B alone. The other 75 split by the second roll
            // into about 56 with the stick pushed and 19 with A and B together.
            if (c.roll(250)) {
                c.press(either(c, kEvenly, cpu::kA, cpu::kB));
            } else {
                press_or_stick(c, 750);
            }
        } else {
            c.press(either(c, kEvenly, cpu::kA, cpu::kB));
        }
        // Whatever was pressed is also held, on top of the picked direction. This has to follow
        // the press, since it reads the pressed bits back.
        c.hold_also(c.pressed());
        c.advance();
        return;
    }
    // Bit 02 is known to be clear at this point, so the mask comes down to bit 08. With bit 08 set
    // there is no chance of state 8, and the press below follows directly.
    if ((a & kWordBits0A) == 0) {
        int32_t chance = 0;
        // This opponent comes from the current words and not from the work words that the rest of
        // the routine uses.
        const uint32_t dispatcher_opponent = xlate::read(c.rdram, kCurrentWords.address, CurrentWords::opponent);
        if ((a & kWordBit01) != 0 && !has_flag(c.rdram, dispatcher_opponent, FlagsB::meter_full)) {
            chance = 250;
        } else if (has_ability(c.rdram, c.own, Abilities::holds_in_struggle)) {
            chance = 0;
        } else if (!has_ability(c.rdram, c.opp, Abilities::holds_in_struggle)) {
            chance = 100;
        } else {
            // Reached when only the opponent has the ability. A passed skill roll lowers the
            // chance to 0, which by the roll's rule still passes on a draw of 0.
            chance = c.roll_skill() ? 0 : 100;
        }
        if (c.roll(chance)) {
            c.set_state(8);
            return;
        }
    }
    c.hold(picked_direction(c));
    c.press(either(c, kEvenly, cpu::kA, cpu::kB));
    c.hold_also(c.pressed());
    c.advance();
}

void state_14_in_action_68(const Cpu& c) {
    const uint32_t a = contact_word(c);
    // This runs on each frame of action 68, so the choice between the two command sets is drawn
    // again every time. The first set comes up on about one frame in ten.
    if (c.roll(100)) {
        if ((a & kWordBit01) != 0) {
            if (c.roll(250)) {
                c.press(cpu::kA);
            } else {
                press_or_stick(c, kEvenly);
            }
        } else {
            c.press(cpu::kA);
        }
        // The press has to be settled first, since its bits are read back here. With the stick
        // pushed they are 0 and only the picked direction is held.
        c.hold(static_cast<uint16_t>(c.pressed() | picked_direction(c)));
        return;
    }
    constexpr uint16_t kByRemainder[5] = {cpu::kB, cpu::kUp, cpu::kRight, cpu::kDown, cpu::kLeft};
    c.press(cpu::kB);
    // B at index 0 stands for no direction. A draw of 7 leaves remainder 2 and holds right while B
    // is pressed. The index relies on draws never being negative.
    c.hold(kByRemainder[c.draw() % 5]);
}

} // namespace

// State 14: in action 62, wait, then press with a picked direction.
extern "C" void func_800E1350(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0: {
            const int16_t r = c.draw();
            // One draw sets both parts. A draw of 7 gives 7 + 30 = 37, and 20 gives 4 + 5 = 9.
            // Draws below 10 therefore wait 30 to 39, all others 5 to 20.
            const auto wait = static_cast<int16_t>((r & 15) + (r < 10 ? 30 : 5));
            xlate::write(rdram, c.context, CpuContext::countdown, wait);
            c.advance();
            return;
        }
        case 1:
            if (c.action() != 62) {
                c.set_state(0);
            } else if (c.count_down() < 0) {
                state_14_choice(c, contact_word(c));
            }
            return;
        case 2:
            if (c.action() == 68) {
                state_14_in_action_68(c);
            } else if (c.action() != 62) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E1350, 0x6A4, func_800E1350);

// State 15: hold C-down against the opponent's action 19, then state 2.
extern "C" void func_800E19F4(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            if (c.opponent_action() == 19) {
                c.hold(cpu::kCDown);
            } else {
                c.set_state(0);
            }
            c.advance();
            return;
        case 1:
            // Waits without a command for as long as the own situation is 2. What the opponent
            // does is looked at again only in phase 2.
            if (c.own_situation() != 2) {
                c.advance();
            }
            return;
        case 2:
            if (c.opponent_action() != 19) {
                c.set_state(0);
            } else if (c.own_situation() == 1) {
                c.set_state(2);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E19F4, 0x154, func_800E19F4);

// State 16: reaction in situation 3.
extern "C" void func_800E1B48(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    const double multiplier = cpu::rom_double(rdram, rom::kReaction16Multiplier.address);
    // The entry sets this state again on each frame of situation 3, so the roll is repeated every
    // frame and the state never leaves phase 0.
    if (c.roll(reaction_chance(c, rom::kReaction16Factors, multiplier))) {
        c.press(cpu::kA | cpu::kB | cpu::kL | cpu::kR);
    }
    // True only on the first frame after the situation has ended, when the entry no longer forces
    // the state. The roll above has then been taken once more, and the decision runs on the next
    // frame.
    if (c.own_situation() != 3) {
        c.set_state(0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E1B48, 0x144, func_800E1B48);

// State 17: reaction in situation 5.
extern "C" void func_800E1C8C(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    const double multiplier = cpu::rom_double(rdram, rom::kReaction17Multiplier.address);
    if (c.roll(reaction_chance(c, rom::kReaction17Factors, multiplier))) {
        // The choice between B and A takes a second draw, and only after the reaction roll has
        // passed.
        c.press(either(c, kEvenly, cpu::kB, cpu::kA));
    }
    if (c.own_situation() != 5) {
        c.set_state(0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E1C8C, 0x168, func_800E1C8C);

// State 18: reaction in situations 4, 8 and 14.
extern "C" void func_800E1DF4(uint8_t* rdram, xlate_context* ctx) {
    constexpr double kHalf = 0.5;
    const Cpu c = cpu::current(rdram, ctx);
    if (c.roll(reaction_chance(c, rom::kReaction18Factors, kHalf))) {
        c.press(cpu::kA | cpu::kB | cpu::kL | cpu::kR);
    }
    if (!one_of(c.own_situation(), {4, 8, 14})) {
        // Running the entry again clears the commands, so a press given above on this last frame
        // is dropped and the decision supplies the frame's commands. States 16 and 17 instead
        // leave the decision to the next frame.
        c.set_state_and_run_again(0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E1DF4, 0x170, func_800E1DF4);

namespace {

// The wait is over: state 7 when the opponent still does what it did and is
// far, else the decision.
bool state_19_hand_over(const Cpu& c) {
    const double far = cpu::rom_double(c.rdram, rom::kState19Distances.address);
    // The noted action is the one the last state change stored, so it must be compared before any
    // new change overwrites it. The roll comes last and costs a draw only when all the other
    // conditions hold.
    if (call(func_800DD200, c.rdram, c.ctx, c.own) != 0 &&
        c.opponent_action() == xlate::read(c.rdram, c.context, CpuContext::opponent_action) &&
        static_cast<double>(c.distance()) > far && c.roll(200)) {
        c.set_state(7);
        return true;
    }
    c.set_state(0);
    return false;
}

} // namespace

// State 19: wait, then state 7 on a far opponent whose action is unchanged.
extern "C" void func_800E1F64(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            // Gives 8 to 39. A draw of 100 leaves 100 & 31 = 4 and so a countdown of 12, which
            // falls below 0 on the thirteenth frame of phase 1.
            xlate::write(rdram, c.context, CpuContext::countdown, static_cast<int16_t>((c.draw() & 31) + 8));
            c.advance();
            return;
        case 1: {
            // When the hand-over fails, the state is already 0 and the checks below run on. They
            // can do no more than set 0 again, while returning early on success keeps them from
            // undoing state 7.
            if (c.count_down() < 0 && state_19_hand_over(c)) {
                return;
            }
            const double near = cpu::rom_double(rdram, rom::kState19Distances.address + 8);
            // Coming nearer than the second limit ends the wait at once. Otherwise it goes on only
            // in own situation 1 with the opponent's action unchanged.
            if (static_cast<double>(c.distance()) < near) {
                c.set_state(0);
            } else if (c.own_situation() == 1) {
                if (c.opponent_action() != xlate::read(rdram, c.context, CpuContext::opponent_action)) {
                    c.set_state(0);
                }
            } else {
                c.set_state(0);
            }
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E1F64, 0x1D8, func_800E1F64);

// State 20: hold the direction toward the opponent for the drawn frames.
extern "C" void func_800E213C(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    // Asked before the phase, so leaving situation 1 ends the state in either phase and without a
    // command.
    if (c.own_situation() != 1) {
        c.set_state(0);
        return;
    }
    switch (c.phase()) {
        case 0:
            c.hold(0);
            xlate::write(rdram, c.context, CpuContext::countdown, static_cast<int16_t>(c.draw() & 15));
            c.advance();
            return;
        case 1:
            // Coming within range sets state 0, yet the direction below is still held for this one
            // frame. The limit is passed as the bits of the float.
            if (call(func_8009FE04, rdram, ctx, cpu::body_point(c.own), cpu::body_point(c.opp), float_word(kWithin),
                     0) != 0) {
                c.set_state(0);
            }
            // Outside, the bits are taken per axis, and an axis on which the two are 12 or less
            // apart adds none, so the result can be 0. Elsewhere the table gives the bits of the
            // sector.
            c.hold(c.own_flag(FlagsB::outside) ? axis_toward_opponent(c) : direction_toward_opponent(c));
            // A drawn count of 0 holds the direction for one frame, and 15 holds it for sixteen.
            if (c.count_down() < 0) {
                c.set_state(0);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E213C, 0x1E8, func_800E213C);

namespace {

// Phase 0 of states 21 and 22: C-up pressed with `direction` held until the
// own action is `action`.
void press_c_up(const Cpu& c, uint16_t direction, int16_t action) {
    c.press(cpu::kCUp);
    c.hold(direction);
    // Action 1 means the move has not started yet, so the phase stays and both commands are given
    // again on the next frame. Any other action than the awaited one gives up.
    if (c.action() == action) {
        c.advance();
    } else if (c.action() != 1) {
        c.set_state(0);
    }
}

void hold_c_up(const Cpu& c, int16_t action) {
    // Rolled on each frame, so C-up is held on about half the frames of the action and is let go
    // in between.
    if (c.roll(kEvenly)) {
        c.hold(cpu::kCUp);
    }
    if (c.action() != action) {
        c.set_state(0);
    }
}

} // namespace

// State 21: press C-up holding the sector of the own position, into action 85.
extern "C" void func_800E2324(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0: {
            // The sector of the own position seen from the arena origin.
            const int32_t heading =
                heading_of(rdram, ctx, xlate::read(rdram, c.own, R::x), xlate::read(rdram, c.own, R::z));
            const uint32_t sector = call(func_8009F7E8, rdram, ctx, static_cast<uint32_t>(heading));
            // The sector is worked out again on each frame of phase 0, so the held direction
            // follows the own position until action 85 begins.
            press_c_up(c, sector_bits(c, sector), 85);
            return;
        }
        case 1:
            hold_c_up(c, 85);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2324, 0x174, func_800E2324);

// State 22: press C-up toward the opponent, into action 84.
extern "C" void func_800E2498(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    switch (c.phase()) {
        case 0:
            press_c_up(c, direction_toward_opponent(c), 84);
            return;
        case 1:
            hold_c_up(c, 84);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2498, 0x13C, func_800E2498);

// State 23: press A toward an opponent outside.
extern "C" void func_800E25D4(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    // The state lasts only while the opponent alone is outside. With no phases, this is asked on
    // each frame before A is pressed again.
    if (c.own_flag(FlagsB::outside) || !c.opponent_flag(FlagsB::outside)) {
        c.set_state(0);
        return;
    }
    c.press(cpu::kA);
    c.hold(direction_toward_opponent(c));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E25D4, 0xA0, func_800E25D4);

namespace {

uint16_t state_37_command(const Cpu& c) {
    constexpr double kSecondChanceFactor = 1.5;
    // A skill of 61 gives 91.5, cut to 91 per mille. Failing this second roll falls back to B
    // without looking at the opponent's situation.
    if (!c.roll(c.skill_share(kSecondChanceFactor))) {
        return cpu::kB;
    }
    if (c.opponent_situation() == 10) {
        return either(c, 800, cpu::kA, cpu::kL);
    }
    return c.opponent_situation() == 6 ? cpu::kR : cpu::kB;
}

} // namespace

// State 37: reaction in situation 9, with a saved command.
extern "C" void func_800E3D18(uint8_t* rdram, xlate_context* ctx) {
    constexpr double kHalf = 0.5;
    const Cpu c = cpu::current(rdram, ctx);
    if (c.roll(reaction_chance(c, rom::kReaction37Factors, kHalf))) {
        const uint16_t command = state_37_command(c);
        // Saved so that later frames whose reaction roll fails can go on holding the same command.
        // State 9 uses the same field for its turn.
        xlate::write(rdram, c.context, CpuContext::saved_command, command);
        c.press(command);
        c.hold(command);
    } else {
        // Only the held bits are given here. A new press comes only with a passed roll, and until
        // the first one the field still has what was last saved in it.
        c.hold(xlate::read(rdram, c.context, CpuContext::saved_command));
    }
    if (c.own_situation() != 9) {
        // As in state 18, the entry runs again and clears the commands given above, so the
        // decision already acts on the frame on which situation 9 ends.
        c.set_state_and_run_again(0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3D18, 0x27C, func_800E3D18);
