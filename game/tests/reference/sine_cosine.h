/* The game's sine, cosine and single-precision square root in C, shared by
 * the references whose routines call them. The constants are read from the
 * input (read_trig), never built in. */
#pragma once

#include "reference_io.h"

typedef struct {
    double p[4];
    double inv_pi, pi_high, pi_low;
    float huge;
} Trig;

/* Static in a header, so each including source file has its own copy, to be filled before sine or
   cosine is called. */
static Trig sine_k, cosine_k;
static float quiet_nan;

static inline void read_trig(Trig* t) {
    for (int i = 0; i < 4; i++) {
        t->p[i] = read_double();
    }
    t->inv_pi = read_double();
    t->pi_high = read_double();
    t->pi_low = read_double();
    t->huge = read_float();
}

/* Keeps the exponent and the top mantissa bit and drops the sign, so integer comparisons rank
   magnitudes: 0xE6 stands for 2^-12, 0xFF for 1.5 and 0x136 for 2^28. */
static inline unsigned exponent_key(float x) {
    return (float_to_word(x) >> 22) & 0x1FF;
}

static inline double polynomial(const Trig* t, double d) {
    double q = d * d;
    double p = ((t->p[3] * q + t->p[2]) * q + t->p[1]) * q + t->p[0];
    return d + (q * d) * p;
}

static inline int round_half_away(double t) {
    return t >= 0.0 ? (int)(t + 0.5) : (int)(t - 0.5);
}

static inline float sine(float x) {
    unsigned e = exponent_key(x);
    if (e < 0xFF) {
        if (e < 0xE6) {
            return x;
        }
        return (float)polynomial(&sine_k, (double)x);
    }
    if (e < 0x136) {
        double d = (double)x;
        int n = round_half_away(d * sine_k.inv_pi);
        double m = (double)n;
        /* Pi is subtracted in two parts, the high one first, so the bits that pi_high cannot hold
           still count. */
        d = (d - m * sine_k.pi_high) - m * sine_k.pi_low;
        float r = (float)polynomial(&sine_k, d);
        return (n & 1) == 0 ? r : -r;
    }
    /* Infinities and magnitudes from 2^28 up get huge; NaN alone differs from itself. */
    return x != x ? quiet_nan : sine_k.huge;
}

static inline float cosine(float x) {
    if (exponent_key(x) < 0x136) {
        float a = x > 0.0f ? x : -x;
        double d = (double)a;
        /* Shifts by a half to reuse the sine polynomial: x = 0 gives n = 1, m = 0.5 and d = -pi/2,
           whose sine of -1 is negated because n is odd. */
        int n = round_half_away(d * cosine_k.inv_pi + 0.5);
        double m = (double)n - 0.5;
        d = (d - m * cosine_k.pi_high) - m * cosine_k.pi_low;
        float r = (float)polynomial(&cosine_k, d);
        return (n & 1) == 0 ? r : -r;
    }
    return x != x ? quiet_nan : cosine_k.huge;
}

static inline float square_root(float x) {
    float r;
    __asm__("sqrt.s %0, %1" : "=f"(r) : "f"(x));
    return r;
}
