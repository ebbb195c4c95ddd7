/* Reference of the system library's trigonometry, run on the console's CPU.
 * Input: the routine (word 0), its data constants, then arguments until the end
 * of the input; one result word per argument (per pair for the two-argument
 * arctangent).
 *   0 sine, 1 cosine: P1, P2, P3, P4, 1/pi, pi high, pi low (doubles), the huge
 *     result, the quiet NaN (floats); arguments x.
 *   2 square root: no constants; arguments x.
 *   3 arctangent: the reflection doubles for x > 1 and x < -1; arguments x.
 *   4 two-argument arctangent: the two reflection doubles, the float for y = 0
 *     and x < 0, the quarter turns for y >= 0 and y < 0 (doubles); pairs y, x. */
#include "arctangent.h"
#include "reference_io.h"

enum { SINE = 0, COSINE = 1, SQUARE_ROOT = 2, ARCTANGENT = 3, ARCTANGENT2 = 4 };

struct periodic {
    double p[4];
    double inverse_pi, pi_high, pi_low;
    float huge, nan;
};

static struct periodic read_periodic(void) {
    struct periodic c;
    for (int i = 0; i < 4; i++) {
        c.p[i] = read_double();
    }
    c.inverse_pi = read_double();
    c.pi_high = read_double();
    c.pi_low = read_double();
    c.huge = read_float();
    c.nan = read_float();
    return c;
}

static unsigned range_of(float x) { return (float_to_word(x) >> 22) & 0x1FF; }

static int round_half_away(double t) {
    if (t >= 0) {
        return (int)(t + 0.5);
    }
    return (int)(t - 0.5);
}

static double series(const struct periodic* c, double d) {
    double q = d * d;
    double p = ((c->p[3] * q + c->p[2]) * q + c->p[1]) * q + c->p[0];
    return d + (q * d) * p;
}

static float sine(const struct periodic* c, float x) {
    unsigned e = range_of(x);
    if (e < 0xFF) {
        if (e < 0xE6) {
            return x;
        }
        return (float)series(c, (double)x);
    }
    if (e < 0x136) {
        double d = x;
        int n = round_half_away(d * c->inverse_pi);
        double m = n;
        float r;
        d = (d - m * c->pi_high) - m * c->pi_low;
        r = (float)series(c, d);
        return (n & 1) ? -r : r;
    }
    return x != x ? c->nan : c->huge;
}

static float cosine(const struct periodic* c, float x) {
    if (range_of(x) < 0x136) {
        float a = x > 0 ? x : -x;
        double d = a;
        double t = d * c->inverse_pi + 0.5;
        int n = round_half_away(t);
        double m = (double)n - 0.5;
        float r;
        d = (d - m * c->pi_high) - m * c->pi_low;
        r = (float)series(c, d);
        return (n & 1) ? -r : r;
    }
    return x != x ? c->nan : c->huge;
}

static float square_root(float x) {
    float r;
    __asm__("sqrt.s %0, %1" : "=f"(r) : "f"(x));
    return r;
}

int main(void) {
    uint32_t routine = read_word();
    uint32_t w;
    if (routine == SINE || routine == COSINE) {
        struct periodic c = read_periodic();
        while (next_word(&w)) {
            float x = word_to_float(w);
            write_float(routine == SINE ? sine(&c, x) : cosine(&c, x));
        }
    } else if (routine == SQUARE_ROOT) {
        while (next_word(&w)) {
            write_float(square_root(word_to_float(w)));
        }
    } else if (routine == ARCTANGENT || routine == ARCTANGENT2) {
        double reflect[2];
        double quarter[2] = {0.0, 0.0};
        float negative_x_axis = 0.0f;
        reflect[0] = read_double();
        reflect[1] = read_double();
        if (routine == ARCTANGENT2) {
            negative_x_axis = read_float();
            quarter[0] = read_double();
            quarter[1] = read_double();
        }
        while (next_word(&w)) {
            float first = word_to_float(w);
            if (routine == ARCTANGENT) {
                write_float(arctangent(reflect, first));
            } else {
                write_float(arctangent2(reflect, negative_x_axis, quarter, first, read_float()));
            }
        }
    } else {
        fprintf(stderr, "reference: unknown routine %u\n", (unsigned)routine);
        return 2;
    }
    return reference_finish();
}
