// The library's timer list: a ring of 32-byte timer records behind a head
// record, each holding its delay after the timer in front of it. The count
// compare register that would raise the expiry does not exist here (its
// routine is empty), and the game's timers never start; the OS layer's own
// Timer Thread serves this system.
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "game/system_library/timer_records.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

uint32_t next_of(const uint8_t* rdram, uint32_t timer) {
    return xlate::read(rdram, timer, Timer::next);
}

uint32_t prev_of(const uint8_t* rdram, uint32_t timer) {
    return xlate::read(rdram, timer, Timer::prev);
}

void set_delay_ahead(uint8_t* rdram, xlate_context* ctx, uint64_t delay) {
    call(func_8001E484, rdram, ctx, static_cast<uint32_t>(delay >> 32), static_cast<uint32_t>(delay));
}

} // namespace

// Timer set-up: clears the time and retrace counts and empties the list.
extern "C" void func_8001E280(uint8_t* rdram, xlate_context*) {
    xlate::write(rdram, kCurrentTime, 0);
    xlate::write(rdram, kBaseCounter, 0);
    xlate::write(rdram, kRetraceCount, 0);
    const uint32_t head = xlate::read(rdram, kTimerList);
    xlate::write(rdram, head, Timer::next, head);
    xlate::write(rdram, head, Timer::prev, head);
    xlate::write(rdram, head, Timer::interval, 0);
    xlate::write(rdram, head, Timer::remaining, 0);
    xlate::write(rdram, head, Timer::queue, 0);
    xlate::write(rdram, head, Timer::message, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E280, 0x8C, func_8001E280);

// Timer expiry: takes the elapsed count off the first timer; every timer that
// ran out leaves the list, sends its message and, when periodic, goes back
// in with its interval. Programs the next expiry, or clears the compare when
// the list is empty.
extern "C" void func_8001E30C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t head = xlate::read(rdram, kTimerList);
    if (next_of(rdram, head) == head) {
        return;
    }
    for (;;) {
        const uint32_t timer = next_of(rdram, head);
        if (timer == head) {
            call(func_80025D30, rdram, ctx, 0);
            xlate::write(rdram, kTimerCounter, 0);
            return;
        }
        const uint32_t count = call(xlate::os::osGetCount, rdram, ctx);
        const uint32_t elapsed = count - xlate::read(rdram, kTimerCounter);
        xlate::write(rdram, kTimerCounter, count);
        const uint64_t remaining = xlate::read(rdram, timer, Timer::remaining);
        if (elapsed < remaining) {
            xlate::write(rdram, timer, Timer::remaining, remaining - elapsed);
            set_delay_ahead(rdram, ctx, remaining - elapsed);
            return;
        }
        const uint32_t prev = prev_of(rdram, timer);
        const uint32_t next = next_of(rdram, timer);
        xlate::write(rdram, prev, Timer::next, next);
        xlate::write(rdram, next, Timer::prev, prev);
        xlate::write(rdram, timer, Timer::next, 0);
        xlate::write(rdram, timer, Timer::prev, 0);
        const uint32_t queue = xlate::read(rdram, timer, Timer::queue);
        if (queue != 0) {
            call(xlate::os::osSendMesg, rdram, ctx, queue, xlate::read(rdram, timer, Timer::message),
                 kestrel::kMesgNoBlock);
        }
        const uint64_t interval = xlate::read(rdram, timer, Timer::interval);
        if (interval != 0) {
            xlate::write(rdram, timer, Timer::remaining, interval);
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
    xlate::write(rdram, kTimerCounter, count);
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
    const uint32_t head = xlate::read(rdram, kTimerList);
    uint32_t behind = next_of(rdram, head);
    uint64_t delay = xlate::read(rdram, timer, Timer::remaining);
    while (behind != head && delay > xlate::read(rdram, behind, Timer::remaining)) {
        delay -= xlate::read(rdram, behind, Timer::remaining);
        behind = next_of(rdram, behind);
    }
    xlate::write(rdram, timer, Timer::remaining, delay);
    if (behind != head) {
        xlate::write(rdram, behind, Timer::remaining, xlate::read(rdram, behind, Timer::remaining) - delay);
    }
    const uint32_t in_front = prev_of(rdram, behind);
    xlate::write(rdram, timer, Timer::next, behind);
    xlate::write(rdram, timer, Timer::prev, in_front);
    xlate::write(rdram, in_front, Timer::next, timer);
    xlate::write(rdram, behind, Timer::prev, timer);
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
    xlate::write(rdram, timer, Timer::next, 0);
    xlate::write(rdram, timer, Timer::prev, 0);
    xlate::write(rdram, timer, Timer::interval, interval);
    xlate::write(rdram, timer, Timer::remaining, delay != 0 ? delay : interval);
    xlate::write(rdram, timer, Timer::queue, stack_word(rdram, ctx, 2));
    xlate::write(rdram, timer, Timer::message, stack_word(rdram, ctx, 3));
    call(func_8001E4F8, rdram, ctx, timer);
    const uint64_t kept = result64(ctx);
    if (next_of(rdram, xlate::read(rdram, kTimerList)) == timer) {
        set_delay_ahead(rdram, ctx, kept);
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023890, 0xD4, func_80023890);

// Sets the count compare register, which this system does not have: empty.
extern "C" void func_80025D30(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025D30, 0xC, func_80025D30);
