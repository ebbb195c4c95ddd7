/* The emitted-code benchmark's loop as the CPU runs it: a load and an add per
 * round, counted down to 0. Input: the round count; output: the time the loop
 * took in nanoseconds (two words, high first) and the sum, so the emulator's
 * start is not counted. */
#include <stdint.h>
#include <time.h>

#include "word_io.h"

int main(void) {
    static volatile uint32_t word = 3;
    uint32_t rounds = read_word();
    if (rounds == 0) {
        return 2;
    }
    uint32_t sum = 0;
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    __asm__ volatile(".set noreorder\n"
                     "1: lw $8, 0(%2)\n"
                     "   addu %0, %0, $8\n"
                     "   addiu %1, %1, -1\n"
                     "   bne %1, $0, 1b\n"
                     "   nop\n"
                     ".set reorder\n"
                     : "+r"(sum), "+r"(rounds)
                     : "r"(&word)
                     : "$8", "memory");
    clock_gettime(CLOCK_MONOTONIC, &end);
    write_elapsed(&start, &end);
    write_word(sum);
    return 0;
}
