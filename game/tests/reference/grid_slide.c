/* The x of a grid screen's placement in C, run on the console's CPU for
 * comparison with the translated one: the integer offset converted to double,
 * the table's double added, the sum rounded to single precision.
 *
 * Input: cases until the end; each case is x, the slide offset s and the
 * shift (s32 each), the layout flag (s32) and the table's double. Each case is
 * answered with the float x. */
#include "reference_io.h"

int main(void) {
    uint32_t x;
    while (next_word(&x)) {
        int s = (int)read_word();
        int shift = (int)read_word();
        int layout = (int)read_word();
        double d = read_double();
        float out = layout != 0 ? (float)(d + (double)((int)x - s + shift)) : (float)(d + (double)(int)x);
        write_float(out);
    }
    return 0;
}
