/* The kernel benchmark's run as the CPU runs it, linked with the kernels'
 * object. Input: the round count; output: the time the rounds took in
 * nanoseconds (two words, high first) and the folded results, so the
 * emulator's start is not counted. */
#include <stdint.h>
#include <time.h>

#include "kernel_bench.h"
#include "kernel_list.h"
#include "word_io.h"

#define DECLARE(name) uint32_t name(uint32_t, uint32_t, uint32_t, uint8_t*);
PORTABLE_KERNELS(DECLARE)

typedef uint32_t (*kernel_t)(uint32_t, uint32_t, uint32_t, uint8_t*);
#define ENTRY(name) name,
static const kernel_t kernels[] = {PORTABLE_KERNELS(ENTRY)};

static uint8_t buffer[KERNEL_BUFFER_BYTES] __attribute__((aligned(8)));

int main(void) {
    const uint32_t rounds = read_word();
    if (rounds == 0) {
        return 2;
    }
    static uint32_t in[KERNEL_BENCH_VECTORS][3];
    kernel_bench_inputs(in);
    kernel_fill(buffer, in[0]);
    uint32_t sum = 0;
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (uint32_t r = 0; r < rounds; ++r) {
        for (unsigned k = 0; k < sizeof kernels / sizeof kernels[0]; ++k) {
            for (uint32_t v = 0; v < KERNEL_BENCH_VECTORS; ++v) {
                sum = kernel_bench_fold(sum, kernels[k](in[v][0], in[v][1], in[v][2], buffer));
            }
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    write_elapsed(&start, &end);
    write_word(sum);
    return 0;
}
