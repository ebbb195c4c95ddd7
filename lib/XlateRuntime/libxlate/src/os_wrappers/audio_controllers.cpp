// Wrappers of the audio interface calls, the controller initialisation and
// the raw SI transfer.
#include <cstdio>

#include "kestrel/audio.h"
#include "kestrel/controller_port.h"
#include "kestrel/input_glue.h"
#include "xlate/calling.h"
#include "xlate/os_wrappers.h"
#include "xlate/trace_counter.h"

namespace xlate::os {

namespace {
// Game threads run one at a time, so plain counters.
xlate::TraceEvery g_next_buffer_trace(64);
// Kept apart from the buffer trace because each call site needs its own count; this one is given a
// larger interval, 256 against 64.
xlate::TraceEvery g_get_length_trace(256);
} // namespace

void osAiSetFrequency(uint8_t*, xlate_context* ctx) {
    const uint32_t frequency = arg(ctx, 0);
    ctx->r2 = frequency; // zero-extended
    kestrel::osAiSetFrequency(frequency);
}

void osAiSetNextBuffer(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t buffer = arg(ctx, 0);
    const uint32_t size = arg(ctx, 1);
    // The counter decides whether a line is printed and nothing else: the buffer is queued on
    // calls that are not traced too.
    if (uint64_t earlier = 0; g_next_buffer_trace.due(earlier)) {
        std::fprintf(stderr, "[brx][ai] osAiSetNextBuffer #%d len=0x%X\n", int(earlier), size);
    }
    kestrel::queue_audio_buffer(rdram, buffer, size);
    // The game is told 0 whatever became of the buffer.
    ctx->r2 = 0;
}

void osAiGetLength(uint8_t*, xlate_context* ctx) {
    // Read once, so the traced figure and the one the game receives are the same.
    const uint32_t remaining = kestrel::get_remaining_audio_bytes();
    if (uint64_t earlier = 0; g_get_length_trace.due(earlier)) {
        std::fprintf(stderr, "[brx][ai] osAiGetLength #%d -> 0x%X\n", int(earlier), remaining);
    }
    ctx->r2 = remaining; // zero-extended
}

void osContInit(uint8_t* rdram, xlate_context* ctx) {
    uint8_t pattern = 0;
    // The runtime writes the controller pattern to a host byte, since the game's pointer is an N64
    // address. It is then stored at that address through wr_u8, also when the result reports an
    // error; it starts at 0 for that case.
    const int32_t result = kestrel::osContInit(rdram, arg(ctx, 0), &pattern, arg(ctx, 2));
    wr_u8(rdram, arg(ctx, 1), pattern);
    ctx->r2 = n64_reg(static_cast<uint32_t>(result));
}

void osSiRawStartDma(uint8_t* rdram, xlate_context* ctx) {
    const int32_t result = kestrel::osSiRawStartDma(rdram, static_cast<int32_t>(arg(ctx, 0)), arg(ctx, 1));
    ctx->r2 = n64_reg(static_cast<uint32_t>(result));
}

} // namespace xlate::os
