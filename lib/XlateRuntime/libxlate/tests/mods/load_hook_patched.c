/* Hooks the entry and the return of the synthetic game's function that the
   program's own patch replaces. */
#include "load_log.h"

void hook_patched_entry(void) {
    mark(0xE1);
}

void hook_patched_return(void) {
    mark(0xE2);
}
