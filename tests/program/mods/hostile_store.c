/* A store through the relocated address of the mod's own function, which
   would rewrite code already translated. */
int hostile_store_victim(int x) {
    return x + 5;
}

void hostile_store(void) {
    *(volatile unsigned int*)(void*)&hostile_store_victim = 0;
}
