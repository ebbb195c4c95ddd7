/* Reference of the sound-effect voice set-up's arithmetic, run on the
 * console's CPU.
 * Input: the volume cap (float), then per case: the master volume (low
 * halfword, signed), the volume percent, the pitch percent (low bytes) and
 * the sound's base pitch (float), until the end of the input.
 * Output: per case the voice's volume (a signed halfword, sign-extended to a
 * word) and its pitch (float). */
#include "reference_io.h"

int main(void) {
    float cap = read_float();
    uint32_t master_word;
    while (next_word(&master_word)) {
        int16_t master = (int16_t)master_word;
        uint8_t volume_percent = (uint8_t)read_word();
        uint8_t pitch_percent = (uint8_t)read_word();
        float base = read_float();

        float share = (float)((double)(float)volume_percent / 100.0);
        float volume = share * (float)master;
        if (volume > cap) {
            volume = cap;
        }
        int16_t stored = (int16_t)(int)volume;
        float pitch = (float)((double)base * ((double)pitch_percent / 100.0));

        write_word((uint32_t)(int32_t)stored);
        write_float(pitch);
    }
    return reference_finish();
}
