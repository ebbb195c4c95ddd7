// The downed-participant push: every other participant lying within 66.0 of
// the mover, and not excluded by the caller's masks, takes the caller's
// reaction word without damage and leaves for action 0x56, in index order.
//
// The zone bits of flags B double as the end posture here: `edge_zone` is a
// participant lying down.
#include "game/match/moves/downed_push.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr float kReach = 66.0f;
constexpr int16_t kPushedAction = 0x56;

bool pushed(uint8_t* rdram, xlate_context* ctx, uint32_t mover, uint32_t r, uint32_t mask_a, uint32_t mask_b) {
    if (!has_flag(rdram, r, FlagsB::edge_zone)) {
        return false;
    }
    if ((xlate::read(rdram, r, R::flags_b) & mask_b) != 0 || (xlate::read(rdram, r, R::flags_a) & mask_a) != 0) {
        return false;
    }
    return call(func_8009FE04, rdram, ctx, R::body_points.at(mover, kReferencePoint),
                R::body_points.at(r, kReferencePoint), float_word(kReach), 0) != 0;
}

} // namespace

extern "C" void func_800CA83C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t word = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t mover = arg(ctx, 0);
    const uint32_t mask_a = arg(ctx, 2);
    const uint32_t mask_b = arg(ctx, 3);
    const uint32_t own = index_of(rdram, mover);
    for (uint32_t i = 0; i < kParticipants; i++) {
        if (i == own || !present(rdram, i)) {
            continue;
        }
        const uint32_t r = record_of(i);
        if (pushed(rdram, ctx, mover, r, mask_a, mask_b)) {
            xlate::write(rdram, r, R::hit_descriptor, word | xlate::bits(HitDescriptor::no_damage));
            call(func_800A5594, rdram, ctx, r, kPushedAction);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CA83C, 0x174, func_800CA83C);
