// The charged strike: while the function button is held (at most eight
// frames, which charges the blow) the striker steps and turns toward its
// opponent and gathers the directions held; then it swings the strike its
// state and the opponent's choose, keeps turning after the opponent through
// the active window and hands the first participant its striking points
// reach to the contact resolution. A countered blow sends the striker into
// a short fall of its own (steps 5 and 6, set by the resolution).
#include "game/match/moves/charged_strike.h"

#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/geometry.h"
#include "game/match/moves/contact_outcome.h"
#include "game/match/moves/contact_test.h"
#include "game/match/outcomes.h"
#include "game/match/placement.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

// The scratch stack for the search. The candidate bytes at 0x18 have eight bytes before the offset
// vector at 0x20, and that vector's three floats end at 0x2C, below the point kept at 0x30. A
// longer list would run into the offset.
constexpr uint32_t kSearchFrame = 0x48;
constexpr uint32_t kListSlot = 0x18;
constexpr uint32_t kOffsetSlot = 0x20;
constexpr uint32_t kAheadSlot = 0x30;

constexpr uint32_t kCentrePoint = 1;
constexpr uint32_t kFirstStrikingPoint = 17;
constexpr uint32_t kSecondStrikingPoint = 19;
constexpr float kHoldStrikeReach = 90.0f;
constexpr float kLowStrikeReach = 45.0f;
constexpr float kAhead = 43.0f;
constexpr float kAheadReach = 56.0f;
constexpr float kSpecialReach = 30.0f;
// swing narrows the search result to int8_t before comparing it with this, so the value has to
// stay distinct from a participant number in eight bits.
constexpr int32_t kNobody = -1;
constexpr uint8_t kEndOfList = 0xFF;

uint32_t centre(uint32_t record) {
    return R::body_points.at(record, kCentrePoint);
}

// A mask of several bits would pass when just one of them is set.
bool has_variant(const uint8_t* rdram, uint32_t record, ContactDescriptor bit) {
    return (xlate::read(rdram, record, R::contact_descriptor) & xlate::bits(bit)) != 0;
}

// Adds to the descriptor instead of replacing it, so the bit written when the meter was full at
// the start and the charged bit survive the choice of strike.
void add_variant(uint8_t* rdram, uint32_t record, ContactDescriptor bit) {
    const uint32_t d = xlate::read(rdram, record, R::contact_descriptor);
    xlate::write(rdram, record, R::contact_descriptor, d | xlate::bits(bit));
}

// The reach travels as the raw bits of the float, because the call passes words; a nonzero result
// means in reach.
bool within(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, float reach) {
    return call(func_8009FE04, rdram, ctx, a, b, float_word(reach), 0) != 0;
}

// Exactly one reach test per candidate, by the strike swung.
bool reaches(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p, uint32_t target) {
    // Tested first, so a hold strike is measured centre to centre at 90.0 whatever zones the two
    // stand in.
    if (has_variant(rdram, p, ContactDescriptor::hold_strike)) {
        return within(rdram, ctx, centre(p), centre(target), kHoldStrikeReach);
    }
    // Goes by the zone flags of this moment and of this candidate, not by the animation. A plain
    // swing from outside at a target inside is therefore measured with the low reach too, and this
    // case also comes before the special strike's.
    if (has_flag(rdram, p, FlagsB::outside) && has_flag(rdram, target, FlagsB::inside)) {
        // Either striking point is enough; the second is tested only when the first is out of
        // reach.
        return within(rdram, ctx, R::body_points.at(p, kFirstStrikingPoint), centre(target), kLowStrikeReach) ||
               within(rdram, ctx, R::body_points.at(p, kSecondStrikingPoint), centre(target), kLowStrikeReach);
    }
    if (!has_variant(rdram, p, ContactDescriptor::special_strike)) {
        // The plain strike reaches from a point in front of the body. The offset, 43.0 along z,
        // goes in with the striker's centre and heading, and the 56.0 is then measured from the
        // point left in the ahead slot, not from the centre.
        const uint32_t offset = stack.at(kOffsetSlot);
        const uint32_t ahead = stack.at(kAheadSlot);
        engine::write_vec3f(rdram, offset, {0.0f, 0.0f, kAhead});
        call(func_800A000C, rdram, ctx, centre(p), offset, static_cast<uint32_t>(xlate::read(rdram, p, R::heading)),
             ahead);
        return within(rdram, ctx, ahead, centre(target), kAheadReach);
    }
    // What remains is the special strike, which reaches from point 17 alone and has the shortest
    // reach, 30.0.
    return within(rdram, ctx, R::body_points.at(p, kFirstStrikingPoint), centre(target), kSpecialReach);
}

} // namespace

// Finds whom the blow touches in this frame. It takes the striker's record and leaves a
// participant number, or -1 for nobody, in r2. The order of the candidate list decides between
// several in reach, not their distance.
extern "C" void func_800C5210(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSearchFrame);
    const uint32_t p = arg(ctx, 0);
    const int32_t t = xlate::read(rdram, p, R::frame);
    const uint32_t play = R::play.at(p);
    // Both ends of the active window count: with timings 10 and 14 the search runs on frames 10 to
    // 14, and on frames 9 and 15 it answers nobody before building the list.
    if (t < xlate::read(rdram, play, engine::AnimPlayRecord::timing, 0) ||
        t > xlate::read(rdram, play, engine::AnimPlayRecord::timing, 1)) {
        ctx->r2 = xlate::n64_reg(kNobody);
        return;
    }
    const uint32_t list = stack.at(kListSlot);
    call(func_800CA318, rdram, ctx, p, 0, list);
    // The count bounds the loop as well as the end byte, so a list that names every participant
    // needs no 0xFF after it.
    for (uint32_t k = 0; k < kParticipants; k++) {
        const uint8_t n = xlate::rd_u8(rdram, list + k);
        if (n == kEndOfList) {
            break;
        }
        if (reaches(rdram, ctx, stack, p, record_of(n))) {
            // The search stops at the first hit; candidates further down the list are not tested
            // in this frame.
            ctx->r2 = n;
            return;
        }
    }
    ctx->r2 = xlate::n64_reg(kNobody);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C5210, 0x4CC, func_800C5210);

namespace {

constexpr int16_t kEdgeStrike = 0xD25;
constexpr int16_t kHoldStrikeMove = 0x4E; // + 1 with directions, + 2 charged
constexpr int16_t kLowStrike = 0xB8C;
constexpr int16_t kStrikeAnimation = 0xB74; // + 1 charged
constexpr uint16_t kOpenToHoldStrike = 0x120;
constexpr uint32_t kLowPostures = xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::outside);
constexpr uint16_t kDirections = 0x0F00;
constexpr int32_t kFacing = 1024;
constexpr double kLowStrikeArea = 320.0;

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, static_cast<uint32_t>(animation), mode);
}

// The AND of both flag words keeps a zone bit only where the two participants share it: both
// inside or both outside passes, one of each does not. The opponent must also be moving, with at
// least one of the two 0x120 intent bits set.
bool open_to_hold_strike(const uint8_t* rdram, uint32_t p, uint32_t o) {
    const uint32_t shared = xlate::read(rdram, p, R::flags_b) & xlate::read(rdram, o, R::flags_b);
    return has_flag(rdram, o, FlagsB::moving) && (xlate::read(rdram, o, R::movement_intent) & kOpenToHoldStrike) != 0 &&
           (shared & kLowPostures) != 0;
}

// Compared in double: strictly inside the square of 320.0 around the centre.
bool in_low_strike_area(const uint8_t* rdram, uint32_t p) {
    // The striker's own centre is what is placed in the square, and its height plays no part.
    const double x = xlate::read(rdram, centre(p), BodyPoint::x);
    const double z = xlate::read(rdram, centre(p), BodyPoint::z);
    return -kLowStrikeArea < x && x < kLowStrikeArea && -kLowStrikeArea < z && z < kLowStrikeArea;
}

// Needs the striker outside, the opponent inside, the striker turned near enough to the opponent
// and its centre in the area. A failure on any of these leaves the plain strike to the caller.
bool low_strike(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t o, int32_t toward) {
    if (!has_flag(rdram, p, FlagsB::outside) || !has_flag(rdram, o, FlagsB::inside)) {
        return false;
    }
    const auto d = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(toward),
                                             static_cast<uint32_t>(xlate::read(rdram, p, R::heading))));
    // Only the size of the turn still missing matters, not its side: 1023 passes and 1024 does
    // not.
    const auto size = static_cast<int32_t>(call(func_8009F650, rdram, ctx, static_cast<uint32_t>(d)));
    return size < kFacing && in_low_strike_area(rdram, p);
}

} // namespace

// Chooses the strike by the first case that fits: edge zone, hold strike, low strike, plain
// strike. The variant bits it adds are read again by reaches and swing, so the choice has to be
// made before the first frame of the blow.
extern "C" void func_800C5C7C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    const auto dirs = static_cast<uint16_t>(arg(ctx, 2));
    const auto toward = static_cast<int32_t>(arg(ctx, 3));
    // The edge zone decides before the opponent's state is looked at, and the charge does not
    // change this animation.
    if (has_flag(rdram, p, FlagsB::edge_zone)) {
        add_variant(rdram, p, ContactDescriptor::special_strike);
        play(rdram, ctx, p, kEdgeStrike, 2);
        return;
    }
    if (open_to_hold_strike(rdram, p, o)) {
        add_variant(rdram, p, ContactDescriptor::hold_strike);
        // Both additions can apply: 0x4E with directions gathered and the blow charged gives 0x4E
        // + 1 + 2 = 0x51.
        const int32_t k = kHoldStrikeMove + ((dirs & kDirections) != 0 ? 1 : 0) +
                          (has_variant(rdram, p, ContactDescriptor::charged) ? 2 : 0);
        call(func_800A63F8, rdram, ctx, p, index_of(rdram, p), static_cast<uint32_t>(k));
        // The animation is not fixed here. It is what func_800A2400 returns once move k has been
        // handed to func_800A63F8, so the two calls must keep this order.
        play(rdram, ctx, p, static_cast<int32_t>(call(func_800A2400, rdram, ctx, p, 0)), 3);
        call(func_800A6808, rdram, ctx, p, 0, 0);
        return;
    }
    // The low strike leaves no variant bit behind. Later code knows it by its animation in swing
    // and by the zone flags in reaches.
    if (low_strike(rdram, ctx, p, o, toward)) {
        play(rdram, ctx, p, kLowStrike, 3);
        return;
    }
    const uint32_t charged = has_variant(rdram, p, ContactDescriptor::charged) ? 1 : 0;
    // Plays 0xB74, or 0xB75 when charged.
    play(rdram, ctx, p, kStrikeAnimation + static_cast<int32_t>(charged), 3);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C5C7C, 0x308, func_800C5C7C);

namespace {

// The frame also holds the stack arguments 0 and 1 that steer and swing write for the routines
// they call.
constexpr uint32_t kRoutineFrame = 0x28;
constexpr int16_t kChargeFrames = 8;
constexpr uint16_t kStrikeButton = 0x8000;
constexpr uint32_t kChargeTurn = 341;
constexpr uint32_t kSwingTurn = 22;
constexpr int16_t kCounteredFall = 0xB95;
constexpr int16_t kFallMove = 1;
constexpr uint32_t kRegionPoints = 2;

uint16_t held(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
}

uint32_t opponent_heading(const uint8_t* rdram) {
    return static_cast<uint32_t>(xlate::read(rdram, kOpponentHeading));
}

// Steps toward the opponent and turns to it by at most 341 a frame,
// flags B turn_to_opponent on arrival; not while flags A 0x80 holds.
void steer(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    // The flag lasts until the running animation has run out. It is read again below, so the frame
    // that clears it already steps and turns.
    if (has_flag(rdram, cur, FlagsA::from_actions_16_17) && moves::run_out(rdram, cur)) {
        change_flags_a(rdram, cur, xlate::bits(FlagsA::from_actions_16_17), 0);
    }
    if (has_flag(rdram, cur, FlagsA::from_actions_16_17)) {
        return;
    }
    // The distance is the fifth argument, after the four passed in the call, and goes on the stack
    // as raw float bits.
    stack.set_argument(rdram, 0, float_word(xlate::read(rdram, kOpponentDistance)));
    call(func_800A2964, rdram, ctx, cur, opp, held(rdram), 0);
    // The slot still holds the distance from the call above, so it is written again for the turn,
    // which takes two stack arguments of its own.
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, xlate::bits(FlagsB::turn_to_opponent));
    call(func_800A56E0, rdram, ctx, cur, opponent_heading(rdram), kChargeTurn);
}

// One frame of the charge; true once the strike is due (on the next frame).
bool charge(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp, uint32_t i) {
    // Steering comes before the button test, so the striker still steps and turns on the frame
    // that ends the charge.
    steer(rdram, ctx, stack, cur, opp);
    const uint32_t dirs = kHeldDirections.at(i);
    const uint16_t bits = held(rdram);
    // Directions are added up over the whole charge, so one touched for a single frame counts
    // later. The frame of the release is included, because the button is tested only afterwards.
    xlate::write(rdram, dirs, HeldDirections::directions,
                 static_cast<uint16_t>(xlate::read(rdram, dirs, HeldDirections::directions) | (bits & kDirections)));
    // An early release still strikes, only without the charged bit.
    if ((bits & kStrikeButton) == 0) {
        return true;
    }
    const uint32_t count = kHeldStanceA.at(i);
    // The count starts at 0 and the first held frame makes it 1, so the eighth held frame reaches
    // 8 and charges the blow. Seven held frames and a release give an uncharged one.
    const auto n = static_cast<int16_t>(xlate::read(rdram, count, HalfEntry::value) + 1);
    xlate::write(rdram, count, HalfEntry::value, n);
    if (n < kChargeFrames) {
        return false;
    }
    add_variant(rdram, cur, ContactDescriptor::charged);
    return true;
}

// One frame of the blow; false when the contact resolution ends the frame.
bool swing(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur) {
    const uint32_t d = xlate::read(rdram, cur, R::contact_descriptor);
    // Special and hold strikes keep the heading they began with; the plain and low strikes go on
    // turning.
    const uint32_t turning_off =
        xlate::bits(ContactDescriptor::special_strike) | xlate::bits(ContactDescriptor::hold_strike);
    const int32_t last = xlate::read(rdram, R::play.at(cur), engine::AnimPlayRecord::timing, 1);
    // There is no lower bound, so the turning also covers the frames before the window opens and
    // stops after the window's last frame.
    if ((d & turning_off) == 0 && xlate::read(rdram, cur, R::frame) <= last) {
        stack.set_argument(rdram, 0, 0);
        // Unlike in the charge, no flag is passed along for the arrival.
        stack.set_argument(rdram, 1, 0);
        call(func_800A56E0, rdram, ctx, cur, opponent_heading(rdram), kSwingTurn);
    }
    const auto n = static_cast<int8_t>(call(func_800C5210, rdram, ctx, cur));
    // Nobody must be ruled out first, since -1 has no record. A nonzero answer means the
    // resolution has taken over, so the placement below and the caller's end of the move are both
    // left out.
    if (n != kNobody && call(func_800C2A00, rdram, ctx, cur, record_of(static_cast<uint32_t>(n))) != 0) {
        return false;
    }
    // A striker in the edge zone gets neither placement call; the low strike misses only the
    // first.
    if (!has_flag(rdram, cur, FlagsB::edge_zone)) {
        if (moves::animation_of(rdram, cur) != kLowStrike) {
            call(func_800A46F0, rdram, ctx, cur, float_word(1.0f), 0, kRegionPoints);
        }
        call(func_800A4170, rdram, ctx, cur, 0, widened(-1), static_cast<uint32_t>(SeparationMode::back));
    }
    return true;
}

} // namespace

// Runs the move one frame at a time from the step kept in the record. Steps 0 to 2 can pass in a
// single frame, so the charge counts from the first one; the strike itself is chosen on the frame
// after the charge ends.
extern "C" void func_800C56DC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kRoutineFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    const uint32_t i = moves::current_index(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0: // set-up: the charge count and the directions
            // Both entries belong to the participant's index and outlive the move, so an earlier
            // charge would otherwise carry over.
            xlate::write(rdram, kHeldStanceA.at(i), HalfEntry::value, int16_t{0});
            xlate::write(rdram, kHeldDirections.at(i), HeldDirections::directions, uint16_t{0});
            moves::advance(rdram, cur);
            [[fallthrough]];
        case 1:
            // The whole word is replaced, which drops the variant bits of an earlier strike. From
            // here to the end of the blow, bits are only added by this file.
            xlate::write(rdram, cur, R::contact_descriptor,
                         has_flag(rdram, cur, FlagsB::meter_full) ? xlate::bits(ContactDescriptor::meter_full_start)
                                                                  : 0u);
            // There is no charge in the edge zone: the step goes straight to 3 with no directions
            // gathered.
            if (has_flag(rdram, cur, FlagsB::edge_zone)) {
                moves::set_step(rdram, cur, 3);
                return;
            }
            moves::advance(rdram, cur);
            [[fallthrough]];
        case 2: // the charge
            if (charge(rdram, ctx, stack, cur, opp, i)) {
                moves::set_step(rdram, cur, 3);
            }
            return;
        case 3: // the strike chosen and started
            // Falls through to the blow, so the animation's first frame is already turned and
            // searched.
            call(func_800C5C7C, rdram, ctx, cur, opp,
                 xlate::read(rdram, kHeldDirections.at(i), HeldDirections::directions), opponent_heading(rdram));
            moves::advance(rdram, cur);
            [[fallthrough]];
        case 4: // the blow
            // swing must come first: when the resolution has ended the frame, the step it may have
            // set must not be overrun by end_move.
            if (swing(rdram, ctx, stack, cur) && moves::last_frame(rdram, cur)) {
                moves::end_move(rdram, ctx, cur);
            }
            return;
        case 5: // countered: the striker's own fall
            play(rdram, ctx, cur, kCounteredFall, 3);
            moves::advance(rdram, cur);
            return;
        case 6:
            // The fall is played out before the counter is settled against the striker.
            if (moves::run_out(rdram, cur)) {
                moves::countered(rdram, ctx, cur, opp, kFallMove);
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A7944, rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C56DC, 0x5A0, func_800C56DC);
