// The edge run: a participant outside on the floor that reaches an opponent
// inside or on the edge zone pairs with it as the attacker (107) and the
// victim (108), the attacker's contact descriptor copied to the victim. Both
// glide in six frames to places at the arena edge that the sides they stand
// on and the descriptor fix, turning to a side heading, then play the move
// out: the attacker rests, the victim takes the hit of a common move and
// falls.
#include "game/match/edge_run_pairs.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/geometry.h"
#include "game/match/moves/setup_routines.h"
#include "game/match/outcomes.h"
#include "game/match/placement.h"
#include "game/match/placement_records.h"
#include "game/rom_data.h"
#include "moves/move_frame.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using engine::Vec3f;
using D = ContactDescriptor;
using R = ParticipantRecord;

namespace {

constexpr int16_t kAttackerAction = 107;
constexpr int16_t kGlideFrames = 6;
constexpr int32_t kHalfTurn = 2048;
constexpr float kVictimLine = 190.0f;
constexpr float kBehindVictim = -77.0f;
constexpr float kCorrectionDivisor = 2.0f;
// The attacker's body box is kept from this animation frame on.
constexpr int16_t kLastFrameUncorrected = 43;
constexpr uint32_t kGlide = 3;
constexpr uint32_t kTurnOnly = 2;
constexpr uint32_t kSetUpFrame = 0x38;
constexpr uint32_t kTargetSlot = 0x18;
constexpr uint32_t kOffsetSlot = 0x28;
constexpr uint32_t kX = 0;
constexpr uint32_t kZ = 2;

bool has(uint32_t w, D bit) {
    return (w & xlate::bits(bit)) != 0;
}
int16_t side_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::arena_side);
}
int32_t side_heading(const uint8_t* rdram, int16_t side) {
    return handlers::heading_of(rdram, rom::kSideHeadings, side);
}
uint32_t heading_word(const uint8_t* rdram) {
    return xlate::address_of(kPlacementSlots.at(current_index(rdram)), PlacementSlot::heading);
}

// A point of the record's body point 1 with the coordinate of `side`
// replaced: z for sides 0 and 2, x for 1 and 3; any other side keeps both.
void point_on_line(uint8_t* rdram, uint32_t record, int16_t side, const float lines[4], uint32_t out) {
    const uint32_t p1 = R::body_points.at(record, kReferencePoint);
    float x = xlate::read(rdram, p1, BodyPoint::x);
    float z = xlate::read(rdram, p1, BodyPoint::z);
    if (side == 0 || side == 2) {
        z = lines[side];
    } else if (side == 1 || side == 3) {
        x = lines[side];
    }
    xlate::write(rdram, out, Vec3f::axis, kX, x);
    xlate::write(rdram, out, Vec3f::axis, kZ, z);
}

struct Glide {
    int16_t animation;
    uint32_t mode;
};

// The attacker, by its own descriptor: behind a victim on the edge zone, or
// on its own side's edge level with a victim inside.
Glide attacker_glide(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p, uint32_t o, uint32_t h) {
    const uint32_t w = xlate::read(rdram, p, R::contact_descriptor);
    const uint32_t target = stack.at(kTargetSlot);
    Glide g{};
    if (has(w, D::outside_to_edge)) {
        const int32_t e = side_heading(rdram, side_of(rdram, o));
        const uint32_t offset = stack.at(kOffsetSlot);
        xlate::write(rdram, offset, Vec3f::axis, kX, 0.0f);
        xlate::write(rdram, offset, Vec3f::axis, kZ, kBehindVictim);
        call(func_800A000C, rdram, ctx, xlate::address_of(o, R::x), offset, static_cast<uint32_t>(e), target);
        xlate::wr_u32(rdram, h, static_cast<uint32_t>(e));
        g.animation = has(w, D::edge_run_variant) ? 0xD40 : 0xD36;
    } else {
        float lines[4];
        for (uint32_t k = 0; k < 4; k++) {
            lines[k] = xlate::rd_f32(rdram, rom::kEdgeRunLines.address + 4 * k);
        }
        point_on_line(rdram, o, side_of(rdram, p), lines, target);
        xlate::wr_u32(rdram, h, static_cast<uint32_t>(side_heading(rdram, side_of(rdram, p))));
        g.animation = has(w, D::from_behind) ? 0xD3E : 0xD38;
    }
    call(func_800A57D8, rdram, ctx, p, target, kGlideFrames);
    g.mode = kGlide;
    return g;
}

// The victim, by the attacker's descriptor: on the edge zone it only turns
// to its own side's heading; inside it glides onto the line of the
// attacker's side, facing that side's heading or its opposite.
Glide victim_glide(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p, uint32_t o, uint32_t h) {
    const uint32_t w = xlate::read(rdram, o, R::contact_descriptor);
    Glide g{};
    if (has(w, D::outside_to_edge)) {
        xlate::write(rdram, p, R::shift_x, 0.0f);
        xlate::write(rdram, p, R::shift_z, 0.0f);
        xlate::wr_u32(rdram, h, static_cast<uint32_t>(side_heading(rdram, side_of(rdram, p))));
        g.animation = has(w, D::edge_run_variant) ? 0xD41 : 0xD37;
        g.mode = kTurnOnly;
        return g;
    }
    const uint32_t target = stack.at(kTargetSlot);
    const float lines[4] = {kVictimLine, kVictimLine, -kVictimLine, -kVictimLine};
    point_on_line(rdram, p, side_of(rdram, o), lines, target);
    const int32_t e = side_heading(rdram, side_of(rdram, o));
    if (has(w, D::from_behind)) {
        xlate::wr_u32(rdram, h, static_cast<uint32_t>(e));
        g.animation = 0xD3F;
    } else {
        xlate::wr_u32(rdram, h, call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(e), kHalfTurn));
        g.animation = 0xD39;
    }
    call(func_800A57D8, rdram, ctx, p, target, kGlideFrames);
    g.mode = kGlide;
    return g;
}

// Steps 0 and 1 of both members: the set-up with the first glide frame, then
// the glide until the frame that sets the final heading.
void set_up_and_glide(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    const uint32_t h = heading_word(rdram);
    if (step_of(rdram, cur) == 0) {
        call(func_800C4CC8, rdram, ctx, cur, opp, h);
        set_step(rdram, cur, 1);
    }
    if (call(func_800C515C, rdram, ctx, cur, xlate::rd_u32(rdram, h)) == 1) {
        set_step(rdram, cur, 2);
    }
}

// The victim's common move by the animation its set-up chose; 0 for any
// other, which that set-up never plays.
int16_t victim_move(int16_t animation) {
    switch (animation) {
        case 0xD37:
        case 0xD41:
            return 30;
        case 0xD39:
            return 31;
        case 0xD3F:
            return 32;
        default:
            return 0;
    }
}

} // namespace

extern "C" void func_800C4CC8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    const uint32_t h = arg(ctx, 2);
    const Glide g = xlate::read(rdram, p, R::action) == kAttackerAction ? attacker_glide(rdram, ctx, stack, p, o, h)
                                                                        : victim_glide(rdram, ctx, stack, p, o, h);
    handlers::play(rdram, ctx, p, g.animation, g.mode);
    const auto difference = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, xlate::rd_u32(rdram, h),
                                                      static_cast<uint32_t>(xlate::read(rdram, p, R::heading))));
    xlate::write(rdram, p, R::path_turn, difference / kGlideFrames);
    xlate::write(rdram, p, R::step_counter, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C4CC8, 0x494, func_800C4CC8);

extern "C" void func_800AFB54(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = current(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
        case 1:
            set_up_and_glide(rdram, ctx, cur, opponent(rdram));
            return;
        case 2:
            if (xlate::read(rdram, cur, R::frame) > kLastFrameUncorrected) {
                handlers::correct_box(rdram, ctx, cur, kCorrectionDivisor, handlers::kAllPoints);
            }
            if (run_out(rdram, cur)) {
                let_go(rdram, cur);
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AFB54, 0x1BC, func_800AFB54);

extern "C" void func_800AFD10(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = current(rdram);
    const uint32_t opp = opponent(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
        case 1:
            set_up_and_glide(rdram, ctx, cur, opp);
            return;
        case 2: {
            if (!run_out(rdram, cur)) {
                return;
            }
            const int16_t k = victim_move(animation_of(rdram, cur));
            if (k != 0) {
                countered(rdram, ctx, cur, opp, k);
            } else {
                static bool reported = false;
                if (!reported) {
                    reported = true;
                    std::fprintf(stderr, "[brx] edge run: the victim's animation 0x%X has no move; no hit\n",
                                 static_cast<unsigned>(static_cast<uint16_t>(animation_of(rdram, cur))));
                }
            }
            call(func_800A1C98, rdram, ctx, cur);
            call(func_800A7944, rdram, ctx, cur);
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AFD10, 0x1EC, func_800AFD10);
