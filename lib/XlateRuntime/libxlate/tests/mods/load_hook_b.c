/* Hooks the entry and the return of the synthetic game's add. */
#include "load_log.h"

void hook_b_entry(void) {
    mark(0xB1);
}

void hook_b_return(void) {
    mark(0xB2);
}
