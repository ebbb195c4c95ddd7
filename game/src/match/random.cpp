// The match's generator: x = x * multiplier + increment, whose low 20 bits
// divided by 1000 give a value 0..999 (values of 1000 and more are drawn
// again), through a table of 32 slots from which a library random value
// picks one and a fresh value takes its place.
#include "game/match/random.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/random_records.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using G = MatchGenerator;

namespace {

// The multiplier leaves remainder 1 when divided by 4; with an odd increment that makes the 32-bit
// state run through all 2^32 values before it repeats.
constexpr uint32_t kMultiplier = 0x5D588B65;
constexpr uint32_t kLowBits = 0xFFFFF;
constexpr uint32_t kValues = 1000;
constexpr uint32_t kSkipMask = 15;
// Works as a mask only while slot_count is a power of two: 32 slots give 31.
constexpr uint32_t kSlotMask = G::slot_count - 1;

uint32_t library_random(uint8_t* rdram, xlate_context* ctx) {
    func_80011BF0(rdram, ctx);
    return static_cast<uint32_t>(ctx->r2);
}

int16_t next_value(uint8_t* rdram, xlate_context* ctx) {
    func_800A0468(rdram, ctx);
    return static_cast<int16_t>(ctx->r2);
}

} // namespace

// The order of library draws is part of the result: the first becomes the state, the skipped ones
// are thrown away, and the next becomes the increment. The slots come last because next_value
// already runs on both words.
extern "C" void func_800A02D4(uint8_t* rdram, xlate_context* ctx) {
    // Only the low four bits of the argument count: 18 skips 2 draws, and -1 skips 15.
    const auto skips = static_cast<uint32_t>(static_cast<int8_t>(arg(ctx, 0))) & kSkipMask;
    xlate::write(rdram, kMatchGenerator.address, G::state, library_random(rdram, ctx));
    for (uint32_t i = 0; i < skips; i++) {
        library_random(rdram, ctx);
    }
    // Forcing the lowest bit on keeps the increment odd, which the full period depends on.
    xlate::write(rdram, kMatchGenerator.address, G::increment, library_random(rdram, ctx) | 1u);
    for (uint32_t i = 0; i < G::slot_count; i++) {
        xlate::write(rdram, kMatchGenerator.address, G::slots, i, next_value(rdram, ctx));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A02D4, 0xC8, func_800A02D4);

extern "C" void func_800A039C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = library_random(rdram, ctx) & kSlotMask;
    // Take the old value out before the refill overwrites the slot.
    const int16_t v = xlate::read(rdram, kMatchGenerator.address, G::slots, s);
    xlate::write(rdram, kMatchGenerator.address, G::slots, s, next_value(rdram, ctx));
    ctx->r2 = xlate::n64_reg(widened(v));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A039C, 0x74, func_800A039C);

// Draws through the table and answers 1 when the value is at most p. With values 0..999, p = 499
// accepts 500 of the 1000, p = 999 accepts all and a negative p none.
extern "C" void func_800A0410(uint8_t* rdram, xlate_context* ctx) {
    const auto p = static_cast<int16_t>(arg(ctx, 0));
    func_800A039C(rdram, ctx);
    ctx->r2 = static_cast<int16_t>(ctx->r2) <= p ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0410, 0x58, func_800A0410);

extern "C" void func_800A0468(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t increment = xlate::read(rdram, kMatchGenerator.address, G::increment);
    uint32_t x = xlate::read(rdram, kMatchGenerator.address, G::state);
    uint32_t v = kValues;
    while (v >= kValues) {
        x = x * kMultiplier + increment;
        xlate::write(rdram, kMatchGenerator.address, G::state, x);
        // The low bits reach 1048575, so the quotient reaches 1048. Low bits of 734912 give 734,
        // while 1003500 gives 1003 and loops. Redrawing leaves each value exactly 1000 bit
        // patterns, so none is favoured; rejected draws still advance the stored state.
        v = (x & kLowBits) / kValues;
    }
    ctx->r2 = xlate::n64_reg(v);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A0468, 0x88, func_800A0468);
