// The decision state of the CPU participant: where the two stand picks a
// group routine, and that one picks the next state from the rules, the flags
// of both records, the perceived distance and values, the opponent's
// situation and rolls against the skill, most often through a choice list.
// Situation codes are those of func_800DEEF0, state numbers positions in the
// routine table. Distances compared with a double of the data or with 160.0
// and 200.0 are widened to double; the other literal limits stay single.
#include "game/match/cpu.h"

#include <cstdio>
#include <initializer_list>

#include "cpu_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/match/cpu_records.h"
#include "game/match/geometry.h"
#include "game/match/moves/permission.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using cpu::Cpu;
using engine::MatchTypeA;
using C = CpuContext;
using R = ParticipantRecord;

namespace {

constexpr uint16_t kPressFirstSlot = 0x0001;
constexpr uint32_t kOutsideRollChance = 100;
constexpr int8_t kOutsideCountsToReturn = 5;
// Skill from this value up gets the skilled choice lists; 99 still gets the ordinary ones.
constexpr int16_t kSkilled = 100;
constexpr int16_t kContactAction = 61;
constexpr uint32_t kContactBit = 0x02;
constexpr int16_t kCornerAction = 9;
constexpr int16_t kCornerStepClose = 3;
constexpr double kFar = 200.0;
constexpr double kNear = 160.0;
constexpr float kSituation11Near = 100.0f;
constexpr float kLaunchShort = 280.0f;
constexpr float kLaunchLong = 490.0f;
constexpr int16_t kCornerMark = 4;

// Read from memory at each use and not kept, so a changed value in the data takes effect at once.
double constant(const Cpu& c, const rom::RomData& d) {
    return cpu::rom_double(c.rdram, d.address);
}
// Strict, so a distance of exactly 200 is not beyond kFar. The float is widened rather than the
// limit narrowed, which keeps the limit's full precision in the comparison.
bool beyond(float d, double limit) {
    return static_cast<double>(d) > limit;
}

// The state has been set when this returns, so callers leave straight afterwards; a later
// set_state would replace the choice.
void choose(const Cpu& c, const rom::RomData& list) {
    call(func_800DF298, c.rdram, c.ctx, list.address);
}
void run(const Cpu& c, xlate_func_t* routine) {
    routine(c.rdram, c.ctx);
}
// The checks in order, up to the first that returns 1.
bool checked(const Cpu& c, std::initializer_list<xlate_func_t*> checks) {
    // A check that returns 1 has already acted, by setting a state or pressing a button. The rest
    // must then not run, and the order of the list decides which one gets to act.
    for (xlate_func_t* check : checks) {
        if (call(check, c.rdram, c.ctx) != 0) {
            return true;
        }
    }
    return false;
}
// Presses 0x0001 for this frame; a check returns what it gives.
uint32_t press_first_slot(const Cpu& c) {
    c.press(kPressFirstSlot);
    return 1;
}

// The participant the own record faces, by its index byte.
uint32_t faced(const Cpu& c) {
    return record_of(static_cast<uint8_t>(xlate::read(c.rdram, c.own, R::opponent)));
}
bool outside_count_rule(const Cpu& c) {
    return xlate::read(c.rdram, engine::kMatchRules.address, engine::MatchRules::outside_count) != 0;
}
int8_t outside_counts_left(const Cpu& c) {
    return xlate::read(c.rdram, kMatchGlobals.address, MatchGlobals::outside_counts_left);
}

// Which distance limit applies depends on the own record: with one of these three flags set it is
// the inner limit alone. Otherwise the outer limit applies, and a faced participant who is
// eliminated is enough without regard to distance.
bool all_at_once_press_due(const Cpu& c) {
    const uint32_t in_play =
        xlate::bits(FlagsB::eliminated) | xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::edge_zone);
    if ((xlate::read(c.rdram, c.own, R::flags_b) & in_play) != 0) {
        return beyond(c.distance(), constant(c, rom::kCpuAllAtOnceDistanceIn));
    }
    return beyond(c.distance(), constant(c, rom::kCpuAllAtOnceDistanceOut)) ||
           has_flag(c.rdram, faced(c), FlagsB::eliminated);
}

// Both waiting on the edge, or the own participant active inside while the
// one it faces is neither active nor inside.
bool teams_press_due(const Cpu& c) {
    // Both flags are looked up on the participant named by the index byte, which is fetched once
    // here so that the two conditions judge the same one.
    const uint32_t p = faced(c);
    const auto waiting = [&](uint32_t r) {
        return has_flag(c.rdram, r, FlagsB::edge_zone) && !has_flag(c.rdram, r, FlagsB::active);
    };
    if (waiting(c.own) && waiting(p)) {
        return true;
    }
    return c.own_flag(FlagsB::inside) && c.own_flag(FlagsB::active) && !has_flag(c.rdram, p, FlagsB::active) &&
           !has_flag(c.rdram, p, FlagsB::inside);
}

// One roll picks the general list whatever the distance; failing that, the distance picks it. The
// caller has already dealt with distances beyond 200, so the far list covers 160 up to and
// including 200.
void against_standing(const Cpu& c) {
    const float d = c.distance();
    if (c.roll(500)) {
        choose(c, rom::kCpuChoicesStanding);
    } else if (static_cast<double>(d) < constant(c, rom::kCpuCloseDistance)) {
        choose(c, rom::kCpuChoicesStandingClose);
    } else if (static_cast<double>(d) < kNear) {
        choose(c, rom::kCpuChoicesStandingNear);
    } else {
        choose(c, rom::kCpuChoicesStandingFar);
    }
}

void by_read_situation(const Cpu& c) {
    // Works on the situation as the participant reads it, which can differ from the true one. A
    // true 6 may be handled as 10, and 18, which has no case here, reaches a routine only when
    // misread as 6 or 10.
    switch (static_cast<int16_t>(call(func_800B649C, c.rdram, c.ctx))) {
        case 6:
            return run(c, func_800B6AD0);
        case 7:
        case 15:
            return choose(c, rom::kCpuChoicesStandingFar);
        case 8:
            return run(c, func_800B6B78);
        case 9:
        case 13:
            return run(c, func_800B6D9C);
        case 10:
            return run(c, func_800B6968);
        case 11:
            return run(c, func_800B6EEC);
        case 12:
            return run(c, func_800B6FFC);
        case 14:
            return run(c, func_800B7090);
        default:
            return choose(c, rom::kCpuChoicesOtherSituation);
    }
}

// Needs a launch ability, a fitting situation, a lucky roll and enough distance. A standing
// opponent gets the smaller chance, 50 against 200 in situation 9, where the struggle value must
// also be above 60.
bool launches(const Cpu& c) {
    const uint32_t f = abilities(c.rdram, c.own);
    const uint32_t short_launch = xlate::bits(Abilities::launch_short);
    if ((f & (short_launch | xlate::bits(Abilities::launch_long))) == 0) {
        return false;
    }
    // The short launch decides when both abilities are set. At a distance of 300 such a
    // participant may launch, while one with the long launch alone needs more than 490.
    const float limit = (f & short_launch) != 0 ? kLaunchShort : kLaunchLong;
    const int16_t s = c.opponent_situation();
    // The roll stands before the distance test and is made even when the distance then fails.
    // Swapping them would change how many rolls are made.
    if (s == 9 && c.opponent_struggle() > 60 && c.roll(200) && limit < c.distance()) {
        return true;
    }
    return s == 1 && c.roll(50) && limit < c.distance();
}

bool opponent_at_corner_step(const Cpu& c) {
    if (c.opponent_action() != kCornerAction) {
        return false;
    }
    const int16_t step = xlate::read(c.rdram, c.opp, R::step);
    // Just these steps of action 9 count; func_800B71A0 later tells step 3 from the other two.
    return step == 3 || step == 4 || step == 7;
}

// The entries a walk from `list` may read: up to the end of the choice list
// it lies in, or of the console's RDRAM for a list the image does not name.
uint32_t walk_end(uint32_t list) {
    for (const rom::RomData* l : rom::kCpuChoiceLists) {
        // A list address inside a named list is accepted too, not just its start; the end itself
        // is exclusive.
        if (list >= l->address && list < l->end()) {
            return l->end();
        }
    }
    return xlate::kRdramWindowStart + xlate::kConsoleRdramSize;
}

// The first entry at or above the roll or at the list's end; a list damaged
// so that it has no -1 entry ends on its own last entry, never the next list.
uint32_t chosen_entry(const uint8_t* rdram, uint32_t list, int16_t r) {
    const uint32_t end = walk_end(list);
    uint32_t e = list;
    for (;; e += ChoiceEntry::size) {
        const int16_t threshold = xlate::read(rdram, e, ChoiceEntry::threshold);
        // Entries are tried in order, so thresholds must rise for each to have its share. With
        // 300, 700 and -1, a roll of 250 takes the first entry, 500 the second and 900 the -1
        // entry, which is a real choice with a state of its own.
        if (threshold == kChoiceListEnd || threshold >= r) {
            return e;
        }
        // True when no whole entry fits after this one. In a list of three entries, the second
        // still has a full one behind it and the walk goes on; at the third it stops.
        if (e + 2 * ChoiceEntry::size > end) {
            break;
        }
    }
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "[brx] CPU choice list 0x%08X has no end entry; its last entry is taken\n", list);
    }
    // Leaving the loop by break skips the step forward, so this is still the last entry inside the
    // list.
    return e;
}

// The group routines by group bit, in the order the decision asks them;
// only one group bit is ever set.
struct Group {
    // A mask that matches on a single common bit: 0x1110000 stands for the three group bits
    // 0x1000000, 0x100000 and 0x10000.
    uint32_t bits;
    xlate_func_t* routine;
};
constexpr Group kGroups[] = {
    {0x1110000, func_800B5C48}, {0x20000, func_800B5C48},  {0x40000, func_800B6010},  {0x200000, func_800B6238},
    {0x80000, func_800B6290},   {0x400000, func_800B6388}, {0x800000, func_800B6428},
};

} // namespace

extern "C" void func_800B5A8C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    // The groups are asked only in own situation 1. Situations 15, 16 and 19 lead to fixed states,
    // and in the others the current state simply stays.
    switch (c.own_situation()) {
        case 1:
            // The loop does not stop after a match and reads the flags again for each group. It
            // relies on a single group bit being set; with two, both routines would run and the
            // later state would win.
            for (const Group& g : kGroups) {
                if ((c.flags() & g.bits) != 0) {
                    run(c, g.routine);
                }
            }
            return;
        case 15:
            return c.set_state(38);
        case 16:
            return c.set_state(14);
        case 19:
            return c.set_state(46);
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B5A8C, 0x1BC, func_800B5A8C);

extern "C" void func_800B5C48(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    // func_800B6598 comes first, so a return to the ring takes precedence over the button presses
    // of the other two.
    if (checked(c, {func_800B6598, func_800B665C, func_800B67A0})) {
        return;
    }
    const bool on_edge = c.own_flag(FlagsB::edge_zone);
    // Tested ahead of the edge roll below, so a waiting team member does not leave this state
    // through states 21 or 22.
    if (teams_rule(rdram) && on_edge && !c.own_flag(FlagsB::active)) {
        return c.set_state(44);
    }
    if (call(func_800DD7B8, rdram, ctx, c.own) != 0) {
        return c.set_state(45);
    }
    // When the first roll fails, a participant on the edge is treated like one elsewhere and goes
    // on to the tests below.
    if (on_edge && c.roll(200)) {
        return c.set_state(c.roll(800) ? 21 : 22);
    }
    // Stands before the distance test, so situation 17 gets its own routine however far away the
    // opponent is.
    if (c.opponent_situation() == 17) {
        return run(c, func_800B71A0);
    }
    const float d = c.distance();
    if (beyond(d, kFar)) {
        // State 26 needs both the greater distance and the roll; one of them failing leaves the
        // usual 25.
        return c.set_state(beyond(d, constant(c, rom::kCpuFarApproachDistance)) && c.roll(250) ? 26 : 25);
    }
    if (c.opponent_situation() == 1) {
        return against_standing(c);
    }
    by_read_situation(c);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B5C48, 0x3C8, func_800B5C48);

extern "C" void func_800B6010(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    if (checked(c, {func_800B665C, func_800B67A0})) {
        return;
    }
    // Strictly below 5, while func_800B6598 already acts at 5. With exactly 5 counts left this
    // routine still goes on to the launch test.
    if (outside_count_rule(c) && outside_counts_left(c) < kOutsideCountsToReturn) {
        return choose(c, rom::kCpuChoicesCountRunningOut);
    }
    if (launches(c)) {
        return c.set_state(47);
    }
    choose(c, rom::kCpuChoicesOpponentOut);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6010, 0x228, func_800B6010);

extern "C" void func_800B6238(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    // When a check has pressed its button, the routine ends without a new state and the old one
    // stays in force.
    if (!checked(c, {func_800B665C, func_800B67A0})) {
        c.set_state(21);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6238, 0x58, func_800B6238);

extern "C" void func_800B6290(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    if (checked(c, {func_800B665C, func_800B67A0})) {
        return;
    }
    // The partner's flags are read from a copy in the own record, so the partner's record is not
    // needed here.
    const bool partner_holds = (xlate::read(rdram, c.own, R::partner_flags_a) & xlate::bits(FlagsA::query_bit_10)) != 0;
    // Waiting needs all three: a teams match, not being the active one, and the partner's bit
    // clear. If one fails, state 21 is set as in a match without teams.
    if (teams_rule(rdram) && !c.own_flag(FlagsB::active) && !partner_holds) {
        return choose(c, rom::kCpuChoicesWaitingOnEdge);
    }
    c.set_state(21);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6290, 0xF8, func_800B6290);

extern "C" void func_800B6388(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    if (checked(c, {func_800B6598, func_800B665C, func_800B67A0})) {
        return;
    }
    // Situation 17 is handled here as in func_800B5C48; other situations share one list, whatever
    // the opponent is doing.
    if (c.opponent_situation() == 17) {
        return run(c, func_800B71A0);
    }
    choose(c, rom::kCpuChoicesOutOpponentInside);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6388, 0xA0, func_800B6388);

extern "C" void func_800B6428(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    if (!checked(c, {func_800B6598, func_800B665C, func_800B67A0})) {
        choose(c, rom::kCpuChoicesOutOpponentOnEdge);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6428, 0x74, func_800B6428);

// A low skill confuses the related situations 6 and 10 and misreads 7 and 18.
extern "C" void func_800B649C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    int16_t s = c.opponent_situation();
    // A successful skill roll returns the true situation. After a failed one, 6 and 10 change
    // places and 7 or 18 turn into one of them by a roll; the rest, such as 9, are still returned
    // correctly.
    if (!c.roll_skill()) {
        if (s == 6) {
            s = 10;
        } else if (s == 10) {
            s = 6;
        } else if (s == 7 || s == 18) {
            s = c.roll(500) ? 10 : 6;
        }
    }
    ctx->r2 = xlate::n64_reg(widened(s));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B649C, 0xFC, func_800B649C);

// Back into the ring from the floor: at once by chance, or under an outside
// count once 5 or fewer counts are left.
extern "C" void func_800B6598(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    // An eliminated participant is left out, so it is never sent back by this check.
    if (c.own_flag(FlagsB::outside) && !c.own_flag(FlagsB::eliminated)) {
        const bool back =
            outside_count_rule(c) ? outside_counts_left(c) <= kOutsideCountsToReturn : c.roll(kOutsideRollChance);
        if (back) {
            c.set_state(21);
            // Tells the caller that the state is already set, so the remaining checks and the
            // caller's own choice are skipped.
            ctx->r2 = 1;
            return;
        }
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6598, 0xC4, func_800B6598);

extern "C" void func_800B665C(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    // The press sits behind both conditions, so it is made only when the check succeeds. The state
    // is not touched; the 1 merely makes the caller stop.
    ctx->r2 = rule_a(rdram, MatchTypeA::all_at_once) && all_at_once_press_due(c) ? press_first_slot(c) : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B665C, 0x144, func_800B665C);

extern "C" void func_800B67A0(uint8_t* rdram, xlate_context* ctx) {
    const Cpu c = cpu::current(rdram, ctx);
    ctx->r2 = teams_rule(rdram) && teams_press_due(c) ? press_first_slot(c) : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B67A0, 0x1C8, func_800B67A0);

extern "C" void func_800B6968(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    // Three bands: beyond 200, beyond 160, and the rest. Just the closest one looks at the
    // opponent's action.
    const float d = c.distance();
    if (beyond(d, kFar)) {
        return choose(c, rom::kCpuChoicesSituation10Far);
    }
    if (beyond(d, kNear)) {
        return choose(c, rom::kCpuChoicesSituation10Near);
    }
    const int32_t chance = c.skill_share(constant(c, rom::kCpuSituation10SkillFactor));
    // The contact list needs the skill-based roll, action 61 and the descriptor bit together; if
    // one is missing, the close list is used.
    if (c.roll(chance) && c.opponent_action() == kContactAction &&
        (xlate::read(rdram, c.opp, R::contact_descriptor) & kContactBit) != 0) {
        return choose(c, rom::kCpuChoicesSituation10Contact);
    }
    choose(c, rom::kCpuChoicesSituation10Close);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6968, 0x168, func_800B6968);

extern "C" void func_800B6AD0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    if (beyond(c.distance(), constant(c, rom::kCpuSituation6Distance))) {
        return choose(c, rom::kCpuChoicesSituation6Far);
    }
    // State 32 needs the roll and own health below 200, so at 200 or more it is always 31.
    c.set_state(c.roll(300) && c.own_health() < 200 ? 32 : 31);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6AD0, 0xA8, func_800B6AD0);

extern "C" void func_800B6B78(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    const int16_t last_hit = xlate::read(rdram, kLastHitAmount.at(index_of(rdram, c.opp)), HalfEntry::value);
    // Whole-number division comes first, so the chance rises in steps of 50 for each full 10 of
    // the last hit: 37 gives 3 * 50 = 150, and 9 gives 0.
    if (c.opponent_struggle() > 90 && c.own_health() < 120 && c.roll(last_hit / 10 * 50)) {
        return c.set_state(34);
    }
    if (!c.own_flag(FlagsB::meter_full) && c.opponent_health() <= 24 && c.opponent_struggle() > 90 && c.roll(150)) {
        return c.set_state(5);
    }
    // The routine leaves its result in f0, so the next statement must read it before another call
    // can replace it.
    call(func_800A0100, rdram, ctx, xlate::address_of(c.opp, R::x), cpu::body_point(c.own),
         static_cast<uint32_t>(xlate::read(rdram, c.opp, R::heading)));
    const auto reach =
        static_cast<float>(static_cast<double>(ctx->f0.fl) + constant(c, rom::kCpuSituation8ReachMargin));
    // Compares the true distance, not the perceived one used in most other branches, so a
    // misjudged distance does not affect whether state 33 is chosen.
    if (reach < c.true_distance()) {
        return c.set_state(33);
    }
    if (c.opponent_struggle() > 90 && c.roll(50)) {
        return c.set_state(36);
    }
    choose(c, c.skill() >= kSkilled ? rom::kCpuChoicesSituation8Skilled : rom::kCpuChoicesSituation8);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6B78, 0x224, func_800B6B78);

extern "C" void func_800B6D9C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    const int16_t v = c.opponent_struggle();
    // The chance goes up by 30 with each full 30 of the value: 100 gives 3 * 30 + 30 = 120, and
    // 125 gives 150. As the value is above 90 here, 120 is the least.
    if (v > 90 && c.own_health() < 120 && c.roll(v / 30 * 30 + 30)) {
        return c.set_state(34);
    }
    // Checked before the split between 9 and 13, so both situations lead to state 33 when the
    // opponent is too far off.
    if (beyond(c.true_distance(), constant(c, rom::kCpuSituation9Distance))) {
        return c.set_state(33);
    }
    // The true code: a low skill reads 13 as it is.
    if (c.opponent_situation() == 13) {
        return c.set_state(19);
    }
    choose(c, c.skill() >= kSkilled ? rom::kCpuChoicesSituation9Skilled : rom::kCpuChoicesSituation9);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6D9C, 0x150, func_800B6D9C);

extern "C" void func_800B6EEC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    if (c.distance() > kSituation11Near && c.roll_skill()) {
        // The state is set first and the flag added after it, because a state change clears the
        // state flags.
        c.set_state(7);
        // State 7 aims otherwise with this flag.
        c.add_flags(xlate::bits(CpuFlags::state_2));
        return;
    }
    // Also reached beyond 100 when the skill roll failed, so the distance can still lead to state
    // 33.
    if (beyond(c.distance(), constant(c, rom::kCpuSituation11Distance))) {
        return c.set_state(33);
    }
    choose(c, c.skill() >= kSkilled ? rom::kCpuChoicesSituation11Skilled : rom::kCpuChoicesSituation11);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6EEC, 0x110, func_800B6EEC);

extern "C" void func_800B6FFC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    if (beyond(c.distance(), constant(c, rom::kCpuSituation12Distance))) {
        return c.set_state(33);
    }
    choose(c, c.skill() < kSkilled ? rom::kCpuChoicesSituation12 : rom::kCpuChoicesSituation12Skilled);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B6FFC, 0x94, func_800B6FFC);

extern "C" void func_800B7090(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    // The skill roll comes first and is made at every distance; when it fails, even a distant
    // opponent is handled by the tests below.
    if (c.roll_skill() && beyond(c.distance(), constant(c, rom::kCpuSituation14Distance))) {
        return c.set_state(35);
    }
    if (c.opponent_struggle() > 60 && c.opponent_health() < 50 && c.roll(50)) {
        return c.set_state(34);
    }
    // The limit here is 30 and not the 60 above, so a value of 45 cannot lead to state 34 but
    // still gets the strong list.
    choose(c, c.opponent_struggle() > 30 ? rom::kCpuChoicesSituation14Strong : rom::kCpuChoicesSituation14);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B7090, 0x110, func_800B7090);

// The mark lets states 40 to 42 act.
extern "C" void func_800B71A0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const Cpu c = cpu::current(rdram, ctx);
    xlate::write(rdram, c.context, C::mode_mark, kCornerMark);
    // The opponent's target side is the index into the own context's corner distances, so the
    // distance tested belongs to the corner the opponent has to do with.
    const auto k = static_cast<uint32_t>(xlate::read(rdram, c.opp, R::target_side));
    const float corner = xlate::read(rdram, c.context, C::corner_distance, k);
    if (c.own_flag(FlagsB::inside)) {
        if (beyond(corner, constant(c, rom::kCpuCornerDistanceIn))) {
            return c.set_state(39);
        }
        if (opponent_at_corner_step(c) && c.roll_skill()) {
            // Below 200 the step no longer matters. From 200 on, step 3 gives state 42 and steps 4
            // and 7 give 40.
            if (static_cast<double>(corner) < kFar) {
                return c.set_state(41);
            }
            return c.set_state(xlate::read(rdram, c.opp, R::step) == kCornerStepClose ? 42 : 40);
        }
        // A separate roll: after a failed one above, skill gets a second try here, choosing
        // between 40 and 39.
        return c.set_state(c.roll_skill() ? 40 : 39);
    }
    if (c.own_flag(FlagsB::edge_zone)) {
        return c.set_state(40);
    }
    // Without the inside, edge or outside flag no state is set, though the mark above has been
    // written already.
    if (c.own_flag(FlagsB::outside)) {
        c.set_state(static_cast<double>(corner) < constant(c, rom::kCpuCornerDistanceOut) ? 40 : 39);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B71A0, 0x290, func_800B71A0);

extern "C" void func_800DF298(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // Taken before the roll, which runs on the same context and leaves its result in r2.
    const uint32_t list = arg(ctx, 0);
    func_800A039C(rdram, ctx);
    const uint32_t e = chosen_entry(rdram, list, static_cast<int16_t>(ctx->r2));
    // The chosen entry gives both the next state and the flags that go with it, so one state can
    // serve several entries with different flags.
    const uint16_t flags = xlate::read(rdram, e, ChoiceEntry::flags);
    const Cpu c = cpu::current(rdram, ctx);
    c.set_state(xlate::read(rdram, e, ChoiceEntry::state));
    // After the state change, which clears the state flags.
    c.add_flags(flags);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DF298, 0xC8, func_800DF298);
