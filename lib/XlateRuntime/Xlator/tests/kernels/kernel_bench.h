/* The benchmark's run of the plain-C kernels, shared by the program timed
   under qemu-mips and the host's translated and compiled runs: vectors past
   the specials from the driver's generator, every kernel over every vector,
   round after round, the results folded into one sum. Plain C. */
#pragma once

#include <stdint.h>

#include "kernel_lines.h"

#define KERNEL_BENCH_VECTORS 64u

static inline void kernel_bench_inputs(uint32_t in[KERNEL_BENCH_VECTORS][3]) {
    uint32_t state = KERNEL_SEED;
    for (uint32_t v = 0; v < KERNEL_BENCH_VECTORS; ++v) {
        for (int i = 0; i < 3; ++i) {
            in[v][i] = kernel_input(KERNEL_SPECIALS * KERNEL_SPECIALS + v, i, &state);
        }
    }
}

static inline uint32_t kernel_bench_fold(uint32_t sum, uint32_t result) {
    return sum * 33u + result;
}
