// The sample loader: fetches a voice's sample bytes through the game's DMA
// function and writes the commands that load them into DMEM and decode
// them, following the wave table's loop and clearing past a sample's end.
// The loader never reads sample bytes itself.
#include <algorithm>

#include "commands.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voice_drivers.h"
#include "game/code_sections.h"
#include "list_room.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::audiolib;
using namespace brx::audio_ucode;

namespace {

// The address under which the 16-bit pull below is registered. A wave table of raw16 type puts it
// in the loader's pull field, so the two numbers must stay equal.
constexpr uint32_t kRawPull = 0x80021D54;
// Drops the top three address bits, so 0x80123456 becomes 0x00123456: the audio commands carry
// physical addresses, while the loader's fields hold the game's virtual ones.
constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;
// One ADPCM frame is 9 bytes and decodes to 16 samples; every step between sample counts and
// source bytes goes through this pair.
constexpr int32_t kFrameSamples = 16;
constexpr int32_t kFrameBytes = 9;
// A set-up's or pull's frame: home area, two stack arguments, locals.
constexpr uint32_t kFrame = 0x30;

// The size is the allocator's fifth argument and so travels on the stack, which is why the caller
// must already hold an open frame and pass it in.
uint32_t take_state(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t heap) {
    stack.set_argument(rdram, 0, kAdpcmStateBytes);
    return call(func_80013FC0, rdram, ctx, 0, 0, heap, 1);
}

// The loop a loader keeps: the record's, or none. A loop whose end is not
// after its start would never advance, so it counts as none.
void load_loop(uint8_t* rdram, uint32_t loader, uint32_t loop) {
    // With no loop record all three fields are written as zero, so the loop of an earlier wave
    // table cannot carry over. A loop of 100 to 100 keeps its bounds but gets count 0, and
    // looped() then stays false.
    int32_t start = 0;
    uint32_t end = 0;
    int32_t count = 0;
    if (loop != 0) {
        start = xlate::read(rdram, loop, WaveLoop::start);
        end = xlate::read(rdram, loop, WaveLoop::end);
        count = end > static_cast<uint32_t>(start) ? xlate::read(rdram, loop, WaveLoop::count) : 0;
    }
    xlate::write(rdram, loader, SampleLoader::loop_start, start);
    xlate::write(rdram, loader, SampleLoader::loop_end, end);
    xlate::write(rdram, loader, SampleLoader::loop_count, count);
}

// One pull's working set: the loader and where its commands go.
struct Loader {
    uint8_t* rdram;
    xlate_context* ctx;
    uint32_t loader;
    // Address of the next free command; put() moves it on. It lives only in this struct while
    // everything else is in the loader's record, so a pull has to hand it back in r2.
    uint32_t at;

    template <typename F>
    auto get(F field) const {
        return xlate::read(rdram, loader, field);
    }
    template <typename F, typename V>
    void set(F field, V value) const {
        xlate::write(rdram, loader, field, value);
    }
    void put(AudioCommand command) { at = put_command(rdram, at, command); }

    // Loads `bytes` from `source` into DMEM at `target` in whole 8-byte
    // units from an aligned address; returns how far after the target the
    // wanted bytes begin.
    uint16_t fetch(uint16_t target, int32_t bytes, uint32_t source) {
        // The DMA function answers with the address where the bytes can be read, which need not be
        // a multiple of 8. Loading starts from the multiple below it, so the caller must add the
        // returned 0 to 7 bytes to its DMEM address.
        xlate_func_t* dma = xlate::get_function(get(SampleLoader::dma_function));
        const uint32_t address =
            call(dma, rdram, ctx, source, static_cast<uint32_t>(bytes), get(SampleLoader::dma_state));
        const uint32_t align = address & 7;
        // The count covers the lead-in bytes and rounds up past the end: 18 bytes at an alignment
        // of 5 make 23, cut to 16, plus 8 gives 24. An exact multiple still gains 8, so up to 15
        // bytes beyond the target's data may be overwritten.
        const auto count = static_cast<uint16_t>(((static_cast<uint32_t>(bytes) + align) & ~7u) + 8);
        // The buffers come first because the load command takes its DMEM target and count from
        // them.
        put(cmd_set_buffers(target, 0, count));
        put(cmd_load_buffer(address - align));
        return static_cast<uint16_t>(align);
    }

    // A pull loops when it would pass the loop end and loops are left.
    bool looped(int32_t samples) const {
        // The comparison is strict: with the loop end at 100, a pull of 10 from position 90
        // reaches 100 and is still a plain one. The next pull then starts on the loop end and
        // restarts at once.
        const auto reach = static_cast<uint32_t>(get(SampleLoader::position) + samples);
        return get(SampleLoader::loop_end) < reach && get(SampleLoader::loop_count) != 0;
    }
    int32_t loop_length() const {
        return static_cast<int32_t>(get(SampleLoader::loop_end)) - get(SampleLoader::loop_start);
    }
    void count_loop() const {
        // A count of -1 loops for ever and is left alone; 0 stays 0 rather than stepping down to
        // -1, which would turn a finished loop into an endless one.
        const int32_t count = get(SampleLoader::loop_count);
        if (count != -1 && count != 0) {
            set(SampleLoader::loop_count, count - 1);
        }
    }
    uint32_t table() const { return get(SampleLoader::wave_table); }
    uint32_t sample_end() const {
        return xlate::read(rdram, table(), WaveTable::base) +
               static_cast<uint32_t>(xlate::read(rdram, table(), WaveTable::length));
    }
    // Samples and bytes are passed separately because their ratio depends on the format: 2 bytes a
    // sample for 16-bit data, 9 bytes per 16 samples for ADPCM.
    void advance(int32_t samples, int32_t bytes) const {
        set(SampleLoader::position, get(SampleLoader::position) + samples);
        set(SampleLoader::source, get(SampleLoader::source) + static_cast<uint32_t>(bytes));
    }
};

// What both pulls take from the game's call. The command address is on the caller's stack, so it
// is read before the pull opens its own frame. The offset in a3 is not used.
struct PullArguments {
    uint32_t loader;
    uint32_t outp;
    int32_t samples;
    uint32_t commands;
};
PullArguments pull_arguments(const uint8_t* rdram, const xlate_context* ctx) {
    return {arg(ctx, 0), arg(ctx, 1), static_cast<int32_t>(arg(ctx, 2)), stack_word(rdram, ctx, 0)};
}

// outp points to a 16-bit DMEM address owned by the caller. It says where to write on entry, and
// the pull moves it to where the wanted samples really begin.
uint16_t cursor(const uint8_t* rdram, uint32_t outp) {
    return xlate::rd_u16(rdram, outp);
}
void move_cursor(uint8_t* rdram, uint32_t outp, int32_t by) {
    xlate::wr_u16(rdram, outp, static_cast<uint16_t>(cursor(rdram, outp) + by));
}

// The 16-bit pull up to the loop end, and each loop part after it.
void raw_looped(Loader& l, uint32_t outp, int32_t n) {
    uint8_t* rdram = l.rdram;
    // Samples left before the loop end. It is 0 when the last pull stopped exactly there, and then
    // nothing is fetched before the first restart.
    int32_t k = static_cast<int32_t>(l.get(SampleLoader::loop_end)) - l.get(SampleLoader::position);
    if (k > 0) {
        move_cursor(rdram, outp, l.fetch(cursor(rdram, outp), 2 * k, l.get(SampleLoader::source)));
    }
    const int32_t loop_start = l.get(SampleLoader::loop_start);
    // Source and position go back to the loop start once, before the restarts, and stay there
    // while each of them fetches from the same place; only the last part is added at the end.
    l.set(SampleLoader::source, xlate::read(rdram, l.table(), WaveTable::base) + 2 * static_cast<uint32_t>(loop_start));
    l.set(SampleLoader::position, loop_start);
    uint32_t op = cursor(rdram, outp);
    // For a loop of 100 to 200, position 180 and a pull of 184, the parts are 20, 100 and 64
    // samples. n ends as the last part, 64, which leaves the position at 164.
    while (n > k) {
        op += 2 * static_cast<uint32_t>(k);
        n -= k;
        l.count_loop();
        k = std::min(n, l.loop_length());
        // A load needs an 8-byte aligned DMEM target, but the next part must follow the last one
        // without a gap. It is loaded at the next multiple of 8 and then moved down to op, past
        // any lead-in bytes of the source.
        const uint32_t dmem_align = (op & 7) != 0 ? 8 - (op & 7) : 0;
        const uint16_t align = l.fetch(static_cast<uint16_t>(op + dmem_align), 2 * k, l.get(SampleLoader::source));
        if (align != 0 || dmem_align != 0) {
            l.put(cmd_dmem_move(static_cast<uint16_t>(op + dmem_align + align), static_cast<uint16_t>(op),
                                static_cast<uint16_t>(2 * k)));
        }
    }
    l.advance(n, 2 * n);
}

void raw_plain(Loader& l, uint32_t outp, int32_t n) {
    uint8_t* rdram = l.rdram;
    const int32_t bytes = 2 * n;
    // Bytes of this pull that lie past the sample's end, held between none and all. With 100 bytes
    // left and 368 asked for, 100 are fetched and the other 268 are cleared behind them.
    const auto past = static_cast<int32_t>(l.get(SampleLoader::source) + static_cast<uint32_t>(bytes) - l.sample_end());
    const int32_t overflow = std::clamp(past, 0, bytes);
    if (overflow < bytes) {
        move_cursor(rdram, outp, l.fetch(cursor(rdram, outp), bytes - overflow, l.get(SampleLoader::source)));
        l.advance(n, bytes);
    } else {
        // Nothing is left to fetch, but the source still moves on, so later pulls also find
        // themselves past the end and deliver silence.
        l.set(SampleLoader::source, l.get(SampleLoader::source) + static_cast<uint32_t>(bytes));
    }
    if (overflow > 0) {
        l.put(
            cmd_clear(static_cast<uint16_t>(cursor(rdram, outp) + bytes - overflow), static_cast<uint16_t>(overflow)));
    }
}

// Where a decoded chunk's wanted samples begin: behind the part of the
// first frame delivered before.
int32_t delivered_skip(int32_t remainder) {
    // The decoder writes the 16 samples kept in its state ahead of the new ones. If 5 of them were
    // delivered before, the wanted data begins 10 bytes in; a remainder of 0 means all were, so 32
    // bytes are skipped.
    return remainder != 0 ? 2 * remainder : 2 * kFrameSamples;
}

// The callee writes through its own Loader, so its result must be stored back in l.at, or the next
// command would overwrite the chunk's. The compressed bytes go to DMEM address 0.
uint32_t decode_chunk(Loader& l, int32_t samples, int32_t bytes, uint32_t out, uint32_t flags) {
    const StackFrame stack(l.ctx, kFrame);
    stack.set_argument(l.rdram, 0, out);
    stack.set_argument(l.rdram, 1, 0);
    stack.set_argument(l.rdram, 2, flags);
    return call(func_80022100, l.rdram, l.ctx, l.at, l.loader, static_cast<uint32_t>(samples),
                static_cast<uint32_t>(bytes));
}

void adpcm_plain(Loader& l, uint32_t outp, int32_t n, int32_t frames, int32_t n_left) {
    uint8_t* rdram = l.rdram;
    const int32_t bytes = kFrameBytes * frames;
    const int32_t n_sam = kFrameSamples * frames;
    // Past the end is counted in bytes and turned into whole frames: 27 bytes over make 3 frames,
    // or 48 samples. The cap keeps the clear within the samples this pull would have produced.
    const int32_t overflow =
        std::max(0, static_cast<int32_t>(l.get(SampleLoader::source) + static_cast<uint32_t>(bytes) - l.sample_end()));
    const int32_t n_over = std::min((overflow / kFrameBytes) * kFrameSamples, n_sam + n_left);
    const int32_t remainder = l.get(SampleLoader::remainder);
    bool decoded = false;
    // Decoding is worthwhile only if the whole frames past the end do not already cover the pull.
    if ((n_over & ~15) < n) {
        l.at = decode_chunk(l, n_sam - n_over, bytes - overflow, cursor(rdram, outp),
                            static_cast<uint32_t>(l.get(SampleLoader::first)));
        move_cursor(rdram, outp, delivered_skip(remainder));
        // The part of the last decoded frame now used up: a pull of 184 after a remainder of 5
        // gives 189 & 15 = 13, and the next pull takes the other 3 samples from the decoder's
        // state.
        l.set(SampleLoader::remainder, (n + remainder) & 15);
        l.advance(n, bytes);
        decoded = true;
    } else {
        l.set(SampleLoader::remainder, 0);
        l.set(SampleLoader::source, l.get(SampleLoader::source) + static_cast<uint32_t>(bytes));
    }
    if (n_over > 0) {
        l.set(SampleLoader::remainder, 0);
        // Silence follows the decoded samples. With 11 left over, 176 to decode and 48 of those
        // past the end, it starts 2 * (11 + 128) = 278 bytes after the moved cursor. If nothing
        // was decoded it starts at the cursor itself.
        const int32_t start = decoded ? 2 * (n_left + n_sam - n_over) : 0;
        l.put(cmd_clear(static_cast<uint16_t>(cursor(rdram, outp) + start), static_cast<uint16_t>(2 * n_over)));
    }
}

// Each loop restart is decoded 32-byte aligned behind the data so far and
// moved into place.
void adpcm_looped(Loader& l, uint32_t outp, int32_t n, int32_t n_sam, int32_t tsam, int32_t frames) {
    uint8_t* rdram = l.rdram;
    int32_t bytes = kFrameBytes * frames;
    // This runs even when no new frame is needed, since the decode also brings out the samples
    // left in the state. It clears the first flag as well, so the restarts below do not start from
    // an empty state.
    l.at = decode_chunk(l, tsam, bytes, cursor(rdram, outp), static_cast<uint32_t>(l.get(SampleLoader::first)));
    move_cursor(rdram, outp, delivered_skip(l.get(SampleLoader::remainder)));

    const int32_t loop_start = l.get(SampleLoader::loop_start);
    int32_t remainder = loop_start & 15;
    // The frame that holds the loop start comes from the saved loop state, so fetching begins at
    // the one after it. A loop start of 100 lies in frame 6 at sample 4, and the source becomes
    // base + 63.
    l.set(SampleLoader::source, xlate::read(rdram, l.table(), WaveTable::base) +
                                    static_cast<uint32_t>(kFrameBytes * ((loop_start >> 4) + 1)));
    l.set(SampleLoader::position, loop_start);
    uint32_t end = cursor(rdram, outp);
    while (n > n_sam) {
        // Computed before end and frames change, so that it clears the previous chunk's output:
        // its frames plus the one from the state, at 32 bytes each.
        const uint32_t op = (end + 32 * static_cast<uint32_t>(frames + 1)) & ~31u;
        end += 2 * static_cast<uint32_t>(n_sam);
        n -= n_sam;
        l.count_loop();
        n_sam = std::min(n, l.loop_length());
        // The state's frame supplies 16 - remainder samples and only the rest needs new frames.
        // For 40 samples with a remainder of 4, the state gives 12 and the other 28 take 2 frames,
        // or 18 bytes.
        tsam = std::max(0, n_sam - kFrameSamples + remainder);
        frames = (tsam + 15) >> 4;
        bytes = kFrameBytes * frames;
        l.at = decode_chunk(l, tsam, bytes, op, static_cast<uint32_t>(l.get(SampleLoader::first)) | kFlagLoop);
        l.put(cmd_dmem_move(static_cast<uint16_t>(op + 2 * static_cast<uint32_t>(remainder)),
                            static_cast<uint16_t>(end), static_cast<uint16_t>(2 * n_sam)));
    }
    l.set(SampleLoader::remainder, (n + remainder) & 15);
    l.advance(n, bytes);
}

// The most commands of one pull, ADPCM or 16-bit: the code book, a chunk's
// fetch, loop address, buffers and decode, and a clear past the sample's end;
// and of each loop restart: a chunk and the move into place.
constexpr uint32_t kPullCommands = 7;
// A fetch counts as two commands, so a restart is 2 + 1 + 1 + 1 + 1. Any command added to a pull
// must be added here too, or the room kept in the list will be too small.
constexpr uint32_t kRestartCommands = 6;

} // namespace

uint32_t brx::audiolib::table_loop_samples(const uint8_t* rdram, uint32_t table) {
    // The same tests as in load_loop: a zero count, or an end not after the start, means no loop.
    // The two must agree for the bound to match what the loader does.
    const uint32_t loop = xlate::read(rdram, table, WaveTable::loop);
    if (loop == 0 || xlate::read(rdram, loop, WaveLoop::count) == 0) {
        return 0;
    }
    const auto start = static_cast<uint32_t>(xlate::read(rdram, loop, WaveLoop::start));
    const uint32_t end = xlate::read(rdram, loop, WaveLoop::end);
    return end > start ? end - start : 0;
}

// A pull of m samples restarts the loop at most m / loop + 1 times, and once
// more for each sample the position already lies past the loop's end.
uint32_t brx::audiolib::loader_commands_bound(const uint8_t* rdram, uint32_t loader, uint32_t samples, uint32_t pulls,
                                              uint32_t shortest_loop) {
    // For 2 pulls of 368 samples in all, a shortest loop of 100 and a position not past the loop
    // end, this gives 14 + 6 * (3 + 2) = 44. The sum is kept in 64 bits and capped at the end, so
    // a huge request cannot wrap to a small bound.
    uint64_t commands = uint64_t{kPullCommands} * pulls;
    if (shortest_loop != 0) {
        const int64_t past = int64_t{xlate::read(rdram, loader, SampleLoader::position)} -
                             int64_t{xlate::read(rdram, loader, SampleLoader::loop_end)};
        const uint64_t reach = samples + static_cast<uint64_t>(past > 0 ? past : 0);
        commands += kRestartCommands * (reach / shortest_loop + pulls);
    }
    return commands > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(commands);
}

// Sample loader set-up (loader a0, DMA maker a1, heap a2).
extern "C" void func_80021364(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t loader = arg(ctx, 0);
    const uint32_t maker = arg(ctx, 1);
    const uint32_t heap = arg(ctx, 2);
    const StackFrame stack(ctx, kFrame);
    call(func_800263F0, rdram, ctx, loader, kLoaderPull, kLoaderParameters,
         static_cast<uint32_t>(DriverKind::sample_loader));
    // Two separate buffers: the decoder's running state, carried from one chunk to the next, and
    // the loader's copy of the state at the loop start, filled when a wave table is set.
    xlate::write(rdram, loader, SampleLoader::decoder_state, take_state(rdram, ctx, stack, heap));
    xlate::write(rdram, loader, SampleLoader::loop_state, take_state(rdram, ctx, stack, heap));
    // The maker gets the address of the loader's own dma_state field and returns the function that
    // fetch() calls with that field's value.
    const uint32_t dma = call(xlate::get_function(maker), rdram, ctx, loader + SampleLoader::dma_state.offset);
    xlate::write(rdram, loader, SampleLoader::dma_function, dma);
    xlate::write(rdram, loader, SampleLoader::remainder, 0);
    // Makes the first decode begin without an earlier state; the chunk routine clears it.
    xlate::write(rdram, loader, SampleLoader::first, 1);
    xlate::write(rdram, loader, SampleLoader::source, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021364, 0xA8, func_80021364);

// Sample loader parameters (loader a0, code a1, value a2).
extern "C" void func_80021B80(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t loader = arg(ctx, 0);
    const uint32_t value = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    switch (static_cast<ParamCode>(arg(ctx, 1))) {
        case ParamCode::set_wave_table: {
            // Remainder and first are not touched here; the reset code is what starts the decoder
            // afresh.
            xlate::write(rdram, loader, SampleLoader::wave_table, value);
            xlate::write(rdram, loader, SampleLoader::source, xlate::read(rdram, value, WaveTable::base));
            xlate::write(rdram, loader, SampleLoader::position, 0);
            const uint32_t loop = xlate::read(rdram, value, WaveTable::loop);
            const WaveType type = xlate::read(rdram, value, WaveTable::type);
            if (type == WaveType::raw16) {
                xlate::write(rdram, loader, DriverNode::pull, kRawPull);
                load_loop(rdram, loader, loop);
            } else if (type == WaveType::adpcm) {
                xlate::write(rdram, loader, DriverNode::pull, kLoaderPull);
                const int32_t length = xlate::read(rdram, value, WaveTable::length);
                // Cuts the length to whole frames, 100 bytes becoming 99, so that the sample's end
                // falls on a frame boundary. It is written back to the table itself, and doing it
                // again changes nothing.
                xlate::write(rdram, value, WaveTable::length, (length / kFrameBytes) * kFrameBytes);
                const uint32_t book = xlate::read(rdram, value, WaveTable::book);
                // Each predictor has 16 bytes per order, so order 2 with 4 predictors makes 128
                // bytes. The pull loads this many from behind the book's header.
                xlate::write(rdram, loader, SampleLoader::book_bytes,
                             xlate::read(rdram, book, CodeBook::order) *
                                 xlate::read(rdram, book, CodeBook::predictors) * 16);
                load_loop(rdram, loader, loop);
                if (loop != 0) {
                    call(func_80026370, rdram, ctx, loop + kAdpcmLoopStateOffset,
                         xlate::read(rdram, loader, SampleLoader::loop_state), kAdpcmStateBytes);
                }
            }
            break;
        }
        case ParamCode::reset: {
            xlate::write(rdram, loader, SampleLoader::remainder, 0);
            xlate::write(rdram, loader, SampleLoader::first, 1);
            xlate::write(rdram, loader, SampleLoader::position, 0);
            const uint32_t table = xlate::read(rdram, loader, SampleLoader::wave_table);
            if (table != 0) {
                // Rewinds to the start of the current sample. Reloading the loop matters because
                // count_loop has been using up the loader's copy of the count; the saved loop
                // state needs no new copy. Without a table only the counters are cleared.
                xlate::write(rdram, loader, SampleLoader::source, xlate::read(rdram, table, WaveTable::base));
                const uint32_t loop = xlate::read(rdram, table, WaveTable::loop);
                if (loop != 0) {
                    load_loop(rdram, loader, loop);
                }
            }
            break;
        }
        default:
            break;
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021B80, 0x1D4, func_80021B80);

// 16-bit pull (loader a0, outp a1, samples a2, offset a3, commands sp+16).
extern "C" void func_80021D54(uint8_t* rdram, xlate_context* ctx) {
    const PullArguments p = pull_arguments(rdram, ctx);
    const StackFrame stack(ctx, kFrame);
    Loader l{rdram, ctx, p.loader, p.commands};
    // A pull of no samples writes no command and returns the address it was given.
    if (p.samples != 0) {
        if (l.looped(p.samples)) {
            raw_looped(l, p.outp, p.samples);
        } else {
            raw_plain(l, p.outp, p.samples);
        }
    }
    ctx->r2 = xlate::n64_reg(l.at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021D54, 0x3AC, func_80021D54);

// ADPCM pull (loader a0, outp a1, samples a2, offset a3, commands sp+16).
extern "C" void func_8002222C(uint8_t* rdram, xlate_context* ctx) {
    const PullArguments p = pull_arguments(rdram, ctx);
    const StackFrame stack(ctx, kFrame);
    Loader l{rdram, ctx, p.loader, p.commands};
    if (p.samples != 0) {
        const uint32_t book = xlate::read(rdram, l.table(), WaveTable::book);
        // The book has to be loaded before any decode of this pull, and the command takes a
        // physical address.
        l.put(cmd_load_code_book(static_cast<uint16_t>(l.get(SampleLoader::book_bytes)),
                                 (book + CodeBook::size) & kPhysicalMask));
        const bool looped = l.looped(p.samples);
        // Samples wanted before the loop end, or the whole pull. With 184 wanted and a remainder
        // of 5, 11 come from the last decoded frame, and the other 173 round up to 11 new frames.
        const int32_t n_sam =
            looped ? static_cast<int32_t>(l.get(SampleLoader::loop_end)) - l.get(SampleLoader::position) : p.samples;
        const int32_t remainder = l.get(SampleLoader::remainder);
        const int32_t n_left = remainder != 0 ? kFrameSamples - remainder : 0;
        const int32_t tsam = std::max(0, n_sam - n_left);
        const int32_t frames = (tsam + 15) >> 4;
        if (looped) {
            adpcm_looped(l, p.outp, p.samples, n_sam, tsam, frames);
        } else {
            adpcm_plain(l, p.outp, p.samples, frames, n_left);
        }
    }
    ctx->r2 = xlate::n64_reg(l.at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002222C, 0x4A4, func_8002222C);

// ADPCM chunk (commands a0, loader a1, samples a2, bytes a3, out, in, flags).
extern "C" void func_80022100(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t loader = arg(ctx, 1);
    const auto samples = static_cast<int32_t>(arg(ctx, 2));
    const auto bytes = static_cast<int32_t>(arg(ctx, 3));
    // The stack arguments are read before this routine opens its own frame, as they are found
    // relative to the caller's stack pointer.
    const auto out = static_cast<uint16_t>(stack_word(rdram, ctx, 0));
    const auto in = static_cast<uint16_t>(stack_word(rdram, ctx, 1));
    const uint32_t flags = stack_word(rdram, ctx, 2);
    const StackFrame stack(ctx, kFrame);
    Loader l{rdram, ctx, loader, arg(ctx, 0)};
    uint16_t align = 0;
    // With no bytes there is nothing to fetch, but the decode below still runs to put out the
    // frame held in the state.
    if (bytes > 0) {
        align = l.fetch(in, bytes, l.get(SampleLoader::source));
    }
    if ((flags & kFlagLoop) != 0) {
        // The loop address must be set before the decode, which with this flag starts from that
        // state instead of the running one.
        l.put(cmd_set_loop_address(l.get(SampleLoader::loop_state) & kPhysicalMask));
    }
    // Replaces the buffers that fetch() set for loading: input now starts at the first wanted
    // byte, and the count is the decoded size, 2 bytes a sample.
    l.put(cmd_set_buffers(static_cast<uint16_t>(in + align), out, static_cast<uint16_t>(2 * samples)));
    l.put(cmd_adpcm_decode(static_cast<uint8_t>(flags), l.get(SampleLoader::decoder_state) & kPhysicalMask));
    l.set(SampleLoader::first, 0);
    ctx->r2 = xlate::n64_reg(l.at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80022100, 0x12C, func_80022100);
