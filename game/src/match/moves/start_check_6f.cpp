// Action 0x6F starts from the standing handler when the participant is
// outside, presses for it and does not carry an object already, with a
// direction that the approach step, the pad and the eight-way code's mask
// all share; the four-way code of that direction goes with the action.
#include "game/match/moves/start_check_6f.h"
#include "game/match/counters.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr uint16_t kPressed = 0x0008;
constexpr int16_t kPickUp = 0x6F;

// The bits the eight-way code allows; a code past the table allows none.
uint16_t allowed(const uint8_t* rdram, uint32_t code) {
    const rom::RomData& masks = rom::kEightWayDirectionMasks;
    return code < masks.count ? xlate::rd_u16(rdram, masks.address + masks.element_size * code) : uint16_t{0};
}

} // namespace

extern "C" void func_800D84A4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const auto held = static_cast<uint16_t>(arg(ctx, 1));
    const auto pressed = static_cast<uint16_t>(arg(ctx, 2));
    const auto directions = static_cast<uint16_t>(arg(ctx, 3));
    if (!has_flag(rdram, record, FlagsB::outside) || (pressed & kPressed) == 0 ||
        has_flag(rdram, moves::current(rdram), FlagsA::carrying_object)) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t code = call(func_800A4010, rdram, ctx, directions);
    if ((directions & held & allowed(rdram, code)) == 0) {
        ctx->r2 = 0;
        return;
    }
    const auto side = static_cast<int16_t>(call(func_800A3FA4, rdram, ctx, directions));
    xlate::write(rdram, record, R::target_side, side);
    call(func_800A553C, rdram, ctx, record, kPickUp);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D84A4, 0x104, func_800D84A4);
