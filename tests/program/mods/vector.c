/* Hooks the entry and the return of the audio library's open, which the test
   game's boot reaches, with the sums of vector_lines.h, their factor read
   from the mod's settings through the mod API. Each hook's first run writes
   its lines into a block of the mod heap and prints them through the program
   tests' print export; the same C runs under qemu-mips beside a driver, and
   the two outputs must match line by line. */
#include "vector_lines.h"

extern void* xlate_alloc(unsigned size);
extern int xlate_get_config_u32(const char* option);
extern void print_text(const char* text, unsigned length);

static int entries;
static int returns;

void vector_entry(void) {
    if (entries++ == 0) {
        struct Text text = {xlate_alloc(kTextSize), 0};
        entry_lines(&text, xlate_get_config_u32("factor"));
        print_text(text.bytes, text.used);
    }
}

void vector_return(void) {
    if (returns++ == 0) {
        struct Text text = {xlate_alloc(kTextSize), 0};
        return_lines(&text, xlate_get_config_u32("factor"), entries, returns);
        print_text(text.bytes, text.used);
    }
}
