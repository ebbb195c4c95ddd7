/* The game's arctangent and two-argument arctangent in C, shared by the
 * references whose routines call them. The reflections and quarter turns are
 * read from the input by each reference, never built in. */
#pragma once

static inline float arctangent(const double reflect[2], float x) {
    float t = (x > 1.0f || x < -1.0f) ? 1.0f / x : x;
    float d = 15.0f + ((t * 64.0f) * t) / 17.0f;
    float r;
    d = 13.0f + ((t * 49.0f) * t) / d;
    d = 11.0f + ((t * 36.0f) * t) / d;
    d = 9.0f + ((t * 25.0f) * t) / d;
    d = 7.0f + ((t * 16.0f) * t) / d;
    d = 5.0f + ((t * 9.0f) * t) / d;
    d = 3.0f + ((t * 4.0f) * t) / d;
    r = t / ((t * t) / d + 1.0f);
    if (x > 1.0f) {
        return (float)(reflect[0] - (double)r);
    }
    if (x < -1.0f) {
        return (float)(reflect[1] - (double)r);
    }
    return r;
}

static inline float arctangent2(const double reflect[2], float negative_x_axis, const double quarter[2], float y,
                                float x) {
    if (y == 0.0f) {
        return x >= 0.0f ? 0.0f : negative_x_axis;
    }
    double r = arctangent(reflect, x / y);
    if (y >= 0.0f) {
        return (float)(quarter[0] - r);
    }
    return (float)(-(quarter[1] + r));
}
