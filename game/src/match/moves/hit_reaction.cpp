// The partner hit reaction. A strike whose contact test touched a defender
// hands the pair here: the defender is linked to its attacker, lets go of
// what it carries, gets its reaction word and normally goes to action 0x24,
// whose routine plays the reaction out. A defender in a paired action only
// gets a mark, a guard may turn the hit into a reversal, and the knock-out
// test may claim a grounded defender first.
//
// The zone bits of flags B double as the end posture here: `edge_zone`
// is a defender lying down.
#include "game/match/moves/hit_reaction.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/sound_effects.h"
#include "game/match/contest_ratings.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/moves/hit_streak_timer.h"
#include "game/match/moves/knock_out.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "hit_marks.h"
#include "move_frame.h"
#include "reaction_word.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::MatchTypeA;
using H = HitDescriptor;
using R = ParticipantRecord;
using moves::add_reaction;
using moves::has_any_reaction;
using moves::has_reaction;
using moves::HitMark;
using moves::only_marked;
using moves::reaction_mask;
using moves::reaction_word;

namespace {

// The relation record that func_800CBB88 passes out by address lives inside this frame at
// kRelation. With 0x30 bytes of frame and the record at 0x18, 0x18 bytes remain for it, so the two
// constants have to change together.
constexpr uint32_t kSideFrame = 0x30;
constexpr uint32_t kRelation = 0x18;

constexpr int16_t kLyingAction = 0x13;
constexpr int16_t kLyingStep = 3;
constexpr int16_t kMeterAction = 0x16;
constexpr int16_t kMeterLoss = -10;
constexpr int16_t kAction29 = 0x29;
constexpr int16_t kAction2A = 0x2A;
constexpr int16_t kGuardAction = 0x39;
constexpr int16_t kGuardBroken = 0x3A;
constexpr int16_t kMarkAction = 0x66;
constexpr int16_t kHitReaction = 0x24;
constexpr uint32_t kAction29Situation = 15;
constexpr uint32_t kReversalSituation = 11;

constexpr int32_t kAirborneDraw1 = 700;
constexpr int32_t kAirborneDrawE0 = 800;
constexpr uint8_t kLongestStreak = 4;
constexpr uint32_t kArmStreak = 0;
constexpr uint32_t kRowWeights = 4;
// Headings count 4096 to the full turn, so 1024 is 90 degrees.
constexpr int32_t kQuarterTurn = 1024;

constexpr uint32_t kKinds202 = reaction_mask(H::strike_2, H::strike_200);
constexpr uint32_t kKinds206 = reaction_mask(H::strike_2, H::strike_4, H::strike_200);
constexpr uint32_t kKinds18 = reaction_mask(H::strike_8, H::strike_10);
constexpr uint32_t kKindsE0 = reaction_mask(H::strike_20, H::strike_40, H::strike_80);
constexpr uint32_t kKinds118 = reaction_mask(H::strike_8, H::strike_10, H::strike_100);

// The attacker behind the defender's front half: set by the side flags.
bool outside_front(const uint8_t* rdram, uint32_t d) {
    // Reads the flag func_800CBB88 last left on the defender and computes nothing itself.
    // func_800CA9B0 therefore has to make that call before any test here or in the reversal code.
    return has_flag(rdram, d, FlagsB::quarter_turn_off);
}

int32_t draw(uint8_t* rdram, xlate_context* ctx) {
    return static_cast<int32_t>(call(func_800A039C, rdram, ctx));
}

// Classes pair up as 0 with 1, 2 with 5 and 3 with 4, not in plain numeric order. A class above 5
// gives 0, so the word gains no height bit.
uint32_t height_bit(uint8_t height_class) {
    switch (height_class) {
        case 0:
        case 1:
            return xlate::bits(H::height_0_1);
        case 2:
        case 5:
            return xlate::bits(H::height_2_5);
        case 3:
        case 4:
            return xlate::bits(H::height_3_4);
        default:
            return 0;
    }
}

// Whether the hit goes on to a reaction past the defender's own action; a
// guard that fails to reverse a hit from the front breaks its guard.
bool goes_on(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t d) {
    // A strike of kind 0x200 cannot be reversed or guarded: it skips the reversal attempts of
    // actions 0x29 and 0x39 and also gets through 0x3A.
    const bool passes_guard = has_reaction(rdram, d, H::strike_200);
    switch (xlate::read(rdram, d, R::action)) {
        case kMarkAction:
            moves::raise_signal(rdram, d, HitMark::struck_in_66);
            return false;
        case kLyingAction:
            // The bit steers grounded_reaction later, towards the lying reactions and away from
            // the strength draw. In action 0x13 at another step the hit is handled like one on a
            // standing defender.
            if (xlate::read(rdram, d, R::step) == kLyingStep) {
                add_reaction(rdram, d, H::while_lying);
            }
            return true;
        case kMeterAction:
            call(func_800A0860, rdram, ctx, d, widened(kMeterLoss));
            return true;
        case kAction29:
            // The order of the tests matters. func_800CB694 comes last because a success there has
            // already put both participants into new actions; it may run only when the strike can
            // be stopped, the may_reverse mark is up and the situation test passed. Its result 1
            // makes this false, and the caller then leaves those actions alone.
            return passes_guard || !moves::has_signal(rdram, d, HitMark::may_reverse) ||
                   call(func_8009EBF0, rdram, ctx, d, 0, kAction29Situation) == 0 ||
                   call(func_800CB694, rdram, ctx, d, a) != 1;
        case kGuardAction:
            if (passes_guard) {
                return true;
            }
            // On success the reversal has given both participants their actions, so nothing may
            // follow it. It also fails for a hit from outside the front, which the next test lets
            // through as an ordinary hit; a front hit that was not reversed ends in action 0x3A
            // instead of a reaction.
            if (call(func_800CB694, rdram, ctx, d, a) == 1) {
                return false;
            }
            if (outside_front(rdram, d)) {
                return true;
            }
            call(func_800A553C, rdram, ctx, d, kGuardBroken);
            return false;
        case kGuardBroken:
            // While in action 0x3A, a front hit of any kind but 0x200 ends here and the action
            // runs on undisturbed.
            return passes_guard || outside_front(rdram, d);
        default:
            return true;
    }
}

// A defender already down: the strike kind's draw, then the kinds that
// always lift it.
void down_reaction(uint8_t* rdram, xlate_context* ctx, uint32_t d) {
    // The tests are independent, so a word with several strike kinds can collect several bits, and
    // each of the first two makes its own draw. A draw of 700 gives down_hit and 701 gives
    // airborne_1. Should down_hit and an airborne bit both be set, the reaction action still goes
    // on to 0x56.
    if (has_reaction(rdram, d, H::strike_1)) {
        add_reaction(rdram, d, draw(rdram, ctx) > kAirborneDraw1 ? H::airborne_1 : H::down_hit);
    }
    if (has_any_reaction(rdram, d, kKindsE0)) {
        add_reaction(rdram, d, draw(rdram, ctx) > kAirborneDrawE0 ? H::airborne_2 : H::down_hit);
    }
    if (has_any_reaction(rdram, d, kKinds206)) {
        add_reaction(rdram, d, H::airborne_1);
    }
    if (has_any_reaction(rdram, d, kKinds18)) {
        add_reaction(rdram, d, H::airborne_2);
    }
    if (has_reaction(rdram, d, H::strike_100)) {
        add_reaction(rdram, d, H::airborne_1);
    }
}

// The weight rows of one state of the defender: kinds 2 and 0x200, kind 4,
// kind 1 by level (and by streak in the plain rows), any other kind.
struct WeightRows {
    // The strides are in bytes. In the plain rows, level 2 at streak 1 starts 4 * 2 + 16 * 1 = 24
    // bytes into the kind 1 table. A streak stride of 0 makes the other states ignore the streak.
    const rom::RomData& kinds_202;
    const rom::RomData& kind_4;
    const rom::RomData& kind_1;
    const rom::RomData& other;
    uint32_t kind_1_level_stride;
    uint32_t kind_1_streak_stride;
};
constexpr WeightRows kPlainRows{
    rom::kWeightsKind202, rom::kWeightsKind4, rom::kWeightsKind1, rom::kWeightsOther, 4, 16};
constexpr WeightRows kMovingRows{
    rom::kMovingWeightsKind202, rom::kMovingWeightsKind4, rom::kMovingWeightsKind1, rom::kMovingWeightsOther, 4, 0};
constexpr WeightRows kAction2ARows{
    rom::kWeights2AKind202, rom::kWeights2AKind4, rom::kWeights2AKind1, rom::kWeights2AOther, 4, 0};
constexpr WeightRows kAction29Rows{
    rom::kWeights29Kind202, rom::kWeights29Kind4, rom::kWeights29Kind1, rom::kWeights29Other, 6, 0};
constexpr uint32_t kLevelStride = 4;

// The order of the tests is the precedence when a word holds more than one kind: 2 or 0x200 first,
// then 4, then 1. The rows for kind 4 and for the remaining kinds do not depend on health.
uint32_t row_in(const WeightRows& rows, uint32_t word, uint32_t level, uint32_t streak) {
    if ((word & kKinds202) != 0) {
        return rows.kinds_202.address + kLevelStride * level;
    }
    if ((word & xlate::bits(H::strike_4)) != 0) {
        return rows.kind_4.address;
    }
    if ((word & xlate::bits(H::strike_1)) != 0) {
        return rows.kind_1.address + rows.kind_1_level_stride * level + rows.kind_1_streak_stride * streak;
    }
    return rows.other.address;
}

uint32_t weight_row(const uint8_t* rdram, uint32_t d, uint32_t level) {
    const uint32_t word = reaction_word(rdram, d);
    // grounded_reaction has already counted the present hit, so the first hit of a streak looks up
    // streak 1, not 0.
    const uint32_t streak = xlate::read(rdram, d, R::hit_streak);
    // Kind 0x40 comes before every state test, so it uses one table whatever the defender is
    // doing. Moving likewise comes before the action: a moving defender in 0x2A or 0x29 gets the
    // moving rows.
    if ((word & xlate::bits(H::strike_40)) != 0) {
        return rom::kWeightsKind40.address + kLevelStride * level;
    }
    if (has_flag(rdram, d, FlagsB::moving)) {
        return row_in(kMovingRows, word, level, streak);
    }
    const int16_t action = xlate::read(rdram, d, R::action);
    if (action == kAction2A) {
        return row_in(kAction2ARows, word, level, streak);
    }
    if (action == kAction29) {
        return row_in(kAction29Rows, word, level, streak);
    }
    return row_in(kPlainRows, word, level, streak);
}

// The first threshold not above the health, or 4 below all of them.
uint32_t health_level(uint8_t* rdram, xlate_context* ctx, uint32_t d) {
    const auto health = static_cast<int32_t>(call(func_800A0594, rdram, ctx, d));
    const rom::RomData& t = rom::kHealthLevelThresholds;
    // The scan stops at the first match, so the thresholds have to run from high to low. Level 0
    // is then the best health, health equal to a threshold counts as reaching it, and a higher
    // level means a weaker defender.
    for (uint32_t k = 0; k < t.count; k++) {
        if (xlate::rd_s16(rdram, t.address + t.element_size * k) <= health) {
            return k;
        }
    }
    return t.count;
}

// The grounded reaction strength: a draw walked along the weight row, a
// draw equal to a weight stopping at it.
void strength(uint8_t* rdram, xlate_context* ctx, uint32_t d) {
    const uint32_t row = weight_row(rdram, d, health_level(rdram, ctx, d));
    int32_t r = draw(rdram, ctx);
    uint32_t j = 0;
    // Each weight passed is taken off the draw. With weights 300, 400, 200, 100 and a draw of 500,
    // the first leaves 200 and the second stops the walk at j = 1, which is strength_1. A draw
    // larger than the sum of all four ends at j = 4.
    while (j < kRowWeights) {
        const int16_t weight = xlate::rd_s16(rdram, row + 2 * j);
        if (r <= weight) {
            break;
        }
        r -= weight;
        j++;
    }
    // Kinds 2, 4 and 0x200 hit one step harder than drawn, so a walk that stopped at 1 gives
    // strength_2.
    if (has_any_reaction(rdram, d, kKinds206)) {
        j++;
    }
    constexpr H kStrengths[] = {H::strength_0, H::strength_1, H::strength_2};
    constexpr uint32_t kStrengthCount = 3;
    // From 3 upwards no strength bit is added, and the reaction action gets no animation from the
    // strengths.
    if (j < kStrengthCount) {
        add_reaction(rdram, d, kStrengths[j]);
    }
}

// A grounded defender: false when the knock-out test has already given it
// an action.
bool grounded_reaction(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t d) {
    // The test runs before the streak and the reaction bits are touched. When it has claimed the
    // defender, the false result keeps func_800CA9B0 from replacing the new action with 0x24.
    if (call(func_800CBC94, rdram, ctx, a, d, 0) != 0) {
        return false;
    }
    // The count is raised as an int and held at 4 before it is stored, so a fifth hit still stores
    // 4. The cap also bounds the kind 1 lookup, where the streak is an index.
    const int streak = xlate::read(rdram, d, R::hit_streak) + 1;
    xlate::write(rdram, d, R::hit_streak, static_cast<uint8_t>(streak > kLongestStreak ? kLongestStreak : streak));
    call(func_800CC14C, rdram, ctx, d, kArmStreak);
    // The two combined bits are derived first because the choice below tests them. while_lying
    // comes from goes_on, so this pairing needs goes_on to have run.
    if (has_reaction(rdram, d, H::strike_10) && has_reaction(rdram, d, H::while_lying)) {
        add_reaction(rdram, d, H::lying_strike_10);
    }
    // From outside the front, a kind 8 strike misses this bit and falls through to the kKinds118
    // case, which gives strength_2.
    if (has_reaction(rdram, d, H::strike_8) && !has_reaction(rdram, d, H::from_outside_front)) {
        add_reaction(rdram, d, H::front_strike_8);
    }
    if (has_reaction(rdram, d, H::lying_strike_10)) {
        return true;
    }
    // Lying is tested before front_strike_8, so a lying defender struck by kind 8 from the front
    // carries both bits. The reaction action looks at lying_hit later, and its animation wins.
    if (has_reaction(rdram, d, H::while_lying)) {
        add_reaction(rdram, d, H::lying_hit);
    } else if (has_reaction(rdram, d, H::front_strike_8)) {
        return true;
    } else if (has_any_reaction(rdram, d, kKinds118)) {
        add_reaction(rdram, d, H::strength_2);
    } else {
        // Reached only by kinds outside 8, 0x10 and 0x100; those have a fixed result above and use
        // up no draw.
        strength(rdram, ctx, d);
    }
    return true;
}

} // namespace

extern "C" void func_800CA9B0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t d = arg(ctx, 1);
    const uint32_t kind = arg(ctx, 2);
    // Landing a hit ends the streak of hits the attacker itself has been taking.
    xlate::write(rdram, a, R::hit_streak, uint8_t{0});
    // The link is written before the paired-hold test, so a participant that is only marked still
    // names its latest attacker. The reaction action later finds the one who hit through this
    // link.
    xlate::write(rdram, d, R::first_link, moves::index_byte(rdram, a));
    if (only_marked(rdram, d)) {
        return;
    }
    // A hit from a team mate links the two but leaves the defender's opponent as it was.
    if (!moves::team_mates(rdram, a, d)) {
        xlate::write(rdram, d, R::opponent, static_cast<int8_t>(moves::index_byte(rdram, a)));
    }
    // This replaces the whole reaction word with the strike kind, dropping bits of an earlier hit.
    // Every bit added to the word has to come after it.
    xlate::write(rdram, d, R::hit_descriptor, kind);
    call(func_800D8094, rdram, ctx, d);
    // The arguments are swapped here, defender first. The flag it sets is needed at once for
    // from_outside_front, then again by goes_on and the reversal.
    call(func_800CBB88, rdram, ctx, d, a);
    if (outside_front(rdram, d)) {
        add_reaction(rdram, d, H::from_outside_front);
    }
    add_reaction(rdram, d, height_bit(xlate::read(rdram, R::move.at(a), MoveParameters::parameter_d)));
    // This call comes before goes_on, so it is made even for a hit the guard then stops. The call
    // to func_800A6F54 below needs the hit to go on as well.
    if (!has_reaction(rdram, d, H::strike_200)) {
        call(func_800A7018, rdram, ctx, a, d);
    }
    if (!goes_on(rdram, ctx, a, d)) {
        return;
    }
    if (!has_reaction(rdram, d, H::strike_200)) {
        call(func_800A6F54, rdram, ctx, a);
    }
    // A defender lying down takes neither the knock-out test nor the streak count; both belong to
    // grounded_reaction.
    if (has_flag(rdram, d, FlagsB::edge_zone)) {
        down_reaction(rdram, ctx, d);
    } else if (!grounded_reaction(rdram, ctx, a, d)) {
        return;
    }
    // The word has to be complete by now, since action 0x24 picks its animation from these bits on
    // its first frame.
    call(func_800A5600, rdram, ctx, d, kHitReaction);
}
// The last number is the length in bytes: 0x800CA9B0 + 0xCE4 = 0x800CB694, where the reversal
// routine begins.
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CA9B0, 0xCE4, func_800CA9B0);

// The side flags: the attacker a quarter turn or more off the defender's
// heading, and on its left.
extern "C" void func_800CBB88(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSideFrame);
    const uint32_t d = arg(ctx, 0);
    const uint32_t a = arg(ctx, 1);
    // The flag is cleared first so that one left by an earlier hit cannot survive when this
    // attacker stands in front.
    change_flags_b(rdram, d, xlate::bits(FlagsB::quarter_turn_off), 0);
    const uint32_t relation = stack.at(kRelation);
    call(func_8009FB94, rdram, ctx, R::body_points.at(d, kReferencePoint), R::body_points.at(a, kReferencePoint),
         relation);
    const int32_t bearing = xlate::read(rdram, relation, PlanarRelation::heading);
    const auto off =
        static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, d, R::heading)),
                                  static_cast<uint32_t>(bearing)));
    // Both signs are tested because the difference is signed. An attacker 1023 off the heading is
    // still in front, while 1024 to either side is outside.
    if (off >= kQuarterTurn || off <= -kQuarterTurn) {
        change_flags_b(rdram, d, 0, xlate::bits(FlagsB::quarter_turn_off));
    }
    // Zero or a positive difference leaves turn_side as it was; unlike the quarter-turn flag it is
    // not cleared here.
    if (off < 0) {
        change_flags_a(rdram, d, 0, xlate::bits(FlagsA::turn_side));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CBB88, 0x10C, func_800CBB88);

namespace {

constexpr int16_t kStrikeActions[] = {0x07, 0x1B, 0x1E};
constexpr int16_t kStrikeWithoutFamily = 0x1D;
constexpr int16_t kSecondGuardMoves[] = {120, 121};
constexpr int16_t kGuardChanceCount = 3;
constexpr uint32_t kGuardChance = 500;
constexpr uint32_t kReversalSound = 0x117;
constexpr int16_t kReversedAction = 0x51;
constexpr int16_t kReversingAction = 0x52;
constexpr int16_t kTurnedAction = 0x6B;
constexpr int16_t kTurningAction = 0x6C;
constexpr uint32_t kTurnedVariant = 0x804000; // the defender's move-variant bits of the turned reversal

// The reversal bits of +0x30.
enum class Reversal : int16_t {
    second_guard = 0x1,
    by_situation = 0x2,
    turned = 0x80, // move 131
};
// Reversals of these moves are not counted.
constexpr int16_t kUncounted = 0x17C;
struct MoveBit {
    int16_t move, bit;
};
// Each listed move has its own bit in +0x30. The bit of move 131 is Reversal::turned, which later
// selects the second pair of actions.
constexpr MoveBit kMoveBits[] = {{123, 0x4},  {124, 0x8},  {125, 0x10}, {126, 0x20},
                                 {128, 0x40}, {131, 0x80}, {5, 0x100},  {6, 0x200}};

int16_t reversal_bits(const uint8_t* rdram, uint32_t d) {
    return xlate::read(rdram, d, R::paired_move_code);
}
void add_reversal(uint8_t* rdram, uint32_t d, int16_t bits) {
    // The bits are or-ed in, so they pile up until reverses clears the field at its next attempt.
    xlate::write(rdram, d, R::paired_move_code, static_cast<int16_t>(reversal_bits(rdram, d) | bits));
}

int16_t bit_of_move(int16_t m) {
    for (const MoveBit& e : kMoveBits) {
        if (e.move == m) {
            return e.bit;
        }
    }
    // A move outside the table adds nothing and can still be reversed.
    return 0;
}

bool reversible_strike(const uint8_t* rdram, uint32_t a) {
    const int16_t action = xlate::read(rdram, a, R::action);
    for (const int16_t k : kStrikeActions) {
        if (action == k) {
            return true;
        }
    }
    // Action 0x1D counts as reversible only while the attacker lacks result_family_2; the three
    // listed actions count regardless of it.
    return action == kStrikeWithoutFamily && !has_ability(rdram, a, Abilities::result_family_2);
}

// The guard's count against its limit, 0x800E7950 + 2 g for the profile's
// byte g; at the count of 3 a chance decides as well.
bool guard_holds(uint8_t* rdram, xlate_context* ctx, uint32_t d, uint32_t a, int16_t m) {
    const uint32_t profile = xlate::read(rdram, d, R::profile);
    int32_t g = xlate::read(rdram, profile, ProfileBlock::catch_time_index);
    // Moves 120 and 121 use a second limit from the defender's profile, unless the attacker has
    // result_family_2. This bit and the move's own are recorded before the count is tested, so
    // they stay in +0x30 even when the guard fails.
    if (!has_ability(rdram, a, Abilities::result_family_2) &&
        (m == kSecondGuardMoves[0] || m == kSecondGuardMoves[1])) {
        g = xlate::read(rdram, profile, ProfileBlock::second_guard_index);
        add_reversal(rdram, d, xlate::bits(Reversal::second_guard));
    }
    add_reversal(rdram, d, bit_of_move(m));
    const int16_t count = xlate::read(rdram, d, R::step_counter);
    const uint32_t limit = rom::kGuardCountLimits.address + static_cast<uint32_t>(2 * g);
    // With a limit of 3, counts up to 2 hold outright, 3 holds only if the chance call succeeds,
    // and 4 fails. With a limit of 2, a count of 3 already fails here and no chance is drawn.
    if (count > xlate::rd_s16(rdram, limit)) {
        return false;
    }
    return count != kGuardChanceCount || call(func_800A0410, rdram, ctx, kGuardChance) != 0;
}

void count_reversal(uint8_t* rdram, uint32_t d) {
    const uint32_t stats = engine::kMatchStats.at(index_of(rdram, d));
    const uint32_t n = xlate::read(rdram, stats, engine::MatchStatsTable::reversals);
    // The counter stops at its largest value instead of wrapping to 0.
    if (n != 0xFFFFFFFFu) {
        xlate::write(rdram, stats, engine::MatchStatsTable::reversals, n + 1);
    }
}

bool reverses(uint8_t* rdram, xlate_context* ctx, uint32_t d, uint32_t a) {
    if (outside_front(rdram, d)) {
        return false;
    }
    // Cleared before the remaining tests so that bits from an earlier reversal do not mix with
    // this one. A hit from outside the front returns above and leaves the old bits standing.
    xlate::write(rdram, d, R::paired_move_code, int16_t{0});
    if (moves::team_mates(rdram, d, a) || !reversible_strike(rdram, a)) {
        return false;
    }
    if (!guard_holds(rdram, ctx, d, a, xlate::read(rdram, a, R::move_index))) {
        return false;
    }
    // All tests are passed by this point. The steps from here on change both participants, and the
    // result is true whatever the situation test below says.
    call(func_8000DE1C, rdram, ctx, index_of(rdram, d), kReversalSound);
    call(func_800A7158, rdram, ctx, d);
    if (call(func_8009EBF0, rdram, ctx, d, 0, kReversalSituation) != 0) {
        add_reversal(rdram, d, xlate::bits(Reversal::by_situation));
        // The mask 0x17C is 0x4 + 0x8 + 0x10 + 0x20 + 0x40 + 0x100, the bits of moves 123, 124,
        // 125, 126, 128 and 5. Moves 131 and 6, and those without a bit, are counted.
        if ((reversal_bits(rdram, d) & kUncounted) == 0) {
            count_reversal(rdram, d);
        }
    }
    // Both get stepped_this_frame, but drives_pair goes to the defender alone, who takes the lead
    // in the pair.
    change_flags_b(rdram, d, 0, xlate::bits(FlagsB::stepped_this_frame) | xlate::bits(FlagsB::drives_pair));
    change_flags_b(rdram, a, 0, xlate::bits(FlagsB::stepped_this_frame));
    // The links turn round: the struck participant now holds the attacker, and the attacker's
    // first link names the struck one, the reverse of what func_800CA9B0 wrote. They are in place
    // before either new action is set.
    xlate::write(rdram, d, R::first_held, moves::index_byte(rdram, a));
    xlate::write(rdram, d, R::opponent, static_cast<int8_t>(moves::index_byte(rdram, a)));
    xlate::write(rdram, a, R::opponent, static_cast<int8_t>(moves::index_byte(rdram, d)));
    xlate::write(rdram, a, R::first_link, moves::index_byte(rdram, d));
    if ((reversal_bits(rdram, d) & xlate::bits(Reversal::turned)) != 0) {
        call(func_800A54B0, rdram, ctx, d, kTurnedAction);
        call(func_800A54B0, rdram, ctx, a, kTurningAction);
        xlate::write(rdram, d, R::contact_descriptor, kTurnedVariant);
    } else {
        call(func_800A54B0, rdram, ctx, d, kReversedAction);
        call(func_800A54B0, rdram, ctx, a, kReversingAction);
    }
    return true;
}

} // namespace

// The guard's reversal of a strike from the front.
extern "C" void func_800CB694(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // The result goes out in r2, and goes_on compares it with exactly 1, so a success has to be 1
    // and not just any nonzero value.
    ctx->r2 = reverses(rdram, ctx, arg(ctx, 0), arg(ctx, 1)) ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CB694, 0x4F4, func_800CB694);
