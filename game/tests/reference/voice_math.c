/* The audio library's voice arithmetic run on the console's CPU: cents to
 * ratio, the mixer's ramp rate and gain after a time, the mantissa split,
 * and the resampler's quantised input count.
 * Input: the one-cent ratios up and down (floats), the eight rate-table
 * doubles, the rate scale and the fraction scale (doubles); then tagged
 * cases until the end:
 *   0 cents                        -> ratio (float)
 *   1 current, target (doubles), L -> integer part, fraction
 *   2 gain (float), samples, integer part, fraction -> gain (float)
 *   3 x (double)                   -> mantissa (double), exponent
 *   4 ratio, carry (floats), n     -> pitch, input count, carry (float) */
#include "reference_io.h"

static float up, down;
static double table[8], scale, fraction_scale;

static float cents_ratio(int32_t cents) {
    float x = up;
    float r = 1.0f;
    uint32_t bits;
    if (cents < 0) {
        x = down;
        cents = -cents;
    }
    for (bits = (uint32_t)cents; bits != 0; bits >>= 1) {
        if (bits & 1) {
            r *= x;
        }
        x *= x;
    }
    return r;
}

static double mantissa(double x, int32_t* e) {
    double a = x < 0.0 ? -x : x;
    *e = 0;
    if (x == 0.0) {
        return 0.0;
    }
    while (a >= 1.0) {
        a *= 0.5;
        (*e)++;
    }
    while (a < 0.5) {
        a += a;
        (*e)--;
    }
    return x < 0.0 ? -a : a;
}

static uint32_t rate(double v, double g, int32_t length, uint32_t* fraction) {
    uint32_t steps;
    int32_t e, index, integer;
    double m, a, b, r = 1.0;
    if (length == 0) {
        *fraction = g >= v ? 0xFFFF : 0;
        return g >= v ? 0x7FFF : 0;
    }
    if (g < 1.0) {
        g = 1.0;
    }
    if (v <= 0.0) {
        v = 1.0;
    }
    steps = (uint32_t)(int32_t)((1.0 / length) * 1073741824.0);
    m = mantissa(g / v, &e);
    index = (int32_t)(16.0 * m) - 8;
    a = table[index] + e;
    b = 1.0 + a * scale / 1073741824.0;
    for (; steps != 0; steps >>= 1) {
        if (steps & 1) {
            r *= b;
        }
        b *= b;
    }
    r *= r;
    r *= r;
    r *= r;
    integer = (int32_t)r;
    *fraction = (uint16_t)(int32_t)(fraction_scale * (r - integer));
    return (uint16_t)integer;
}

static float gain_after(float gain, int32_t samples, int16_t integer, uint16_t fraction) {
    int32_t k = samples >> 3;
    float r, a = 1.0f;
    int i;
    if (k == 0) {
        return gain;
    }
    r = ((float)((int32_t)integer << 16) + (float)fraction) / 65536.0f;
    for (i = 0; i < 32; i++) {
        if (k & 1) {
            a *= r;
        }
        k >>= 1;
        if (k == 0) {
            break;
        }
        r *= r;
    }
    return gain * a;
}

int main(void) {
    uint32_t tag;
    int i;
    up = read_float();
    down = read_float();
    for (i = 0; i < 8; i++) {
        table[i] = read_double();
    }
    scale = read_double();
    fraction_scale = read_double();
    while (next_word(&tag)) {
        if (tag == 0) {
            write_float(cents_ratio((int32_t)read_word()));
        } else if (tag == 1) {
            double v = read_double();
            double g = read_double();
            uint32_t fraction = 0;
            write_word(rate(v, g, (int32_t)read_word(), &fraction));
            write_word(fraction);
        } else if (tag == 2) {
            float gain = read_float();
            int32_t samples = (int32_t)read_word();
            int16_t integer = (int16_t)read_word();
            write_float(gain_after(gain, samples, integer, (uint16_t)read_word()));
        } else if (tag == 3) {
            int32_t e = 0;
            write_double(mantissa(read_double(), &e));
            write_word((uint32_t)e);
        } else if (tag == 4) {
            float ratio = read_float();
            float carry = read_float();
            int32_t n = (int32_t)read_word();
            int32_t pitch = (int32_t)(ratio * 32768.0f);
            float count;
            int32_t inputs;
            ratio = (float)pitch / 32768.0f;
            count = carry + ratio * (float)n;
            inputs = (int32_t)count;
            write_word((uint32_t)pitch);
            write_word((uint32_t)inputs);
            write_float(count - (float)inputs);
        } else {
            reference_fail("unknown case tag");
        }
    }
    return reference_finish();
}
