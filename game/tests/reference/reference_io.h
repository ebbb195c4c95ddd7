/* The I/O of a MIPS reference program: big-endian 32-bit words on stdin, big-endian
 * 32-bit words on stdout. A double is two words, high word first. The program
 * runs big-endian, but the byte order is spelled out so it never depends on that.
 * Short or broken I/O ends the program with status 3 and a line on stderr, so the
 * test sees an error and never a short result. */
#ifndef BRX_REFERENCE_IO_H
#define BRX_REFERENCE_IO_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define REFERENCE_IO_FAILURE 3

static inline void reference_fail(const char* what) {
    fprintf(stderr, "reference: %s\n", what);
    exit(REFERENCE_IO_FAILURE);
}

/* 1 when a word was read, 0 at the end of the input. */
static inline int next_word(uint32_t* out) {
    unsigned char b[4];
    size_t got = fread(b, 1, 4, stdin);
    if (got == 0 && feof(stdin)) {
        return 0;
    }
    if (got != 4) {
        reference_fail(ferror(stdin) ? "input read failed" : "input ends inside a word");
    }
    *out = ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | (uint32_t)b[3];
    return 1;
}

static inline uint32_t read_word(void) {
    uint32_t w;
    if (!next_word(&w)) {
        reference_fail("input ends before an expected word");
    }
    return w;
}

static inline void read_words(uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; i++) {
        out[i] = read_word();
    }
}

static inline float word_to_float(uint32_t w) {
    float f;
    memcpy(&f, &w, sizeof f);
    return f;
}

static inline uint32_t float_to_word(float f) {
    uint32_t w;
    memcpy(&w, &f, sizeof w);
    return w;
}

static inline double words_to_double(uint32_t hi, uint32_t lo) {
    uint64_t bits = ((uint64_t)hi << 32) | lo;
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

static inline float read_float(void) { return word_to_float(read_word()); }

static inline double read_double(void) {
    uint32_t hi = read_word();
    uint32_t lo = read_word();
    return words_to_double(hi, lo);
}

static inline void write_word(uint32_t w) {
    unsigned char b[4] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8),
                          (unsigned char)w};
    if (fwrite(b, 1, 4, stdout) != 4) {
        reference_fail("output write failed");
    }
}

static inline void write_float(float f) { write_word(float_to_word(f)); }

static inline void write_double(double d) {
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    write_word((uint32_t)(bits >> 32));
    write_word((uint32_t)bits);
}

/* The exit status of main: flushes the output and reports a failed flush. */
static inline int reference_finish(void) {
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "reference: output write failed\n");
        return REFERENCE_IO_FAILURE;
    }
    return 0;
}

#endif
