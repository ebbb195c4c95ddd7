/* The compact sequence's two time conversions run on the console's CPU.
 * Input: the ticks-per-second and seconds scales (doubles); then tagged
 * cases until the end:
 *   0 division, seconds (float), tempo -> ticks
 *   1 division, ticks, tempo           -> seconds (float) */
#include "reference_io.h"

static double tick_scale, second_scale;

static uint32_t to_unsigned(double v) {
    if (v < 0.0) {
        return 0xFFFFFFFFu;
    }
    if (v >= 2147483648.0) {
        return (uint32_t)(int32_t)(v - 2147483648.0) ^ 0x80000000u;
    }
    return (uint32_t)(int32_t)v;
}

int main(void) {
    uint32_t tag;
    tick_scale = read_double();
    second_scale = read_double();
    while (next_word(&tag)) {
        uint32_t division = read_word();
        if (tag == 0) {
            float seconds = read_float();
            uint32_t tempo = read_word();
            write_word(to_unsigned((double)division * ((double)seconds * tick_scale) / (double)tempo));
        } else if (tag == 1) {
            int32_t ticks = (int32_t)read_word();
            uint32_t tempo = read_word();
            float product = (float)ticks * (float)tempo;
            write_float((float)((double)product / (second_scale * (double)(float)division)));
        } else {
            reference_fail("unknown case tag");
        }
    }
    return reference_finish();
}
