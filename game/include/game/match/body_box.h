// Keeping participants inside their arena region and apart: the body-box
// correction and its wrappers, the probes that move, test and move back, the
// contact separation, the nearby list and the opponent choice.
#pragma once

#include <cstdint>

#include "xlate/record.h"
#include "xlate/xlate_context.h"

extern "C" {
// (record, partner 1, partner 2, divisor, sp+0x10 play record, three points,
// one point, edge mask, point mask, apply) v0 edge bits
void func_800A4994(uint8_t* rdram, xlate_context* ctx);
void func_800A46F0(uint8_t* rdram, xlate_context* ctx); // (record, divisor, edge mask, point mask)
void func_800A4760(uint8_t* rdram, xlate_context* ctx); // (record, partner, divisor, point mask)
void func_800A47CC(uint8_t* rdram, xlate_context* ctx); // (record, partner, divisor, edge mask, sp+0x10 point mask)
// (record, partner 1, partner 2, divisor, sp+0x10 edge mask, point mask), the record's play record
void func_800A483C(uint8_t* rdram, xlate_context* ctx);
// (record, partner 1, partner 2, divisor, sp+0x10 one point, point mask)
void func_800A48B4(uint8_t* rdram, xlate_context* ctx);
void func_800A4924(uint8_t* rdram, xlate_context* ctx); // (record, partner, divisor, three points, sp+0x10 mask)
void func_800A4638(uint8_t* rdram, xlate_context* ctx); // (record, point mask, vector) v0 bits, nobody moved
void func_800A4170(uint8_t* rdram, xlate_context* ctx); // (record, edge mask, ignored, SeparationMode) v0 index
void func_800A45A0(uint8_t* rdram, xlate_context* ctx); // (record, vector) v0 index in contact there, -1
// (record, point, NearbyList, ignored, sp+0x10 mask A, mask B)
void func_800A5860(uint8_t* rdram, xlate_context* ctx);
void func_800A61E0(uint8_t* rdram, xlate_context* ctx); // (record, ignored, mode) v0 1 new opponent
}

namespace brx::match {

// One arena region's rectangle (an entry of rom::kArenaRegions): its
// largest z and x, then its smallest z and x.
struct RegionRect {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<float, 0x0> max_z{};
    static constexpr xlate::Field<float, 0x4> max_x{};
    static constexpr xlate::Field<float, 0x8> min_z{};
    static constexpr xlate::Field<float, 0xC> min_x{};
};

// Edge bits of the body-box correction: the edge of the region crossed, in
// the low half; shifted left by 16 for the outside regions.
enum class EdgeBits : uint32_t { largest_x = 0x100, smallest_x = 0x200, smallest_z = 0x400, largest_z = 0x800 };
inline constexpr uint32_t kAllEdges = 0xF00;
// The contact separation reports (0), pushes back from its own heading (1)
// or away from each one in contact (2).
enum class SeparationMode : uint32_t { report = 0, back = 1, away = 2 };

} // namespace brx::match
