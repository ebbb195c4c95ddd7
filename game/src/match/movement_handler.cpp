// The movement state as one step machine: 0 plans the walk and starts the
// turn, 1 turns, 2 walks and 3 stops. The standing movement steps do the
// work of each phase; this handler sequences them and plays the turn, walk
// and stop animations, the edge zone's mirrored by the turning side.
#include "game/match/movement_handler.h"

#include "angle_calls.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/moves/permission.h"
#include "game/match/moves/standing_movement.h"
#include "game/match/participant_records.h"
#include "moves/move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using R = ParticipantRecord;
using G = MatchGlobals;

namespace {

constexpr int16_t kStandingAction = 1;
constexpr uint32_t kStopAbilities = xlate::bits(Abilities::result_family_2) | xlate::bits(Abilities::turn_back_variant);
constexpr uint32_t kRegionPoints = 2;
// The run step's fifth argument, the stick, goes on the stack.
constexpr uint32_t kMovementFrame = kCallFrame + 8;

struct Frame {
    uint8_t* rdram;
    xlate_context* ctx;
    const StackFrame& stack;
    uint32_t cur, opp, target;
    uint16_t held;
};

bool on_edge(const Frame& f) {
    return has_flag(f.rdram, f.cur, FlagsB::edge_zone);
}
// The edge zone's animations come in two mirrored ids, by the turning side.
int16_t mirrored(const Frame& f, int16_t with_side, int16_t without) {
    return has_flag(f.rdram, f.cur, FlagsA::turn_side) ? with_side : without;
}
void play(const Frame& f, int16_t id, uint32_t mode) {
    play_animation(f.rdram, f.ctx, f.cur, id, mode);
}
bool animation_runs(const Frame& f) {
    return xlate::read(f.rdram, f.cur, R::frames_left) > 0;
}
int32_t heading(const Frame& f) {
    return xlate::read(f.rdram, f.cur, R::heading);
}
int32_t target_heading(const Frame& f) {
    return xlate::read(f.rdram, f.target, WordEntry::value);
}
uint32_t shift_vector(const Frame& f) {
    return xlate::address_of(f.cur, R::shift_x);
}
void play_walk(const Frame& f) {
    if (on_edge(f)) {
        play(f, mirrored(f, 0xD16, 0xD17), 0);
    } else {
        play(f, 0xB6C, 1);
    }
}

// Step 0: plan, then the turn animation and the turn per frame of it. With
// no frames left (an id that was already running and has run out) the turn
// per frame is 0 rather than a division by zero; the heading is set to the
// target when the turn ends in any case.
bool start(const Frame& f) {
    if (call(func_800B7430, f.rdram, f.ctx, f.cur, f.held, f.target) != 0) {
        call(func_800A54B0, f.rdram, f.ctx, f.cur, kStandingAction);
        return false;
    }
    if (on_edge(f)) {
        play(f, mirrored(f, 0xD18, 0xD19), 0);
    } else {
        play(f, 0xB6D, 1);
    }
    const int32_t d = folded(f.rdram, f.ctx, target_heading(f), heading(f));
    const int16_t frames = xlate::read(f.rdram, f.cur, R::frames_left);
    xlate::write(f.rdram, f.cur, R::path_turn, frames > 0 ? d / frames : 0);
    set_step(f.rdram, f.cur, 1);
    return true;
}

void turning(const Frame& f) {
    if (animation_runs(f)) {
        if (has_flag(f.rdram, f.cur, FlagsB::inside) || has_flag(f.rdram, f.cur, FlagsB::outside)) {
            const int32_t turn = xlate::read(f.rdram, f.cur, R::path_turn);
            xlate::write(f.rdram, f.cur, R::heading, wrapped_sum(f.rdram, f.ctx, heading(f), turn));
        }
        call(func_800B7A60, f.rdram, f.ctx, f.cur, f.held, 0);
        return;
    }
    xlate::write(f.rdram, f.cur, R::heading, target_heading(f));
    if (!on_edge(f)) {
        run_again(f.rdram, f.cur);
    } else {
        play(f, mirrored(f, 0xD16, 0xD17), 0);
        call(func_800A2490, f.rdram, f.ctx, f.cur, shift_vector(f));
        call(func_800A46F0, f.rdram, f.ctx, f.cur, float_word(1.0f), 0, kRegionPoints);
    }
    set_step(f.rdram, f.cur, 2);
}

// A corner walk aims at its corner point afresh every frame.
void aim_at_corner(const Frame& f) {
    const int16_t corner = xlate::read(f.rdram, f.cur, R::target_side);
    const auto h = call(func_800A28D4, f.rdram, f.ctx, f.cur, widened(corner));
    xlate::write(f.rdram, f.cur, R::heading, static_cast<int32_t>(h));
    call(func_800A2574, f.rdram, f.ctx, f.cur, 0, static_cast<uint32_t>(StepKind::run));
    const float length = f.ctx->f0.fl;
    call(func_8009FA94, f.rdram, f.ctx, h, float_word(length), shift_vector(f));
}

void walking(const Frame& f) {
    if (call(func_800DD368, f.rdram, f.ctx, f.cur) != 0) {
        set_step(f.rdram, f.cur, 3);
        return;
    }
    play_walk(f);
    if (has_flag(f.rdram, f.cur, MovementIntent::to_corner)) {
        aim_at_corner(f);
    }
    if (call(func_800B7A60, f.rdram, f.ctx, f.cur, f.held, 1) != 0) {
        return;
    }
    f.stack.set_argument(f.rdram, 0, xlate::read(f.rdram, kMatchGlobals.address, G::command_stick));
    call(func_800B87DC, f.rdram, f.ctx, f.cur, f.opp, f.held,
         xlate::read(f.rdram, kMatchGlobals.address, G::command_pressed));
    if (has_flag(f.rdram, f.cur, FlagsB::walking_blocked)) {
        set_step(f.rdram, f.cur, 3);
    }
}

void stopping(const Frame& f) {
    call(func_800A4170, f.rdram, f.ctx, f.cur, 0, widened(-1), static_cast<uint32_t>(SeparationMode::away));
    call(func_800A46F0, f.rdram, f.ctx, f.cur, float_word(1.0f), 0, kRegionPoints);
    if (on_edge(f)) {
        play(f, mirrored(f, 0xD1A, 0xD1B), 0);
        if (!animation_runs(f)) {
            call(func_800A553C, f.rdram, f.ctx, f.cur, kRestAction);
        }
        return;
    }
    play(f, (abilities(f.rdram, f.cur) & kStopAbilities) != 0 ? 0xB73 : 0xB6E, 1);
    if (!animation_runs(f)) {
        end_move(f.rdram, f.ctx, f.cur);
    }
}

} // namespace

extern "C" void func_800A888C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kMovementFrame);
    const uint32_t i = static_cast<uint8_t>(xlate::read(rdram, kCurrentIndex.address, CurrentIndex::index));
    const Frame f{rdram,
                  ctx,
                  stack,
                  xlate::read(rdram, kCurrentWords.address, CurrentWords::current_copy),
                  xlate::read(rdram, kCurrentWords.address, CurrentWords::opponent_copy),
                  kStandingTargetHeading.at(i),
                  xlate::read(rdram, kMatchGlobals.address, G::command_held)};
    change_flags(rdram, f.cur, 0, flag_b(FlagsB::moving));
    switch (step_of(rdram, f.cur)) {
        case 0:
            if (!start(f)) {
                return;
            }
            [[fallthrough]];
        case 1:
            turning(f);
            return;
        case 2:
            walking(f);
            return;
        case 3:
            stopping(f);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A888C, 0x708, func_800A888C);
