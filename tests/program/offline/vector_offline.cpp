// The vector mod's two hooks written by hand in the translated form, the
// offline library of its ".offline.xlm": each receives RDRAM and the register
// context, calls the mod's imports through the library's import table with
// their arguments in a0 to a3 and takes their results from v0, and writes
// the lines of vector_lines.h, built here for the host, into a block of the
// mod heap for the print export.
#include <cstdint>

#include "vector_lines.h"
#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace {

using xlate_func = void (*)(uint8_t*, xlate_context*);

// The imports in the order of vector.json.
enum Import { kAlloc, kConfigU32, kPrint, kScale, kImports };

// The hook running on this thread, for vector_scale, which vector_lines.h
// calls as a plain function.
thread_local uint8_t* t_rdram = nullptr;
thread_local xlate_context* t_ctx = nullptr;

int entries = 0;
int returns = 0;
int links = 0;
int links_at_entry = 0;

uint32_t argument(const xlate_context* ctx, int n) {
    const uint64_t registers[] = {ctx->r4, ctx->r5, ctx->r6, ctx->r7};
    return static_cast<uint32_t>(registers[n]);
}

} // namespace

extern "C" {
int32_t xlate_api_version = 1;
void* imported_funcs[kImports];
void* reference_symbol_funcs[1];
uint32_t base_event_index;
void* xlate_trigger_event;
void* get_function;
void* cop0_status_write;
void* cop0_status_read;
void* switch_error;
void* do_break;
void* reference_section_addresses;
uint32_t section_addresses[1];
}

namespace {

int32_t call(Import import, uint32_t a0, uint32_t a1 = 0, uint32_t a2 = 0) {
    t_ctx->r4 = xlate::n64_reg(static_cast<int32_t>(a0));
    t_ctx->r5 = xlate::n64_reg(static_cast<int32_t>(a1));
    t_ctx->r6 = xlate::n64_reg(static_cast<int32_t>(a2));
    reinterpret_cast<xlate_func>(imported_funcs[import])(t_rdram, t_ctx);
    return static_cast<int32_t>(t_ctx->r2);
}

uint32_t guest_string(const char* text) {
    const uint32_t block = static_cast<uint32_t>(call(kAlloc, 16));
    uint32_t i = 0;
    for (; text[i] != '\0'; i++) {
        xlate::wr_u8(t_rdram, block + i, static_cast<uint8_t>(text[i]));
    }
    xlate::wr_u8(t_rdram, block + i, 0);
    return block;
}

int factor() {
    return call(kConfigU32, guest_string("factor"));
}

// The lines go to the guest's heap byte by byte, then to the print export.
void print(const Text& text) {
    const uint32_t block = static_cast<uint32_t>(call(kAlloc, kTextSize));
    for (uint32_t i = 0; i < text.used; i++) {
        xlate::wr_u8(t_rdram, block + i, static_cast<uint8_t>(text.bytes[i]));
    }
    call(kPrint, block, text.used);
}

} // namespace

int vector_scale(int value, int numerator, int shift) {
    return call(kScale, static_cast<uint32_t>(value), static_cast<uint32_t>(numerator), static_cast<uint32_t>(shift));
}

// The library's insert of item (a0) after a link (a1): next at +0, previous at +4.
extern "C" void vector_link(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t item = argument(ctx, 0);
    const uint32_t after = argument(ctx, 1);
    const uint32_t next = xlate::rd_u32(rdram, after);
    xlate::wr_u32(rdram, item, next);
    xlate::wr_u32(rdram, item + 4, after);
    if (next != 0) {
        xlate::wr_u32(rdram, next + 4, item);
    }
    xlate::wr_u32(rdram, after, item);
    links++;
}

extern "C" void vector_entry(uint8_t* rdram, xlate_context* ctx) {
    t_rdram = rdram;
    t_ctx = ctx;
    if (entries++ == 0) {
        // The configuration record (a1): the physical voices are its second word.
        xlate::wr_u32(rdram, argument(ctx, 1) + 4, kHookedVoices);
        links_at_entry = links;
        char bytes[kTextSize];
        Text text{bytes, 0};
        entry_lines(&text, factor());
        print(text);
    }
}

extern "C" void vector_return(uint8_t* rdram, xlate_context* ctx) {
    t_rdram = rdram;
    t_ctx = ctx;
    if (returns++ == 0) {
        char bytes[kTextSize];
        Text text{bytes, 0};
        return_lines(&text, factor(), entries, returns);
        print(text);
        Text game{bytes, 0};
        game_line(&game, links - links_at_entry);
        print(game);
    }
}
