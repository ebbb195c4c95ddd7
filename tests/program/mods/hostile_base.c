/* The base of the hostile mods the program test makes by editing this mod's
   symbol and binary files: one section with two functions, a counter reached
   through a HI16/LO16 pair and a table of a function's address. */
int hostile_counter;

__attribute__((noinline)) int hostile_step(int x) {
    hostile_counter += x;
    return hostile_counter;
}

int (*const hostile_table[])(int) = {hostile_step};

int hostile_call(int x) {
    return hostile_table[0](x) + 1;
}
