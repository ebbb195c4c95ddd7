/* The match's angle and planar helpers in C for the references of its
 * routines: the wraps, the conversions through the half-turn constants, the
 * heading and length of a vector, the rotated offset and the quadratic
 * curve's weights. A reference reads
 * the constants into these globals before its cases. */
#ifndef BRX_MATCH_GEOMETRY_H
#define BRX_MATCH_GEOMETRY_H

#include "arctangent.h"
#include "reference_io.h"
#include "sine_cosine.h"

static double factor, divisor;
static double reflect[2], quarter[2];
static float negative_x_axis;

static inline int wrap(int a) {
    int low = a & 4095;
    return low >= 2048 ? low - 4096 : low;
}

static inline int fold(int a, int b) {
    int d = a - b;
    if (d > 2048) {
        d -= 4096;
    } else if (d < -2048) {
        d += 4096;
    }
    return d;
}

static inline int absolute(int v) {
    return v < 0 ? -v : v;
}

static inline float to_unit(int angle) {
    return (float)(((double)angle / 2048.0) * factor);
}

/* The CPU's own truncation, whatever the value. */
static inline int to_angle(float f) {
    return (int)(((double)f / divisor) * 2048.0);
}

static inline int heading(float x, float z) {
    return to_angle(arctangent2(reflect, negative_x_axis, quarter, x, z));
}

static inline float length(float x, float z) {
    return square_root(z * z + x * x);
}

static inline void offset_of(float bx, float bz, float ox, float oz, int angle, float* x, float* z) {
    float u = to_unit(angle);
    float c = cosine(u);
    float s = sine(u);
    *x = bx + c * ox + s * oz;
    *z = bz + c * oz - s * ox;
}

/* The sine's and the cosine's constants, the quiet NaN and the
 * arctangent's, in this order after a reference's own constants. */
static inline void read_angle_constants(void) {
    read_trig(&sine_k);
    read_trig(&cosine_k);
    quiet_nan = read_float();
    reflect[0] = read_double();
    reflect[1] = read_double();
    negative_x_axis = read_float();
    quarter[0] = read_double();
    quarter[1] = read_double();
}

static inline void curve_weights(float t, float w[3]) {
    w[0] = (float)((1.0 - (double)t) * (1.0 - (double)t) * 0.5);
    w[1] = (float)((1.0 - (double)t) * (double)t + 0.5);
    w[2] = (float)((double)(t * t) * 0.5);
}

#endif
