// Angles wrap in 12 bits; conversions to the library sine's unit go through
// double with the half-turn constants of the overlay's data. Headings and
// distances between points lie on the floor plane (x, z) unless a routine
// names an upright plane; y is the height.
#include "game/match/geometry.h"

#include "angle_calls.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "game/system_library/trigonometry.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::read_vec3f;
using engine::Vec3;
using engine::write_vec3f;

namespace {

constexpr int32_t kHalfTurn = 2048;
constexpr int32_t kTurn = 4096;
constexpr int32_t kQuarterTurn = 1024;
constexpr double kHalfTurnUnits = 2048.0;
constexpr int32_t kSectorWidth = 512;
constexpr int32_t kSectorsMask = 7;
// Offsets that make the sector division positive and centre the sectors.
constexpr int32_t kAngleSectorOffset = 6400;
// This is a full turn plus half a sector, 4096 + 256. The angle offset above has another half
// turn, 2048, so the same angle comes out four sectors apart in the two routines.
constexpr int32_t kHeadingSectorOffset = 4352;
constexpr uint32_t kRelationFrame = 0x28;
// The relation takes the 16 bytes from 0x18 to the end of the 0x28 frame, exactly its four 4-byte
// fields.
constexpr uint32_t kRelationSlot = 0x18;

// The float result comes back in f0, not in the value that call returns, so it has to be picked up
// before another call replaces it.
float sine_unit(uint8_t* rdram, xlate_context* ctx, int32_t angle) {
    call(func_8009F73C, rdram, ctx, static_cast<uint32_t>(angle));
    return ctx->f0.fl;
}

float sine(uint8_t* rdram, xlate_context* ctx, float v) {
    ctx->f12.fl = v;
    func_8001C970(rdram, ctx);
    return ctx->f0.fl;
}

float cosine(uint8_t* rdram, xlate_context* ctx, float v) {
    ctx->f12.fl = v;
    func_8001CB30(rdram, ctx);
    return ctx->f0.fl;
}

float planar_length(uint8_t* rdram, xlate_context* ctx, float x, float z) {
    ctx->f12.fl = x;
    ctx->f14.fl = z;
    func_8009F9E0(rdram, ctx);
    return ctx->f0.fl;
}

int32_t absolute(uint8_t* rdram, xlate_context* ctx, int32_t v) {
    return static_cast<int32_t>(call(func_8009F650, rdram, ctx, static_cast<uint32_t>(v)));
}

// The heading from A to B through the planar relation, kept in the
// caller's frame.
int32_t heading_between(uint8_t* rdram, xlate_context* ctx, const xlate::StackFrame& stack, uint32_t a, uint32_t b) {
    // Both callers open a frame of kRelationFrame bytes for this slot; a smaller one would let the
    // relation overwrite the caller's own stack.
    const uint32_t relation = stack.at(kRelationSlot);
    call(func_8009FB94, rdram, ctx, a, b, relation);
    return xlate::read(rdram, relation, PlanarRelation::heading);
}

} // namespace

extern "C" void func_8009F650(uint8_t*, xlate_context* ctx) {
    const auto v = static_cast<int32_t>(arg(ctx, 0));
    // Negating as unsigned avoids signed overflow: the lowest 32-bit value has no positive
    // counterpart and comes back unchanged, still negative.
    ctx->r2 = xlate::n64_reg(v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F650, 0x30, func_8009F650);

extern "C" void func_8009F680(uint8_t*, xlate_context* ctx) {
    const float v = ctx->f12.fl;
    ctx->f0.fl = v < 0.0f ? -v : v;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F680, 0x44, func_8009F680);

extern "C" void func_8009F6C4(uint8_t*, xlate_context* ctx) {
    // The low 12 bits as a signed 12-bit number.
    const uint32_t low = arg(ctx, 0) & static_cast<uint32_t>(kTurn - 1);
    // The result lies in -2048..2047. 3000 becomes -1096, -1 has the low bits 4095 and stays -1,
    // and exactly half a turn, 2048, becomes -2048.
    const int32_t v =
        low >= static_cast<uint32_t>(kHalfTurn) ? static_cast<int32_t>(low) - kTurn : static_cast<int32_t>(low);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(v));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F6C4, 0x28, func_8009F6C4);

// Does nothing and leaves the registers as they were; the registration keeps its address callable.
extern "C" void func_8009F6EC(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F6EC, 0x10, func_8009F6EC);

// Adds two angles and folds the sum: 1800 + 500 = 2300 becomes -1796. Overflow of the 32-bit sum
// does no harm, because 4096 divides the range it wraps by.
extern "C" void func_8009F6FC(uint8_t* rdram, xlate_context* ctx) {
    call(func_8009F6C4, rdram, ctx, arg(ctx, 0) + arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F6FC, 0x40, func_8009F6FC);

// Converts 4096 units to the sine's unit: 2048 gives the stored factor itself and 1024 half of it.
// The angle is not folded first.
extern "C" void func_8009F73C(uint8_t* rdram, xlate_context* ctx) {
    const double angle = static_cast<double>(static_cast<int32_t>(arg(ctx, 0)));
    const double factor = xlate::rd_f64(rdram, rom::kHalfTurnFactor.address);
    ctx->f0.fl = static_cast<float>((angle / kHalfTurnUnits) * factor);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F73C, 0x34, func_8009F73C);

extern "C" void func_8009F770(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F770, 0x10, func_8009F770);

// The way back from the sine's unit, cut toward zero rather than rounded. The result is not folded
// either: an input equal to the divisor gives 2048, not -2048.
extern "C" void func_8009F780(uint8_t* rdram, xlate_context* ctx) {
    const double divisor = xlate::rd_f64(rdram, rom::kHalfTurnDivisor.address);
    const double angle = (static_cast<double>(ctx->f12.fl) / divisor) * kHalfTurnUnits;
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(xlate::trunc_w(angle)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F780, 0x68, func_8009F780);

// Sector 4 is centred on angle 0 and covers -256..255: 255 + 6400 = 6655 still divides to 12, and
// 256 gives 13, sector 5. The angle must not be below -6400, where division toward zero would no
// longer give even sectors.
extern "C" void func_8009F7E8(uint8_t*, xlate_context* ctx) {
    const int32_t a = static_cast<int32_t>(arg(ctx, 0)) + kAngleSectorOffset;
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>((a / kSectorWidth) & kSectorsMask));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F7E8, 0x30, func_8009F7E8);

extern "C" void func_8009F818(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F818, 0x10, func_8009F818);

// Sector of the heading from the first point to the second, with sector 0 centred on heading 0. A
// heading of 1024 gives 5376 / 512 = 10, and the mask leaves 2.
extern "C" void func_8009F828(uint8_t* rdram, xlate_context* ctx) {
    const xlate::StackFrame stack(ctx, kRelationFrame);
    const int32_t h = heading_between(rdram, ctx, stack, arg(ctx, 0), arg(ctx, 1)) + kHeadingSectorOffset;
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>((h / kSectorWidth) & kSectorsMask));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F828, 0x80, func_8009F828);

// Shortest signed turn from the second angle to the first: 2000 and -2000 differ by 4000, which
// becomes -96. One correction is enough only when both angles are already folded. Differences of
// exactly 2048 and -2048 both stay as they are, unlike in func_8009F6C4.
extern "C" void func_8009F8A8(uint8_t*, xlate_context* ctx) {
    int32_t d = static_cast<int32_t>(arg(ctx, 0) - arg(ctx, 1));
    if (d > kHalfTurn) {
        d -= kTurn;
    } else if (d < -kHalfTurn) {
        d += kTurn;
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(d));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F8A8, 0x94, func_8009F8A8);

// Both points are read in full before the write, so the output may be one of the inputs.
extern "C" void func_8009F93C(uint8_t* rdram, xlate_context* ctx) {
    const Vec3 a = read_vec3f(rdram, arg(ctx, 0));
    const Vec3 b = read_vec3f(rdram, arg(ctx, 1));
    write_vec3f(rdram, arg(ctx, 2), {b.x - a.x, b.y - a.y, b.z - a.z});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F93C, 0x4C, func_8009F93C);

// The caller's float arguments go straight through to the library routine, and its answer in f0 is
// moved to f12, where the conversion to 4096 units expects it.
extern "C" void func_8009F988(uint8_t* rdram, xlate_context* ctx) {
    func_80005208(rdram, ctx);
    ctx->f12.fl = ctx->f0.fl;
    func_8009F780(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F988, 0x58, func_8009F988);

// The sum of squares is formed in f12 for the root, whose result in f0 is left as this routine's
// own: 3 and 4 give 25 and then 5.
extern "C" void func_8009F9E0(uint8_t* rdram, xlate_context* ctx) {
    const float x = ctx->f12.fl;
    const float z = ctx->f14.fl;
    ctx->f12.fl = z * z + x * x;
    func_80013BF0(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009F9E0, 0x4C, func_8009F9E0);

// All four inputs are saved first, because the length and heading calls reuse the argument
// registers.
extern "C" void func_8009FA2C(uint8_t* rdram, xlate_context* ctx) {
    const float x = ctx->f12.fl;
    const float z = ctx->f14.fl;
    const uint32_t length_out = arg(ctx, 2);
    const uint32_t heading_out = arg(ctx, 3);
    xlate::wr_f32(rdram, length_out, planar_length(rdram, ctx, x, z));
    xlate::wr_u32(rdram, heading_out, static_cast<uint32_t>(heading_of(rdram, ctx, x, z)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FA2C, 0x68, func_8009FA2C);

// Turns a heading and a length into a floor offset. Heading 0 points along +z and a quarter turn,
// 1024, along +x. Only x and z are written, so y of the output keeps what it had.
extern "C" void func_8009FA94(uint8_t* rdram, xlate_context* ctx) {
    const auto angle = static_cast<int32_t>(arg(ctx, 0));
    const float d = arg_float(ctx, 1);
    const uint32_t out = arg(ctx, 2);
    const float unit = sine_unit(rdram, ctx, angle);
    const float s = sine(rdram, ctx, unit);
    const float c = cosine(rdram, ctx, unit);
    xlate::write(rdram, out, engine::Vec3f::axis, 0, d * s);
    xlate::write(rdram, out, engine::Vec3f::axis, 2, d * c);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FA94, 0x88, func_8009FA94);

// Gives the floor step per frame for covering the way in n frames: from x = 10 to x = 70 in 6
// frames is 10 a frame. With n = 0 the whole difference is returned instead of dividing, and y of
// the output is not written.
extern "C" void func_8009FB1C(uint8_t* rdram, xlate_context* ctx) {
    const Vec3 a = read_vec3f(rdram, arg(ctx, 0));
    const Vec3 b = read_vec3f(rdram, arg(ctx, 1));
    const auto n = static_cast<int16_t>(arg(ctx, 2));
    float x = b.x - a.x;
    float z = b.z - a.z;
    if (n != 0) {
        x = x / static_cast<float>(n);
        z = z / static_cast<float>(n);
    }
    xlate::write(rdram, arg(ctx, 3), engine::Vec3f::axis, 0, x);
    xlate::write(rdram, arg(ctx, 3), engine::Vec3f::axis, 2, z);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FB1C, 0x78, func_8009FB1C);

namespace {

// B - A along two axes, with the length and the angle of that pair taken
// as (x, z); the relation record holds the four in its own order.
struct Relation {
    float first, second, distance;
    int32_t angle;
};

// Shared by the three relation routines, which differ only in the two axes. The values are
// returned rather than written, so a caller without an output record still gets the distance.
Relation relate(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, uint32_t first_axis, uint32_t second_axis) {
    using engine::Vec3f;
    const float first = xlate::read(rdram, b, Vec3f::axis, first_axis) - xlate::read(rdram, a, Vec3f::axis, first_axis);
    const float second =
        xlate::read(rdram, b, Vec3f::axis, second_axis) - xlate::read(rdram, a, Vec3f::axis, second_axis);
    const float distance = planar_length(rdram, ctx, first, second);
    return {first, second, distance, heading_of(rdram, ctx, first, second)};
}

constexpr uint32_t kX = 0;
constexpr uint32_t kY = 1;
constexpr uint32_t kZ = 2;

} // namespace

// A zero output address is allowed and skips the record; the distance is returned in f0 either
// way, which is what the limit tests read.
extern "C" void func_8009FB94(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t out = arg(ctx, 2);
    const Relation r = relate(rdram, ctx, arg(ctx, 0), arg(ctx, 1), kX, kZ);
    if (out != 0) {
        xlate::write(rdram, out, PlanarRelation::dx, r.first);
        xlate::write(rdram, out, PlanarRelation::distance, r.distance);
        xlate::write(rdram, out, PlanarRelation::dz, r.second);
        xlate::write(rdram, out, PlanarRelation::heading, r.angle);
    }
    ctx->f0.fl = r.distance;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FB94, 0xD0, func_8009FB94);

// The upright plane across x: height takes the place of z in both the length and the angle, and
// the depth between the points is ignored.
extern "C" void func_8009FC64(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t out = arg(ctx, 2);
    const Relation r = relate(rdram, ctx, arg(ctx, 0), arg(ctx, 1), kX, kY);
    if (out != 0) {
        xlate::write(rdram, out, UprightRelationXY::dx, r.first);
        xlate::write(rdram, out, UprightRelationXY::dy, r.second);
        xlate::write(rdram, out, UprightRelationXY::distance, r.distance);
        xlate::write(rdram, out, UprightRelationXY::angle, r.angle);
    }
    ctx->f0.fl = r.distance;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FC64, 0xD0, func_8009FC64);

// Here height comes first and z second, so the angle is measured with y in the role of x. The
// three records order their fields differently, and a reader must use the type that matches the
// routine.
extern "C" void func_8009FD34(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t out = arg(ctx, 2);
    const Relation r = relate(rdram, ctx, arg(ctx, 0), arg(ctx, 1), kY, kZ);
    if (out != 0) {
        xlate::write(rdram, out, UprightRelationYZ::distance, r.distance);
        xlate::write(rdram, out, UprightRelationYZ::dy, r.first);
        xlate::write(rdram, out, UprightRelationYZ::dz, r.second);
        xlate::write(rdram, out, UprightRelationYZ::angle, r.angle);
    }
    ctx->f0.fl = r.distance;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FD34, 0xD0, func_8009FD34);

// The limit is taken before the call, which puts the record address in the same argument register.
// A distance equal to the limit counts as within it, and a zero record address passes through as
// "no record".
extern "C" void func_8009FE04(uint8_t* rdram, xlate_context* ctx) {
    const float limit = arg_float(ctx, 2);
    call(func_8009FB94, rdram, ctx, arg(ctx, 0), arg(ctx, 1), arg(ctx, 3));
    ctx->r2 = ctx->f0.fl <= limit ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FE04, 0x74, func_8009FE04);

// The same test in the x-y plane, so points far apart in z can still be within the limit.
extern "C" void func_8009FE78(uint8_t* rdram, xlate_context* ctx) {
    const float limit = arg_float(ctx, 2);
    call(func_8009FC64, rdram, ctx, arg(ctx, 0), arg(ctx, 1), arg(ctx, 3));
    ctx->r2 = ctx->f0.fl <= limit ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FE78, 0x74, func_8009FE78);

extern "C" void func_8009FEEC(uint8_t* rdram, xlate_context* ctx) {
    using R = ParticipantRecord;
    const xlate::StackFrame stack(ctx, kRelationFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t a_point = R::body_points.at(a, kReferencePoint);
    const uint32_t b_point = R::body_points.at(b, kReferencePoint);
    // Positions come from the reference body points, not from the record's own place, while the
    // headings compared below are the records'.
    const int32_t h = heading_between(rdram, ctx, stack, a_point, b_point);
    const int32_t a_off = absolute(rdram, ctx, folded(rdram, ctx, xlate::read(rdram, a, R::heading), h));
    // Exactly one code of each pair is set. With h = 300 and A heading 1500 the difference is
    // 1200, over a quarter turn, so B is behind A; a difference of exactly 1024 still counts as
    // facing.
    uint32_t code = xlate::bits(a_off <= kQuarterTurn ? Facing::a_faces_b : Facing::b_behind_a);
    // B is measured against the opposite direction, from B to A. For h = 300 that is 2348, folded
    // to -1748, so a B heading of -1700 is 48 off and faces A.
    const auto back = static_cast<int32_t>(
        call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(h), static_cast<uint32_t>(kHalfTurn)));
    const int32_t b_off = absolute(rdram, ctx, folded(rdram, ctx, xlate::read(rdram, b, R::heading), back));
    code |= xlate::bits(b_off <= kQuarterTurn ? Facing::b_faces_a : Facing::a_behind_b);
    ctx->r2 = code;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009FEEC, 0x120, func_8009FEEC);

// Places an offset given in a turned frame: its z runs along the heading and its x across it. At
// angle 0 an offset of (0, -77) lands 77 behind the base in z. The output's y is not written, and
// the output may be the base or the offset, as both are read before the first write.
extern "C" void func_800A000C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t base = arg(ctx, 0);
    const uint32_t offset = arg(ctx, 1);
    const auto angle = static_cast<int32_t>(arg(ctx, 2));
    const uint32_t out = arg(ctx, 3);
    const float unit = sine_unit(rdram, ctx, angle);
    const float c = cosine(rdram, ctx, unit);
    const float s = sine(rdram, ctx, unit);
    const Vec3 b = read_vec3f(rdram, base);
    const Vec3 o = read_vec3f(rdram, offset);
    xlate::write(rdram, out, engine::Vec3f::axis, 0, b.x + c * o.x + s * o.z);
    xlate::write(rdram, out, engine::Vec3f::axis, 2, b.z + c * o.z - s * o.x);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A000C, 0xF4, func_800A000C);

namespace {
constexpr uint32_t kReachFrame = 0x48;
constexpr uint32_t kReachOffset = 0x18;
constexpr uint32_t kReachZero = 0x24;
constexpr uint32_t kReachLocal = 0x30;
} // namespace

// Finds how far a fixed outline reaches in the direction of B as seen from A with heading h. The
// distance between A and B does not enter, only the direction, so the two must differ on the floor
// plane.
extern "C" void func_800A0100(uint8_t* rdram, xlate_context* ctx) {
    const xlate::StackFrame stack(ctx, kReachFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const auto h = static_cast<int32_t>(arg(ctx, 2));
    call(func_8009F93C, rdram, ctx, a, b, stack.at(kReachOffset));
    // The offset is turned by -h, which brings it into A's own frame, and the zero base keeps the
    // result a pure direction.
    const int32_t r = folded(rdram, ctx, 0, h);
    write_vec3f(rdram, stack.at(kReachZero), {0.0f, 0.0f, 0.0f});
    call(func_800A000C, rdram, ctx, stack.at(kReachZero), stack.at(kReachOffset), static_cast<uint32_t>(r),
         stack.at(kReachLocal));
    const Vec3 local = read_vec3f(rdram, stack.at(kReachLocal));
    // With x = 0 and z not 0 the slope is infinite, x2 becomes 0 and z2 becomes term 3, so a
    // direction straight along z needs no case of its own.
    const float m = local.z / local.x;
    const float m2 = m * m;
    const auto term = [&](uint32_t i) { return xlate::rd_f64(rdram, rom::kReachTerms.address + 8 * i); };
    const auto x2 = static_cast<float>(term(1) / (static_cast<double>(m2) + term(0)));
    // x2 and z2 are squared coordinates with x2 / term 2 + z2 / term 3 = 1, a point on an ellipse;
    // the root of their sum is its distance from the centre, left in f0.
    const auto z2 = static_cast<float>((1.0 - static_cast<double>(x2) / term(2)) * term(3));
    ctx->f12.fl = x2 + z2;
    func_80013BF0(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0100, 0x120, func_800A0100);

// Weights of three neighbouring control points of a quadratic B-spline for t from 0 to 1; they add
// up to 1. t = 0 gives 0.5, 0.5, 0, t = 0.5 gives 0.125, 0.75, 0.125 and t = 1 gives 0, 0.5, 0.5,
// so one segment ends with the weights the next begins with.
extern "C" void func_800A0220(uint8_t* rdram, xlate_context* ctx) {
    const float t = ctx->f12.fl;
    const uint32_t out = arg(ctx, 1);
    const double u = 1.0 - static_cast<double>(t);
    write_vec3f(rdram, out,
                {static_cast<float>(u * u * 0.5), static_cast<float>(u * static_cast<double>(t) + 0.5),
                 static_cast<float>(static_cast<double>(t * t) * 0.5)});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0220, 0xB4, func_800A0220);
