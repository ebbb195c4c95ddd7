/* The 64-bit division helpers the compiler calls from o32 code, for the test
   mods. The cross compiler's own archive is MIPS32 code the console's CPU
   does not have (mul, clz, teq), so test mods link these instead, built with
   the mods' flags. Restoring division, one quotient bit a step, after a
   32-bit fast path; a divisor of 0 gives an all-ones quotient and the
   dividend as remainder, where the archive would trap. */
typedef unsigned long long u64;
typedef long long s64;

u64 __udivdi3(u64 n, u64 d);
u64 __umoddi3(u64 n, u64 d);
s64 __divdi3(s64 n, s64 d);
s64 __moddi3(s64 n, s64 d);

static u64 wide_unsigned_divide(u64 n, u64 d, u64* rem) {
    if (d == 0) {
        *rem = n;
        return ~0ull;
    }
    if ((n >> 32) == 0 && (d >> 32) == 0) {
        const unsigned n32 = (unsigned)n, d32 = (unsigned)d;
        *rem = n32 % d32;
        return n32 / d32;
    }
    u64 q = 0, r = 0;
    for (int bit = 63; bit >= 0; --bit) {
        r = r << 1 | (n >> bit & 1);
        if (r >= d) {
            r -= d;
            q |= 1ull << bit;
        }
    }
    *rem = r;
    return q;
}

static u64 magnitude(s64 v) {
    return v < 0 ? 0 - (u64)v : (u64)v;
}

u64 __udivdi3(u64 n, u64 d) {
    u64 r;
    return wide_unsigned_divide(n, d, &r);
}

u64 __umoddi3(u64 n, u64 d) {
    u64 r;
    wide_unsigned_divide(n, d, &r);
    return r;
}

/* The quotient truncates toward zero; the remainder takes the dividend's sign. */
s64 __divdi3(s64 n, s64 d) {
    u64 r;
    const u64 q = wide_unsigned_divide(magnitude(n), magnitude(d), &r);
    return (s64)((n < 0) != (d < 0) ? 0 - q : q);
}

s64 __moddi3(s64 n, s64 d) {
    u64 r;
    wide_unsigned_divide(magnitude(n), magnitude(d), &r);
    return (s64)(n < 0 ? 0 - r : r);
}
