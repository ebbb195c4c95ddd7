// Health, its ceiling and recovery, the meter with its full and empty
// states, and the five attributes of a participant record.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A04F0(uint8_t* rdram, xlate_context* ctx); // (record, k) v0 attribute k, 50 while full
void func_800A0544(uint8_t* rdram, xlate_context* ctx); // (record, k, delta) attribute k += delta, not below 0
void func_800A0594(uint8_t* rdram, xlate_context* ctx); // (record) v0 health, the ceiling while full
void func_800A05E0(uint8_t* rdram, xlate_context* ctx); // (record, delta, HealthChange)
void func_800A06F8(uint8_t* rdram, xlate_context* ctx); // (record, RecoveryMode)
void func_800A0860(uint8_t* rdram, xlate_context* ctx); // (record, delta) meter, held to 0..100
void func_800A08D4(uint8_t* rdram, xlate_context* ctx); // (record, MeterStep) v0 full timer for kind 4
void func_800A0C9C(uint8_t* rdram, xlate_context* ctx); // (index, meter out, time out) v0 hit flash
}

namespace brx::match {

// The modes of a health change: a hit records its amount, a reset clears
// it, anything else (the recovery) leaves it.
enum class HealthChange : uint32_t { hit = 0, recovery = 1, reset_last_hit = 2 };
enum class RecoveryMode : uint32_t { reset = 0, count = 1 };
// The kinds of a meter state step.
enum class MeterStep : uint32_t { reset = 0, standing = 1, timers = 2, shorten_full = 3, full_time_left = 4 };

} // namespace brx::match
