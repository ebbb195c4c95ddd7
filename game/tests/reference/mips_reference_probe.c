/* Exercises the test harness: word 0 is the exit status, word 1 the number of
 * stray bytes (0 to 3) to append, and every further word comes back plus one,
 * which shows the byte order of both directions. */
#include "reference_io.h"

int main(void) {
    uint32_t status = read_word();
    uint32_t stray = read_word();
    uint32_t w;
    while (next_word(&w)) {
        write_word(w + 1);
    }
    for (uint32_t i = 0; i < stray && i < 3; i++) {
        fputc(0xAA, stdout);
    }
    int finish = reference_finish();
    return finish != 0 ? finish : (int)status;
}
