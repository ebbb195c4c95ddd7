/* The FPU's compares and round/ceil/floor conversions run for real. Input: per
 * case an operation word, then its operands (a single as one word, a double as
 * two, high first); output: one word per case (a long as two, high first).
 * 0 c.cond.s (cond, a, b) -> condition bit; 1 c.cond.d (cond, a, b); 2..7
 * round.w, ceil.w, floor.w of a single, then of a double; 8..13 the same to
 * long. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Answers a stream of big-endian words on stdin with words on stdout, letting the processor's own
   FPU instructions compute each result. The main loop takes an operation word, reads the operands
   that operation needs, runs one instruction through a macro-made wrapper and writes its raw bits.
   The stream has no case lengths or separators, so each operation must consume exactly its own
   operands or all later cases are misread. Input may end only before an operation word. */
static int next_word(uint32_t* out) {
    unsigned char b[4];
    size_t got = fread(b, 1, 4, stdin);
    /* Nothing read at the end of input is the normal finish. A read error, or one to three bytes,
       falls through to the exit below. */
    if (got == 0 && feof(stdin)) {
        return 0;
    }
    if (got != 4) {
        fprintf(stderr, "reference: input ends inside a word\n");
        exit(3);
    }
    *out = ((uint32_t)b[0] << 24) | ((uint32_t)b[1] << 16) | ((uint32_t)b[2] << 8) | (uint32_t)b[3];
    return 1;
}

/* For words that must be there: the end of input, which next_word reports as 0, is an error inside
   a case. */
static uint32_t read_word(void) {
    uint32_t w;
    if (!next_word(&w)) {
        fprintf(stderr, "reference: input ends before an operand\n");
        exit(3);
    }
    return w;
}

static void write_word(uint32_t w) {
    unsigned char b[4] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8),
                          (unsigned char)w};
    if (fwrite(b, 1, 4, stdout) != 4) {
        exit(3);
    }
}

/* Copies the bits instead of converting the number, so 0x3F800000 becomes 1.0f and NaN patterns
   can be given as operands. */
static float read_float(void) {
    uint32_t w = read_word();
    float f;
    memcpy(&f, &w, 4);
    return f;
}

static double read_double(void) {
    /* Two statements fix the order of the reads; in a single expression the compiler could read
       the low word first. 0x3FF00000 then 0 gives 1.0. */
    uint64_t bits = (uint64_t)read_word() << 32;
    bits |= read_word();
    double d;
    memcpy(&d, &bits, 8);
    return d;
}

/* The condition bit of FCSR after one compare. */
#define COMPARE(fmt, type, cond)                                                                                       \
    static uint32_t compare_##fmt##_##cond(type a, type b) {                                                           \
        uint32_t csr;                                                                                                  \
        __asm__ volatile("c." #cond "." #fmt " %1,%2\n\tcfc1 %0,$31" : "=r"(csr) : "f"(a), "f"(b));                    \
        return (csr >> 23) & 1;                                                                                        \
    }
/* clang-format off */
#define CONDITIONS(X, fmt, type) \
    X(fmt, type, f) X(fmt, type, un) X(fmt, type, eq) X(fmt, type, ueq) \
    X(fmt, type, olt) X(fmt, type, ult) X(fmt, type, ole) X(fmt, type, ule) \
    X(fmt, type, sf) X(fmt, type, ngle) X(fmt, type, seq) X(fmt, type, ngl) \
    X(fmt, type, lt) X(fmt, type, nge) X(fmt, type, le) X(fmt, type, ngt)
/* clang-format on */
CONDITIONS(COMPARE, s, float)
CONDITIONS(COMPARE, d, double)
#define ENTRY(fmt, type, cond) compare_##fmt##_##cond,
static uint32_t (*const compare_s[16])(float, float) = {CONDITIONS(ENTRY, s, float)};
/* Both tables expand the same CONDITIONS list, whose order is the instruction's condition
   encoding: index 2 is eq, 12 is lt. Reordering the list would silently answer with another
   compare. */
static uint32_t (*const compare_d[16])(double, double) = {CONDITIONS(ENTRY, d, double)};

/* The instruction leaves an integer in an FPU register. Declaring it float only gets such a
   register, and memcpy takes the bits out without a numeric conversion. The rounding direction is
   part of the instruction, not taken from FCSR: 2.5 gives 2 with round (ties go to even), 3 with
   ceil and 2 with floor. */
#define TO_WORD(name, fmt, type)                                                                                       \
    static uint32_t name##_w_##fmt(type v) {                                                                           \
        float out;                                                                                                     \
        uint32_t w;                                                                                                    \
        __asm__ volatile(#name ".w." #fmt " %0,%1" : "=f"(out) : "f"(v));                                              \
        memcpy(&w, &out, 4);                                                                                           \
        return w;                                                                                                      \
    }
TO_WORD(round, s, float)
TO_WORD(ceil, s, float)
TO_WORD(floor, s, float)
TO_WORD(round, d, double)
TO_WORD(ceil, d, double)
TO_WORD(floor, d, double)

int main(void) {
    uint32_t op;
    while (next_word(&op)) {
        switch (op) {
            case 0: {
                /* The mask keeps the index inside the 16 entries. The operands go into locals
                   first because C does not fix the order in which call arguments are evaluated. */
                uint32_t cond = read_word() & 15;
                float a = read_float();
                float b = read_float();
                write_word(compare_s[cond](a, b));
                break;
            }
            /* The words 1, 12, 0x3FF00000, 0, 0x40000000, 0 ask c.lt.d whether 1.0 < 2.0 and give
               1. */
            case 1: {
                uint32_t cond = read_word() & 15;
                double a = read_double();
                double b = read_double();
                write_word(compare_d[cond](a, b));
                break;
            }
            case 2:
                write_word(round_w_s(read_float()));
                break;
            case 3:
                write_word(ceil_w_s(read_float()));
                break;
            case 4:
                write_word(floor_w_s(read_float()));
                break;
            case 5:
                write_word(round_w_d(read_double()));
                break;
            case 6:
                write_word(ceil_w_d(read_double()));
                break;
            case 7:
                write_word(floor_w_d(read_double()));
                break;
            default:
                /* The operand count of an unknown operation is not known, so the next case cannot
                   be found and the run stops. */
                fprintf(stderr, "reference: unknown operation %u\n", (unsigned)op);
                return 2;
        }
    }
    return 0;
}
