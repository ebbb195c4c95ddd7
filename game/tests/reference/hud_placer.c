/* Reference of the HUD's quad placer, run on the console's CPU.
 * Input per case: the picture's width and height, x and y (words), then the
 * anchor and scale ax, ay, sx, sy (floats), until the end of the input.
 * Output per case: x0, x1, y0, y1 and the texture limits s and t. */
#include "reference_io.h"

int main(void) {
    uint32_t w;
    while (next_word(&w)) {
        int h = (int)(int16_t)read_word();
        int x = (int)(int16_t)read_word();
        int y = (int)(int16_t)read_word();
        float ax = word_to_float(read_word());
        float ay = word_to_float(read_word());
        float sx = word_to_float(read_word());
        float sy = word_to_float(read_word());
        int width = (int)(int16_t)w;
        float sw = (float)width * sx;
        float sh = (float)h * sy;
        int x0 = (int)((float)x - ax * sw);
        int x1 = (int)((double)x + (1.0 - (double)ax) * (double)sw);
        int y0 = (int)((float)y - ay * sh);
        int y1 = (int)((double)y + (1.0 - (double)ay) * (double)sh);
        write_word((uint32_t)x0);
        write_word((uint32_t)x1);
        write_word((uint32_t)y0);
        write_word((uint32_t)y1);
        write_word((uint32_t)((width - 1) * 32 - 1));
        write_word((uint32_t)((h - 1) * 32 - 1));
    }
    return reference_finish();
}
