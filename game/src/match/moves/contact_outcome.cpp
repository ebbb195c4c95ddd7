// What a contact during a move becomes. The mover A builds its contact
// descriptor on the way, from its facing to the touched participant B, the
// zones of both and what B is doing; a pair starts both actions at once and
// links the two records, and most pairs hand A's descriptor to B. A hold B
// already suffers from a partner of A becomes a move of the three.
#include "game/match/moves/contact_outcome.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/contest_ratings.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/participant_records.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using CD = ContactDescriptor;
using R = ParticipantRecord;

namespace {

struct Pair {
    int16_t mover, touched;
};
constexpr Pair kCornerPair{109, 110};
constexpr Pair kPreparedPair{72, 73};
constexpr Pair kEdgeBehindPair{100, 101};
constexpr Pair kEdgeRunPair{107, 108};
constexpr Pair kStrongHoldPair{64, 65};
constexpr Pair kHoldPair{62, 63};
constexpr int16_t kLeader = 104, kSupporter = 105, kVictim = 106;

// What the touched participant is doing.
constexpr int16_t kCornerWait = 9;
constexpr int16_t kCornerAction = 115;
constexpr int16_t kFirstUnguarded = 93, kLastUnguarded = 97;
constexpr int16_t kMeterLoss = 22;
constexpr int16_t kRedirect = 83;
constexpr int16_t kLying = 19;
constexpr int16_t kHoldProne = 61;
constexpr int16_t kStaggering = 41;
constexpr int16_t kHeld = kHoldPair.touched;
constexpr int16_t kNeverTaken = 102;

constexpr int16_t kMeterLost = -10;
constexpr int16_t kRedirectStep = 3, kMoverStep = 5;
constexpr int16_t kEarlyFrames = 3;     // of B's hold or stagger
constexpr int16_t kJoinableFrames = 10; // of B's hold, for a third to join
constexpr int16_t kStrongHealth = 151;
constexpr uint32_t kStaggerSituation = 15;
// The action scratch bits of B's stagger: open to a hold, open to a redirect.
constexpr int16_t kOpenToHold = 0x1, kOpenToRedirect = 0x4;

constexpr uint32_t kAnyEdgeSide =
    xlate::bits(CD::taken_in_action_19) | xlate::bits(CD::held_on_edge) | xlate::bits(CD::holder_on_edge);
constexpr uint32_t kNotPlain = xlate::bits(CD::hold_strike) | kAnyEdgeSide | xlate::bits(CD::strong_hold);
constexpr uint32_t kThreePlaces =
    xlate::bits(CD::three_in_front) | xlate::bits(CD::three_behind) | xlate::bits(CD::three_split);
constexpr uint32_t kSupporterKeeps =
    xlate::bits(CD::from_behind) | xlate::bits(CD::mirrored_place) | xlate::bits(CD::unmirrored_place);

uint32_t descriptor(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::contact_descriptor);
}
bool has(const uint8_t* rdram, uint32_t r, CD bit) {
    return (descriptor(rdram, r) & xlate::bits(bit)) != 0;
}
void add(uint8_t* rdram, uint32_t r, uint32_t bits) {
    xlate::write(rdram, r, R::contact_descriptor, descriptor(rdram, r) | bits);
}
void add(uint8_t* rdram, uint32_t r, CD bit) {
    add(rdram, r, xlate::bits(bit));
}
// The copy handed to B leaves the long hold behind.
void hand_on(uint8_t* rdram, uint32_t a, uint32_t b, bool keep_charged) {
    const uint32_t w = descriptor(rdram, a);
    xlate::write(rdram, b, R::contact_descriptor, keep_charged ? w : w & ~xlate::bits(CD::charged));
}

int16_t action_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::action);
}
int16_t step_in(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::step);
}
int16_t counter_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::step_counter);
}
bool scratch_has(const uint8_t* rdram, uint32_t r, int16_t bits) {
    return (xlate::read(rdram, r, R::action_scratch) & bits) != 0;
}

// Both inside, or both outside.
bool same_floor(const uint8_t* rdram, uint32_t a, uint32_t b) {
    return (has_flag(rdram, a, FlagsB::inside) && has_flag(rdram, b, FlagsB::inside)) ||
           (has_flag(rdram, a, FlagsB::outside) && has_flag(rdram, b, FlagsB::outside));
}

bool staggering_and(uint8_t* rdram, xlate_context* ctx, uint32_t b, int16_t open_bit) {
    return action_of(rdram, b) == kStaggering && scratch_has(rdram, b, open_bit) &&
           call(func_8009EBF0, rdram, ctx, b, 0, kStaggerSituation) != 0 && counter_of(rdram, b) < kEarlyFrames;
}

// After both actions are set: each guards, A drives the pair, both have
// stepped, and the link bytes name each other.
void link(uint8_t* rdram, uint32_t a, uint32_t b) {
    change_flags_a(rdram, a, 0, xlate::bits(FlagsA::guard));
    change_flags_a(rdram, b, 0, xlate::bits(FlagsA::guard));
    change_flags_b(rdram, a, 0, xlate::bits(FlagsB::drives_pair) | xlate::bits(FlagsB::stepped_this_frame));
    change_flags_b(rdram, b, 0, xlate::bits(FlagsB::stepped_this_frame));
    const uint8_t ai = moves::index_byte(rdram, a);
    const uint8_t bi = moves::index_byte(rdram, b);
    xlate::write(rdram, a, R::first_held, bi);
    xlate::write(rdram, a, R::opponent, static_cast<int8_t>(bi));
    xlate::write(rdram, b, R::opponent, static_cast<int8_t>(ai));
    xlate::write(rdram, b, R::first_link, ai);
}

// The decision's own pairs start from the next step; the pairing routines'
// leave the pair each was in.
void start_pair(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, Pair p) {
    call(func_800A54B0, rdram, ctx, a, widened(p.mover));
    call(func_800A54B0, rdram, ctx, b, widened(p.touched));
    link(rdram, a, b);
}
void leave_for_pair(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, Pair p) {
    call(func_800A5594, rdram, ctx, a, widened(p.mover));
    call(func_800A5594, rdram, ctx, b, widened(p.touched));
    link(rdram, a, b);
}

bool corner_pair_wanted(const uint8_t* rdram, uint32_t b) {
    const int16_t act = action_of(rdram, b);
    const int16_t step = step_in(rdram, b);
    return (act == kCornerWait && one_of(step, {4, 5, 7})) || (act == kCornerAction && step == 3) ||
           (!has_flag(rdram, b, FlagsA::guard) && act >= kFirstUnguarded && act <= kLastUnguarded);
}

// B redirected into action 83, or moved on in it: never a pair. True when
// the decision ends here.
bool redirect(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b) {
    if (action_of(rdram, b) == kRedirect && step_in(rdram, b) == 1) {
        if (same_floor(rdram, a, b) && counter_of(rdram, b) < kEarlyFrames) {
            moves::set_step(rdram, a, kMoverStep);
            moves::set_step(rdram, b, kRedirectStep);
        }
        return true;
    }
    if (!has_flag(rdram, a, FlagsB::edge_zone) && !has_flag(rdram, b, FlagsB::edge_zone) &&
        staggering_and(rdram, ctx, b, kOpenToRedirect)) {
        moves::set_step(rdram, a, kMoverStep);
        call(func_800A553C, rdram, ctx, b, widened(kRedirect));
        moves::set_step(rdram, b, kRedirectStep);
        return true;
    }
    return false;
}

bool hold_prone(uint8_t* rdram, xlate_context* ctx, uint32_t b) {
    if (action_of(rdram, b) == kHoldProne && step_in(rdram, b) == 2 &&
        xlate::read(rdram, kHeldStanceA.at(index_of(rdram, b)), HalfEntry::value) < kEarlyFrames) {
        return true;
    }
    return staggering_and(rdram, ctx, b, kOpenToHold);
}

// B late in its hold-prone action, within its window, and both healthy
// enough.
bool strong_hold(const uint8_t* rdram, uint32_t a, uint32_t b) {
    const uint32_t play = xlate::address_of(b, R::play);
    const int16_t f = xlate::read(rdram, b, R::frame);
    const int first = xlate::read(rdram, play, engine::AnimPlayRecord::timing, 0) - 2;
    const int last = xlate::read(rdram, play, engine::AnimPlayRecord::timing, 1);
    return action_of(rdram, b) == kHoldProne && step_in(rdram, b) == 4 && !has(rdram, a, CD::hold_strike) &&
           !has(rdram, a, CD::from_behind) && !has(rdram, b, CD::hold_strike) && has_flag(rdram, a, FlagsB::inside) &&
           has_flag(rdram, b, FlagsB::inside) && f >= first && f <= last &&
           xlate::read(rdram, a, R::health) >= kStrongHealth && xlate::read(rdram, b, R::health) >= kStrongHealth;
}

void pair_up(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b) {
    call(func_800C3228, rdram, ctx, a, b);
}

// The pairs by what B is doing, once B can be taken and its effect has
// started.
bool decide(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b) {
    if (corner_pair_wanted(rdram, b)) {
        if (!has_flag(rdram, a, FlagsB::inside)) {
            return false;
        }
        start_pair(rdram, ctx, a, b, kCornerPair);
        return true;
    }
    if (has(rdram, a, CD::hold_strike)) {
        if (has(rdram, a, CD::from_behind)) {
            return false;
        }
        start_pair(rdram, ctx, a, b, kPreparedPair);
        return true;
    }
    const bool in_front = !has(rdram, a, CD::from_behind);
    if (in_front && redirect(rdram, ctx, a, b)) {
        return false;
    }
    if (in_front && same_floor(rdram, a, b) && hold_prone(rdram, ctx, b)) {
        add(rdram, a, CD::hold_prone);
        pair_up(rdram, ctx, a, b);
        return true;
    }
    const int16_t act = action_of(rdram, b);
    if ((act != kHeld && has_flag(rdram, b, FlagsA::guard)) || act == kNeverTaken) {
        return false;
    }
    if (act != kHeld && has_flag(rdram, a, FlagsB::outside) && has_flag(rdram, b, FlagsB::edge_zone)) {
        pair_up(rdram, ctx, a, b);
        return true;
    }
    if (strong_hold(rdram, a, b)) {
        add(rdram, a, CD::strong_hold);
        pair_up(rdram, ctx, a, b);
        return true;
    }
    if (call(func_800C3798, rdram, ctx, a, b) == 1) {
        return true;
    }
    if (act != kHeld) {
        pair_up(rdram, ctx, a, b);
        return true;
    }
    return false;
}

} // namespace

// The contact outcome of mover A touching B: 1 when a pair was made, which
// ends the mover's contact processing for the frame.
extern "C" void func_800C2A00(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    if ((call(func_8009FEEC, rdram, ctx, a, b) & xlate::bits(Facing::a_behind_b)) != 0) {
        add(rdram, a, CD::from_behind);
    }
    if (action_of(rdram, b) == kMeterLoss) {
        call(func_800A0860, rdram, ctx, b, widened(kMeterLost));
    }
    if (has_flag(rdram, b, FlagsB::can_be_taken)) {
        ctx->r2 = 0;
        return;
    }
    call(func_800D8094, rdram, ctx, b);
    ctx->r2 = decide(rdram, ctx, a, b) ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C2A00, 0x828, func_800C2A00);

// The two-participant holds: from behind on the edge zone, the edge run
// from outside, the strong hold, or the hold with its edge and lying bits.
extern "C" void func_800C3228(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    if (has_flag(rdram, a, FlagsB::edge_zone) && has(rdram, a, CD::from_behind)) {
        leave_for_pair(rdram, ctx, a, b, kEdgeBehindPair);
        hand_on(rdram, a, b, false);
        return;
    }
    if (has_flag(rdram, a, FlagsB::outside)) {
        if (has_flag(rdram, b, FlagsB::edge_zone)) {
            add(rdram, a, CD::outside_to_edge);
        }
        if (has_flag(rdram, b, FlagsB::inside)) {
            add(rdram, a, CD::outside_to_inside);
        }
    }
    if (has(rdram, a, CD::outside_to_edge) || has(rdram, a, CD::outside_to_inside)) {
        leave_for_pair(rdram, ctx, a, b, kEdgeRunPair);
        hand_on(rdram, a, b, true);
        return;
    }
    if (has(rdram, a, CD::strong_hold)) {
        leave_for_pair(rdram, ctx, a, b, kStrongHoldPair);
        return;
    }
    if (action_of(rdram, b) == kLying && step_in(rdram, b) == 3) {
        add(rdram, a, CD::taken_in_action_19);
        xlate::write(rdram, a, R::target_side, xlate::read(rdram, b, R::target_side));
    }
    const uint32_t charged = xlate::bits(CD::charged);
    if (has_flag(rdram, a, FlagsB::edge_zone)) {
        xlate::write(rdram, a, R::contact_descriptor,
                     (descriptor(rdram, a) | xlate::bits(CD::holder_on_edge)) & ~charged);
    }
    if (has_flag(rdram, b, FlagsB::edge_zone)) {
        xlate::write(rdram, a, R::contact_descriptor,
                     (descriptor(rdram, a) | xlate::bits(CD::held_on_edge)) & ~charged);
    }
    if ((descriptor(rdram, a) & kNotPlain) == 0) {
        add(rdram, a, CD::plain_hold);
    }
    leave_for_pair(rdram, ctx, a, b, kHoldPair);
    hand_on(rdram, a, b, false);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C3228, 0x570, func_800C3228);

// Mover A joins the plain hold that B suffers from its opponent H, early in
// the hold, all three on one floor: 1 when the move of three started.
extern "C" void func_800C3798(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t h = record_of(static_cast<uint8_t>(xlate::read(rdram, b, R::opponent)));
    const bool inside =
        has_flag(rdram, a, FlagsB::inside) && has_flag(rdram, b, FlagsB::inside) && has_flag(rdram, h, FlagsB::inside);
    const bool outside = has_flag(rdram, a, FlagsB::outside) && has_flag(rdram, b, FlagsB::outside) &&
                         has_flag(rdram, h, FlagsB::outside);
    if ((!inside && !outside) || action_of(rdram, b) != kHeld || !has(rdram, b, CD::plain_hold) ||
        has_flag(rdram, a, FlagsB::edge_zone) || counter_of(rdram, b) > kJoinableFrames) {
        ctx->r2 = 0;
        return;
    }
    const bool h_behind = has(rdram, h, CD::from_behind);
    const bool a_behind = has(rdram, a, CD::from_behind);
    CD place = CD::three_split;
    if (!h_behind && !a_behind) {
        place = CD::three_in_front;
    } else if (h_behind && a_behind) {
        place = CD::three_behind;
    }
    call(func_800C399C, rdram, ctx, h, a, b, xlate::bits(place));
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C3798, 0x204, func_800C3798);

// The move of three: holder P and newcomer Q take mirrored places by their
// headings, the one whose profile leads (P when both or neither do) leads,
// and the held R is the victim of both.
extern "C" void func_800C399C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t q = arg(ctx, 1);
    const uint32_t r = arg(ctx, 2);
    const uint32_t m = arg(ctx, 3);
    const auto d =
        static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, p, R::heading)),
                                  static_cast<uint32_t>(xlate::read(rdram, q, R::heading))));
    add(rdram, p, d < 0 ? CD::mirrored_place : CD::unmirrored_place);
    add(rdram, q, d < 0 ? CD::unmirrored_place : CD::mirrored_place);
    uint32_t leader = p;
    uint32_t supporter = q;
    if (!has_ability(rdram, p, Abilities::leads_three) && has_ability(rdram, q, Abilities::leads_three)) {
        leader = q;
        supporter = p;
    }
    call(func_800A5594, rdram, ctx, leader, widened(kLeader));
    call(func_800A5594, rdram, ctx, supporter, widened(kSupporter));
    call(func_800A5594, rdram, ctx, r, widened(kVictim));
    for (const uint32_t x : {leader, supporter, r}) {
        change_flags_a(rdram, x, 0, xlate::bits(FlagsA::guard));
    }
    change_flags_b(rdram, leader, 0, xlate::bits(FlagsB::drives_pair) | xlate::bits(FlagsB::stepped_this_frame));
    change_flags_b(rdram, supporter, 0, xlate::bits(FlagsB::stepped_this_frame));
    change_flags_b(rdram, r, 0, xlate::bits(FlagsB::stepped_this_frame));
    add(rdram, leader, (descriptor(rdram, supporter) & xlate::bits(CD::charged)) | m);
    const uint8_t li = moves::index_byte(rdram, leader);
    const uint8_t si = moves::index_byte(rdram, supporter);
    const uint8_t ri = moves::index_byte(rdram, r);
    xlate::write(rdram, leader, R::first_held, si);
    xlate::write(rdram, leader, R::second_held, ri);
    xlate::write(rdram, leader, R::opponent, static_cast<int8_t>(ri));
    xlate::write(rdram, leader, R::second_link, si);
    xlate::write(rdram, supporter, R::opponent, static_cast<int8_t>(ri));
    xlate::write(rdram, supporter, R::second_link, li);
    xlate::write(rdram, r, R::opponent, static_cast<int8_t>(li));
    xlate::write(rdram, r, R::first_link, li);
    xlate::write(rdram, r, R::second_link, si);
    xlate::write(rdram, supporter, R::contact_descriptor,
                 (descriptor(rdram, supporter) & kSupporterKeeps) | (descriptor(rdram, leader) & kThreePlaces));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C399C, 0x2D0, func_800C399C);
