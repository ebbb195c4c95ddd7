/* Takes the place of two functions of the loading tests' synthetic game: its
   add, whose hooks this code then runs itself, and the function the program's
   own patch replaces, by force. */
#include "load_log.h"

int replaced_add(int x) {
    mark(0x50);
    return x + 100;
}

int replaced_patched(int x) {
    return x * 3;
}
