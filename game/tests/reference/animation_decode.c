/* The bone-entry decoder of the animation stream in C, run on the console's
 * CPU for comparison with the translated one.
 *
 * Input: the rotation unit K (double), the number of cases, then per case the
 * rotation word W, the word after it (for a short entry its three delta bytes
 * from the top), and the last absolute position x, y, z (floats). Output per
 * case: rotation x, y, z, position x, y, z (0 words when the entry has none),
 * the last absolute position after the entry, and the entry's length. */
#include "reference_io.h"

static double unit;

static int sign_magnitude(uint32_t word, int shift, int bits) {
    int magnitude = (int)((word >> shift) & ((1u << bits) - 1));
    return ((word >> (shift + bits)) & 1) ? -magnitude : magnitude;
}

int main(void) {
    unit = read_double();
    uint32_t count = read_word();
    for (uint32_t c = 0; c < count; c++) {
        uint32_t w = read_word();
        uint32_t x = read_word();
        float last[3];
        float rot[3], pos[3] = {0.0f, 0.0f, 0.0f};
        uint32_t length = 4;
        int have_pos = 0;
        for (int i = 0; i < 3; i++) {
            last[i] = read_float();
        }
        for (int i = 0; i < 3; i++) {
            float raw = (float)((w >> (10 * i)) & 0x3FF);
            rot[i] = (float)((double)raw * unit * (1.0 / 1024.0));
        }
        if (w & 0x80000000u) {
            have_pos = 1;
            if (w & 0x40000000u) {
                for (int i = 0; i < 3; i++) {
                    float delta = (float)sign_magnitude(x >> (24 - 8 * i), 0, 7);
                    pos[i] = last[i] + (float)((double)delta * 0.5);
                }
                length = 7;
            } else {
                pos[0] = (float)sign_magnitude(x, 0, 10);
                pos[1] = (float)sign_magnitude(x, 11, 10);
                pos[2] = (float)sign_magnitude(x, 22, 9);
                for (int i = 0; i < 3; i++) {
                    last[i] = pos[i];
                }
                length = 8;
            }
        }
        for (int i = 0; i < 3; i++) {
            write_float(rot[i]);
        }
        for (int i = 0; i < 3; i++) {
            write_word(have_pos ? float_to_word(pos[i]) : 0);
        }
        for (int i = 0; i < 3; i++) {
            write_float(last[i]);
        }
        write_word(length);
    }
    return reference_finish();
}
