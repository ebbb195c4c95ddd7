/*
 * Routes calls to the wrapped audio routines to the one live AudioLibraryFakes, or to the real
 * routine when there is none. handle() saves the arguments, notes the call, imitates the routine
 * where it has a case for it, stores v0 and runs the test's hook last. The library's set-up
 * obtains the read callback that later frames call, so it has to run before a frame with scripted
 * reads. A mutex guards the recorded and scripted data, since game threads and the test both reach
 * it.
 */
#include "audio_library_fakes.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "game/audio_library/synthesizer_records.h"
#include "xlate/function_lookup.h"
#include "xlate/rdram.h"

namespace brx::test {

namespace {

using brx::audiolib::SynthConfig;
using xlate::rd_u32;
using xlate::wr_u32;

// Game threads read it on every wrapped call.
std::atomic<AudioLibraryFakes*> g_active{nullptr};

// AudioHeap fields.
constexpr uint32_t kHeapBase = 0x0;
// Allocation moves only this field; base plus length gives the fixed end it is checked against.
constexpr uint32_t kHeapCurrent = 0x4;
constexpr uint32_t kHeapLength = 0x8;
constexpr uint32_t kHeapCount = 0xC;
// List links.
constexpr uint32_t kNext = 0x0;
constexpr uint32_t kPrevious = 0x4;
constexpr uint32_t kCommandSize = 8;

// Indexes from r0, so it depends on the general registers lying in number order in xlate_context.
// Only the low 32 bits are kept.
uint32_t reg32(const xlate_context* ctx, unsigned r) {
    return static_cast<uint32_t>((&ctx->r0)[r]);
}

// Overwrites r4, r5 and r2 and doesn't restore them, so a fake must work from its saved arguments
// once it has called this.
uint32_t call_game(uint8_t* rdram, xlate_context* ctx, uint32_t address, uint32_t a0, uint32_t a1 = 0) {
    ctx->r4 = xlate::n64_reg(a0);
    ctx->r5 = xlate::n64_reg(a1);
    xlate::get_function(address)(rdram, ctx);
    return static_cast<uint32_t>(ctx->r2);
}

} // namespace

// The names the linker gives: __real_ is the library's routine, __wrap_ what
// every other object file's reference now reaches.
extern "C" {
// The pointer is loaded once, so the test for null and the call use the same value. It doesn't
// keep the object alive: the fakes must outlast wrapped calls still running on other threads.
#define BRX_FAKE(address, name)                                                                                        \
    void __real_func_##address(uint8_t* rdram, xlate_context* ctx);                                                    \
    void __wrap_func_##address(uint8_t* rdram, xlate_context* ctx) {                                                   \
        if (AudioLibraryFakes* fakes = g_active.load(); fakes != nullptr) {                                            \
            fakes->handle(name, rdram, ctx);                                                                           \
        } else {                                                                                                       \
            __real_func_##address(rdram, ctx);                                                                         \
        }                                                                                                              \
    }
BRX_FAKED_AUDIO_ROUTINES(BRX_FAKE)
#undef BRX_FAKE
}

AudioLibraryFakes::AudioLibraryFakes() {
    if (g_active != nullptr) {
        std::fprintf(stderr, "audio library fakes installed twice\n");
        std::abort();
    }
    g_active = this;
}

AudioLibraryFakes::~AudioLibraryFakes() {
    g_active = nullptr;
}

// Returns a copy made under the lock, so a test can go through it while game threads add further
// calls.
std::vector<AudioLibraryCall> AudioLibraryFakes::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<AudioLibraryCall> AudioLibraryFakes::calls_to(uint32_t address) const {
    std::lock_guard lock(mutex_);
    std::vector<AudioLibraryCall> out;
    for (const AudioLibraryCall& c : calls_) {
        if (c.address == address) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<uint32_t> AudioLibraryFakes::order() const {
    std::lock_guard lock(mutex_);
    std::vector<uint32_t> out;
    for (const AudioLibraryCall& c : calls_) {
        out.push_back(c.address);
    }
    return out;
}

// Forgets only the noted calls; results, hooks, the read callback and the sample addresses stay.
void AudioLibraryFakes::clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// The heap allocation and the audio frame work out their own v0 and ignore a value set here.
void AudioLibraryFakes::set_result(uint32_t address, uint32_t v0) {
    std::lock_guard lock(mutex_);
    results_[address] = v0;
}

// One hook per address: a second one replaces the first.
void AudioLibraryFakes::on_call(uint32_t address, std::function<void(uint8_t*, xlate_context*)> hook) {
    std::lock_guard lock(mutex_);
    hooks_[address] = std::move(hook);
}

// Takes effect at the next library set-up. With 0 the factory isn't called and the read callback
// becomes 0.
void AudioLibraryFakes::set_loaders(uint32_t count) {
    std::lock_guard lock(mutex_);
    loaders_ = count;
}

uint32_t AudioLibraryFakes::read_callback() const {
    std::lock_guard lock(mutex_);
    return read_callback_;
}

// Stays in force for each later frame until it is set again; frames don't use up the reads.
void AudioLibraryFakes::set_frame(uint32_t commands, std::vector<SampleRead> reads) {
    std::lock_guard lock(mutex_);
    frame_commands_ = commands;
    frame_reads_ = std::move(reads);
}

std::vector<uint32_t> AudioLibraryFakes::sample_addresses() const {
    std::lock_guard lock(mutex_);
    return sample_addresses_;
}

// The lock is held only around this object's own data: a fake may call game
// code that calls other fakes.
void AudioLibraryFakes::handle(uint32_t address, uint8_t* rdram, xlate_context* ctx) {
    // The arguments are saved before anything else runs, because calls into game code reuse the
    // same registers.
    AudioLibraryCall call;
    call.address = address;
    call.a0 = reg32(ctx, 4);
    call.a1 = reg32(ctx, 5);
    call.a2 = reg32(ctx, 6);
    call.a3 = reg32(ctx, 7);
    // Read for each routine, including those with fewer than five arguments, so sp + 0x10 must be
    // readable RDRAM.
    call.stack0 = rd_u32(rdram, static_cast<uint32_t>(ctx->r29) + 0x10);
    call.f12 = ctx->f12.fl;
    call.f14 = ctx->f14.fl;
    uint32_t v0 = 0;
    uint32_t loaders = 0;
    uint32_t commands = 0;
    std::vector<SampleRead> reads;
    std::function<void(uint8_t*, xlate_context*)> hook;
    {
        std::lock_guard lock(mutex_);
        // Noted before the fake does its part, so calls made from inside it come later in the
        // order.
        calls_.push_back(call);
        const auto r = results_.find(address);
        v0 = r != results_.end() ? r->second : 0;
        const auto h = hooks_.find(address);
        if (h != hooks_.end()) {
            // Copied so that it can run after the lock is released; a hook may then call the
            // fakes' own methods without deadlock.
            hook = h->second;
        }
        loaders = loaders_;
        commands = frame_commands_;
        reads = frame_reads_;
    }

    switch (address) {
    case kAudioHeapInit: {
        // Rounds the base up to 16 bytes: 0x80100004 becomes 0x80100010, and an aligned address
        // stays. The length isn't reduced to match, so the heap's end moves up too.
        const uint32_t base = (call.a1 & 15) == 0 ? call.a1 : call.a1 - (call.a1 & 15) + 16;
        wr_u32(rdram, call.a0 + kHeapBase, base);
        wr_u32(rdram, call.a0 + kHeapCurrent, base);
        wr_u32(rdram, call.a0 + kHeapLength, call.a2);
        wr_u32(rdram, call.a0 + kHeapCount, 0);
        break;
    }
    case kAudioHeapAlloc: {
        const uint32_t heap = call.a2;
        // The product is rounded up to 16 bytes, which keeps the next block aligned: 3 x 10 = 30
        // takes 32.
        const uint32_t bytes = (call.a3 * call.stack0 + 15) & ~15u;
        const uint32_t current = rd_u32(rdram, heap + kHeapCurrent);
        v0 = 0;
        // A block that ends exactly at the heap's end still fits. On failure v0 is 0 and the
        // current pointer doesn't move, so a smaller request can still succeed.
        if (rd_u32(rdram, heap + kHeapBase) + rd_u32(rdram, heap + kHeapLength) >= current + bytes) {
            v0 = current;
            wr_u32(rdram, heap + kHeapCurrent, current + bytes);
        }
        break;
    }
    // Only the neighbours are changed; the removed node keeps its old links. Either neighbour may
    // be 0.
    case kAudioListUnlink: {
        const uint32_t next = rd_u32(rdram, call.a0 + kNext);
        const uint32_t previous = rd_u32(rdram, call.a0 + kPrevious);
        if (next != 0) {
            wr_u32(rdram, next + kPrevious, previous);
        }
        if (previous != 0) {
            wr_u32(rdram, previous + kNext, next);
        }
        break;
    }
    case kAudioListLink: {
        const uint32_t after = call.a1;
        // The old successor must be read before the last write below replaces it.
        const uint32_t next = rd_u32(rdram, after + kNext);
        wr_u32(rdram, call.a0 + kNext, next);
        wr_u32(rdram, call.a0 + kPrevious, after);
        if (next != 0) {
            wr_u32(rdram, next + kPrevious, call.a0);
        }
        wr_u32(rdram, after + kNext, call.a0);
        break;
    }
    case kAudioLibraryInit: {
        const uint32_t factory = xlate::read(rdram, call.a1, SynthConfig::read_factory);
        uint32_t callback = 0;
        for (uint32_t i = 0; i < loaders; i++) {
            // Each loader gets its own word, 0x80780000, then 0x80780004 and so on. The callback
            // from the last call is the one kept.
            callback = call_game(rdram, ctx, factory, kLoaderWords + 4 * i);
        }
        std::lock_guard lock(mutex_);
        read_callback_ = callback;
        break;
    }
    case kAudioLibraryFrame: {
        uint32_t callback = 0;
        {
            std::lock_guard lock(mutex_);
            callback = read_callback_;
        }
        for (const SampleRead& r : reads) {
            const uint32_t at = call_game(rdram, ctx, callback, r.rom, r.length);
            // Locked only after the callback has returned, since it may itself reach a wrapped
            // routine and the mutex isn't recursive.
            std::lock_guard lock(mutex_);
            sample_addresses_.push_back(at);
        }
        wr_u32(rdram, call.a1, commands);
        // Three commands put the end 24 bytes past the start of the list.
        v0 = call.a0 + commands * kCommandSize;
        break;
    }
    default:
        break;
    }
    // Set after the switch because game code called from a case leaves its own result in r2, and
    // before the hook so that the hook can replace it.
    ctx->r2 = xlate::n64_reg(v0);
    if (hook) {
        hook(rdram, ctx);
    }
}

} // namespace brx::test
