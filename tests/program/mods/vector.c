/* Hooks the entry and the return of the audio library's open, which the test
   game's boot reaches, with the sums of vector_lines.h, their factor read
   from the mod's settings through the mod API. Each hook's first run writes
   its lines into a block of the mod heap and prints them through the program
   tests' print export; the same C runs under qemu-mips beside a driver, and
   the two outputs must match line by line. The entry hook also asks the open
   for fewer voices through its configuration record, and the mod replaces
   the library's list insert, so the return hook can tell how many voices
   the game linked from that record. */
#include "vector_lines.h"

extern void* xlate_alloc(unsigned size);
extern int xlate_get_config_u32(const char* option);
extern void print_text(const char* text, unsigned length);

/* The open's configuration record up to its voice count, and the library's
   list link, as the game lays them out. */
struct SynthConfig {
    unsigned virtual_voices;
    unsigned physical_voices;
};
struct Link {
    struct Link* next;
    struct Link* previous;
};

static int entries;
static int returns;
static int links;
static int links_at_entry;

/* The library's insert of item after a link, made here and counted. */
void vector_link(struct Link* item, struct Link* after) {
    struct Link* next = after->next;
    item->next = next;
    item->previous = after;
    if (next != 0) {
        next->previous = item;
    }
    after->next = item;
    links++;
}

void vector_entry(void* synthesizer, struct SynthConfig* config) {
    (void)synthesizer;
    if (entries++ == 0) {
        config->physical_voices = kHookedVoices;
        links_at_entry = links;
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
        struct Text game = {xlate_alloc(kTextSize), 0};
        game_line(&game, links - links_at_entry);
        print_text(game.bytes, game.used);
    }
}
