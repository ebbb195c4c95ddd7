// The CPU side of moving framebuffer pixels between RDRAM and the GPU: row
// sizes, the byte order change in both directions and the dither choice.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Glint {

// Bytes of one row of width pixels at N64 size code siz (0 4-bit .. 3 32-bit).
inline uint32_t imageRowBytes(uint32_t width, uint32_t siz) {
    return (width << siz) >> 1;
}

// RDRAM keeps the console's big-endian bytes as host-order 32-bit words, so
// the byte at N64 address A lives at host offset A ^ 3. Copies length bytes
// starting at N64 address `address` out of `rdram` into `dst` in console
// order. Whole words are reversed only in the aligned middle; the unaligned
// head and tail go byte by byte, so any start and length land in their lanes.
void copyRDRAMToConsoleOrder(uint8_t* dst, const uint8_t* rdram, uint32_t address, size_t length);

// The inverse: writes length console-order bytes from `src` into `rdram` at
// N64 address `address`; bytes outside the range are kept.
void copyConsoleOrderToRDRAM(uint8_t* rdram, uint32_t address, const uint8_t* src, size_t length);

// Index 0..3 of the largest of four dither-mode counts, the lowest on ties.
uint32_t dominantDitherPattern(const uint32_t counts[4]);

} // namespace Glint
