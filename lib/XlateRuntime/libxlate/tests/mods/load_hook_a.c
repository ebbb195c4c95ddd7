/* Hooks the entry and the return of the synthetic game's add. */
#include "load_log.h"

void hook_a_entry(void) {
    mark(0xA1);
}

void hook_a_return(void) {
    mark(0xA2);
}
