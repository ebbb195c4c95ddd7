/* The float steps of a shadow blob in C, run on the console's CPU for
 * comparison with the translated pose: the offsets from the part's centre,
 * the angle in degrees from the arctangent's result and the divisor (in
 * double), the length rounded to nearest (round.w.s) from the factor and the
 * single-precision square root, cut to its low byte and raised to the
 * minimum, and the two scale factors (x 1/64 in double).
 *
 * Input: the divisor (double), the number of cases, then per case the
 * reference x and z, the centre x and z, the arctangent result, the length
 * factor (floats) and the minimum length (word). Output per case: the angle,
 * the length (word), the x and z scale factors. */
#include "reference_io.h"

static float square_root(float x) {
    float r;
    __asm__("sqrt.s %0, %1" : "=f"(r) : "f"(x));
    return r;
}

static int32_t round_to_word(float x) {
    float r;
    __asm__("round.w.s %0, %1" : "=f"(r) : "f"(x));
    return (int32_t)float_to_word(r);
}

int main(void) {
    double divisor = read_double();
    uint32_t count = read_word();
    for (uint32_t c = 0; c < count; c++) {
        float xr = read_float(), zr = read_float(), cx = read_float(), cz = read_float();
        float a = read_float(), factor = read_float();
        uint32_t least = read_word();
        float dx = xr - cx, dz = zr - cz;
        float angle = (float)((double)a / divisor);
        uint32_t length = (uint32_t)round_to_word(factor * square_root(dz * dz + dx * dx)) & 0xFF;
        if (length < least)
            length = least;
        write_float(angle);
        write_word(length);
        write_float((float)((double)length * (1.0 / 64.0)));
        write_float((float)((double)least * (1.0 / 64.0)));
    }
    return 0;
}
