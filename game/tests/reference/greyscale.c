/* Reference of the greyscale edit, run on the console's CPU.
 * Input: the weights kG, kB for the pixels taken one at a time, then kG, kB
 * for those taken four per pass (doubles); then per run a count and count
 * pixels (one word each, low halfword used) until the end of the input.
 * Output: per run the count pixels after the edit, one word each. */
#include "reference_io.h"

static uint16_t grey(uint16_t p, double green, double blue) {
    int r = (p >> 11) & 31;
    int g = (p >> 6) & 31;
    int b = (p >> 1) & 31;
    int v = (r + (int)(g * green) + (int)(b * blue)) / 3;
    return (uint16_t)(((unsigned)v << 11) | ((unsigned)v << 6) | ((unsigned)v << 1) | (p & 1u));
}

int main(void) {
    double green = read_double(), blue = read_double();
    double green4 = read_double(), blue4 = read_double();
    uint32_t count;
    while (next_word(&count)) {
        uint16_t pixels[64];
        if (count > 64) {
            reference_fail("more than 64 pixels in a run");
        }
        for (uint32_t i = 0; i < count; i++) {
            pixels[i] = (uint16_t)read_word();
        }
        uint32_t ones = count & 3;
        for (uint32_t i = 0; i < ones; i++) {
            pixels[i] = grey(pixels[i], green, blue);
        }
        for (uint32_t i = ones; i < count; i += 4) {
            pixels[i] = grey(pixels[i], green4, blue4);
            pixels[i + 1] = grey(pixels[i + 1], green4, blue4);
            pixels[i + 2] = grey(pixels[i + 2], green4, blue4);
            pixels[i + 3] = grey(pixels[i + 3], green4, blue4);
        }
        for (uint32_t i = 0; i < count; i++) {
            write_word(pixels[i]);
        }
    }
    return 0;
}
