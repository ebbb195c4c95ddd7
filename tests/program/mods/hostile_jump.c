/* A `j` from the first function into the middle of the second, where no
   function starts. */
__attribute__((noinline)) int hostile_jump_target(int x) {
    return x * 3 + 1;
}

int hostile_jump(int x) {
    __asm__ volatile(".set push\n.set noreorder\nj hostile_jump_target+8\nnop\n.set pop");
    return x;
}
