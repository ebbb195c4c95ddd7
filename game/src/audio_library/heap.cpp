// The audio heap, from which every audio record is carved once and never
// freed, and the list link every listed record begins with.
#include "game/audio_library/heap.h"

#include "game/audio_library/heap_records.h"
#include "game/audio_library/list_records.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using brx::audiolib::AudioHeap;
using brx::audiolib::ListLink;

namespace {

constexpr uint32_t kHeapStep = 16;
constexpr uint32_t kStepMask = kHeapStep - 1;

} // namespace

// Audio heap set-up (heap a0, base a1, length a2): the audio manager's one
// heap over its region. The length is kept as given, not cut by the rounding.
extern "C" void func_80013D60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t heap = arg(ctx, 0);
    uint32_t base = arg(ctx, 1);
    const uint32_t r = base & kStepMask;
    if (r != 0) {
        base = base - r + kHeapStep;
    }
    xlate::write(rdram, heap, AudioHeap::base, base);
    xlate::write(rdram, heap, AudioHeap::current, base);
    xlate::write(rdram, heap, AudioHeap::length, static_cast<int32_t>(arg(ctx, 2)));
    xlate::write(rdram, heap, AudioHeap::count, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013D60, 0x40, func_80013D60);

// Audio heap allocation (-, -, heap a2, count a3, size at sp+16): every block
// of the synthesizer, the players and their drivers. The game's sum wraps in
// 32 bits; ours refuses a request that would run past the end (or past the
// top of memory), so the heap never moves backwards.
extern "C" void func_80013FC0(uint8_t* rdram, xlate_context* ctx) {
    keep_arguments(rdram, ctx, 2);
    const uint32_t heap = arg(ctx, 2);
    const uint64_t product = uint64_t{arg(ctx, 3)} * stack_word(rdram, ctx, 0);
    const uint64_t bytes = (product + kStepMask) & ~uint64_t{kStepMask};

    const uint32_t current = xlate::read(rdram, heap, AudioHeap::current);
    const uint32_t end =
        xlate::read(rdram, heap, AudioHeap::base) + static_cast<uint32_t>(xlate::read(rdram, heap, AudioHeap::length));
    if (current > end || bytes > end - current) {
        ctx->r2 = 0;
        return;
    }
    xlate::write(rdram, heap, AudioHeap::current, current + static_cast<uint32_t>(bytes));
    ctx->r2 = xlate::n64_reg(current);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013FC0, 0x60, func_80013FC0);

// List unlink (element a0): the neighbours are joined; the element keeps its
// own links.
extern "C" void func_80013F00(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = arg(ctx, 0);
    const uint32_t next = xlate::read(rdram, e, ListLink::next);
    const uint32_t previous = xlate::read(rdram, e, ListLink::previous);
    if (next != 0) {
        xlate::write(rdram, next, ListLink::previous, previous);
    }
    if (previous != 0) {
        xlate::write(rdram, previous, ListLink::next, next);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013F00, 0x30, func_80013F00);

// List link (element a0 behind link a1).
extern "C" void func_80013F30(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = arg(ctx, 0);
    const uint32_t p = arg(ctx, 1);
    const uint32_t next = xlate::read(rdram, p, ListLink::next);
    xlate::write(rdram, e, ListLink::next, next);
    xlate::write(rdram, e, ListLink::previous, p);
    if (next != 0) {
        xlate::write(rdram, next, ListLink::previous, e);
    }
    xlate::write(rdram, p, ListLink::next, e);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013F30, 0x24, func_80013F30);

// An empty routine of the library.
extern "C" void func_80014020(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80014020, 0x10, func_80014020);
