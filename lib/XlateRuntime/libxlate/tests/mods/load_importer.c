/* One import of each kind: a plain export of the program, an indexed one
   (which gets this mod's index), the mod's own export, an export of a mod it
   depends on, and one of an optional dependency that is not installed. */
#include "load_log.h"

extern int test_plain(int x);
extern int test_indexed(int x);
extern int own(int x);
extern int helper(int x);
extern int absent_function(int x);

int add_one(int x) {
    return x + 1;
}

int call_plain(int x) {
    return test_plain(x) + 1;
}

int call_indexed(int x) {
    return test_indexed(x) + 1;
}

int call_own(int x) {
    return own(x) + 1;
}

int call_helper(int x) {
    return helper(x) + 1;
}

int call_absent(int x) {
    return absent_function(x) + 1;
}

/* Called for the exporter's event; the optional dependency's event is never sent. */
void on_ping(void) {
    mark(0x70);
}
