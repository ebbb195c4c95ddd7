// The strike memory's reset at match start, the body-point radii from the
// extents of the participant's model nodes, and one frame of the six-frame
// approach of a hold's entry.
#include "game/match/moves/setup_routines.h"

#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/match/arena_positions.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::BoneRecord;
using engine::CharacterBones;
using R = ParticipantRecord;

namespace {

constexpr uint32_t kStrikeKinds = 8;
constexpr float kUnlearnedReach = 150.0f;
constexpr int16_t kUnlearnedFirstFrame = 15;
// Point 0 is left out, so its radius is not written here.
constexpr uint32_t kFirstRadius = 1;
constexpr uint32_t kLastRadius = 19;
constexpr uint32_t kX = 0;
constexpr uint32_t kZ = 2;
// A divisor, despite its name: the extent is divided by 2.0.
constexpr double kHalf = 2.0;
constexpr int16_t kApproachFrames = 6;

// The argument and the result pass through the float registers f12 and f0, so the result must be
// read before another call.
float absolute(uint8_t* rdram, xlate_context* ctx, float value) {
    ctx->f12.fl = value;
    func_8009F680(rdram, ctx);
    return ctx->f0.fl;
}

// Half of the larger horizontal extent of the node's box; the height, component 1, is ignored.
// Extents of 12 in x and 20 in z give a radius of 10.
float radius(uint8_t* rdram, xlate_context* ctx, uint32_t node) {
    const float dx =
        absolute(rdram, ctx,
                 xlate::read(rdram, node, BoneRecord::box_min, kX) - xlate::read(rdram, node, BoneRecord::box_max, kX));
    const float dz =
        absolute(rdram, ctx,
                 xlate::read(rdram, node, BoneRecord::box_min, kZ) - xlate::read(rdram, node, BoneRecord::box_max, kZ));
    return static_cast<float>(static_cast<double>(dx <= dz ? dz : dx) / kHalf);
}

} // namespace

// Puts all eight strike entries of one participant back to the starting reach and frame, with no
// samples. The index is the argument's low byte taken as signed, and it is not checked against the
// number of participants.
extern "C" void func_800C95E0(uint8_t* rdram, xlate_context* ctx) {
    const auto i = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(arg(ctx, 0))));
    const uint32_t memory = kStatistics.at(i);
    for (uint32_t k = 0; k < kStrikeKinds; k++) {
        const uint32_t entry = ParticipantStatistics::entries.at(memory, k);
        xlate::write(rdram, entry, StatisticsEntry::reach, kUnlearnedReach);
        xlate::write(rdram, entry, StatisticsEntry::first_active_frame, kUnlearnedFirstFrame);
        xlate::write(rdram, entry, StatisticsEntry::samples, int16_t{0});
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C95E0, 0xA0, func_800C95E0);

// Bone, scale and radius share the index k, from 1 to 19, so the three tables must keep the same
// order.
extern "C" void func_800C9680(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t i = index_of(rdram, arg(ctx, 0));
    const uint32_t bones = engine::kCharacterBones.at(i);
    const uint32_t row = kBodyPointRadii.at(i);
    for (uint32_t k = kFirstRadius; k <= kLastRadius; k++) {
        const float r = radius(rdram, ctx, CharacterBones::bones.at(bones, k));
        const float scale = xlate::rd_f32(rdram, rom::kBodyPointScales.address + 4 * k);
        xlate::write(rdram, row, BodyPointRadii::radius, k, r * scale);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C9680, 0x238, func_800C9680);

// Returns 0 for a frame that moved and 1 once the approach is over. With the counter starting at
// 0, six calls move and the seventh sets the heading. The counter is not reset here, so a new
// approach needs it cleared first.
extern "C" void func_800C515C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const auto heading = static_cast<int32_t>(arg(ctx, 1));
    if (xlate::read(rdram, record, R::step_counter) >= kApproachFrames) {
        // The exact heading replaces the sum of the six turns, so an error gathered on the way
        // does not remain.
        xlate::write(rdram, record, R::heading, heading);
        ctx->r2 = 1;
        return;
    }
    call(func_800A2490, rdram, ctx, record, xlate::address_of(record, R::shift_x));
    const int32_t turned = static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, xlate::read(rdram, record, R::heading),
                                                     xlate::read(rdram, record, R::path_turn)));
    xlate::write(rdram, record, R::heading, turned);
    const auto frames = static_cast<int16_t>(xlate::read(rdram, record, R::step_counter) + 1);
    xlate::write(rdram, record, R::step_counter, frames);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800C515C, 0xB4, func_800C515C);
