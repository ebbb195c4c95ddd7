// Health stays between 0 and its ceiling; the meter between 0 and 100 and,
// once a standing step finds it at an end, freezes in the full or empty
// state until that state's timer runs out, then restarts from 50. In the
// full state attributes read 50 and health reads as the ceiling.
#include "game/match/health_meter.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/participant_records.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

// Given out in place of the stored attribute while the full flag is set; the stored bytes keep
// their own values meanwhile.
constexpr int8_t kFullAttribute = 50;
constexpr int16_t kMeterFull = 100;
// A meter at 100 whose full flag is not set yet is reported as 99, so a readout of 100 means the
// full state itself.
constexpr int16_t kMeterShownBelowFull = 99;
constexpr int16_t kMeterRestart = 50;
constexpr int16_t kDriftLow = 30;
constexpr int16_t kDriftFrames = 120;
constexpr int16_t kEmptyFrames = 300;
constexpr int16_t kFullFrames = 900;
constexpr int16_t kFullShortening = 60;
constexpr int16_t kRecoveryPeriod = 60;
constexpr int16_t kSpecialRecoveryPeriod = 90;
// Either flag freezes the meter: while one is set, both the drift and func_800A0860 leave the
// value alone.
constexpr uint32_t kMeterStates = xlate::bits(FlagsB::meter_full) | xlate::bits(FlagsB::meter_empty);
// Cleared as a pair when the full timer runs out, so the pose flag goes with the state it belongs
// to.
constexpr uint32_t kFullState = xlate::bits(FlagsB::meter_full) | xlate::bits(FlagsB::meter_full_pose);

bool meter_full(const uint8_t* rdram, uint32_t r) {
    return has_flag(rdram, r, FlagsB::meter_full);
}

// A per-participant halfword of the record's index.
template <typename B>
int16_t entry(const uint8_t* rdram, B block, uint32_t r) {
    return xlate::read(rdram, block.at(static_cast<uint32_t>(xlate::read(rdram, r, R::index))), HalfEntry::value);
}
template <typename B>
void set_entry(uint8_t* rdram, B block, uint32_t r, int32_t v) {
    // The value is cut to a halfword here. The countdowns below test the same cut value, so the
    // test agrees with what was stored.
    xlate::write(rdram, block.at(static_cast<uint32_t>(xlate::read(rdram, r, R::index))), HalfEntry::value,
                 static_cast<int16_t>(v));
}

// The caller names the flags to clear and reloads its own state timer. The drift timer is reloaded
// here, so the first drift after a restart is a whole 120 standing steps away.
void restart_meter(uint8_t* rdram, uint32_t r, uint32_t cleared) {
    change_flags_b(rdram, r, cleared, 0);
    xlate::write(rdram, r, R::meter, kMeterRestart);
    set_entry(rdram, kMeterDriftTimer, r, kDriftFrames);
}

// Toward 50: one down from above, two up from 31..49, three up from 30 or less.
int16_t drifted(int16_t m) {
    // The step of two can overshoot by one and is then pulled back: 30 goes to 33, 35 and so on up
    // to 49, then 51, then 50, where it rests.
    if (m > kMeterRestart) {
        return static_cast<int16_t>(m - 1);
    }
    if (m == kMeterRestart) {
        return m;
    }
    return static_cast<int16_t>(m + (m > kDriftLow ? 2 : 3));
}

// This is where the full and empty flags get set. Setting one does not load its timer: that was
// done by the reset step or when the previous state of that kind ended, so a reset must come
// before the first use.
void standing_step(uint8_t* rdram, uint32_t r) {
    if ((xlate::read(rdram, r, R::flags_b) & kMeterStates) != 0) {
        return;
    }
    const int16_t m = xlate::read(rdram, r, R::meter);
    if (m >= kMeterFull) {
        change_flags_b(rdram, r, 0, xlate::bits(FlagsB::meter_full));
    } else if (m <= 0) {
        change_flags_b(rdram, r, 0, xlate::bits(FlagsB::meter_empty));
    } else {
        // The countdown runs just while the meter is between 1 and 99 and no state is set. Loaded
        // with 120, it reaches 0 on the 120th such step, moves the meter once and reloads.
        const int32_t t = entry(rdram, kMeterDriftTimer, r) - 1;
        set_entry(rdram, kMeterDriftTimer, r, t);
        if (static_cast<int16_t>(t) <= 0) {
            set_entry(rdram, kMeterDriftTimer, r, kDriftFrames);
            xlate::write(rdram, r, R::meter, drifted(m));
        }
    }
}

void timers_step(uint8_t* rdram, uint32_t r) {
    if (meter_full(rdram, r)) {
        const int32_t t = entry(rdram, kMeterFullTimer, r) - 1;
        set_entry(rdram, kMeterFullTimer, r, t);
        // Tested with <= because shortening can take the timer below zero: 30 less 60 is -30, the
        // next step makes it -31, and the state ends there.
        if (static_cast<int16_t>(t) <= 0) {
            restart_meter(rdram, r, kFullState);
            // Reloaded now for the next full state, since standing_step sets the flag without
            // touching the timer.
            set_entry(rdram, kMeterFullTimer, r, kFullFrames);
        }
    }
    if (has_flag(rdram, r, FlagsB::meter_empty)) {
        const int32_t t = entry(rdram, kMeterEmptyTimer, r) - 1;
        set_entry(rdram, kMeterEmptyTimer, r, t);
        if (static_cast<int16_t>(t) <= 0) {
            restart_meter(rdram, r, xlate::bits(FlagsB::meter_empty));
            set_entry(rdram, kMeterEmptyTimer, r, kEmptyFrames);
        }
    }
}

} // namespace

// The index is sign-extended from a halfword and not range-checked here. The full state masks the
// stored attribute just for readers that come through this function; code reading the record
// directly sees the worn value.
extern "C" void func_800A04F0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const auto k = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 1)));
    const int8_t v = meter_full(rdram, r) ? kFullAttribute : xlate::read(rdram, r, R::attributes, k);
    ctx->r2 = xlate::n64_reg(widened(v));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A04F0, 0x54, func_800A04F0);

// Works on the stored attribute even in the full state, so wear taken then shows once the state
// ends. Only the low end is bounded: 5 with a change of -8 is stored as 0.
extern "C" void func_800A0544(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const auto k = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 1)));
    const auto delta = static_cast<int8_t>(arg(ctx, 2));
    auto v = static_cast<int8_t>(xlate::read(rdram, r, R::attributes, k) + delta);
    if (v < 0) {
        v = 0;
    }
    xlate::write(rdram, r, R::attributes, k, v);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0544, 0x50, func_800A0544);

// Stored health is not raised by the full state, so the earlier figure comes back when the state
// ends.
extern "C" void func_800A0594(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const int16_t v =
        meter_full(rdram, r) ? xlate::read(rdram, r, R::health_ceiling) : xlate::read(rdram, r, R::health);
    ctx->r2 = xlate::n64_reg(widened(v));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0594, 0x4C, func_800A0594);

// The ceiling is applied before the floor, so the result is not negative whatever the ceiling
// holds. With health 120 and a ceiling of 128, a change of 20 gives 140 and is stored as 128.
extern "C" void func_800A05E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const auto delta = static_cast<int16_t>(arg(ctx, 1));
    const auto mode = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 2)));
    auto h = static_cast<int16_t>(xlate::read(rdram, r, R::health) + delta);
    const int16_t ceiling = xlate::read(rdram, r, R::health_ceiling);
    if (ceiling < h) {
        h = ceiling;
    }
    if (h <= 0) {
        h = 0;
    }
    xlate::write(rdram, r, R::health, h);
    if (mode == xlate::bits(HealthChange::hit)) {
        // Records the size of the change asked for, not the health actually lost: a hit of -40 on
        // health 10 leaves 0 and notes 40. Modes other than these two keep the earlier amount.
        set_entry(rdram, kLastHitAmount, r, delta < 0 ? -delta : delta);
    } else if (mode == xlate::bits(HealthChange::reset_last_hit)) {
        set_entry(rdram, kLastHitAmount, r, 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A05E0, 0x118, func_800A05E0);

// Counts calls in count mode and pays out the profile's recovery amount each time the period is
// reached. Reset mode drops the progress made so far; other modes change nothing.
extern "C" void func_800A06F8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const auto mode = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 1)));
    if (mode == xlate::bits(RecoveryMode::reset)) {
        set_entry(rdram, kRecoveryCounter, r, 0);
        return;
    }
    if (mode != xlate::bits(RecoveryMode::count)) {
        return;
    }
    const int32_t counter = entry(rdram, kRecoveryCounter, r) + 1;
    set_entry(rdram, kRecoveryCounter, r, counter);
    const uint32_t profile = xlate::read(rdram, r, R::profile);
    const bool special = has_flag(rdram, r, FlagsB::special_condition);
    const int16_t period = special ? kSpecialRecoveryPeriod : kRecoveryPeriod;
    const int8_t amount = special ? xlate::read(rdram, profile, ProfileBlock::special_recovery)
                                  : xlate::read(rdram, profile, ProfileBlock::recovery);
    // One counter serves both periods, so it can already be past 60 when the special condition
    // ends. At 75 the next call makes it 76, which pays out at once instead of missing the mark.
    if (static_cast<int16_t>(counter) >= period) {
        set_entry(rdram, kRecoveryCounter, r, 0);
        // Goes through the common health change, so recovery stops at the current ceiling, which
        // hits may have lowered.
        call(func_800A05E0, rdram, ctx, r, widened(amount), xlate::bits(HealthChange::recovery));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A06F8, 0x168, func_800A06F8);

// A change arriving during the full or empty state is dropped, not saved up. Reaching an end, as
// 95 plus 10 does at 100, sets no flag: until the next standing step a further change can still
// move the meter away.
extern "C" void func_800A0860(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const auto delta = static_cast<int16_t>(arg(ctx, 1));
    if ((xlate::read(rdram, r, R::flags_b) & kMeterStates) != 0) {
        return;
    }
    auto m = static_cast<int16_t>(xlate::read(rdram, r, R::meter) + delta);
    if (m >= kMeterFull) {
        m = kMeterFull;
    } else if (m <= 0) {
        m = 0;
    }
    xlate::write(rdram, r, R::meter, m);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0860, 0x74, func_800A0860);

// One entry point for the work on the three timers, chosen by the second argument. The result is 0
// for each step but the full-time query. The reset step loads the timers and leaves the meter's
// value and flags as they are.
extern "C" void func_800A08D4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    int32_t result = 0;
    switch (static_cast<MeterStep>(arg(ctx, 1))) {
        case MeterStep::reset:
            set_entry(rdram, kMeterDriftTimer, r, kDriftFrames);
            set_entry(rdram, kMeterFullTimer, r, kFullFrames);
            set_entry(rdram, kMeterEmptyTimer, r, kEmptyFrames);
            break;
        case MeterStep::standing:
            standing_step(rdram, r);
            break;
        case MeterStep::timers:
            timers_step(rdram, r);
            break;
        case MeterStep::shorten_full:
            // Guarded so that a timer waiting for a later full state stays whole. The state does
            // not end here even if the timer drops below zero; the next timers step ends it.
            if (meter_full(rdram, r)) {
                set_entry(rdram, kMeterFullTimer, r, entry(rdram, kMeterFullTimer, r) - kFullShortening);
            }
            break;
        case MeterStep::full_time_left:
            result = entry(rdram, kMeterFullTimer, r);
            break;
        default:
            break;
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A08D4, 0x3C8, func_800A08D4);

// Takes a participant's index, unlike the functions above, which take the record's address, and
// writes two halfwords to the addresses given.
extern "C" void func_800A0C9C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = kParticipantRecords.at(static_cast<uint32_t>(static_cast<int8_t>(arg(ctx, 0))));
    const uint32_t meter_out = arg(ctx, 1);
    const uint32_t time_out = arg(ctx, 2);
    if (meter_full(rdram, r)) {
        xlate::wr_u16(rdram, meter_out, static_cast<uint16_t>(kMeterFull));
        const uint32_t left = call(func_800A08D4, rdram, ctx, r, xlate::bits(MeterStep::full_time_left));
        xlate::wr_u16(rdram, time_out, static_cast<uint16_t>(left));
    } else {
        const int16_t m = xlate::read(rdram, r, R::meter);
        xlate::wr_u16(rdram, meter_out, static_cast<uint16_t>(m >= kMeterFull ? kMeterShownBelowFull : m));
        xlate::wr_u16(rdram, time_out, 0);
    }
    // Written last because the full-time query above uses r2 for its own result.
    ctx->r2 = (xlate::read(rdram, r, R::flags_a) & xlate::bits(FlagsA::took_part_in_hit)) != 0 ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0C9C, 0x194, func_800A0C9C);
