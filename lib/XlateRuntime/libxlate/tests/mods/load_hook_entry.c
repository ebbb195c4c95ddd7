/* Hooks the entry of the synthetic game's function with two returns. */
#include "load_log.h"

void hook_entry(void) {
    mark(0xC1);
}
