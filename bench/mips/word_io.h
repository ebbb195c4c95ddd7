/* Words in and out of a benchmark's MIPS program: big-endian words on
 * standard input and output, and the nanoseconds between two clock readings,
 * written as two words, high first. */
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <time.h>

static inline uint32_t read_word(void) {
    unsigned char b[4];
    if (fread(b, 1, 4, stdin) != 4) {
        return 0;
    }
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

static inline void write_word(uint32_t w) {
    unsigned char b[4] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8),
                          (unsigned char)w};
    fwrite(b, 1, 4, stdout);
}

static inline void write_elapsed(const struct timespec* start, const struct timespec* end) {
    const uint64_t ns =
        (uint64_t)(end->tv_sec - start->tv_sec) * 1000000000u + (uint64_t)end->tv_nsec - (uint64_t)start->tv_nsec;
    write_word((uint32_t)(ns >> 32));
    write_word((uint32_t)ns);
}
