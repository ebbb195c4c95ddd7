/* The emitted-code benchmark's loop as the CPU runs it: a load and an add per
 * round, counted down to 0. Input: the round count; output: the time the loop
 * took in nanoseconds (two words, high first) and the sum, so the emulator's
 * start is not counted. */
#include <stdint.h>
#include <stdio.h>
#include <time.h>

static uint32_t read_word(void) {
    unsigned char b[4];
    if (fread(b, 1, 4, stdin) != 4) {
        return 0;
    }
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

static void write_word(uint32_t w) {
    unsigned char b[4] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8),
                          (unsigned char)w};
    fwrite(b, 1, 4, stdout);
}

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
    const uint64_t ns =
        (uint64_t)(end.tv_sec - start.tv_sec) * 1000000000u + (uint64_t)end.tv_nsec - (uint64_t)start.tv_nsec;
    write_word((uint32_t)(ns >> 32));
    write_word((uint32_t)ns);
    write_word(sum);
    return 0;
}
