// Under the teams rule only the active participants, and those whose side
// has someone outside the ring, act freely; a waiting participant belongs on
// one of its side's two arena sides. The counters here time how long one
// stays out of place, how long one is active, and what health it came in
// with, which the CPU weighs before it hands over to its partner.
#include "game/match/moves/permission.h"

#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::MatchTypeA;
using engine::MatchTypeB;
using R = ParticipantRecord;

namespace {

// Action 9 counts from its step 4 on, wherever the participant stands.
constexpr int16_t kCountedAction = 9;
constexpr int16_t kCountedFromStep = 4;
constexpr int16_t kMostOutOfPlaceFrames = 210;
constexpr int32_t kMostHealthLost = 50;
constexpr int16_t kMostActiveFrames = 2700;
constexpr uint32_t kHandOverChance = 250;

// Someone of the match, the record asked about included, is active outside.
bool someone_active_outside(const uint8_t* rdram) {
    const uint32_t wanted = xlate::bits(FlagsB::active) | xlate::bits(FlagsB::outside);
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t b = xlate::read(rdram, record_of(i), R::flags_b);
        if (present(rdram, i) && (b & xlate::bits(FlagsB::eliminated)) == 0 && (b & wanted) == wanted) {
            return true;
        }
    }
    return false;
}

bool permitted(const uint8_t* rdram, uint32_t record) {
    if (!rule_a(rdram, MatchTypeA::teams) || rule_b(rdram, MatchTypeB::all_four_active)) {
        return true;
    }
    if (has_flag(rdram, record, FlagsB::active)) {
        return true;
    }
    if ((xlate::read(rdram, record, R::partner_flags_a) & xlate::bits(FlagsA::query_bit_10)) != 0) {
        return true;
    }
    return someone_active_outside(rdram);
}

// A waiting participant on one of its side's two arena sides.
bool waiting_in_place(const uint8_t* rdram, uint32_t record) {
    if (!has_flag(rdram, record, FlagsB::edge_zone)) {
        return false;
    }
    const uint32_t side = (index_of(rdram, record) & 0x2) != 0 ? 1 : 0;
    const int16_t at = xlate::read(rdram, record, R::arena_side);
    const uint32_t entry = rom::kWaitingSides.address + 4 * side;
    return at == static_cast<int16_t>(xlate::rd_u16(rdram, entry)) ||
           at == static_cast<int16_t>(xlate::rd_u16(rdram, entry + 2));
}

uint32_t roll_hand_over(uint8_t* rdram, xlate_context* ctx) {
    return call(func_800A0410, rdram, ctx, kHandOverChance);
}

} // namespace

extern "C" void func_800DD200(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = permitted(rdram, arg(ctx, 0)) ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DD200, 0x168, func_800DD200);

extern "C" void func_800DD368(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t out_of_place = xlate::bits(FlagsA::count_steps);
    if (call(func_800DD200, rdram, ctx, record) != 0) {
        change_flags_a(rdram, record, out_of_place, 0);
        ctx->r2 = 0;
        return;
    }
    const bool counted = xlate::read(rdram, record, R::action) == kCountedAction &&
                         xlate::read(rdram, record, R::step) >= kCountedFromStep;
    if (!counted && waiting_in_place(rdram, record)) {
        change_flags_a(rdram, record, out_of_place, 0);
        ctx->r2 = 0;
        return;
    }
    change_flags_a(rdram, record, 0, out_of_place);
    ctx->r2 = has_flag(rdram, record, FlagsA::steps_exceeded) ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DD368, 0x280, func_800DD368);

extern "C" void func_800DD5E8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint32_t counter = kStepCount.at(index_of(rdram, record));
    if (has_flag(rdram, record, FlagsA::count_steps)) {
        const auto frames = static_cast<int16_t>(xlate::read(rdram, counter, HalfEntry::value) + 1);
        xlate::write(rdram, counter, HalfEntry::value, frames);
        if (frames > kMostOutOfPlaceFrames) {
            change_flags_a(rdram, record, 0, xlate::bits(FlagsA::steps_exceeded));
        }
        return;
    }
    change_flags_a(rdram, record, xlate::bits(FlagsA::steps_exceeded), 0);
    xlate::write(rdram, counter, HalfEntry::value, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DD5E8, 0xDC, func_800DD5E8);

extern "C" void func_800DD6C4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    if (!teams_rule(rdram) || !has_flag(rdram, record, FlagsB::active)) {
        return;
    }
    const uint32_t counter = kActiveFrames.at(index_of(rdram, record));
    const auto frames = static_cast<int16_t>(xlate::read(rdram, counter, HalfEntry::value) + 1);
    xlate::write(rdram, counter, HalfEntry::value, frames);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DD6C4, 0x88, func_800DD6C4);

extern "C" void func_800DD74C(uint8_t* rdram, xlate_context*) {
    for (uint32_t i = 0; i < kParticipants; i++) {
        xlate::write(rdram, kStartHealth.at(i), HalfEntry::value, xlate::read(rdram, record_of(i), R::health));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DD74C, 0x6C, func_800DD74C);

extern "C" void func_800DD7B8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    if (!has_flag(rdram, record, FlagsB::inside) || !teams_rule(rdram)) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t i = index_of(rdram, record);
    const int32_t lost =
        xlate::read(rdram, kStartHealth.at(i), HalfEntry::value) - xlate::read(rdram, record, R::health);
    if (lost > kMostHealthLost || lost < -kMostHealthLost) {
        ctx->r2 = xlate::n64_reg(roll_hand_over(rdram, ctx));
        return;
    }
    // The game asks the partner's index byte, not its slot code; an empty
    // record never waits at the edge, so both readings agree.
    const uint32_t partner = record_of(i ^ 1);
    if (xlate::read(rdram, kActiveFrames.at(i), HalfEntry::value) > kMostActiveFrames &&
        xlate::read(rdram, partner, R::index) != -1 && has_flag(rdram, partner, FlagsB::edge_zone)) {
        ctx->r2 = xlate::n64_reg(roll_hand_over(rdram, ctx));
        return;
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DD7B8, 0x1B8, func_800DD7B8);
