// The time-ordered event queue each player keeps: events are posted with a
// delay in microseconds and taken one at a time by the player's handler.
// Every change is bracketed by the game's interrupt masking.
#include "game/audio_library/event_queue.h"

#include "game/audio_library/event_records.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/list_records.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

constexpr uint32_t kInterruptsOff = 1;

uint32_t mask_interrupts(uint8_t* rdram, xlate_context* ctx) {
    return call(xlate::os::osSetIntMask, rdram, ctx, kInterruptsOff);
}
void restore_interrupts(uint8_t* rdram, xlate_context* ctx, uint32_t mask) {
    call(xlate::os::osSetIntMask, rdram, ctx, mask);
}

uint32_t free_head(uint32_t queue) {
    return EventQueue::free.at(queue);
}
uint32_t pending_head(uint32_t queue) {
    return EventQueue::pending.at(queue);
}
uint32_t next_of(const uint8_t* rdram, uint32_t link) {
    return xlate::read(rdram, link, ListLink::next);
}

void unlink(uint8_t* rdram, xlate_context* ctx, uint32_t node) {
    call(func_80013F00, rdram, ctx, node);
}
void link_behind(uint8_t* rdram, xlate_context* ctx, uint32_t node, uint32_t link) {
    call(func_80013F30, rdram, ctx, node, link);
}
void copy_event(uint8_t* rdram, xlate_context* ctx, uint32_t from, uint32_t to) {
    call(func_80026370, rdram, ctx, from, to, AudioEvent::size);
}

int32_t delta_of(const uint8_t* rdram, uint32_t node) {
    return xlate::read(rdram, node, EventNode::delta);
}
// Deltas add and subtract as the game's 32-bit registers do.
void set_delta(uint8_t* rdram, uint32_t node, uint32_t delta) {
    xlate::write(rdram, node, EventNode::delta, static_cast<int32_t>(delta));
}

} // namespace

// Event queue set-up (queue a0, nodes a1, count a2): a player's queue at its
// creation.
extern "C" void func_8002096C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t nodes = arg(ctx, 1);
    const int32_t count = static_cast<int32_t>(arg(ctx, 2));
    xlate::write(rdram, queue, EventQueue::count, 0);
    xlate::write(rdram, pending_head(queue), ListLink::next, 0);
    xlate::write(rdram, pending_head(queue), ListLink::previous, 0);
    xlate::write(rdram, free_head(queue), ListLink::next, 0);
    xlate::write(rdram, free_head(queue), ListLink::previous, 0);
    for (int32_t i = 0; i < count; i++) {
        link_behind(rdram, ctx, nodes + EventNode::size * static_cast<uint32_t>(i), free_head(queue));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002096C, 0x74, func_8002096C);

// Event post (queue a0, event a1, delta a2): the node goes behind every
// pending event due no later, and the one after it keeps its due time.
extern "C" void func_800207BC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t event = arg(ctx, 1);
    uint32_t remaining = arg(ctx, 2);
    const uint32_t mask = mask_interrupts(rdram, ctx);
    const uint32_t node = next_of(rdram, free_head(queue));
    if (node == 0) {
        restore_interrupts(rdram, ctx, mask);
        return;
    }
    unlink(rdram, ctx, node);
    copy_event(rdram, ctx, event, xlate::address_of(node, EventNode::event));
    const bool at_end = static_cast<int32_t>(remaining) == kPostAtEnd;

    uint32_t cursor = pending_head(queue);
    for (;;) {
        const uint32_t next = next_of(rdram, cursor);
        if (next == 0) {
            set_delta(rdram, node, at_end ? 0 : remaining);
            link_behind(rdram, ctx, node, cursor);
            break;
        }
        const int32_t next_delta = delta_of(rdram, next);
        if (static_cast<int32_t>(remaining) < next_delta) {
            set_delta(rdram, node, remaining);
            set_delta(rdram, next, static_cast<uint32_t>(next_delta) - remaining);
            link_behind(rdram, ctx, node, cursor);
            break;
        }
        remaining -= static_cast<uint32_t>(next_delta);
        cursor = next;
    }
    restore_interrupts(rdram, ctx, mask);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800207BC, 0x124, func_800207BC);

// Event take (queue a0, buffer a1): the player's handler takes its next
// event; the next pending event's delta then counts from this call.
extern "C" void func_800208E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t buffer = arg(ctx, 1);
    const uint32_t mask = mask_interrupts(rdram, ctx);
    const uint32_t node = next_of(rdram, pending_head(queue));
    int32_t delta = 0;
    if (node == 0) {
        xlate::write(rdram, buffer, AudioEvent::type, kNoEvent);
    } else {
        unlink(rdram, ctx, node);
        copy_event(rdram, ctx, xlate::address_of(node, EventNode::event), buffer);
        link_behind(rdram, ctx, node, free_head(queue));
        delta = delta_of(rdram, node);
    }
    restore_interrupts(rdram, ctx, mask);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(delta));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800208E0, 0x8C, func_800208E0);

// Removal of one event type (queue a0, type a1): a player cancelling its
// pending events of a kind; each removed delta passes to its successor.
extern "C" void func_800206A0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const int16_t type = static_cast<int16_t>(arg(ctx, 1));
    const uint32_t mask = mask_interrupts(rdram, ctx);
    uint32_t node = next_of(rdram, pending_head(queue));
    while (node != 0) {
        const uint32_t successor = next_of(rdram, node);
        if (xlate::read(rdram, EventNode::event.at(node), AudioEvent::type) == type) {
            if (successor != 0) {
                set_delta(rdram, successor,
                          static_cast<uint32_t>(delta_of(rdram, successor)) +
                              static_cast<uint32_t>(delta_of(rdram, node)));
            }
            unlink(rdram, ctx, node);
            link_behind(rdram, ctx, node, free_head(queue));
        }
        node = successor;
    }
    restore_interrupts(rdram, ctx, mask);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800206A0, 0xAC, func_800206A0);

// Removal of every event (queue a0); nothing in the game calls it.
extern "C" void func_8002074C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t mask = mask_interrupts(rdram, ctx);
    for (uint32_t node = next_of(rdram, pending_head(queue)); node != 0; node = next_of(rdram, pending_head(queue))) {
        unlink(rdram, ctx, node);
        link_behind(rdram, ctx, node, free_head(queue));
    }
    restore_interrupts(rdram, ctx, mask);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002074C, 0x70, func_8002074C);

// Byte copy (source a0, destination a1, count a2): events and loop states.
extern "C" void func_80026370(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t from = arg(ctx, 0);
    const uint32_t to = arg(ctx, 1);
    const int32_t count = static_cast<int32_t>(arg(ctx, 2));
    for (int32_t i = 0; i < count; i++) {
        const uint32_t k = static_cast<uint32_t>(i);
        xlate::wr_u8(rdram, to + k, xlate::rd_u8(rdram, from + k));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026370, 0x80, func_80026370);
