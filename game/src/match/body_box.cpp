// A box around chosen body points is held inside the rectangle of the arena
// region the participant stands in; an outside region lets the box cross
// into its neighbour at the open corners. Participants in contact are pushed
// apart, nearest first.
#include "game/match/body_box.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/geometry.h"
#include "game/match/hud.h"
#include "game/match/nearby_records.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::Vec3f;
using R = ParticipantRecord;

namespace {

// Corrects a participant's place against region edges and against other participants, and picks a
// new opponent from those nearby. func_800A4994 does the edge work: it boxes the body points,
// tests the box and, unless apply is 0, shifts the record, its partners and loose points alike;
// thin wrappers fill its arguments through correct. func_800A5860 builds a list sorted by
// distance, on which the separation in func_800A4170 and the choice in func_800A61E0 both depend.
// Two further functions try a move: they shift the record, test it and shift it back.
constexpr uint32_t kX = 0;
constexpr uint32_t kZ = 2;
constexpr double kMargin = 30.0;
constexpr float kHalf = 2.0f;
constexpr uint32_t kMarginPoint = 0x2; // point mask bit 1
// Edge bits sit in the low half of a result, or 16 bits higher when they come from the closed
// edges of an outside region.
constexpr uint32_t kOutsideShift = 16;
// Each constant covers its axis in both halves, so one test finds an edge wherever region_edges
// put its bit.
constexpr uint32_t kXEdges = 0x03000300;
constexpr uint32_t kZEdges = 0x0C000C00;
constexpr uint32_t kRegionPasses = 2;
constexpr uint32_t kBoxFrame = 0x40;
constexpr uint32_t kShiftSlot = 0x18;
constexpr uint32_t kCentreSlot = 0x28;

struct Box {
    // Centre and half extents, so that an edge test needs one coordinate per axis.
    float cx, cz, hx, hz;
};

// Body point 1 is part of the box whatever the mask says; its own mask bit decides only whether
// the margin is added around it.
Box body_box(const uint8_t* rdram, uint32_t record, uint32_t points) {
    // In the edge zone and not inside, the box shrinks to the record's own position with no
    // extent, and the point mask has no effect.
    if (has_flag(rdram, record, FlagsB::edge_zone) && !has_flag(rdram, record, FlagsB::inside)) {
        return {xlate::read(rdram, record, R::x), xlate::read(rdram, record, R::z), 0.0f, 0.0f};
    }
    const uint32_t p1 = R::body_points.at(record, kReferencePoint);
    float min_x = xlate::read(rdram, p1, BodyPoint::x);
    float max_x = min_x;
    float min_z = xlate::read(rdram, p1, BodyPoint::z);
    float max_z = min_z;
    // With point 1 at x 100 the box starts as 70 to 130. The margin has to go on before the other
    // points are merged, since they are taken without one.
    if ((points & kMarginPoint) != 0) {
        min_x = static_cast<float>(static_cast<double>(min_x) - kMargin);
        max_x = static_cast<float>(static_cast<double>(max_x) + kMargin);
        min_z = static_cast<float>(static_cast<double>(min_z) - kMargin);
        max_z = static_cast<float>(static_cast<double>(max_z) + kMargin);
    }
    // Each chosen point can only widen the box. If point 2 at x 150 joins the 70 to 130 above, the
    // box becomes 70 to 150, which gives centre 110 and half extent 40.
    for (uint32_t c = kReferencePoint + 1; c < kBodyPointCount; c++) {
        if ((points & (1u << c)) == 0) {
            continue;
        }
        const uint32_t p = R::body_points.at(record, c);
        const float x = xlate::read(rdram, p, BodyPoint::x);
        const float z = xlate::read(rdram, p, BodyPoint::z);
        min_x = x < min_x ? x : min_x;
        max_x = x > max_x ? x : max_x;
        min_z = z < min_z ? z : min_z;
        max_z = z > max_z ? z : max_z;
    }
    const float hx = (max_x - min_x) / kHalf;
    const float hz = (max_z - min_z) / kHalf;
    return {min_x + hx, min_z + hz, hx, hz};
}

// The centre's allowed rectangle.
struct Allowed {
    // The function below fills these by position, so a change of order here would silently swap
    // edges.
    float max_z, max_x, min_z, min_x;
};

// Shrinks the region by the half extents, so that testing the centre amounts to testing the whole
// box. A region from x 0 to 500 and a half extent of 40 leave 40 to 460 for the centre. A box
// wider than its region makes the smallest value exceed the largest.
Allowed allowed(const uint8_t* rdram, int32_t region, const Box& box) {
    // The table is stepped through with the record's size, so the two sizes must agree.
    static_assert(RegionRect::size == rom::kArenaRegions.element_size);
    const uint32_t e = rom::kArenaRegions.address + RegionRect::size * static_cast<uint32_t>(region);
    return {xlate::read(rdram, e, RegionRect::max_z) - box.hz, xlate::read(rdram, e, RegionRect::max_x) - box.hx,
            xlate::read(rdram, e, RegionRect::min_z) + box.hz, xlate::read(rdram, e, RegionRect::min_x) + box.hx};
}

struct Offsets {
    // Beside the bits of the edges crossed stand the amounts that, added to the position, bring
    // the centre back onto the limit.
    uint32_t bits;
    float dx, dz;
};

// A later test overwrites the offset of an earlier one on the same axis.
Offsets edge_test(const Allowed& a, const Box& box) {
    Offsets o{0, 0.0f, 0.0f};
    // A centre at 25 with a limit of 40 gives an offset of +15; past the largest limit the offset
    // turns negative.
    if (a.min_x > box.cx) {
        o.dx = a.min_x - box.cx;
        o.bits |= xlate::bits(EdgeBits::smallest_x);
    }
    // If the box is too wide for the region both x tests can hit: both bits stay set, but the
    // offset is the one for the largest x. On z the smallest edge is tested last and decides.
    if (a.max_x < box.cx) {
        o.dx = a.max_x - box.cx;
        o.bits |= xlate::bits(EdgeBits::largest_x);
    }
    if (a.max_z < box.cz) {
        o.dz = a.max_z - box.cz;
        o.bits |= xlate::bits(EdgeBits::largest_z);
    }
    if (a.min_z > box.cz) {
        o.dz = a.min_z - box.cz;
        o.bits |= xlate::bits(EdgeBits::smallest_z);
    }
    return o;
}

int32_t side_of(uint8_t* rdram, xlate_context* ctx, uint32_t point) {
    return static_cast<int16_t>(call(func_800A5D70, rdram, ctx, point));
}

// The mask table begins at the first outside region, so region has to be an outside one.
// region_edges returns for inside and edge zone participants before it gets here.
uint32_t open_edges(const uint8_t* rdram, int32_t region) {
    return xlate::rd_u32(rdram, rom::kOpenEdgeMasks.address + 4 * static_cast<uint32_t>(region - rom::kOutsideRegions));
}

// Outside, the box may cross an open edge into the neighbouring side's
// region; the test runs again for the region the centre lies in, once.
Offsets region_edges(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, const Box& box) {
    // The inside is a single region with no neighbours to cross into, so its bits stay in the low
    // half and no side is looked up.
    if (has_flag(rdram, record, FlagsB::inside)) {
        return edge_test(allowed(rdram, rom::kInsideRegion, box), box);
    }
    const int32_t side = side_of(rdram, ctx, R::body_points.at(record, kReferencePoint));
    const bool edge = has_flag(rdram, record, FlagsB::edge_zone);
    int32_t region = side + (edge ? rom::kEdgeRegions : rom::kOutsideRegions);
    const Allowed a = allowed(rdram, region, box);
    Offsets o = edge_test(a, box);
    // Edge regions have no open edges either, and their bits are returned unshifted as well.
    if (edge) {
        return o;
    }
    const uint32_t centre = stack.at(kCentreSlot);
    // side_of takes an address, so the box centre is laid out as a vector in the frame; the side
    // of the centre can differ from that of body point 1.
    xlate::write(rdram, centre, Vec3f::axis, kX, box.cx);
    xlate::write(rdram, centre, Vec3f::axis, kZ, box.cz);
    for (uint32_t pass = 0;;) {
        const uint32_t open = open_edges(rdram, region);
        // When no open edge is touched, every bit moves to the upper half, which tells the caller
        // that the edges hit are closed ones.
        if ((o.bits & open) == 0) {
            o.bits <<= kOutsideShift;
            return o;
        }
        // Closed edges go to the upper half, and while the centre is still in this region the open
        // mask is added in the low half. Bits 0x500 with open mask 0x100 give 0x04000000 here and
        // 0x04000100 after the next test.
        o.bits = (o.bits & ~open) << kOutsideShift;
        const int32_t centre_region = side_of(rdram, ctx, centre) + rom::kOutsideRegions;
        if (centre_region == region) {
            o.bits |= open;
            return o;
        }
        region = centre_region;
        if (++pass >= kRegionPasses) {
            return o;
        }
        o = edge_test(a, box);
    }
}

// func_800A2490 takes its vector by address, so the two offsets pass through a slot of the
// caller's frame.
void shift(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, float dx, float dz) {
    const uint32_t v = stack.at(kShiftSlot);
    xlate::write(rdram, v, Vec3f::axis, kX, dx);
    xlate::write(rdram, v, Vec3f::axis, kZ, dz);
    call(func_800A2490, rdram, ctx, record, v);
}

void move_point(uint8_t* rdram, uint32_t point, float dx, float dz) {
    xlate::write(rdram, point, Vec3f::axis, kX, xlate::read(rdram, point, Vec3f::axis, kX) + dx);
    xlate::write(rdram, point, Vec3f::axis, kZ, xlate::read(rdram, point, Vec3f::axis, kZ) + dz);
}

// Carried partners follow up to and including the play record's frame limit.
bool partners_follow(const uint8_t* rdram, uint32_t record, uint32_t play) {
    // No play record means that nothing limits the partners, and neither does a key frame of 0.
    // With a limit of 12 they still follow at frame 12 but stay behind from frame 13 on.
    if (play == 0) {
        return true;
    }
    const uint8_t limit = xlate::read(rdram, play, engine::AnimPlayRecord::timing, engine::AnimPlayRecord::key_frame);
    return limit == 0 || limit >= xlate::read(rdram, record, R::frame);
}

} // namespace

// The edge correction behind all the wrappers below. The result is the edge bits as region_edges
// gives them, before edge_mask is applied, so a caller also learns of edges it chose not to be
// corrected for.
extern "C" void func_800A4994(uint8_t* rdram, xlate_context* ctx) {
    // All six stack arguments are fetched before the StackFrame moves the stack pointer away from
    // them.
    const uint32_t play = xlate::stack_word(rdram, ctx, 0);
    const uint32_t three = xlate::stack_word(rdram, ctx, 1);
    const uint32_t one = xlate::stack_word(rdram, ctx, 2);
    const auto edge_mask = static_cast<uint16_t>(xlate::stack_word(rdram, ctx, 3));
    const uint32_t points = xlate::stack_word(rdram, ctx, 4);
    const auto apply = static_cast<int16_t>(xlate::stack_word(rdram, ctx, 5));
    const StackFrame stack(ctx, kBoxFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t partner1 = arg(ctx, 1);
    const uint32_t partner2 = arg(ctx, 2);
    const float divisor = arg_float(ctx, 3);
    const Box box = body_box(rdram, record, points);
    Offsets o = region_edges(rdram, ctx, stack, record, box);
    ctx->r2 = o.bits;
    // With apply 0 this is a pure test: the bits are returned and nothing is moved.
    if (apply == 0) {
        return;
    }
    // A mask of 0 stands for every edge, and the copy in the upper half lets the same mask select
    // closed outside edges.
    const uint32_t mask = edge_mask == 0 ? kAllEdges : edge_mask;
    const uint32_t both = mask | (mask << kOutsideShift);
    // An axis without a selected edge gets no correction. The divisor spreads a correction out: an
    // offset of 15 with divisor 2 moves 7.5 now and leaves the rest for later calls. It must not
    // be 0.
    o.dx = (o.bits & both & kXEdges) != 0 ? o.dx / divisor : 0.0f;
    o.dz = (o.bits & both & kZEdges) != 0 ? o.dz / divisor : 0.0f;
    shift(rdram, ctx, stack, record, o.dx, o.dz);
    if (partners_follow(rdram, record, play)) {
        // Partners get the offset of the main record without an edge test of their own, which
        // keeps them in place relative to it. An address of 0 means there is none.
        for (const uint32_t partner : {partner1, partner2}) {
            if (partner != 0) {
                shift(rdram, ctx, stack, partner, o.dx, o.dz);
            }
        }
    }
    // Three vectors 16 bytes apart. These and the single point below move even when the partners
    // no longer follow.
    if (three != 0) {
        for (uint32_t k = 0; k < 3; k++) {
            move_point(rdram, three + 16 * k, o.dx, o.dz);
        }
    }
    if (one != 0) {
        move_point(rdram, one, o.dx, o.dz);
    }
    // Set again after the shifts, so that the result does not depend on what the calls leave in
    // r2.
    ctx->r2 = o.bits;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A4994, 0x944, func_800A4994);

namespace {

constexpr uint32_t kWrapperFrame = 0x30;
// func_800A4994 turns this 0 into kAllEdges.
constexpr uint16_t kEveryEdge = 0;

struct Correction {
    // The defaults describe a full correction of one record against every edge, with a box of body
    // point 1 alone and no margin. A wrapper states just what differs from that.
    uint32_t record, partner1 = 0, partner2 = 0;
    float divisor = 1.0f;
    uint32_t play = 0, three = 0, one = 0;
    uint16_t edge_mask = kEveryEdge;
    uint32_t points = 0;
    int16_t apply = 1;
};

// The slot numbers must match the order in which func_800A4994 reads its stack arguments. The
// divisor travels as the raw word of a float, because it goes in an integer argument register.
uint32_t correct(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, const Correction& c) {
    stack.set_argument(rdram, 0, c.play);
    stack.set_argument(rdram, 1, c.three);
    stack.set_argument(rdram, 2, c.one);
    stack.set_argument(rdram, 3, c.edge_mask);
    stack.set_argument(rdram, 4, c.points);
    stack.set_argument(rdram, 5, widened(c.apply));
    return call(func_800A4994, rdram, ctx, c.record, c.partner1, c.partner2, float_word(c.divisor));
}

} // namespace

// Corrects the record alone, with a chosen divisor, edge mask and point mask.
extern "C" void func_800A46F0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kWrapperFrame);
    Correction c{arg(ctx, 0)};
    c.divisor = arg_float(ctx, 1);
    c.edge_mask = static_cast<uint16_t>(arg(ctx, 2));
    c.points = arg(ctx, 3);
    ctx->r2 = correct(rdram, ctx, stack, c);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A46F0, 0x70, func_800A46F0);

// Takes one partner along and has no edge mask argument, so every edge counts.
extern "C" void func_800A4760(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kWrapperFrame);
    Correction c{arg(ctx, 0), arg(ctx, 1)};
    c.divisor = arg_float(ctx, 2);
    c.points = arg(ctx, 3);
    ctx->r2 = correct(rdram, ctx, stack, c);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A4760, 0x6C, func_800A4760);

// Like func_800A4760 but with an edge mask, which takes the fourth register and leaves the point
// mask to the stack.
extern "C" void func_800A47CC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t points = xlate::stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kWrapperFrame);
    Correction c{arg(ctx, 0), arg(ctx, 1)};
    c.divisor = arg_float(ctx, 2);
    c.edge_mask = static_cast<uint16_t>(arg(ctx, 3));
    c.points = points;
    ctx->r2 = correct(rdram, ctx, stack, c);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A47CC, 0x70, func_800A47CC);

// Hands over the play record inside the participant itself, so both partners stop following once
// the frame passes that record's limit.
extern "C" void func_800A483C(uint8_t* rdram, xlate_context* ctx) {
    const auto edge_mask = static_cast<uint16_t>(xlate::stack_word(rdram, ctx, 0));
    const uint32_t points = xlate::stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kWrapperFrame);
    Correction c{arg(ctx, 0), arg(ctx, 1), arg(ctx, 2)};
    c.divisor = arg_float(ctx, 3);
    c.play = xlate::address_of(c.record, R::play);
    c.edge_mask = edge_mask;
    c.points = points;
    ctx->r2 = correct(rdram, ctx, stack, c);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A483C, 0x78, func_800A483C);

// Carries two partners and one loose point along. No play record is given, so the partners follow
// at any frame.
extern "C" void func_800A48B4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t one = xlate::stack_word(rdram, ctx, 0);
    const uint32_t points = xlate::stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kWrapperFrame);
    Correction c{arg(ctx, 0), arg(ctx, 1), arg(ctx, 2)};
    c.divisor = arg_float(ctx, 3);
    c.one = one;
    c.points = points;
    ctx->r2 = correct(rdram, ctx, stack, c);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A48B4, 0x70, func_800A48B4);

// Carries one partner and a run of three points along, against every edge.
extern "C" void func_800A4924(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t points = xlate::stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kWrapperFrame);
    Correction c{arg(ctx, 0), arg(ctx, 1)};
    c.divisor = arg_float(ctx, 2);
    c.three = arg(ctx, 3);
    c.points = points;
    ctx->r2 = correct(rdram, ctx, stack, c);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A4924, 0x70, func_800A4924);

// Answers which edges the participant would cross after a step by v, and leaves it where it stood.
// The correction runs with apply 0, since a real one would add a shift that the step back does not
// undo.
extern "C" void func_800A4638(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kWrapperFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t points = arg(ctx, 1);
    const uint32_t v = arg(ctx, 2);
    const float dx = xlate::read(rdram, v, Vec3f::axis, kX);
    const float dz = xlate::read(rdram, v, Vec3f::axis, kZ);
    call(func_800A2490, rdram, ctx, record, v);
    Correction c{record};
    c.points = points;
    c.apply = 0;
    const uint32_t bits = correct(rdram, ctx, stack, c);
    // The slot is filled only now, after correct has written its outgoing arguments to the same
    // frame.
    const uint32_t back = stack.at(kShiftSlot);
    xlate::write(rdram, back, Vec3f::axis, kX, -dx);
    xlate::write(rdram, back, Vec3f::axis, kZ, -dz);
    call(func_800A2490, rdram, ctx, record, back);
    ctx->r2 = bits;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A4638, 0xB8, func_800A4638);

namespace {

constexpr double kReachMargin = 50.0;
// Marks no contact. An overlap found by reach is 0 or more, so it cannot be mistaken for this
// value.
constexpr float kNotInContact = -1.0f;
constexpr int32_t kHalfTurn = 2048;
constexpr float kAwayDivisor = 4.0f;
constexpr float kBackDivisor = 2.0f;
constexpr uint32_t kXPush = 0x300;
constexpr uint32_t kZPush = 0xC00;
constexpr uint32_t kSeparationFrame = 0x70;
constexpr uint32_t kListSlot = 0x20;
constexpr uint32_t kPushSlot = 0x50;

// Distances are measured from body point 1 of the record. The two masks go on the stack, where
// func_800A5860 expects its fifth and sixth arguments.
void nearby_list(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, uint32_t list,
                 uint32_t mask_a, uint32_t mask_b) {
    stack.set_argument(rdram, 0, mask_a);
    stack.set_argument(rdram, 1, mask_b);
    call(func_800A5860, rdram, ctx, record, R::body_points.at(record, kReferencePoint), list, 0);
}

// Entry 0 is the distance up to which there is contact, entry 1 the distance from which the
// overlap is counted.
double contact_distance(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_f64(rdram, rom::kContactDistances.address + 8 * k);
}

// How far the other one reaches into this one, -1 when not in contact.
float overlap(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t other, float distance) {
    const auto d = static_cast<double>(distance);
    // Here the contact distance is not fixed but comes from func_800A0100, given the other's
    // position and heading, plus the margin. A reach of 20 becomes 70: at distance 60 the overlap
    // is 10, at exactly 70 it is 0 and still contact, and at 75 there is none.
    if (has_flag(rdram, other, FlagsB::can_be_taken)) {
        call(func_800A0100, rdram, ctx, xlate::address_of(other, R::x), R::body_points.at(record, kReferencePoint),
             static_cast<uint32_t>(xlate::read(rdram, other, R::heading)));
        const double reach = static_cast<double>(ctx->f0.fl) + kReachMargin;
        return reach >= d ? static_cast<float>(reach - d) : kNotInContact;
    }
    return d <= contact_distance(rdram, 0) ? static_cast<float>(contact_distance(rdram, 1) - d) : kNotInContact;
}

// Turns a heading round by half a turn and moves the record that way by part of the overlap. Away
// mode uses the heading listed for the other and a quarter of the amount, back mode the record's
// own heading and half of it: an overlap of 12 gives 3 or 6.
void push_apart(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, SeparationMode mode,
                uint32_t edges, int32_t listed_heading, float amount) {
    const bool away = mode == SeparationMode::away;
    const int32_t from = away ? listed_heading : xlate::read(rdram, record, R::heading);
    const float divisor = away ? kAwayDivisor : kBackDivisor;
    const uint32_t v = stack.at(kPushSlot);
    call(func_8009FA94, rdram, ctx, static_cast<uint32_t>(from + kHalfTurn), float_word(amount), v);
    // Either edge bit of an axis lets the push through in both directions on it; without one the
    // axis stays put.
    const float x = (edges & kXPush) != 0 ? xlate::read(rdram, v, Vec3f::axis, kX) / divisor : 0.0f;
    const float z = (edges & kZPush) != 0 ? xlate::read(rdram, v, Vec3f::axis, kZ) / divisor : 0.0f;
    xlate::write(rdram, v, Vec3f::axis, kX, x);
    xlate::write(rdram, v, Vec3f::axis, kZ, z);
    call(func_800A2490, rdram, ctx, record, v);
}

} // namespace

// Looks for contacts from nearest to farthest, pushes the record for each of them if the mode asks
// for it, and returns the index of the nearest one, or -1.
extern "C" void func_800A4170(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSeparationFrame);
    const uint32_t record = arg(ctx, 0);
    const auto mask = static_cast<uint16_t>(arg(ctx, 1));
    const auto ignored = static_cast<int8_t>(arg(ctx, 2));
    const auto mode = static_cast<SeparationMode>(static_cast<uint16_t>(arg(ctx, 3)));
    const uint32_t edges = mask == 0 ? kAllEdges : mask;
    const uint32_t list = stack.at(kListSlot);
    // Only participants that share a zone bit with this one are listed. If it has none of those
    // bits both masks are 0, and the list is not filtered by zone.
    nearby_list(rdram, ctx, stack, record, list, 0, xlate::read(rdram, record, R::flags_b) & kZoneBits);
    int8_t found = -1;
    for (uint32_t k = 0; k < NearbyList::entries.count; k++) {
        const uint32_t e = NearbyList::entries.at(list, k);
        const int8_t m = xlate::read(rdram, e, NearbyEntry::index);
        // Empty entries hold -1, so passing -1 as the ignored index leaves nobody out.
        if (m == -1 || m == ignored) {
            continue;
        }
        // The distance dates from when the list was built, so a push for an earlier entry does not
        // change it.
        const float amount = overlap(rdram, ctx, record, record_of(static_cast<uint32_t>(m)),
                                     xlate::read(rdram, e, NearbyEntry::distance));
        if (amount == kNotInContact) {
            continue;
        }
        // Any other mode just detects contact and moves nothing.
        if (mode == SeparationMode::back || mode == SeparationMode::away) {
            push_apart(rdram, ctx, stack, record, mode, edges, xlate::read(rdram, e, NearbyEntry::heading), amount);
        }
        // The list is sorted, so keeping the first hit keeps the nearest; later contacts still
        // push but do not change the result.
        found = found == -1 ? m : found;
    }
    ctx->r2 = xlate::n64_reg(widened(found));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A4170, 0x430, func_800A4170);

// Finds out whom the participant would touch after a step by v: it takes the step, asks
// func_800A4170 and steps back. The answer is held in a local because another call follows before
// it is returned.
extern "C" void func_800A45A0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kWrapperFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t v = arg(ctx, 1);
    const float dx = xlate::read(rdram, v, Vec3f::axis, kX);
    const float dz = xlate::read(rdram, v, Vec3f::axis, kZ);
    call(func_800A2490, rdram, ctx, record, v);
    const uint32_t found = call(func_800A4170, rdram, ctx, record, 0, widened(-1), 0);
    const uint32_t back = stack.at(kShiftSlot);
    xlate::write(rdram, back, Vec3f::axis, kX, -dx);
    xlate::write(rdram, back, Vec3f::axis, kZ, -dz);
    call(func_800A2490, rdram, ctx, record, back);
    ctx->r2 = xlate::n64_reg(found);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A45A0, 0x98, func_800A45A0);

namespace {

constexpr uint32_t kListFrame = 0x38;
constexpr uint32_t kRelationSlot = 0x18;

bool listed(const uint8_t* rdram, uint32_t m, uint32_t own, uint32_t mask_a, uint32_t mask_b) {
    // Presence is checked first, before any flags are read from the record.
    if (!present(rdram, m) || m == own) {
        return false;
    }
    const uint32_t r = record_of(m);
    const uint32_t a = xlate::read(rdram, r, R::flags_a);
    // Matching either mask is enough. With both masks 0 there is no filter, but the not_nearby
    // flag below still keeps a participant out.
    if ((mask_a != 0 || mask_b != 0) && (mask_a & a) == 0 && (mask_b & xlate::read(rdram, r, R::flags_b)) == 0) {
        return false;
    }
    return (a & xlate::bits(FlagsA::not_nearby)) == 0;
}

void swap_entries(uint8_t* rdram, uint32_t a, uint32_t b) {
    const int8_t index = xlate::read(rdram, a, NearbyEntry::index);
    const float distance = xlate::read(rdram, a, NearbyEntry::distance);
    const int32_t heading = xlate::read(rdram, a, NearbyEntry::heading);
    xlate::write(rdram, a, NearbyEntry::index, xlate::read(rdram, b, NearbyEntry::index));
    xlate::write(rdram, a, NearbyEntry::distance, xlate::read(rdram, b, NearbyEntry::distance));
    xlate::write(rdram, a, NearbyEntry::heading, xlate::read(rdram, b, NearbyEntry::heading));
    xlate::write(rdram, b, NearbyEntry::index, index);
    xlate::write(rdram, b, NearbyEntry::distance, distance);
    xlate::write(rdram, b, NearbyEntry::heading, heading);
}

} // namespace

// Fills the list with the participants that pass listed, each with distance and heading as seen
// from point, then sorts it nearest first.
extern "C" void func_800A5860(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t mask_a = xlate::stack_word(rdram, ctx, 0);
    const uint32_t mask_b = xlate::stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kListFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t point = arg(ctx, 1);
    const uint32_t list = arg(ctx, 2);
    for (uint32_t k = 0; k < NearbyList::entries.count; k++) {
        // Readers walk the whole list and skip -1, so entries left from earlier use of this memory
        // have to be cleared before fewer are filled in.
        xlate::write(rdram, NearbyList::entries.at(list, k), NearbyEntry::index, int8_t{-1});
    }
    uint32_t n = 0;
    const uint32_t relation = stack.at(kRelationSlot);
    for (uint32_t m = 0; m < kParticipants; m++) {
        if (!listed(rdram, m, index_of(rdram, record), mask_a, mask_b)) {
            continue;
        }
        call(func_8009FB94, rdram, ctx, point, R::body_points.at(record_of(m), kReferencePoint), relation);
        // The distance comes back in f0 and the heading in the relation record; both are copied
        // out before the next round overwrites them.
        const float distance = ctx->f0.fl;
        const uint32_t e = NearbyList::entries.at(list, n++);
        xlate::write(rdram, e, NearbyEntry::index, static_cast<int8_t>(m));
        xlate::write(rdram, e, NearbyEntry::distance, distance);
        xlate::write(rdram, e, NearbyEntry::heading, xlate::read(rdram, relation, PlanarRelation::heading));
    }
    // An exchange sort: 90, 40, 60 becomes 40, 90, 60 and then 40, 60, 90. Writing the bound as j
    // + 1 < n keeps an empty list from wrapping the unsigned count.
    for (uint32_t j = 0; j + 1 < n; j++) {
        for (uint32_t k = j + 1; k < n; k++) {
            const uint32_t a = NearbyList::entries.at(list, j);
            const uint32_t b = NearbyList::entries.at(list, k);
            if (xlate::read(rdram, b, NearbyEntry::distance) < xlate::read(rdram, a, NearbyEntry::distance)) {
                swap_entries(rdram, a, b);
            }
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A5860, 0x3A8, func_800A5860);

namespace {
constexpr uint32_t kChoiceFrame = 0x58;
constexpr uint32_t kChoiceList = 0x20;
constexpr uint32_t kChoose = 0x1;
} // namespace

// Gives the participant the nearest other one as its new opponent and returns 1, or returns 0 and
// leaves the opponent alone if nobody is left to choose.
extern "C" void func_800A61E0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kChoiceFrame);
    const uint32_t record = arg(ctx, 0);
    const auto mode = static_cast<uint16_t>(arg(ctx, 2));
    ctx->r2 = 0;
    if ((mode & kChoose) == 0) {
        return;
    }
    const uint32_t list = stack.at(kChoiceList);
    nearby_list(rdram, ctx, stack, record, list, 0, 0);
    const uint32_t own = index_of(rdram, record);
    // Blanks the index but leaves the entry in its place, so the rest stay in order of distance.
    const auto drop = [&](int32_t m) {
        for (uint32_t k = 0; k < NearbyList::entries.count; k++) {
            const uint32_t e = NearbyList::entries.at(list, k);
            if (xlate::read(rdram, e, NearbyEntry::index) == m) {
                xlate::write(rdram, e, NearbyEntry::index, int8_t{-1});
            }
        }
    };
    if (rule_a(rdram, engine::MatchTypeA::teams)) {
        // Team mates are the index pairs 0 and 1, 2 and 3: flipping the lowest bit turns 2 into 3
        // and 3 into 2.
        drop(static_cast<int32_t>(own ^ 1));
    }
    // The present opponent is taken out too, so a choice made here is a change to someone else.
    drop(xlate::read(rdram, record, R::opponent));
    for (uint32_t k = 0; k < NearbyList::entries.count; k++) {
        const int8_t m = xlate::read(rdram, NearbyList::entries.at(list, k), NearbyEntry::index);
        if (m != -1) {
            xlate::write(rdram, record, R::opponent, m);
            // Called with the new opponent already in the record. The result is set after it,
            // because the call may leave its own value in r2.
            call(func_80098354, rdram, ctx, own, widened(m));
            ctx->r2 = 1;
            return;
        }
    }
    // Set once more, since building the list made calls after the first assignment.
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A61E0, 0x218, func_800A61E0);
