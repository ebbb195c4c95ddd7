/* The audio library's two conversions of microseconds to output samples, run
 * on the console's CPU: the audio frame's for client delays and the voice
 * calls' for ramp times (cut to a multiple of 16).
 * Input: the frame's constant, then the voice calls' constant (doubles);
 * then pairs of rate and microseconds (s32 words) until the end.
 * Output: per pair the frame's samples, then the voice calls' samples. */
#include "reference_io.h"

static int32_t to_samples(int32_t rate, int32_t microseconds, double per_second) {
    float product = (float)rate * (float)microseconds;
    return (int32_t)(float)((double)product / per_second + 0.5);
}

int main(void) {
    double frame_k = read_double();
    double voice_k = read_double();
    uint32_t rate;
    while (next_word(&rate)) {
        int32_t microseconds = (int32_t)read_word();
        write_word((uint32_t)to_samples((int32_t)rate, microseconds, frame_k));
        write_word((uint32_t)to_samples((int32_t)rate, microseconds, voice_k) & ~15u);
    }
    return reference_finish();
}
