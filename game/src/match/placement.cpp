// Placement works on the floor plane: the arena square's lines lie at
// x = +-230 and z = +-230, the sides are the quarter turns around the centre,
// and a participant placed somewhere takes its body points along through the
// shift of the arena positions.
#include "game/match/placement.h"
#include "game/match/counters.h"

#include <cstdio>

#include "angle_calls.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "game/system_library/trigonometry.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::Vec3f;
using R = ParticipantRecord;

namespace {

constexpr uint32_t kX = 0;
constexpr uint32_t kZ = 2;
// A full turn of 4096 plus an eighth of 512. The full turn keeps headings down to -4608 from going
// negative before the division, and the eighth centres each side on its quarter turn instead of
// starting it there.
constexpr int32_t kSideOffset = 4608;
constexpr int32_t kQuarterTurn = 1024;
constexpr int32_t kHalfTurn = 2048;
// Four sides, so the mask wraps a side number; the path routines below also use it to keep the
// current index within 0 to 3.
constexpr uint32_t kSideMask = 3;
constexpr uint32_t kRelationSlot = 0x18;

// Fills in only the x and z of `vector` before handing it over, so `vector` must be writable room
// for a whole Vec3f and its y is whatever the caller left there.
void shift_by(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t vector, float dx, float dz) {
    xlate::write(rdram, vector, Vec3f::axis, kX, dx);
    xlate::write(rdram, vector, Vec3f::axis, kZ, dz);
    call(func_800A2490, rdram, ctx, record, vector);
}

} // namespace

// Tells which side of the arena a point faces from the centre: 0 is +z, 1 is +x, 2 is -z and 3 is
// -x. The result depends on the direction alone, not on how far out the point lies.
extern "C" void func_800A5D70(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t point = arg(ctx, 0);
    const int32_t h =
        heading_of(rdram, ctx, xlate::read(rdram, point, Vec3f::axis, kX), xlate::read(rdram, point, Vec3f::axis, kZ));
    // addiu wraps: a heading near the top of the range is no overflow.
    const auto shifted = static_cast<int32_t>(static_cast<uint32_t>(h) + kSideOffset);
    // Heading 511 gives 5119 / 1024 = 4, masked to side 0, while 512 gives 5 and side 1. At the
    // low end -512 still gives 4096 / 1024 = 4, side 0, and both -2048 and 2048 end on side 2.
    const auto side = static_cast<int16_t>((shifted / kQuarterTurn) & kSideMask);
    ctx->r2 = xlate::n64_reg(widened(side));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A5D70, 0x7C, func_800A5D70);

// Measures from the reference body point of `a` to that of `b`, not between the records' own
// positions. Both outputs are optional: an address of 0 means that the caller does not want that
// value.
extern "C" void func_800A5658(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t heading = arg(ctx, 2);
    const uint32_t distance = arg(ctx, 3);
    // The result goes to a slot in this routine's own stack frame, so it has to be copied out
    // before the frame closes.
    const uint32_t relation = stack.at(kRelationSlot);
    call(func_8009FB94, rdram, ctx, R::body_points.at(a, kReferencePoint), R::body_points.at(b, kReferencePoint),
         relation);
    if (heading != 0) {
        xlate::wr_u32(rdram, heading, static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading)));
    }
    if (distance != 0) {
        xlate::wr_f32(rdram, distance, xlate::read(rdram, relation, PlanarRelation::distance));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A5658, 0x88, func_800A5658);

// Turns a record towards a target heading by at most `largest` a call, returning 1 on the call
// that reaches it and 0 before that. From 0 to 100 with a limit of 40 the heading goes 40, 80,
// then 100 with result 1.
extern "C" void func_800A56E0(uint8_t* rdram, xlate_context* ctx) {
    // Read before the frame below is opened, because the doubleword is found relative to the
    // caller's stack pointer.
    const uint64_t mask = xlate::stack_doubleword(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const auto target = static_cast<int32_t>(arg(ctx, 1));
    const auto largest = static_cast<int32_t>(arg(ctx, 2));
    const int32_t heading = xlate::read(rdram, record, R::heading);
    // The signed difference from the current heading to the target; its sign picks the direction
    // of the step further down.
    const int32_t d = folded(rdram, ctx, target, heading);
    // The comparison is strict: a difference equal to `largest` takes a full step and returns 0,
    // and only the next call reports arrival. A limit of 0 therefore never arrives.
    if ((d < 0 ? -d : d) < largest) {
        xlate::write(rdram, record, R::heading, target);
        // The flags change only on arrival. The upper half of the mask belongs to the first flag
        // word and the lower half to the second, so swapping them would touch unrelated bits.
        change_flags_a(rdram, record, 0, static_cast<uint32_t>(mask >> 32));
        change_flags_b(rdram, record, 0, static_cast<uint32_t>(mask));
        ctx->r2 = 1;
        return;
    }
    xlate::write(rdram, record, R::heading, wrapped_sum(rdram, ctx, heading, d < 0 ? -largest : largest));
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A56E0, 0xF8, func_800A56E0);

// Starts from the reference body point and passes the address of shift_x inside the record, not
// its value; the two middle arguments go through unchanged.
extern "C" void func_800A57D8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    call(func_8009FB1C, rdram, ctx, R::body_points.at(record, kReferencePoint), arg(ctx, 1), arg(ctx, 2),
         xlate::address_of(record, R::shift_x));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A57D8, 0x44, func_800A57D8);

// Works in two steps that must stay in order: the first call fills `v` from the record's position
// and its reference body point, and the second applies that vector to the record.
extern "C" void func_800A581C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t record = arg(ctx, 0);
    const uint32_t v = stack.at(kRelationSlot);
    call(func_8009F93C, rdram, ctx, xlate::address_of(record, R::x), R::body_points.at(record, kReferencePoint), v);
    call(func_800A2490, rdram, ctx, record, v);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A581C, 0x44, func_800A581C);

namespace {

constexpr float kSquare = 230.0f;
// The largest heading that still runs towards +z; the quarter turn itself, 1024, runs parallel to
// that line and is handled apart.
constexpr int32_t kLastAlongZ = 1023;

float magnitude(float v) {
    return v < 0.0f ? -v : v;
}

// These routines take their angle in f12 and answer in f0, so the registers are set and read by
// hand. The result is copied out at once, since the next call may overwrite f0.
float trig(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, float radians) {
    ctx->f12.fl = radians;
    fn(rdram, ctx);
    return ctx->f0.fl;
}

} // namespace

// Follows a ray from `point` along heading `h` to the line of the square it meets, writes that x
// and z to `out` and returns the side of the meeting point. The y of `out` is left alone. The
// heading is expected within -2048 to 2048, and the point inside the square.
extern "C" void func_800A37F8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t point = arg(ctx, 0);
    const auto h = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t out = arg(ctx, 2);
    const float x = xlate::read(rdram, point, Vec3f::axis, kX);
    const float z = xlate::read(rdram, point, Vec3f::axis, kZ);
    float ox = x;
    float oz = z;
    // The four straight headings change one coordinate and keep the other exactly. They also keep
    // the divisions below away from a zero sine or cosine. Both ends of the heading range mean the
    // same direction, -z.
    if (h == -kHalfTurn || h == kHalfTurn) {
        oz = -kSquare;
    } else if (h == -kQuarterTurn) {
        ox = -kSquare;
    } else if (h == 0) {
        oz = kSquare;
    } else if (h == kQuarterTurn) {
        ox = kSquare;
    } else {
        call(func_8009F73C, rdram, ctx, static_cast<uint32_t>(h));
        const float r = ctx->f0.fl;
        const float s = trig(rdram, ctx, func_8001C970, r);
        const float c = trig(rdram, ctx, func_8001CB30, r);
        // First tries the line across z that the ray heads for: +230 for headings within a quarter
        // turn of 0, otherwise -230.
        const float zb = h >= -kLastAlongZ && h <= kLastAlongZ ? kSquare : -kSquare;
        // Length of the ray up to that line. From x = 0, z = 30 at heading 512, an eighth turn, it
        // is 200 / 0.7071, about 282.8, which puts `xh` at about 200.
        const float t = magnitude(magnitude(zb - z) / c);
        const float xh = x + t * s;
        const auto range = [&](uint32_t k) { return xlate::rd_f64(rdram, rom::kRayRange.address + 8 * k); };
        // The bounds are doubles, so `xh` is widened for the comparison, and both ends count as
        // inside. Outside them the ray meets a line across x first.
        if (static_cast<double>(xh) >= range(0) && static_cast<double>(xh) <= range(1)) {
            ox = xh;
            oz = zb;
        } else {
            // The sign of the heading picks the line across x: positive headings run towards +x,
            // negative ones towards -x. Heading 0 cannot get here.
            const float xb = h >= 0 ? kSquare : -kSquare;
            const float u = magnitude(magnitude(xb - x) / s);
            ox = xb;
            oz = z + u * c;
        }
    }
    xlate::write(rdram, out, Vec3f::axis, kX, ox);
    xlate::write(rdram, out, Vec3f::axis, kZ, oz);
    // Has to follow the two writes, because the side is worked out from the x and z now stored in
    // `out`.
    ctx->r2 = call(func_800A5D70, rdram, ctx, out);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A37F8, 0x348, func_800A37F8);

namespace {
constexpr uint32_t kCornerModes = 4;
constexpr uint32_t kCornerSlot = 0x18;
} // namespace

// Returns the number of the first corner, 0 to 3, that the reach test accepts, or -1 for none. If
// several are in reach the lowest number wins, not the nearest. A `given` address of 0 stands for
// the record's reference body point.
extern "C" void func_800A52D8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t record = arg(ctx, 0);
    const uint32_t given = arg(ctx, 1);
    // Cut to 16 unsigned bits, so a negative mode becomes a large one and is turned away by the
    // check below.
    const auto mode = static_cast<uint32_t>(static_cast<uint16_t>(arg(ctx, 2)));
    ctx->r2 = xlate::n64_reg(widened(-1));
    if (mode >= kCornerModes) {
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "[brx] corner in reach: mode %u has no reach; no corner\n", mode);
        }
        return;
    }
    const float limit = xlate::rd_f32(rdram, rom::kCornerReach.address + 4 * mode);
    const uint32_t point = given != 0 ? given : R::body_points.at(record, kReferencePoint);
    const uint32_t corner = stack.at(kCornerSlot);
    // The same constant serves as the number of corners here and as the number of modes above;
    // changing it for one changes the other.
    for (uint32_t c = 0; c < kCornerModes; c++) {
        const uint32_t at = rom::kCornerPoints.address + CornerPoint::size * c;
        engine::write_vec3f(rdram, corner,
                            {xlate::read(rdram, at, CornerPoint::x), 0.0f, xlate::read(rdram, at, CornerPoint::z)});
        // The limit travels as the bit pattern of the float in an integer argument; converting it
        // to an integer would change its value.
        if (call(func_8009FE04, rdram, ctx, point, corner, float_word(limit), 0) != 0) {
            ctx->r2 = c;
            return;
        }
    }
    // Set again because the calls in the loop leave their own results in r2, overwriting the -1
    // stored at the start.
    ctx->r2 = xlate::n64_reg(widened(-1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A52D8, 0x1D8, func_800A52D8);

namespace {

constexpr uint16_t kDirections = 0xF00;
constexpr int32_t kBeforeSide = -512;
constexpr int32_t kPastSide = 1536;

// The side of a single direction; the pad's other values are not defined
// inputs and give side 0.
int16_t straight_side(uint16_t bits) {
    // Masking first lets other buttons be held at the same time. The side numbers match the
    // movement in carry_step: 0x800 is +z, 0x100 is +x, 0x400 is -z and 0x200 is -x.
    switch (bits & kDirections) {
        case 0x800:
            return 0;
        case 0x100:
            return 1;
        case 0x400:
            return 2;
        case 0x200:
            return 3;
        default: {
            static bool reported = false;
            if (!reported) {
                reported = true;
                std::fprintf(stderr, "[brx] side by direction: bits 0x%04X name no side; side 0\n", bits);
            }
            return 0;
        }
    }
}

} // namespace

// Turns pad directions into a side. A single direction maps straight to its side; a diagonal lies
// between side n and side n + 1, and the record's heading decides between the two.
extern "C" void func_800A5C08(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const auto bits = static_cast<uint16_t>(arg(ctx, 1));
    const auto diagonal = static_cast<int32_t>(call(func_800A40EC, rdram, ctx, bits));
    // Any answer outside 0 to 3 means that the bits form no diagonal, and the record's heading
    // then plays no part.
    if (diagonal < 0 || diagonal > 3) {
        ctx->r2 = xlate::n64_reg(widened(straight_side(bits)));
        return;
    }
    const auto heading = static_cast<int32_t>(
        xlate::rd_u32(rdram, rom::kDiagonalHeadings.address + 4 * static_cast<uint32_t>(diagonal)));
    const int32_t d = folded(rdram, ctx, heading, xlate::read(rdram, record, R::heading));
    int32_t side = diagonal;
    // The diagonal's own number is kept over a window of half a turn, from -512 to 1536 with both
    // ends included. A difference of -513 or 1537 moves on to the next side, and the mask takes
    // side 3 round to 0.
    if (d < kBeforeSide || d > kPastSide) {
        side = (side + 1) & static_cast<int32_t>(kSideMask);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(side));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A5C08, 0x168, func_800A5C08);

namespace {

constexpr uint16_t kUp = 0x800;
constexpr uint16_t kRight = 0x100;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint16_t kTurnRight = 0x8000;
constexpr uint16_t kTurnLeft = 0x4000;
constexpr int32_t kCarryTurn = 34;
constexpr uint32_t kCarryFrame = 0x30;
constexpr uint32_t kCarryVector = 0x18;

// Moves `a` one step in the held directions. The step length comes back in f0 and is saved before
// any other call can replace it.
void carry_step(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint16_t bits, uint32_t v) {
    call(func_800A2574, rdram, ctx, a, 0, static_cast<uint32_t>(StepKind::carry));
    const float s = ctx->f0.fl;
    float x = 0.0f;
    float z = 0.0f;
    if ((bits & kUp) != 0) {
        z = s;
    }
    if ((bits & kRight) != 0) {
        x = s;
    }
    // Later tests overwrite earlier ones, so down wins over up and left wins over right when both
    // are held.
    if ((bits & kDown) != 0) {
        z = -s;
    }
    if ((bits & kLeft) != 0) {
        x = -s;
    }
    // An even answer scales the two parts, each by its own factor. The products are formed in
    // double and only then narrowed to float.
    if ((call(func_800A4010, rdram, ctx, bits) & 1) == 0) {
        const auto factor = [&](uint32_t k) {
            return xlate::rd_f64(rdram, rom::kCarryDiagonalFactors.address + 8 * k);
        };
        x = static_cast<float>(static_cast<double>(x) * factor(0));
        z = static_cast<float>(static_cast<double>(z) * factor(1));
    }
    shift_by(rdram, ctx, a, v, x, z);
}

} // namespace

// Moves `a` by the pad, makes `b` follow by the same distance and turns both together. The order
// matters: `b` must be shifted only after every change to the position of `a`.
extern "C" void func_800A30F8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCarryFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const auto bits = static_cast<uint16_t>(arg(ctx, 2));
    // The position before any movement, kept so that the shift of `b` can be taken from where `a`
    // really ends up.
    const float x = xlate::read(rdram, a, R::x);
    const float z = xlate::read(rdram, a, R::z);
    const uint32_t v = stack.at(kCarryVector);
    if ((bits & kDirections) != 0) {
        carry_step(rdram, ctx, a, bits, v);
    }
    call(func_800A4170, rdram, ctx, a, 0, widened(xlate::read(rdram, b, R::index)), 2);
    call(func_800A46F0, rdram, ctx, a, float_word(1.0f), 0, 2);
    // Uses the whole change in `a`, not the step asked for. If the step adds 5 to x and the two
    // calls after it take 2 back, `b` moves by 3.
    shift_by(rdram, ctx, b, v, xlate::read(rdram, a, R::x) - x, xlate::read(rdram, a, R::z) - z);
    call(func_800A4760, rdram, ctx, b, a, float_word(1.0f), 2);
    int32_t turn = 0;
    // Holding both turn buttons cancels out to 0. One alone gives 34 of 4096 units, about 3
    // degrees a call.
    turn += (bits & kTurnRight) != 0 ? kCarryTurn : 0;
    turn -= (bits & kTurnLeft) != 0 ? kCarryTurn : 0;
    // Both records get the same turn, so the angle between their headings stays as it was.
    for (const uint32_t r : {a, b}) {
        xlate::write(rdram, r, R::heading, wrapped_sum(rdram, ctx, xlate::read(rdram, r, R::heading), turn));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A30F8, 0x298, func_800A30F8);

namespace {

constexpr uint32_t kPathFrame = 0x58;
constexpr uint32_t kPathRelation = 0x18;
constexpr uint32_t kPathOffset = 0x28;
// Distance in bytes between neighbouring path points. The routine that builds the path and the one
// that follows it both rely on this spacing, so the caller's buffer must hold three such points.
constexpr uint32_t kControlPoint = 16;
// A turn of up to 2048 divided by this gives 0 to 18, so the speed factor table is read at up to
// 19 places.
constexpr int32_t kTurnPerFactor = 113;
constexpr double kPathDivisor = 6.0;

struct Heading {
    float distance;
    int32_t heading;
};

// Returns copies of the values, because each call reuses the same stack slot and would overwrite
// the previous result.
Heading toward(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t from, uint32_t to) {
    const uint32_t relation = stack.at(kPathRelation);
    call(func_8009FB94, rdram, ctx, from, to, relation);
    return {xlate::read(rdram, relation, PlanarRelation::distance),
            xlate::read(rdram, relation, PlanarRelation::heading)};
}

// `out` = `from` moved by `length` along `heading`.
void moved(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t from, float length, int32_t heading,
           uint32_t out) {
    const uint32_t offset = stack.at(kPathOffset);
    // The offset points along +z, the direction of heading 0, so that turning it by `heading`
    // makes it point the wanted way.
    engine::write_vec3f(rdram, offset, {0.0f, 0.0f, length});
    call(func_800A000C, rdram, ctx, from, offset, static_cast<uint32_t>(heading), out);
}

} // namespace

// Lays a curved path from the second record's position to the point `c`, bent around `a`, as three
// control points at `p0`. It also resets the progress that func_800A365C advances, and returns the
// number of frames as a 16-bit count.
extern "C" void func_800A3390(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kPathFrame);
    const uint32_t a = xlate::address_of(arg(ctx, 0), R::x);
    const uint32_t b = xlate::address_of(arg(ctx, 1), R::x);
    const uint32_t c = arg(ctx, 2);
    const uint32_t p0 = arg(ctx, 3);
    const uint32_t p1 = p0 + kControlPoint;
    const uint32_t p2 = p1 + kControlPoint;
    const Heading to_b = toward(rdram, ctx, stack, a, b);
    const Heading to_c = toward(rdram, ctx, stack, a, c);
    const int32_t d = folded(rdram, ctx, to_b.heading, to_c.heading);
    // Halving the folded difference finds the middle along the shorter way round. Headings 1900
    // and -1900 differ by -296 when folded, so the middle is -1900 - 148 = -2048; a plain average
    // would give 0, the opposite direction.
    const int32_t middle = wrapped_sum(rdram, ctx, to_c.heading, d / 2);
    moved(rdram, ctx, stack, a, (to_b.distance + to_c.distance) / 2.0f, middle, p1);
    const Heading e1 = toward(rdram, ctx, stack, p1, b);
    // Going on past `b` by the same distance mirrors p1 through it: with p1 at x = 10 and `b` at
    // 4, p0 lands at -2. Thus `b` is the midpoint of p0 and p1, and `c` likewise that of p1 and
    // p2.
    moved(rdram, ctx, stack, b, e1.distance, e1.heading, p0);
    const Heading e2 = toward(rdram, ctx, stack, p1, c);
    moved(rdram, ctx, stack, c, e2.distance, e2.heading, p2);
    // The half turn reverses the first heading so that it runs from `b` to p1. The difference is
    // then the bend at p1, which is 0 for a straight path.
    const int32_t turn = folded(rdram, ctx, e1.heading + kHalfTurn, e2.heading);
    const auto k = static_cast<uint32_t>((turn < 0 ? -turn : turn) / kTurnPerFactor);
    const float factor = xlate::rd_f32(rdram, rom::kPathSpeedFactors.address + 4 * k);
    // With legs of 60 and 60 and a factor of 1, this gives 120 / 6 = 20 frames, a step of 0.05 and
    // a returned count of 21.
    const auto frames = static_cast<float>(static_cast<double>((e1.distance + e2.distance) * factor) / kPathDivisor);
    // Progress is kept by the current index, not by the record passed in, so the same index must
    // be current when the path is followed.
    const auto i = static_cast<uint32_t>(xlate::read(rdram, kCurrentIndex.address, CurrentIndex::index)) & kSideMask;
    xlate::write(rdram, kPathStep.at(i), FloatEntry::value, static_cast<float>(1.0 / static_cast<double>(frames)));
    xlate::write(rdram, kPathParameter.at(i), FloatEntry::value, 0.0f);
    // One more than the steps, because the first frame stands at parameter 0 before any step is
    // added.
    const auto count = static_cast<int16_t>(xlate::trunc_w(static_cast<double>(frames) + 1.0));
    ctx->r2 = xlate::n64_reg(widened(count));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A3390, 0x2CC, func_800A3390);

namespace {
constexpr uint32_t kWeightsSlot = 0x18;
} // namespace

// Places the record on the path for this frame and then advances the parameter, returning 1 once
// the end is reached. func_800A3390 must have set the step and parameter first. Further calls stay
// at the end and keep returning 1.
extern "C" void func_800A365C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t record = arg(ctx, 0);
    const uint32_t p0 = arg(ctx, 1);
    const uint32_t p1 = p0 + kControlPoint;
    const uint32_t p2 = p1 + kControlPoint;
    const auto i = static_cast<uint32_t>(xlate::read(rdram, kCurrentIndex.address, CurrentIndex::index)) & kSideMask;
    const uint32_t t_at = kPathParameter.at(i);
    float t = xlate::read(rdram, t_at, FloatEntry::value);
    // Steps rarely add up to exactly 1, so the overshoot is cut off; the last placement then falls
    // on the end and not beyond it.
    if (t >= 1.0f) {
        t = 1.0f;
        xlate::write(rdram, t_at, FloatEntry::value, t);
    }
    const uint32_t weights = stack.at(kWeightsSlot);
    ctx->f12.fl = t;
    call(func_800A0220, rdram, ctx, record, weights);
    const engine::Vec3 w = engine::read_vec3f(rdram, weights);
    const engine::Vec3 a = engine::read_vec3f(rdram, p0);
    const engine::Vec3 b = engine::read_vec3f(rdram, p1);
    const engine::Vec3 c = engine::read_vec3f(rdram, p2);
    // The weights x, y and z belong to p0, p1 and p2 in that order. Only x and z of the record
    // change, and they are written directly, without the shift that takes the body points along.
    xlate::write(rdram, record, R::x, b.x * w.y + a.x * w.x + c.x * w.z);
    xlate::write(rdram, record, R::z, b.z * w.y + a.z * w.x + c.z * w.z);
    if (t < 1.0f) {
        xlate::write(rdram, t_at, FloatEntry::value, t + xlate::read(rdram, kPathStep.at(i), FloatEntry::value));
    }
    // Placed: this frame stood it on the path's end point.
    ctx->r2 = t >= 1.0f ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A365C, 0x19C, func_800A365C);

namespace {
constexpr int16_t kSlideA1 = 0xBB3;
constexpr int16_t kSlideA2 = 0xBB5;
constexpr int16_t kSlideB1 = 0xBB4;
constexpr int16_t kSlideB2 = 0xBB8;
} // namespace

// Moves a record by the distance its slide animation lists for the current frame. Two animations
// share each table, and for any other animation the record stays where it is.
extern "C" void func_800A5F00(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x28);
    const uint32_t record = arg(ctx, 0);
    const int16_t id = xlate::read(rdram, record, R::animation);
    uint32_t table = 0;
    if (id == kSlideA1 || id == kSlideA2) {
        table = rom::kSlidesA.address;
    } else if (id == kSlideB1 || id == kSlideB2) {
        table = rom::kSlidesB.address;
    } else {
        return;
    }
    // The frame number indexes the table directly, with no check here, so it must lie within the
    // table's length.
    const float d = xlate::rd_f32(rdram, table + 4 * static_cast<uint32_t>(xlate::read(rdram, record, R::frame)));
    const uint32_t v = stack.at(kRelationSlot);
    // The distance runs along the target side's direction: an entry of 4 moves z by +4 on side 0
    // and by -4 on side 2. A value outside 0 to 3 moves nothing.
    switch (xlate::read(rdram, record, R::target_side)) {
        case 0:
            shift_by(rdram, ctx, record, v, 0.0f, d);
            return;
        case 1:
            shift_by(rdram, ctx, record, v, d, 0.0f);
            return;
        case 2:
            shift_by(rdram, ctx, record, v, 0.0f, -d);
            return;
        case 3:
            shift_by(rdram, ctx, record, v, -d, 0.0f);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A5F00, 0x2E0, func_800A5F00);
