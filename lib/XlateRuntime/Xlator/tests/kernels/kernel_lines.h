/* What the driver and the native harness share: the inputs, the buffer's
   fill and checksum and the line both print. Plain C, so both compile it. */
#pragma once

#include <stdint.h>

#define KERNEL_BUFFER_BYTES 64
#define KERNEL_SEED 0x2545F491u
#define KERNEL_VECTORS 700u
#define KERNEL_LINE "%s %08x %08x %08x -> %08x %08x\n"

static const uint32_t kernel_specials[] = {0,          1,          0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x7FC00000,
                                           0x7FBFFFFF, 0x7F800000, 0xFF800000, 0x3F000000, 0x3FC00000, 0xBFC00000,
                                           0x40200000, 0x4F000000, 0xCF000000, 0x80000001, 0x7FF80000, 0x7FF00000,
                                           0x41E00000, 0xC1E00000, 2,          3,          0x0000FFFF, 0x00010000};
#define KERNEL_SPECIALS (sizeof kernel_specials / sizeof kernel_specials[0])

/* Every pair of specials first (with a small third word), then xorshift32. */
static inline uint32_t kernel_input(uint32_t vector, int which, uint32_t* state) {
    if (vector < KERNEL_SPECIALS * KERNEL_SPECIALS) {
        const uint32_t a = vector / KERNEL_SPECIALS, b = vector % KERNEL_SPECIALS;
        return which == 0 ? kernel_specials[a] : which == 1 ? kernel_specials[b] : (a + b) & 3;
    }
    uint32_t x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

static inline void kernel_fill(uint8_t* buffer, const uint32_t* in) {
    for (uint32_t i = 0; i < KERNEL_BUFFER_BYTES; ++i) {
        buffer[i] = (uint8_t)(i * 37 + in[0] + in[1] * 3);
    }
}

/* FNV-1a over the buffer in guest byte order. */
static inline uint32_t kernel_checksum(const uint8_t* buffer) {
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < KERNEL_BUFFER_BYTES; ++i) {
        h = (h ^ buffer[i]) * 16777619u;
    }
    return h;
}
