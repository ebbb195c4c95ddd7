/* Kernels that the translated code and the same object under qemu-mips run
   over the same inputs (tests/kernels/driver.c prints one line per input).
   Each takes three words and a 64-byte buffer and returns a word; floats
   travel as their bit patterns. Nothing depends on where the code is. */
#include "../kernels/kernel_list.h"

/* unsigned long would be 64 bits wide on many 64-bit hosts and 32 on a 32-bit target, so the types
   are built from unsigned and unsigned long long, which keep their widths on both. */
typedef unsigned u32;
typedef unsigned long long u64;
typedef long long s64;
typedef unsigned char u8;

#if defined(__mips__)
/* Reinterprets the bits without converting the value: 0x3F800000 becomes 1.0f. A cast would turn
   the integer 1065353216 into a float instead. */
static float as_float(u32 w) {
    union {
        u32 w;
        float f;
    } u = {w};
    return u.f;
}
static u32 float_bits(float f) {
    union {
        float f;
        u32 w;
    } u = {f};
    return u.w;
}
/* The halves are joined by arithmetic, not by storing two words, so the result does not depend on
   byte order: hi 0x3FF00000 with lo 0 is 1.0. */
static double as_double(u32 hi, u32 lo) {
    union {
        u64 w;
        double d;
    } u = {(u64)hi << 32 | lo};
    return u.d;
}
#endif

/* Stores the word most significant byte first whatever the machine's byte order, so buffers from
   both sides compare byte for byte. 0x11223344 at 0 gives 11 22 33 44. The offset needs no
   alignment but must be at most 60 to stay within the buffer. */
static void put(u8* buf, int at, u32 v) {
    buf[at] = (u8)(v >> 24);
    buf[at + 1] = (u8)(v >> 16);
    buf[at + 2] = (u8)(v >> 8);
    buf[at + 3] = (u8)v;
}

/* Fills bytes 0 to 31. Sums, differences and products are unsigned and wrap. Dividing by zero is
   undefined in C, so a zero divisor stores a fixed marker: with b = 0 the words at 16, 20, 24 and
   28 are 1, 2, 3 and 4. */
u32 k_arith(u32 a, u32 b, u32 c, u8* buf) {
    int sa = (int)a, sb = (int)b;
    put(buf, 0, a + b);
    put(buf, 4, a - b);
    put(buf, 8, a * b);
    put(buf, 12, (a & b) | (c ^ ~a));
    put(buf, 16, b ? a / b : 1);
    put(buf, 20, b ? a % b : 2);
    /* Besides zero, the signed forms must avoid 0x80000000 / -1, whose quotient 2147483648 does
       not fit an int. */
    put(buf, 24, (sb != 0 && !(sa == (int)0x80000000 && sb == -1)) ? (u32)(sa / sb) : 3);
    put(buf, 28, (sb != 0 && !(sa == (int)0x80000000 && sb == -1)) ? (u32)(sa % sb) : 4);
    return (a | 0x1234) + (b & 0xFF00) - c;
}

/* Variable counts are masked to 0..31 because C leaves a shift by 32 or more undefined. The casts
   to int select the arithmetic right shift, which copies the sign bit down. */
u32 k_shifts(u32 a, u32 b, u32 c, u8* buf) {
    put(buf, 0, a << (b & 31));
    put(buf, 4, a >> (b & 31));
    put(buf, 8, (u32)((int)a >> (b & 31)));
    /* A rotate left by 7: 0x80000001 gives 0x80 | 0x40 = 0xC0. */
    put(buf, 12, a << 7 | a >> 25);
    put(buf, 16, (u32)((int)c >> 13));
    return (a >> 3) ^ (b << 11);
}

/* Compares the same bits as signed and as unsigned, against registers and constants. With a =
   0xFFFFFFFF and b = 1, buf[0] is 1 because -1 < 1, while buf[1] is 0. */
u32 k_compare(u32 a, u32 b, u32 c, u8* buf) {
    int sa = (int)a, sb = (int)b;
    buf[0] = sa < sb;
    buf[1] = a < b;
    buf[2] = sa < -5;
    buf[3] = a < 17u;
    buf[4] = sa <= sb;
    buf[5] = a >= c;
    /* Each condition has its own bit, so one word shows which of them differ. For a = 0xFFFFFFFF,
       b = 1, c = 0 the result is 1 + 0 + 0 + 8 = 9. */
    return (u32)(sa < sb) + 2 * (a < b) + 4 * ((int)c > 0) + 8 * (c == 0);
}

/* 64-bit results are stored as separate high and low words, so a lost carry or borrow between the
   halves shows in the high word. x has a as its high word and b as its low one. */
u32 k_wide(u32 a, u32 b, u32 c, u8* buf) {
    const u64 x = (u64)a << 32 | b;
    /* Cannot overflow: the product of two 32-bit values plus a third still fits in 64 bits. */
    const u64 y = (u64)c * 0x9E3779B9u + a;
    const s64 sx = (s64)x;
    put(buf, 0, (u32)((x + y) >> 32));
    put(buf, 4, (u32)(x + y));
    put(buf, 8, (u32)((x - y) >> 32));
    put(buf, 12, (u32)((x * y) >> 32));
    put(buf, 16, (u32)(x * y));
    /* The shifts group from the left, so this is the high word of x << n. Counts of 0 to 63 cover
       both sides of 32, where bits move wholly from one half to the other. */
    put(buf, 20, (u32)(x << (c & 63) >> 32));
    put(buf, 24, (u32)(x >> (c & 63)));
    put(buf, 28, (u32)((sx >> (c & 63)) >> 16));
    /* The signed result is bit 0 and the unsigned one bit 1. They differ when exactly one of x and
       y has its top bit set. */
    put(buf, 32, (u32)(sx < (s64)y) | (u32)(x < y) << 1);
    return (u32)(((u64)a * b) >> 32);
}

/* Division and remainder of 64-bit values go through the helper routines:
   divisors with and without a high word, above and below the dividend. */
u32 k_wide_divide(u32 a, u32 b, u32 c, u8* buf) {
    const u64 x = (u64)a << 32 | b;
    /* The low five bits of b move c towards or into the high word, and bit 5 mixes in a. With c =
       4 and b = 31 the divisor is 0x200000000, which has a high word; with c = 4 and b = 0 it is
       4. */
    u64 y = ((u64)c << (b & 31)) ^ ((b & 32) ? (u64)a << 7 : 0);
    if (y == 0) {
        y = 3;
    }
    const s64 sx = (s64)x, sy = (s64)y;
    put(buf, 0, (u32)((x / y) >> 32));
    put(buf, 4, (u32)(x / y));
    put(buf, 8, (u32)((x % y) >> 32));
    put(buf, 12, (u32)(x % y));
    /* Skips the one signed quotient that overflows, the lowest s64 divided by -1. Bytes 16 to 31
       then keep what the caller put there. */
    if (!(sx == (s64)(1ull << 63) && sy == -1)) {
        put(buf, 16, (u32)((u64)(sx / sy) >> 32));
        put(buf, 20, (u32)(sx / sy));
        put(buf, 24, (u32)((u64)(sx % sy) >> 32));
        put(buf, 28, (u32)(sx % sy));
    }
    /* Setting the low bit keeps this divisor nonzero, and it never has a high word. */
    const u64 small = (u64)(c | 1);
    put(buf, 32, (u32)(x / small));
    put(buf, 36, (u32)(x % small));
    /* 0 - x wraps to the two's complement negative and is divided as unsigned. The second quotient
       is signed and truncates towards zero: b = 7 and c = 2 give 7 / -3 = -2. */
    return (u32)((0 - x) / y) ^ (u32)((s64)b / -(s64)small);
}

/* Likely branches whose delay slots write the branch's own operands. */
u32 k_branches(u32 a, u32 b, u32 c, u8* buf) {
    u32 n = 0;
    /* At most 31 rounds, so i stays below 31 and the shift is defined. The body changes a, so
       later rounds test the changed bits: a = 1, b = 2, c = 2 makes a 3, then 1, and returns 1 ^ 1
       ^ 2 = 2. */
    for (u32 i = 0; i < (c & 31); ++i) {
        if (a & (1u << i)) {
            n += i;
            a ^= b;
        } else {
            b = b * 3 + 1;
        }
        buf[i & 63] = (u8)(a + b);
    }
    return n ^ a ^ b;
}

static u32 fib(u32 n) {
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
}

/* The masks bound the depth and the number of calls: the largest arguments, 15 and 7, give 610 +
   13 = 623. Only the low byte goes into the buffer, so 610 is stored as 98. */
u32 k_recursion(u32 a, u32 b, u32 c, u8* buf) {
    (void)b;
    (void)c;
    buf[0] = (u8)fib(a & 15);
    return fib(a & 15) + fib(b & 7);
}

/* The float kernels are the console CPU's instructions; the benchmark's
   host build of the plain-C kernels leaves them out. */
#if defined(__mips__)
/* Every condition on NaN, infinities and zeros, as a mask. */
#define CMP(op, fmt, r, x, y)                                                                                          \
    __asm__(".set noreorder\n c." op "." fmt " %1,%2\n bc1t 1f\n li %0,1\n li %0,0\n1:\n .set reorder"                 \
            : "=&r"(r)                                                                                                 \
            : "f"(x), "f"(y))
/* CMP leaves 1 in r when the condition holds: the li in the delay slot runs either way, and a
   taken branch skips the li that clears it. Each bit number is the condition's code in the
   instruction; bits 8 and 10 are not tested and stay 0. Comparing 1 with 2 gives 0xF0F0, and any
   NaN gives 0xAAAA. The block declares its own r, so no argument may use that name. */
#define MASK(fmt, x, y, out)                                                                                           \
    do {                                                                                                               \
        u32 r;                                                                                                         \
        out = 0;                                                                                                       \
        CMP("f", fmt, r, x, y);                                                                                        \
        out |= r << 0;                                                                                                 \
        CMP("un", fmt, r, x, y);                                                                                       \
        out |= r << 1;                                                                                                 \
        CMP("eq", fmt, r, x, y);                                                                                       \
        out |= r << 2;                                                                                                 \
        CMP("ueq", fmt, r, x, y);                                                                                      \
        out |= r << 3;                                                                                                 \
        CMP("olt", fmt, r, x, y);                                                                                      \
        out |= r << 4;                                                                                                 \
        CMP("ult", fmt, r, x, y);                                                                                      \
        out |= r << 5;                                                                                                 \
        CMP("ole", fmt, r, x, y);                                                                                      \
        out |= r << 6;                                                                                                 \
        CMP("ule", fmt, r, x, y);                                                                                      \
        out |= r << 7;                                                                                                 \
        CMP("ngle", fmt, r, x, y);                                                                                     \
        out |= r << 9;                                                                                                 \
        CMP("ngl", fmt, r, x, y);                                                                                      \
        out |= r << 11;                                                                                                \
        CMP("lt", fmt, r, x, y);                                                                                       \
        out |= r << 12;                                                                                                \
        CMP("nge", fmt, r, x, y);                                                                                      \
        out |= r << 13;                                                                                                \
        CMP("le", fmt, r, x, y);                                                                                       \
        out |= r << 14;                                                                                                \
        CMP("ngt", fmt, r, x, y);                                                                                      \
        out |= r << 15;                                                                                                \
    } while (0)

/* The same a and b serve as whole singles and as the high words of the doubles, so a pair of
   inputs drives both formats. The double mask goes into the buffer and the single mask is
   returned. */
u32 k_float_compare(u32 a, u32 b, u32 c, u8* buf) {
    const float x = as_float(a), y = as_float(b);
    const double dx = as_double(a, c), dy = as_double(b, 0);
    u32 single, wide;
    MASK("s", x, y, single);
    MASK("d", dx, dy, wide);
    put(buf, 0, wide);
    put(buf, 4, float_bits(x + y));
    put(buf, 8, float_bits(x * y));
    /* The test also catches -0.0, which equals 0, and divides by 1.0 instead. A NaN divisor fails
       the test and goes through the division. */
    put(buf, 12, float_bits((float)(dx / (dy == 0 ? 1.0 : dy))));
    return single;
}

/* Writes the whole floating-point control register. The low two bits choose rounding to nearest,
   towards zero, up or down for 0 to 3; the mask makes the other bits zero, which also clears the
   exception enables and flags. */
static void set_mode(u32 mode) {
    __asm__ volatile("ctc1 %0,$31" ::"r"(mode & 3));
}
/* The instruction leaves an integer in a float register, so its bits are copied out; treating r as
   a number would convert it again. volatile keeps the conversions from being dropped or merged
   although the mode they depend on is not among their operands. */
#define CONVERT(op, out, x)                                                                                            \
    do {                                                                                                               \
        float r;                                                                                                       \
        __asm__ volatile(op " %0,%1" : "=f"(r) : "f"(x));                                                              \
        out = float_bits(r);                                                                                           \
    } while (0)

/* cvt in the mode ctc1 set, and round, trunc, ceil, floor beside it. */
u32 k_rounding(u32 a, u32 b, u32 c, u8* buf) {
    const float x = as_float(a);
    const double d = as_double(b, c);
    u32 w;
    /* c is both the low word of d and, through its low two bits, the rounding mode. Only the cvt
       forms follow that mode: for x = 2.5, cvt gives 2 in mode 0 and 3 in mode 2, while ceil gives
       3 in either. */
    set_mode(c);
    CONVERT("cvt.w.s", w, x);
    put(buf, 0, w);
    CONVERT("round.w.s", w, x);
    put(buf, 4, w);
    CONVERT("trunc.w.s", w, x);
    put(buf, 8, w);
    CONVERT("ceil.w.s", w, x);
    put(buf, 12, w);
    CONVERT("floor.w.s", w, x);
    put(buf, 16, w);
    CONVERT("cvt.w.d", w, d);
    put(buf, 20, w);
    CONVERT("round.w.d", w, d);
    put(buf, 24, w);
    CONVERT("trunc.w.d", w, d);
    put(buf, 28, w);
    CONVERT("ceil.w.d", w, d);
    put(buf, 32, w);
    CONVERT("floor.w.d", w, d);
    put(buf, 36, w);
    put(buf, 40, float_bits((float)(int)a));
    put(buf, 44, float_bits((float)d));
    /* The control register outlives the call, so the mode goes back to nearest before the next
       kernel runs. */
    set_mode(0);
    /* w still holds the last conversion, floor.w.d. */
    return w;
}

#endif

/* Packing puts the fields at offsets 0, 1, 5 and 7, 11 bytes in all. word and tail can therefore
   land on any alignment and need unaligned loads and stores. */
struct __attribute__((packed)) Packed {
    u8 tag;
    u32 word;
    unsigned short half;
    u32 tail;
};

/* Ten bytes of words and halfword, one byte and one of padding make 12, aligned to 4. */
struct Pair {
    u32 x, y;
    unsigned short z;
    u8 w;
};

/* Every width at every alignment it allows, packed fields and a struct copy. */
u32 k_memory(u32 a, u32 b, u32 c, u8* buf) {
    /* Keeps the first three stores in separate parts of the buffer: the byte in 0..15, the
       halfword in 16..31, the word in 32..47. With at = 7 they go to bytes 7, 22 and 36. */
    const u32 at = a & 15;
    buf[at] = (u8)b;
    ((unsigned short*)buf)[8 + (at >> 1)] = (unsigned short)c;
    ((u32*)buf)[8 + (at >> 2)] = b ^ c;
    /* Starts at 48 to 51, so the 11 bytes end at 62 at the latest. The word field is one byte
       further on, aligned only when at & 3 is 3. */
    struct Packed* p = (struct Packed*)(buf + 48 + (at & 3));
    p->word += a;
    p->half ^= (unsigned short)b;
    p->tail = p->word + c;
    /* Copies bytes 16 to 27, including the halfword if it was stored there, and writes them back
       at 32 to 43, which can overwrite the word stored above. */
    struct Pair q = *(struct Pair*)(buf + 16);
    q.x += 1;
    *(struct Pair*)(buf + 32) = q;
    /* Reads back after all the stores. The byte and halfword are sign-extended, and the halfword
       and word indexes reach the whole buffer. These accesses use the machine's own byte order,
       unlike put. */
    return ((signed char*)buf)[at] + ((short*)buf)[b & 31] + ((u32*)buf)[c & 15] + p->word;
}

typedef u32 (*op_t)(u32);
__attribute__((noinline)) static u32 twice(u32 x) {
    return x * 2;
}
__attribute__((noinline)) static u32 thrice(u32 x) {
    return x * 3 + 1;
}
/* noinline on this and its two callees keeps the calls through the pointer real. Zero rounds
   return x unchanged, and apply(thrice, 1, 2) goes 1, 4, 13. */
__attribute__((noinline)) static u32 apply(op_t op, u32 x, u32 times) {
    for (u32 i = 0; i < times; ++i) {
        x = op(x);
    }
    return x;
}

/* The low bit of c picks the callee at run time. With a = 1, b = 2, c = 0 the buffer gets
   apply(thrice, 1, 2) = 13 and the result is apply(thrice, 2, 1) = 7. */
u32 k_pointers(u32 a, u32 b, u32 c, u8* buf) {
    const op_t op = (c & 1) ? twice : thrice;
    buf[0] = (u8)apply(op, a, b & 7);
    return apply(op, b, a & 7);
}

u32 k_switches(u32 a, u32 b, u32 c, u8* buf) {
    u32 r;
    /* Dense values, which a compiler can turn into a jump table. The mask leaves 9 to 15 for the
       default, so inputs just past the last case are exercised too. */
    switch (a & 15) {
        case 0:
            r = b + 1;
            break;
        case 1:
            r = b * 7;
            break;
        case 2:
            r = b ^ c;
            break;
        case 3:
            r = c - b;
            break;
        case 4:
            r = b << 3;
            break;
        case 5:
            r = b >> 2;
            break;
        case 6:
            r = ~b;
            break;
        case 7:
            r = b & c;
            break;
        case 8:
            r = b | 9;
            break;
        default:
            r = 77;
            break;
    }
    /* Sparse values, two of them with the top bit set, suit a chain of compares instead. Each arm
       marks a different byte, so the buffer shows which one ran. */
    switch (c) {
        case 3:
            buf[0] = 1;
            break;
        case 100:
            buf[1] = 2;
            break;
        case 4000:
            buf[2] = 3;
            break;
        case 0x80000000u:
            buf[3] = 4;
            break;
        case 0xFFFFFFFFu:
            buf[4] = 5;
            break;
        default:
            buf[5] = 6;
            break;
    }
    return r;
}

/* A sibling call: the call becomes a jump to the callee. */
u32 k_tail(u32 a, u32 b, u32 c, u8* buf) {
    /* Stored before the call so that nothing is left to do after it; a store afterwards would rule
       out the jump. The result is a + b doubled c & 3 times: 1, 2 and 2 give 12. */
    buf[1] = (u8)c;
    return apply(twice, a + b, c & 3);
}

/* Bad code the native side alone runs (the emulator's code is read-only):
   a store into the function's own first word through a computed pointer,
   and a loop that never pauses. */
u32 k_store_into_code(u32 a, u32 b, u32 c, u8* buf) {
    (void)c;
    (void)buf;
    /* volatile makes the address a value loaded at run time, so the store's target is not known
       when the code is compiled. */
    u32 (*volatile self)(u32, u32, u32, u8*) = k_store_into_code;
    *(volatile u32*)(void*)self = a;
    return a + b;
}

u32 k_forever(u32 a, u32 b, u32 c, u8* buf) {
    (void)b;
    (void)c;
    /* Has no exit, so whoever calls it must be able to stop it from outside. The volatile store
       keeps the loop from being removed, and the byte written wraps from 255 to 0. */
    for (;;) {
        *(volatile u8*)buf = (u8)a++;
    }
}
