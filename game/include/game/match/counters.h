// Struggles decided by mashing the function buttons against a countdown, and
// the direction pad's bits as four-way, eight-way and diagonal codes.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A3B40(uint8_t* rdram, xlate_context* ctx);    // (record, pressed, PressMode) v0 PressResult or count
void func_800A3DE8(uint8_t* rdram, xlate_context* ctx);    // (record, pressed) v0 1 when the countdown is below 0
void func_800A3E8C_s3(uint8_t* rdram, xlate_context* ctx); // (record, pressed, keep) v0 1 run out and not kept
void func_800A3EFC(uint8_t* rdram, xlate_context* ctx);    // (record, pressed, keep) the same, under pressure
void func_800A3FA4(uint8_t* rdram, xlate_context* ctx);    // (bits) v0 four-way code 0..3, -1 none
void func_800A4000(uint8_t* rdram, xlate_context* ctx);    // does nothing
void func_800A4010(uint8_t* rdram, xlate_context* ctx);    // (bits) v0 eight-way code 1..8, 0 none
void func_800A40EC(uint8_t* rdram, xlate_context* ctx);    // (bits) v0 diagonal code 0..3, -1 none
void func_800A4158(uint8_t* rdram, xlate_context* ctx);    // does nothing
}

namespace brx::match {
enum class PressMode : uint32_t { reset = 0, toward_target = 1, second_count = 2, read_second = 3 };
enum class PressResult : uint32_t { none = 0, target_reached = 1, counting = 2, target_zero = 3 };
} // namespace brx::match
