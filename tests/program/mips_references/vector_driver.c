/* The vector mod's C under qemu-mips: the mod API and the print export are
   stood in for by the C library, the other mod's export is its own C, and
   the hooks run once each as the library open would run them. The factor
   setting comes as the one argument. */
#include <stdlib.h>
#include <unistd.h>

void* xlate_alloc(unsigned size);
int xlate_get_config_u32(const char* option);
void print_text(const char* text, unsigned length);

static int factor_setting;

void* xlate_alloc(unsigned size) {
    return malloc(size);
}

int xlate_get_config_u32(const char* option) {
    (void)option;
    return factor_setting;
}

void print_text(const char* text, unsigned length) {
    if (write(1, text, length) != (ssize_t)length) {
        exit(2);
    }
}

#include "../mods/vector.c"
#include "../mods/vector_scale.c"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 1;
    }
    factor_setting = atoi(argv[1]);
    struct SynthConfig config = {0, 36};
    vector_entry(0, &config);
    if (config.physical_voices != kHookedVoices) {
        return 3;
    }
    vector_return();
    return 0;
}
