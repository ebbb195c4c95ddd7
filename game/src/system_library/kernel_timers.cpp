// The library's timer list: a ring of 32-byte timer records behind a head
// record, each holding its delay after the timer in front of it. The count
// compare register that would raise the expiry does not exist here (its
// routine is empty), and the game's timers never start; the OS layer's own
// Timer Thread serves this system.
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

// Timer record: ring links, the 64-bit interval (0 for a one-shot timer),
// the 64-bit delay left, and the message to send on expiry.
constexpr uint32_t kTimerNext = 0x00;
constexpr uint32_t kTimerPrev = 0x04;
constexpr uint32_t kTimerInterval = 0x08;
constexpr uint32_t kTimerRemaining = 0x10;
constexpr uint32_t kTimerQueue = 0x18;
constexpr uint32_t kTimerMessage = 0x1C;

uint32_t next_of(const uint8_t* rdram, uint32_t timer) {
    return xlate::rd_u32(rdram, timer + kTimerNext);
}

uint32_t prev_of(const uint8_t* rdram, uint32_t timer) {
    return xlate::rd_u32(rdram, timer + kTimerPrev);
}

void set_delay_ahead(uint8_t* rdram, xlate_context* ctx, uint64_t delay) {
    call(func_8001E484, rdram, ctx, static_cast<uint32_t>(delay >> 32), static_cast<uint32_t>(delay));
}

} // namespace

// Timer set-up: clears the time and retrace counts and empties the list.
extern "C" void func_8001E280(uint8_t* rdram, xlate_context*) {
    xlate::wr_u64(rdram, kCurrentTime, 0);
    xlate::wr_u32(rdram, kBaseCounter, 0);
    xlate::wr_u32(rdram, kRetraceCount, 0);
    const uint32_t head = xlate::rd_u32(rdram, kTimerList);
    xlate::wr_u32(rdram, head + kTimerNext, head);
    xlate::wr_u32(rdram, head + kTimerPrev, head);
    xlate::wr_u64(rdram, head + kTimerInterval, 0);
    xlate::wr_u64(rdram, head + kTimerRemaining, 0);
    xlate::wr_u32(rdram, head + kTimerQueue, 0);
    xlate::wr_u32(rdram, head + kTimerMessage, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E280, 0x8C, func_8001E280);

// Timer expiry: takes the elapsed count off the first timer; every timer that
// ran out leaves the list, sends its message and, when periodic, goes back
// in with its interval. Programs the next expiry, or clears the compare when
// the list is empty.
extern "C" void func_8001E30C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t head = xlate::rd_u32(rdram, kTimerList);
    if (next_of(rdram, head) == head) {
        return;
    }
    for (;;) {
        const uint32_t timer = next_of(rdram, head);
        if (timer == head) {
            call(func_80025D30, rdram, ctx, 0);
            xlate::wr_u32(rdram, kTimerCounter, 0);
            return;
        }
        const uint32_t count = call(xlate::os::osGetCount, rdram, ctx);
        const uint32_t elapsed = count - xlate::rd_u32(rdram, kTimerCounter);
        xlate::wr_u32(rdram, kTimerCounter, count);
        const uint64_t remaining = xlate::rd_u64(rdram, timer + kTimerRemaining);
        if (elapsed < remaining) {
            xlate::wr_u64(rdram, timer + kTimerRemaining, remaining - elapsed);
            set_delay_ahead(rdram, ctx, remaining - elapsed);
            return;
        }
        const uint32_t prev = prev_of(rdram, timer);
        const uint32_t next = next_of(rdram, timer);
        xlate::wr_u32(rdram, prev + kTimerNext, next);
        xlate::wr_u32(rdram, next + kTimerPrev, prev);
        xlate::wr_u32(rdram, timer + kTimerNext, 0);
        xlate::wr_u32(rdram, timer + kTimerPrev, 0);
        const uint32_t queue = xlate::rd_u32(rdram, timer + kTimerQueue);
        if (queue != 0) {
            call(xlate::os::osSendMesg, rdram, ctx, queue, xlate::rd_u32(rdram, timer + kTimerMessage),
                 kestrel::kMesgNoBlock);
        }
        const uint64_t interval = xlate::rd_u64(rdram, timer + kTimerInterval);
        if (interval != 0) {
            xlate::wr_u64(rdram, timer + kTimerRemaining, interval);
            call(func_8001E4F8, rdram, ctx, timer);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E30C, 0x178, func_8001E30C);

// Programs the expiry a 64-bit delay (a0:a1) from now: the count compare
// gets the count now plus the delay's low word.
extern "C" void func_8001E484(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t delay_low = arg(ctx, 1);
    disable_interrupts(rdram, ctx);
    const uint32_t count = call(xlate::os::osGetCount, rdram, ctx);
    xlate::wr_u32(rdram, kTimerCounter, count);
    call(func_80025D30, rdram, ctx, count + delay_low);
    restore_interrupts(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E484, 0x74, func_8001E484);

// Timer insert (a0): walks past the timers that expire first, taking their
// delays off the new one's, and takes what remains off the timer behind it.
// v0:v1 = the delay the timer keeps.
extern "C" void func_8001E4F8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t timer = arg(ctx, 0);
    disable_interrupts(rdram, ctx);
    const uint32_t head = xlate::rd_u32(rdram, kTimerList);
    uint32_t behind = next_of(rdram, head);
    uint64_t delay = xlate::rd_u64(rdram, timer + kTimerRemaining);
    while (behind != head && delay > xlate::rd_u64(rdram, behind + kTimerRemaining)) {
        delay -= xlate::rd_u64(rdram, behind + kTimerRemaining);
        behind = next_of(rdram, behind);
    }
    xlate::wr_u64(rdram, timer + kTimerRemaining, delay);
    if (behind != head) {
        xlate::wr_u64(rdram, behind + kTimerRemaining, xlate::rd_u64(rdram, behind + kTimerRemaining) - delay);
    }
    const uint32_t in_front = prev_of(rdram, behind);
    xlate::wr_u32(rdram, timer + kTimerNext, behind);
    xlate::wr_u32(rdram, timer + kTimerPrev, in_front);
    xlate::wr_u32(rdram, in_front + kTimerNext, timer);
    xlate::wr_u32(rdram, behind + kTimerPrev, timer);
    restore_interrupts(rdram, ctx);
    set_result64(ctx, delay);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E4F8, 0x188, func_8001E4F8);

// Timer start (timer a0, delay a2:a3, interval at sp + 0x10, queue at
// sp + 0x18, message at sp + 0x1C): a delay of 0 waits one interval first.
// The expiry is programmed when the timer became the first. v0 = 0.
extern "C" void func_80023890(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t timer = arg(ctx, 0);
    const uint64_t delay = arg64(ctx, 2);
    const uint64_t interval = stack_doubleword(rdram, ctx, 0);
    xlate::wr_u32(rdram, timer + kTimerNext, 0);
    xlate::wr_u32(rdram, timer + kTimerPrev, 0);
    xlate::wr_u64(rdram, timer + kTimerInterval, interval);
    xlate::wr_u64(rdram, timer + kTimerRemaining, delay != 0 ? delay : interval);
    xlate::wr_u32(rdram, timer + kTimerQueue, stack_word(rdram, ctx, 2));
    xlate::wr_u32(rdram, timer + kTimerMessage, stack_word(rdram, ctx, 3));
    call(func_8001E4F8, rdram, ctx, timer);
    const uint64_t kept = result64(ctx);
    if (next_of(rdram, xlate::rd_u32(rdram, kTimerList)) == timer) {
        set_delay_ahead(rdram, ctx, kept);
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023890, 0xD4, func_80023890);

// Sets the count compare register, which this system does not have: empty.
extern "C" void func_80025D30(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025D30, 0xC, func_80025D30);
