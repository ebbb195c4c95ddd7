/* Hooks the returns of the synthetic game's function with two returns. */
#include "load_log.h"

void hook_exit(void) {
    mark(0xD2);
}
