/* Listens to an event the program does not have. */
#include "load_log.h"

void on_nothing(void) {
    mark(0x71);
}
