/* The second of three functions holds a MIPS32 mul, which the console's CPU
   lacks, so its translation fails halfway. */
__attribute__((noinline)) int first(int x) {
    return x + 1;
}

__attribute__((noinline)) int second(int x) {
    __asm__ volatile(".word 0x70851002");
    return x + 2;
}

__attribute__((noinline)) int third(int x) {
    return x + 3;
}
