// Who a move touches this frame. The candidate filter lists the other
// participants a contact search may touch (the linked one first); the
// contact test tries the move's striking body points, each padded by its
// radius, against two body points of each candidate in the x/z plane.
#include "game/match/moves/contact_test.h"

#include <cstdio>
#include <optional>

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/vector_records.h"
#include "game/match/geometry.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/participant_records.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr uint32_t kListBytes = 4;
constexpr uint8_t kEndOfList = 0xFF;
constexpr int32_t kNobody = -1;

// A candidate is excluded by any of its exclude bits, admitted by any of its
// admit bits, and admitted whatever its flags in the filter's action.
struct Filter {
    uint32_t exclude_a;
    uint32_t exclude_b;
    uint32_t admit_b;
    int16_t action = kNoAction;
    static constexpr int16_t kNoAction = -1;
};
constexpr uint32_t kAnyB = 0xFFFFFFFF;
constexpr uint32_t kBusyA = 0x80C; // guard, 0x8 and the holder's 0x800
constexpr uint32_t kStrikingA = xlate::bits(FlagsA::guard) | xlate::bits(FlagsA::attacking);
constexpr uint32_t kTakeable = xlate::bits(FlagsB::can_be_taken);
constexpr int16_t kHeldInLockUp = 0x3F;
constexpr int16_t kFlightTarget = 0x67;

constexpr Filter kStrikeFilter{kStrikingA, kTakeable, kAnyB};
constexpr Filter kCatchFilter{kStrikingA, 0, kTakeable};

// Selector 0 is the charged strike's, by the kind of strike it swings.
Filter strike_search_filter(const uint8_t* rdram, uint32_t mover) {
    const uint32_t d = xlate::read(rdram, mover, R::contact_descriptor);
    if ((d & xlate::bits(ContactDescriptor::hold_strike)) != 0) {
        return {kBusyA, xlate::bits(FlagsB::edge_zone), xlate::bits(FlagsB::moving)};
    }
    if ((d & xlate::bits(ContactDescriptor::special_strike)) != 0) {
        return {kBusyA, xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::outside), kAnyB};
    }
    if (has_flag(rdram, mover, FlagsB::inside)) {
        return {kBusyA, xlate::bits(FlagsB::outside), kAnyB, kHeldInLockUp};
    }
    return {kBusyA, 0, kAnyB, kHeldInLockUp};
}

// Selectors 5, 6, 7 and 10 strike through the active window and catch on
// its last frame.
std::optional<Filter> window_filter(const uint8_t* rdram, uint32_t mover) {
    const int32_t t = xlate::read(rdram, mover, R::frame);
    const uint32_t play = R::play.at(mover);
    const int32_t first = xlate::read(rdram, play, engine::AnimPlayRecord::timing, 0);
    const int32_t last = xlate::read(rdram, play, engine::AnimPlayRecord::timing, 1);
    if (t >= first && t < last) {
        return kStrikeFilter;
    }
    if (t == last) {
        return kCatchFilter;
    }
    return std::nullopt;
}

// Other selectors admit nobody.
std::optional<Filter> filter_of(const uint8_t* rdram, uint32_t mover, int16_t selector) {
    switch (selector) {
        case 0:
            return strike_search_filter(rdram, mover);
        case 1:
        case 3:
        case 8:
        case 11:
            return kStrikeFilter;
        case 2:
        case 4:
        case 9:
        case 12:
            return kCatchFilter;
        case 5:
        case 6:
        case 7:
        case 10:
            return window_filter(rdram, mover);
        case 13:
            return Filter{kStrikingA, 0, kAnyB, kFlightTarget};
        case 14:
            return Filter{kStrikingA, xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::outside), kAnyB};
        case 15:
            return Filter{kStrikingA, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::outside), kAnyB};
        case 16:
            return Filter{kStrikingA, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::edge_zone), kAnyB};
        default:
            return std::nullopt;
    }
}

bool admitted(const uint8_t* rdram, uint32_t candidate, const Filter& f) {
    if (f.action != Filter::kNoAction && xlate::read(rdram, candidate, R::action) == f.action) {
        return true;
    }
    const uint32_t a = xlate::read(rdram, candidate, R::flags_a);
    const uint32_t b = xlate::read(rdram, candidate, R::flags_b);
    return (a & f.exclude_a) == 0 && (b & f.exclude_b) == 0 && (b & f.admit_b) != 0;
}

// The mover's linked participant goes to the front of the list.
void link_first(uint8_t* rdram, uint32_t mover, uint32_t list, uint32_t count) {
    const auto linked = static_cast<uint8_t>(xlate::read(rdram, mover, R::opponent));
    for (uint32_t j = 1; j < count; j++) {
        if (xlate::rd_u8(rdram, list + j) == linked) {
            xlate::wr_u8(rdram, list + j, xlate::rd_u8(rdram, list));
            xlate::wr_u8(rdram, list, linked);
            return;
        }
    }
}

} // namespace

extern "C" void func_800CA318(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t mover = arg(ctx, 0);
    const auto selector = static_cast<int16_t>(arg(ctx, 1));
    const uint32_t list = arg(ctx, 2);
    for (uint32_t k = 0; k < kListBytes; k++) {
        xlate::wr_u8(rdram, list + k, kEndOfList);
    }
    const std::optional<Filter> filter = filter_of(rdram, mover, selector);
    if (!filter) {
        return;
    }
    const uint32_t own = index_of(rdram, mover);
    const bool skip_team_mate = selector == 0 && rule_a(rdram, engine::MatchTypeA::teams);
    const uint32_t team_mate = xlate::read(rdram, mover, R::partner);
    uint32_t count = 0;
    for (uint32_t i = 0; i < kParticipants; i++) {
        if (i == own || !present(rdram, i) || !admitted(rdram, record_of(i), *filter)) {
            continue;
        }
        if (skip_team_mate && i == team_mate) {
            continue;
        }
        xlate::wr_u8(rdram, list + count, static_cast<uint8_t>(i));
        count++;
    }
    link_first(rdram, mover, list, count);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CA318, 0x524, func_800CA318);

namespace {

constexpr uint32_t kTestFrame = 0x58;
constexpr uint32_t kListSlot = 0x18;
constexpr uint32_t kStartSlot = 0x20;
constexpr uint32_t kEndSlot = 0x30;
constexpr uint32_t kReachSlot = 0x40;

constexpr float kNearEnough = 180.0f;
constexpr uint32_t kCentrePoint = 1;
constexpr uint32_t kSecondTargetPoint = 5;
constexpr uint32_t kStrikeCodes = 3;
constexpr int8_t kFirstCode = 1;
constexpr int8_t kLastCode = 19;
constexpr uint32_t kCarriedObject = 3;

// A strike-point code v strikes from point v of the first or the second
// body-point array to the point `end` of the same array (v itself on the
// first array). The second array's codes are 6 and up, from +0x21C.
struct StrikePoints {
    bool second;
    uint8_t end;
};
constexpr StrikePoints kStrikePoints[kLastCode + 1] = {
    {false, 0}, {false, 1},  {false, 2}, {false, 3},  {false, 4},  {false, 5}, {true, 8},
    {true, 6},  {false, 8},  {false, 9}, {false, 10}, {true, 9},   {true, 11}, {true, 15},
    {true, 13}, {false, 15}, {true, 17}, {false, 17}, {false, 18}, {true, 16},
};

uint32_t centre(uint32_t record) {
    return R::body_points.at(record, kCentrePoint);
}

float radius(const uint8_t* rdram, uint32_t index, uint32_t point) {
    return xlate::read(rdram, kBodyPointRadii.at(index), BodyPointRadii::radius, point);
}

bool within(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, float reach) {
    return call(func_8009FE04, rdram, ctx, a, b, float_word(reach), 0) != 0;
}

void copy_point(uint8_t* rdram, uint32_t from, uint32_t to) {
    for (uint32_t w = 0; w < BodyPoint::size; w += 4) {
        xlate::wr_u32(rdram, to + w, xlate::rd_u32(rdram, from + w));
    }
}

// The zone bits read as postures: inside strikes inside and on the edge
// zone, the edge zone strikes everybody, outside only outside.
bool postures_meet(const uint8_t* rdram, uint32_t mover, uint32_t candidate) {
    const uint32_t m = xlate::read(rdram, mover, R::flags_b);
    const uint32_t c = xlate::read(rdram, candidate, R::flags_b);
    const uint32_t inside = xlate::bits(FlagsB::inside);
    const uint32_t edge = xlate::bits(FlagsB::edge_zone);
    const uint32_t outside = xlate::bits(FlagsB::outside);
    return ((m & inside) != 0 && (c & (inside | edge)) != 0) || ((m & edge) != 0 && (c & kZoneBits) != 0) ||
           ((m & outside) != 0 && (c & outside) != 0);
}

bool in_range(uint8_t* rdram, xlate_context* ctx, uint32_t mover, uint32_t candidate) {
    return postures_meet(rdram, mover, candidate) && within(rdram, ctx, centre(mover), centre(candidate), kNearEnough);
}

// A point padded by `reach` against the candidate's centre, then its second
// target point, each with its own radius added.
bool touches_target(uint8_t* rdram, xlate_context* ctx, uint32_t point, float reach, uint32_t n) {
    const uint32_t candidate = record_of(n);
    return within(rdram, ctx, point, centre(candidate), reach + radius(rdram, n, kCentrePoint)) ||
           within(rdram, ctx, point, R::body_points.at(candidate, kSecondTargetPoint),
                  reach + radius(rdram, n, kSecondTargetPoint));
}

// Move data holds codes 1..19, and 0 where a move has fewer than three;
// any other code tests nothing either.
bool known_code(int8_t v) {
    if (v >= kFirstCode && v <= kLastCode) {
        return true;
    }
    static bool reported = false;
    if (v != 0 && !reported) {
        reported = true;
        std::fprintf(stderr, "[brx] contact test: strike-point code %d is not 1..19; it tests nothing\n", v);
    }
    return false;
}

bool strike_touches(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t mover, uint32_t n) {
    const uint32_t start = stack.at(kStartSlot);
    const uint32_t end = stack.at(kEndSlot);
    const uint32_t move = xlate::address_of(mover, R::move);
    const uint32_t candidate = record_of(n);
    for (uint32_t k = 0; k < kStrikeCodes; k++) {
        const auto v = static_cast<int8_t>(xlate::read(rdram, move, MoveParameters::contact_parts, k));
        if (!known_code(v)) {
            continue;
        }
        const StrikePoints& p = kStrikePoints[v];
        const auto point = [&](uint32_t j) {
            return p.second ? R::second_body_points.at(mover, j) : R::body_points.at(mover, j);
        };
        copy_point(rdram, point(static_cast<uint32_t>(v)), start);
        copy_point(rdram, point(p.end), end);
        const float rv = radius(rdram, index_of(rdram, mover), static_cast<uint32_t>(v));
        const float to_centre = rv + radius(rdram, n, kCentrePoint);
        const float to_second = rv + radius(rdram, n, kSecondTargetPoint);
        const uint32_t second_target = R::body_points.at(candidate, kSecondTargetPoint);
        if (within(rdram, ctx, start, centre(candidate), to_centre) ||
            within(rdram, ctx, end, centre(candidate), to_centre) ||
            within(rdram, ctx, start, second_target, to_second) || within(rdram, ctx, end, second_target, to_second)) {
            return true;
        }
    }
    return false;
}

// The circle the carried object covers: x, radius, z.
bool object_touches(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t mover, uint32_t n) {
    const uint32_t reach = stack.at(kReachSlot);
    call(func_800D8210, rdram, ctx, mover, reach);
    return touches_target(rdram, ctx, reach, xlate::read(rdram, reach, engine::Vec3f::axis, 1), n);
}

bool touches(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t mover, int16_t selector,
             uint32_t n) {
    if (selector < 1 || selector > 16) {
        return false;
    }
    if (selector == 2 || selector == 4) {
        return true;
    }
    if (!in_range(rdram, ctx, mover, record_of(n))) {
        return false;
    }
    return selector == kCarriedObject ? object_touches(rdram, ctx, stack, mover, n)
                                      : strike_touches(rdram, ctx, stack, mover, n);
}

// The active window, inclusive at both ends; the last frame compares
// unsigned, so a negative time lies outside it.
bool in_active_window(const uint8_t* rdram, uint32_t mover) {
    const int32_t t = xlate::read(rdram, mover, R::frame);
    const uint32_t play = R::play.at(mover);
    const int32_t first = xlate::read(rdram, play, engine::AnimPlayRecord::timing, 0);
    const uint32_t last = xlate::read(rdram, play, engine::AnimPlayRecord::timing, 1);
    return t >= first && static_cast<uint32_t>(t) <= last;
}

} // namespace

extern "C" void func_800C98B8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTestFrame);
    const uint32_t mover = arg(ctx, 0);
    const auto selector = static_cast<int16_t>(arg(ctx, 1));
    if (!in_active_window(rdram, mover)) {
        ctx->r2 = xlate::n64_reg(kNobody);
        return;
    }
    const uint32_t list = stack.at(kListSlot);
    call(func_800CA318, rdram, ctx, mover, widened(selector), list);
    for (uint32_t k = 0; k < kListBytes; k++) {
        const uint8_t n = xlate::rd_u8(rdram, list + k);
        if (n == kEndOfList) {
            break;
        }
        if (touches(rdram, ctx, stack, mover, selector, n)) {
            ctx->r2 = n;
            return;
        }
    }
    ctx->r2 = xlate::n64_reg(kNobody);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C98B8, 0xA60, func_800C98B8);
