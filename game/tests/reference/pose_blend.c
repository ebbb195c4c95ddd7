/* The two pose blends in C, run on the console's CPU for comparison with the
 * translated ones: the in-between step toward the next key frame (flip when
 * either |dx| or |dz| is above 120) and the transition toward the previous
 * pose (flip when both are above the threshold T, compared in double).
 *
 * Also the heading of the pose update and its ring sector:
 * h = -(((single) heading + 2048) x 360 / 4096) in single precision, and
 * M = trunc((-h + Co) / Cd) in double.
 *
 * Input: U, P, L, Q of the angle wrap, T, Co and Cd (doubles), the number of
 * cases, then per case the mode (0 in-between, 1 transition, 2 heading). A
 * heading case holds the heading word and is answered with h and M. A blend
 * case holds the weight, rotation
 * x, y, z, the target rotation x, y, z, position x, y, z, target position
 * x, y, z (floats) and a word that is 1 when the bone takes its position from
 * the animation. Output per case: rotation x, y, z, position x, y, z. */
#include "reference_io.h"

static double wrap_upper, wrap_period, wrap_lower, wrap_step, threshold, sector_offset, sector_divisor;

static float wrap(float x) {
    if (x >= 0.0f) {
        while ((double)x > wrap_upper) {
            x = (float)((double)x - wrap_period);
        }
    } else {
        while ((double)x <= wrap_lower) {
            x = (float)((double)x + wrap_step);
        }
    }
    return x;
}

static double magnitude(float f) {
    return f < 0.0f ? -(double)f : (double)f;
}

int main(void) {
    wrap_upper = read_double();
    wrap_period = read_double();
    wrap_lower = read_double();
    wrap_step = read_double();
    threshold = read_double();
    sector_offset = read_double();
    sector_divisor = read_double();
    uint32_t count = read_word();
    for (uint32_t c = 0; c < count; c++) {
        uint32_t mode = read_word();
        if (mode == 2) {
            int32_t heading = (int32_t)read_word();
            float h = -((((float)heading + 2048.0f) * 360.0f) / 4096.0f);
            write_float(h);
            write_word((uint32_t)(int32_t)(((double)(-h) + sector_offset) / sector_divisor));
            continue;
        }
        float w = read_float();
        float rot[3], target[3], pos[3], target_pos[3], d[3];
        for (int i = 0; i < 3; i++)
            rot[i] = read_float();
        for (int i = 0; i < 3; i++)
            target[i] = read_float();
        for (int i = 0; i < 3; i++)
            pos[i] = read_float();
        for (int i = 0; i < 3; i++)
            target_pos[i] = read_float();
        uint32_t own_position = read_word();
        if (own_position) {
            for (int i = 0; i < 3; i++) {
                pos[i] = pos[i] + w * (target_pos[i] - pos[i]);
            }
        }
        for (int i = 0; i < 3; i++) {
            d[i] = wrap(target[i] - rot[i]);
        }
        int flip = mode == 0 ? (d[0] > 120.0f || d[0] < -120.0f || d[2] > 120.0f || d[2] < -120.0f)
                             : (magnitude(d[0]) > threshold && magnitude(d[2]) > threshold);
        if (flip) {
            d[0] = wrap(d[0] + 180.0f);
            d[2] = wrap(d[2] + 180.0f);
        }
        for (int i = 0; i < 3; i++) {
            write_float(rot[i] + w * d[i]);
        }
        for (int i = 0; i < 3; i++) {
            write_float(pos[i]);
        }
    }
    return reference_finish();
}
