// The thrown path's target by the mover's action: a point at a distance and
// angle from a centre (another participant, or the point of an arena side),
// or the mover's own point moved onto a line of its side. The mover first
// stands on its body point 1; each frame then moves it by an equal share in
// single precision and turns it by the truncated share of the heading.
#include "game/match/moves/thrown_path.h"

#include <optional>

#include "../participant_state.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/cpu_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

// The frame holds three vectors of three floats, 12 bytes each, at 0x18, 0x24 and 0x30. The last
// ends at 0x3C, so all of them fit below 0x48.
constexpr uint32_t kSetUpFrame = 0x48;
constexpr uint32_t kOffset = 0x18;
constexpr uint32_t kCentre = 0x24;
constexpr uint32_t kTarget = 0x30;

constexpr int32_t kHalfTurn = 0x800;
// Together these four bits are the mask 0x0F00 with which the charged strike in strikes.cpp stores
// the held directions.
constexpr uint16_t kUp = 0x800;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint16_t kRight = 0x100;
// +0x350: action 0x45 takes its distance from the chained move.
constexpr int16_t kChainedDistance = 0x8;
constexpr int16_t kReferenceStep = 7;
constexpr int16_t kSideStep = 2;
// +0x28: action 0x56 ends on the first heading table.
constexpr uint32_t kFirstTable = 0x800;
constexpr float kSteeredLine = 125.0f;

struct Point {
    float x, z;
};

// A centred path is a distance along an angle from its point; a direct one
// ends on the point itself.
struct Path {
    // The frames divide both the way and the turn. Distance and angle are read only for a centred
    // path; a direct one carries zeros there.
    int16_t frames;
    bool centred;
    Point point;
    float distance;
    int32_t angle;
    int32_t heading;
};

Point body_point(const uint8_t* rdram, uint32_t record) {
    const uint32_t p = R::body_points.at(record, kReferencePoint);
    return {xlate::read(rdram, p, BodyPoint::x), xlate::read(rdram, p, BodyPoint::z)};
}

Point position(const uint8_t* rdram, uint32_t record) {
    return {xlate::read(rdram, record, R::x), xlate::read(rdram, record, R::z)};
}

// The tables read by a side the game's code does not check against their
// four entries: any halfword side stays inside RDRAM from them.
static_assert(handlers::any_index_inside_rdram(rom::kCornerPoints) &&
              handlers::any_index_inside_rdram(rom::kThrowTurns) &&
              handlers::any_index_inside_rdram(rom::kThrowHeadings) &&
              handlers::any_index_inside_rdram(rom::kDiagonalHeadings) &&
              handlers::any_index_inside_rdram(rom::kSideHeadings));

int32_t side_word(const uint8_t* rdram, const rom::RomData& table, int16_t side) {
    return xlate::rd_s32(rdram, handlers::table_entry(table, side));
}

int16_t side_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, R::target_side);
}

Path around(uint8_t* rdram, xlate_context* ctx, int16_t frames, Point centre, float distance, uint32_t reference) {
    const int32_t heading = xlate::read(rdram, reference, R::heading);
    // The target lies along the reference's own heading. The mover's final heading is built from
    // that heading and a half turn, so that it ends up looking back at the reference.
    const auto facing = static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, heading, kHalfTurn));
    return {frames, true, centre, distance, heading, facing};
}

// Here angle and final heading both come from tables by side, so the result does not depend on
// where any participant faces.
Path around_side(const uint8_t* rdram, int16_t frames, int16_t side, float distance) {
    const uint32_t c = handlers::table_entry(rom::kCornerPoints, side);
    const Point centre{xlate::read(rdram, c, CornerPoint::x), xlate::read(rdram, c, CornerPoint::z)};
    return {frames,
            true,
            centre,
            distance,
            side_word(rdram, rom::kThrowTurns, side),
            side_word(rdram, rom::kThrowHeadings, side)};
}

// The own point with its side's coordinate set to that side's line: z on
// sides 0 and 2, x on 1 and 3; any other side keeps the point.
Path onto_line(Point own, int16_t frames, int16_t side, const float (&lines)[4], int32_t heading) {
    Point p = own;
    switch (side) {
        case 0:
        case 2:
            p.z = lines[side];
            break;
        case 1:
        case 3:
            p.x = lines[side];
            break;
        default:
            break;
    }
    return {frames, false, p, 0.0f, 0, heading};
}

Path onto_line(Point own, int16_t frames, int16_t side, float line, int32_t heading) {
    // The sign follows the side: with 173, side 0 sets z to 173, side 1 sets x to 173, side 2 sets
    // z to -173 and side 3 sets x to -173. The other coordinate stays the mover's own.
    const float lines[4] = {line, line, -line, -line};
    return onto_line(own, frames, side, lines, heading);
}

// Actions 0x0C and 0x0E: the held directions push the target out to a line
// beside the own point, tested in order on the point in double precision.
Point steered(const uint8_t* rdram, uint32_t mover, int16_t side, Point own) {
    const uint16_t w = xlate::read(rdram, kHeldDirections.at(index_of(rdram, mover)), HeldDirections::directions);
    const auto threshold = [rdram](uint32_t i) {
        return xlate::rd_f64(rdram, rom::kSteeringThresholds.address + rom::kSteeringThresholds.element_size * i);
    };
    const auto x = static_cast<double>(own.x);
    const auto z = static_cast<double>(own.z);
    Point p = own;
    // Each side steers along one axis only: x on sides 0 and 2, z on 1 and 3. Any other side
    // returns the own point.
    if (side == 0 || side == 2) {
        if ((w & kLeft) != 0 && x < threshold(0)) {
            p.x = -kSteeredLine;
        }
        // Both tests read the own coordinate, not the one just written. With both bits held and
        // both tests met, the later one wins, here the positive line.
        if ((w & kRight) != 0 && x > threshold(1)) {
            p.x = kSteeredLine;
        }
    } else if (side == 1 || side == 3) {
        if ((w & kDown) != 0 && z < threshold(2)) {
            p.z = -kSteeredLine;
        }
        if ((w & kUp) != 0 && z > threshold(3)) {
            p.z = kSteeredLine;
        }
    }
    return p;
}

// Action 0x45 around the reference's body point 1 with the chained move's
// distance; any other chained move keeps 130.
float chained_distance(uint8_t k) {
    // The ranges include both ends and leave gaps: 0x3A gives 73.5, 0x3B and 0x3C fall through to
    // 130, and 0x3D gives 53.5.
    if (k >= 0x88 && k <= 0x90) {
        return 100.0f;
    }
    if (k >= 1 && k <= 0x3A) {
        return 73.5f;
    }
    if (k >= 0x3D && k <= 0x47) {
        return 53.5f;
    }
    return 130.0f;
}

Path thrown_aside(uint8_t* rdram, xlate_context* ctx, uint32_t mover, uint32_t reference) {
    const bool chained = (xlate::read(rdram, mover, R::action_scratch) & kChainedDistance) != 0;
    const uint8_t k = xlate::read(rdram, R::move.at(mover), MoveParameters::kind);
    // Step 7 uses body point 1 with or without a chained move. A chained move of 0 on that step
    // matches no range and keeps 130; on other steps 0 counts as no chained move, and the centre
    // is the reference's position.
    if (xlate::read(rdram, mover, R::step) == kReferenceStep || (chained && k != 0)) {
        const float distance = chained ? chained_distance(k) : 130.0f;
        return around(rdram, ctx, 6, body_point(rdram, reference), distance, reference);
    }
    return around(rdram, ctx, 6, position(rdram, reference), 130.0f, reference);
}

// Reads the records without writing to them, so its caller can still give up with the mover
// unchanged. The side and the own point are taken up front, though only some of the actions use
// them.
std::optional<Path> choose(uint8_t* rdram, xlate_context* ctx, uint32_t mover, uint32_t reference) {
    const int16_t side = side_of(rdram, mover);
    const Point own = body_point(rdram, mover);
    const auto a = [rdram, side](const rom::RomData& table) { return side_word(rdram, table, side); };
    switch (xlate::read(rdram, mover, R::action)) {
        case 0x09:
            return around_side(rdram, 8, side, xlate::rd_f32(rdram, rom::kThrowSideDistances.address));
        case 0x0C:
        case 0x0E:
            return Path{
                static_cast<int16_t>(xlate::read(rdram, R::play.at(mover), engine::AnimPlayRecord::frame_count)),
                false,
                steered(rdram, mover, side, own),
                0.0f,
                0,
                xlate::read(rdram, mover, R::heading)};
        case 0x45:
            return thrown_aside(rdram, ctx, mover, reference);
        case 0x49:
            return around(rdram, ctx, 6, body_point(rdram, reference), 80.0f, reference);
        case 0x52:
            return around(rdram, ctx, 6, position(rdram, reference), 100.0f, reference);
        case 0x54:
            return onto_line(own, 6, side, 173.0f, a(rom::kDiagonalHeadings));
        case 0x55: {
            float lines[4] = {};
            if (side >= 0 && side <= 3) {
                // Only the entry of the mover's side is filled, as onto_line reads no other. The
                // range test keeps the index inside the array; a side beyond it reads no line at
                // all.
                lines[side] = xlate::rd_f32(rdram, handlers::table_entry(rom::kThrowSideTargets, side));
            }
            return onto_line(own, 6, side, lines, a(rom::kSideHeadings));
        }
        case 0x56: {
            const bool first = (xlate::read(rdram, mover, R::hit_descriptor) & kFirstTable) != 0;
            return onto_line(own, 6, side, 174.0f, a(first ? rom::kDiagonalHeadings : rom::kSideHeadings));
        }
        case 0x58:
            return onto_line(own, 7, side, 183.0f, a(rom::kDiagonalHeadings));
        case 0x6D:
            return around_side(
                rdram, 10, side,
                xlate::rd_f32(rdram, rom::kThrowSideDistances.address + rom::kThrowSideDistances.element_size));
        case 0x6F:
            return onto_line(own, 6, side, 442.0f, a(rom::kDiagonalHeadings));
        case 0x72: {
            const Point centre = body_point(rdram, reference);
            // Both branches use the same centre, distance and frame count. Before step 2 the angle
            // comes from the reference's heading; from step 2 on it comes from the tables, by the
            // reference's side and not the mover's.
            if (xlate::read(rdram, mover, R::step) < kSideStep) {
                return around(rdram, ctx, 8, centre, 80.0f, reference);
            }
            const int16_t r = side_of(rdram, reference);
            return Path{8,
                        true,
                        centre,
                        80.0f,
                        side_word(rdram, rom::kThrowTurns, r),
                        side_word(rdram, rom::kThrowHeadings, r)};
        }
        default:
            return std::nullopt;
    }
}

} // namespace

// Sets up the path that func_800D7CD4 then walks: shift, turn and frame count all go into the
// mover's record. With no path for the action nothing is written, and an earlier path stays in
// place.
extern "C" void func_800D6EA0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    const uint32_t mover = arg(ctx, 0);
    const uint32_t reference = arg(ctx, 1);
    const std::optional<Path> path = choose(rdram, ctx, mover, reference);
    if (!path) {
        static bool reported = false;
        moves::report_once(reported, "[brx] thrown path: action 0x%X has no path; nothing set\n",
                           xlate::read(rdram, mover, R::action));
        return;
    }
    // Has to come after choose and before the shares: it puts the mover on its body point 1, and
    // the way to the target is measured from that new position.
    call(func_800A581C, rdram, ctx, mover);
    const uint32_t target = stack.at(kTarget);
    if (path->centred) {
        engine::write_vec3f(rdram, stack.at(kCentre), {path->point.x, 0.0f, path->point.z});
        // The distance is laid along z and then turned by the angle about the centre, so an angle
        // of 0 puts the target straight along z from it.
        engine::write_vec3f(rdram, stack.at(kOffset), {0.0f, 0.0f, path->distance});
        call(func_800A000C, rdram, ctx, stack.at(kCentre), stack.at(kOffset), static_cast<uint32_t>(path->angle),
             target);
    } else {
        engine::write_vec3f(rdram, target, {path->point.x, 0.0f, path->point.z});
    }
    if (path->frames == 0) {
        // Nothing to divide by: the path stands still and ends on its first step.
        static bool reported = false;
        moves::report_once(reported, "[brx] thrown path: action 0x%X has 0 frames; no step\n",
                           xlate::read(rdram, mover, R::action));
        xlate::write(rdram, mover, R::shift_x, 0.0f);
        xlate::write(rdram, mover, R::shift_z, 0.0f);
        xlate::write(rdram, mover, R::path_turn, 0);
    } else {
        // Each frame's share goes to the vector at shift_x: a target 60 units away over 6 frames
        // gives 10 a frame.
        call(func_8009FB1C, rdram, ctx, xlate::address_of(mover, R::x), target, static_cast<uint32_t>(path->frames),
             xlate::address_of(mover, R::shift_x));
        const auto turn = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(path->heading),
                                                    static_cast<uint32_t>(xlate::read(rdram, mover, R::heading))));
        // Integer division drops the rest towards zero: a turn of 100 over 6 frames gives 16 a
        // frame, 96 in all, so the heading can end a few units short.
        xlate::write(rdram, mover, R::path_turn, turn / path->frames);
    }
    xlate::write(rdram, mover, R::step_counter, path->frames);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D6EA0, 0xE34, func_800D6EA0);

// Takes one step of the path and returns 1 in r2 on the last. After a setup of 6 frames, calls one
// to five return 0 and the sixth moves the mover and returns 1.
extern "C" void func_800D7CD4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t mover = arg(ctx, 0);
    const uint32_t carried = arg(ctx, 1);
    const uint32_t step = xlate::address_of(mover, R::shift_x);
    if (xlate::read(rdram, mover, R::step_counter) > 0) {
        call(func_800A2490, rdram, ctx, mover, step);
        // A carried participant is optional, with 0 for none. It shares the mover's shift but not
        // its turn: only the mover's heading is written.
        if (carried != 0) {
            call(func_800A2490, rdram, ctx, carried, step);
        }
        const int32_t heading = xlate::read(rdram, mover, R::heading);
        const int32_t turn = xlate::read(rdram, mover, R::path_turn);
        xlate::write(rdram, mover, R::heading,
                     static_cast<int32_t>(
                         call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(heading), static_cast<uint32_t>(turn))));
    }
    // Counts down even when nothing was moved, so a path of 0 frames goes to -1 and reports its
    // end on the first call.
    const auto left = static_cast<int16_t>(xlate::read(rdram, mover, R::step_counter) - 1);
    xlate::write(rdram, mover, R::step_counter, left);
    ctx->r2 = left <= 0 ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D7CD4, 0xEC, func_800D7CD4);
