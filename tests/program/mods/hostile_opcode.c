/* A MIPS32 mul, which the console's CPU lacks: the translation refuses it. */
int hostile_opcode(int x) {
    __asm__ volatile(".word 0x70851002");
    return x + 2;
}
