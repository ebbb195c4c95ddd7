// The short transition handlers: each plays its animation at step 0 and
// waits at step 1 for it to run out, with an end test of its own (the own
// move 0x7F ends on the frame with exactly one frame left, the rise plays a
// second animation first). A step a handler does not know does nothing.
#include "game/match/transition_handlers.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/move_selection.h"
#include "game/match/moves/edge_push.h"
#include "game/match/moves/standing_movement.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "moves/move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using R = ParticipantRecord;

namespace {

constexpr int16_t kStandingAction = 1;
constexpr int16_t kMovementAction = 3;
constexpr int16_t kWalkingStep = 2;
constexpr int16_t kOwnMove = 0x7F;
constexpr int16_t kSides = 4;
constexpr uint32_t kEntryReset = 0;
constexpr uint32_t kApart = 2; // the contact separation pushes away from each one in contact
constexpr uint32_t kRegionPoints = 2;
constexpr uint32_t kAllPoints = 0xFFFFE;
constexpr uint16_t kShortWalkIntent = xlate::bits(MovementIntent::corner_window) |
                                      xlate::bits(MovementIntent::short_walk_40) |
                                      xlate::bits(MovementIntent::short_walk_80);

uint32_t handler_record(const uint8_t* rdram) {
    return xlate::read(rdram, kCurrentWords.address, CurrentWords::current_copy);
}

int32_t side_heading(const uint8_t* rdram, int16_t side) {
    return static_cast<int32_t>(xlate::rd_u32(rdram, rom::kSideHeadings.address + 4 * side));
}

void separate(uint8_t* rdram, xlate_context* ctx, uint32_t record, float divisor, uint32_t points) {
    call(func_800A4170, rdram, ctx, record, 0, widened(-1), kApart);
    call(func_800A46F0, rdram, ctx, record, float_word(divisor), 0, points);
}

} // namespace

// The edge turn: the participant turns on the edge zone to face the target
// side (flag A turn side set) or the side after it, then stands.
extern "C" void func_800A86FC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handler_record(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            play_animation(rdram, ctx, cur, has_flag(rdram, cur, FlagsA::turn_side) ? 0xD22 : 0xD23, 0);
            advance(rdram, cur);
            [[fallthrough]];
        case 1: {
            if (!run_out(rdram, cur)) {
                return;
            }
            call(func_800B9664, rdram, ctx, cur, 0, 0, kEntryReset);
            int16_t k = xlate::read(rdram, cur, R::target_side);
            if (!has_flag(rdram, cur, FlagsA::turn_side)) {
                k = static_cast<int16_t>((k + 1) & (kSides - 1));
            }
            xlate::write(rdram, cur, R::heading, side_heading(rdram, k));
            play_animation(rdram, ctx, cur, 0xD07, 1);
            call(func_800A54B0, rdram, ctx, cur, kStandingAction);
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A86FC, 0x190, func_800A86FC);

// The turn back: on the edge zone the participant faces its own side first.
extern "C" void func_800A9580(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handler_record(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            if (has_flag(rdram, cur, FlagsB::edge_zone)) {
                xlate::write(rdram, cur, R::heading, side_heading(rdram, xlate::read(rdram, cur, R::arena_side)));
                play_animation(rdram, ctx, cur, 0xD34, 1);
            } else {
                const bool other = has_flag(rdram, cur, FlagsB::quarter_turn_off) ||
                                   has_ability(rdram, cur, Abilities::turn_back_variant);
                play_animation(rdram, ctx, cur, other ? 0xCDF : 0xCDE, 1);
            }
            advance(rdram, cur);
            [[fallthrough]];
        case 1:
            separate(rdram, ctx, cur, 2.0f, kRegionPoints);
            if (run_out(rdram, cur)) {
                call(func_800A553C, rdram, ctx, cur, kStandingAction);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A9580, 0x1B0, func_800A9580);

// The own move 0x7F: its first step's animation, ended on its last frame.
extern "C" void func_800A9730(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handler_record(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            call(func_800A63F8, rdram, ctx, cur, index_of(rdram, cur), kOwnMove);
            play_animation(rdram, ctx, cur, static_cast<int16_t>(call(func_800A2400, rdram, ctx, cur, 0)), 1);
            advance(rdram, cur);
            return;
        case 1:
            call(func_800A46F0, rdram, ctx, cur, float_word(1.0f), 0, kAllPoints);
            if (last_frame(rdram, cur)) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A9730, 0x128, func_800A9730);

// A pose held until its animation has run out.
extern "C" void func_800A9880(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handler_record(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            play_animation(rdram, ctx, cur, 0xD24, 0);
            advance(rdram, cur);
            return;
        case 1:
            if (run_out(rdram, cur)) {
                call(func_800A553C, rdram, ctx, cur, kStandingAction);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A9880, 0xC0, func_800A9880);

// The short walk: a walk with the corner intent bits that hands over to the
// movement state's walking step, with the walking-blocked bit cleared so
// the walk goes on there.
extern "C" void func_800AAFC0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handler_record(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            play_animation(rdram, ctx, cur, 0xB6F, 1);
            xlate::write(rdram, cur, R::movement_intent,
                         static_cast<uint16_t>(xlate::read(rdram, cur, R::movement_intent) | kShortWalkIntent));
            xlate::write(rdram, kEdgeCrossings.at(index_of(rdram, cur)), HalfEntry::value, int16_t{0});
            xlate::write(rdram, cur, R::step_counter, int16_t{0});
            advance(rdram, cur);
            [[fallthrough]];
        case 1: {
            xlate::write(rdram, cur, R::step_counter,
                         static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) + 1));
            const uint16_t held = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
            call(func_800B7A60, rdram, ctx, cur, held, 1);
            if (!run_out(rdram, cur)) {
                return;
            }
            xlate::write(rdram, cur, R::movement_intent,
                         static_cast<uint16_t>(xlate::read(rdram, cur, R::movement_intent) &
                                               ~xlate::bits(MovementIntent::short_walk_80)));
            call(func_800A553C, rdram, ctx, cur, kMovementAction);
            set_step(rdram, cur, kWalkingStep);
            change_flags(rdram, cur, flag_b(FlagsB::walking_blocked), 0);
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AAFC0, 0x188, func_800AAFC0);

// The two-part rise: a second animation once the first has run out.
extern "C" void func_800ACBD8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = handler_record(rdram);
    const uint16_t step = step_of(rdram, cur);
    if (step == 0) {
        play_animation(rdram, ctx, cur, 0xC15, 1);
        advance(rdram, cur);
        return;
    }
    if (step > 2) {
        return;
    }
    separate(rdram, ctx, cur, 2.0f, kAllPoints);
    if (!run_out(rdram, cur)) {
        return;
    }
    if (step == 1) {
        play_animation(rdram, ctx, cur, 0xC16, 1);
        set_step(rdram, cur, 2);
        return;
    }
    end_move(rdram, ctx, cur);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800ACBD8, 0x164, func_800ACBD8);
