/* The log the loading tests' mods write their marks into: a count at
   0x80300000, then the marks in the order they came. */
#define LOAD_LOG ((volatile int*)0x80300000)

static inline void mark(int value) {
    int n = LOAD_LOG[0];
    LOAD_LOG[1 + n] = value;
    LOAD_LOG[0] = n + 1;
}
