/* Runs the kernels of tests/mods/kernels.c under qemu-mips and prints one
   line per input: the kernel, its three words, its result and a checksum of
   its buffer. The inputs come from a fixed-seed generator after the values
   that matter most (zeros, ones, the extremes, NaNs, infinities, halves). */
#include <stdint.h>
#include <stdio.h>

#include "kernel_lines.h"
#include "kernel_list.h"

#define DECLARE(name) uint32_t name(uint32_t, uint32_t, uint32_t, uint8_t*);
KERNELS(DECLARE)

typedef uint32_t (*kernel_t)(uint32_t, uint32_t, uint32_t, uint8_t*);
struct Kernel {
    const char* name;
    kernel_t run;
};
#define ENTRY(name) {#name, name},
static const struct Kernel kernels[] = {KERNELS(ENTRY)};

static uint8_t buffer[KERNEL_BUFFER_BYTES] __attribute__((aligned(8)));

int main(void) {
    uint32_t state = KERNEL_SEED;
    for (unsigned k = 0; k < sizeof kernels / sizeof kernels[0]; ++k) {
        for (unsigned v = 0; v < KERNEL_VECTORS; ++v) {
            uint32_t in[3];
            for (int i = 0; i < 3; ++i) {
                in[i] = kernel_input(v, i, &state);
            }
            kernel_fill(buffer, in);
            const uint32_t result = kernels[k].run(in[0], in[1], in[2], buffer);
            printf(KERNEL_LINE, kernels[k].name, in[0], in[1], in[2], result, kernel_checksum(buffer));
        }
    }
    return 0;
}
