// The compiler's 64-bit integer routines that the game's code calls for
// division, remainder, multiplication and shifts. Operands arrive as high and
// low words (a0:a1, a2:a3); results leave as v0 (high) and v1 (low).
//
// The game's routines divide without checking the divisor; on the host a
// zero divisor gives quotient 0 and the dividend as the remainder, as the
// OS-call wrappers of the same operations do.
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/traps.h"

using namespace brx;

namespace {

// Where the game's division and modulo keep their `break` for the most
// negative value divided by -1.
constexpr uint32_t kDivisionOverflowBreak = 0x800135D0;
constexpr uint32_t kModuloOverflowBreak = 0x800136C0;
constexpr int64_t kMostNegative = INT64_MIN;

uint64_t first_operand(const xlate_context* ctx) {
    return arg64(ctx, 0);
}

uint64_t second_operand(const xlate_context* ctx) {
    return arg64(ctx, 2);
}

unsigned shift_count(const xlate_context* ctx) {
    return arg(ctx, 3) & 63;
}

uint64_t unsigned_quotient(uint64_t dividend, uint64_t divisor) {
    return divisor == 0 ? 0 : dividend / divisor;
}

uint64_t unsigned_remainder(uint64_t dividend, uint64_t divisor) {
    return divisor == 0 ? dividend : dividend % divisor;
}

} // namespace

// Unsigned shift right by the second operand's low six bits.
extern "C" void func_80013480(uint8_t*, xlate_context* ctx) {
    set_result64(ctx, first_operand(ctx) >> shift_count(ctx));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013480, 0x2C, func_80013480);

// Unsigned remainder.
extern "C" void func_800134AC(uint8_t*, xlate_context* ctx) {
    set_result64(ctx, unsigned_remainder(first_operand(ctx), second_operand(ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800134AC, 0x3C, func_800134AC);

// Unsigned division; the front end's only 64-bit division.
extern "C" void func_800134E8(uint8_t*, xlate_context* ctx) {
    set_result64(ctx, unsigned_quotient(first_operand(ctx), second_operand(ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800134E8, 0x3C, func_800134E8);

// Shift left by the second operand's low six bits.
extern "C" void func_80013524(uint8_t*, xlate_context* ctx) {
    set_result64(ctx, first_operand(ctx) << shift_count(ctx));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013524, 0x2C, func_80013524);

// The first operand is taken as unsigned, which makes the whole remainder
// unsigned.
extern "C" void func_80013550(uint8_t*, xlate_context* ctx) {
    set_result64(ctx, unsigned_remainder(first_operand(ctx), second_operand(ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013550, 0x3C, func_80013550);

// Signed division, truncated towards zero; the game's one signed 64-bit
// division.
extern "C" void func_8001358C(uint8_t*, xlate_context* ctx) {
    const int64_t dividend = static_cast<int64_t>(first_operand(ctx));
    const int64_t divisor = static_cast<int64_t>(second_operand(ctx));
    int64_t quotient = 0;
    if (divisor != 0) {
        if (divisor == -1 && dividend == kMostNegative) {
            xlate::do_break(kDivisionOverflowBreak);
        }
        quotient = dividend / divisor;
    }
    set_result64(ctx, static_cast<uint64_t>(quotient));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001358C, 0x5C, func_8001358C);

// Multiplication, the low 64 bits of the product; used by the front end.
extern "C" void func_800135E8(uint8_t*, xlate_context* ctx) {
    set_result64(ctx, first_operand(ctx) * second_operand(ctx));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800135E8, 0x30, func_800135E8);

// Division by a halfword: the divisor is the low half of the fifth argument's
// stack word, read signed and widened with its sign before an unsigned
// division. Quotient and remainder go to the doublewords at a0 and a1.
extern "C" void func_80013618(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t quotient_at = arg(ctx, 0);
    const uint32_t remainder_at = arg(ctx, 1);
    const uint64_t dividend = second_operand(ctx);
    const uint32_t word = stack_word(rdram, ctx, 0);
    const uint64_t divisor = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(word & 0xFFFF)));
    xlate::wr_u64(rdram, quotient_at, unsigned_quotient(dividend, divisor));
    xlate::wr_u64(rdram, remainder_at, unsigned_remainder(dividend, divisor));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013618, 0x60, func_80013618);

// Signed modulo: the remainder moved by the divisor when their signs differ,
// so the result takes the divisor's sign.
extern "C" void func_80013678(uint8_t*, xlate_context* ctx) {
    const int64_t dividend = static_cast<int64_t>(first_operand(ctx));
    const int64_t divisor = static_cast<int64_t>(second_operand(ctx));
    int64_t remainder = dividend;
    if (divisor != 0) {
        if (divisor == -1 && dividend == kMostNegative) {
            xlate::do_break(kModuloOverflowBreak);
        }
        remainder = dividend % divisor;
    }
    if ((remainder < 0 && divisor > 0) || (remainder > 0 && divisor < 0)) {
        remainder += divisor;
    }
    set_result64(ctx, static_cast<uint64_t>(remainder));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013678, 0x9C, func_80013678);

// Arithmetic shift right by the second operand's low six bits.
extern "C" void func_80013714(uint8_t*, xlate_context* ctx) {
    set_result64(ctx, static_cast<uint64_t>(static_cast<int64_t>(first_operand(ctx)) >> shift_count(ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013714, 0x2C, func_80013714);
