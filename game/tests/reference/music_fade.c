/* Reference of the music request's fade, run on the console's CPU.
 * Input: per case the music level (low byte, signed) and the steps (low
 * halfword, signed), until the end of the input.
 * Output: per case the step (float), the number of fading calls up to the
 * one that stops the song, then per fading call the fading level (float) and
 * the music level it leaves (a word), and last the music level the next call
 * restores (a word). */
#include "reference_io.h"

/* The music level setter takes its argument as a signed byte and ignores a
 * negative one. */
static int32_t set_level(int32_t current, float level) {
    int8_t b = (int8_t)(int)level;
    return b < 0 ? current : b;
}

int main(void) {
    uint32_t level_word;
    while (next_word(&level_word)) {
        int8_t level = (int8_t)level_word;
        int16_t steps = (int16_t)read_word();
        if (steps < 2) {
            steps = 2;
        }
        float restore = (float)level;
        float fading = restore;
        float step = (fading - 20.0f) / (float)steps;
        if (step < 1.0f) {
            step = 1.0f;
        }
        float levels[256];
        int32_t music[256];
        int32_t current = level;
        uint32_t calls = 0;
        do {
            if (calls == 256) {
                reference_fail("a fade of more than 256 calls");
            }
            fading -= step;
            current = set_level(current, fading);
            levels[calls] = fading;
            music[calls] = current;
            calls++;
        } while (!(fading < 27.0f));
        write_float(step);
        write_word(calls);
        for (uint32_t i = 0; i < calls; i++) {
            write_float(levels[i]);
            write_word((uint32_t)music[i]);
        }
        write_word((uint32_t)set_level(current, restore));
    }
    return reference_finish();
}
