// Small steps the music routines share.
#pragma once

#include <cstdint>

#include "game/audio_library/event_queue.h"
#include "game/audio_library/event_records.h"
#include "game/audio_library/heap.h"
#include "game/calling.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace brx::audiolib {

// A float or double converted to an unsigned word the way the game's code
// does it: truncation toward zero, all ones for a negative value, the upper
// half of the range through a subtraction of 2^31.
template <typename F>
uint32_t unsigned_trunc(F v) {
    if (v < F(0)) {
        return 0xFFFFFFFFu;
    }
    constexpr F kHalf = F(2147483648.0);
    if (v >= kHalf) {
        return static_cast<uint32_t>(xlate::trunc_w(static_cast<F>(v - kHalf))) ^ 0x80000000u;
    }
    return static_cast<uint32_t>(xlate::trunc_w(v));
}

// Song data and its back-references are outside input: a read position
// outside the console's RDRAM is never followed.
inline bool in_console_rdram(uint32_t address, uint32_t bytes = 1) {
    return xlate::inside_console_rdram(address, bytes);
}

// The pending events of a queue, walked from the earliest.
inline uint32_t first_pending(const uint8_t* rdram, uint32_t queue) {
    return xlate::read(rdram, EventQueue::pending.at(queue), ListLink::next);
}
inline uint32_t next_node(const uint8_t* rdram, uint32_t node) {
    return xlate::read(rdram, node, ListLink::next);
}
inline int16_t node_type(const uint8_t* rdram, uint32_t node) {
    return xlate::read(rdram, EventNode::event.at(node), AudioEvent::type);
}
inline uint32_t node_payload(const uint8_t* rdram, uint32_t node, uint32_t index) {
    return xlate::read(rdram, EventNode::event.at(node), AudioEvent::payload, index);
}

// Takes a pending node out of its queue: its delta passes to the event
// after it, so every other event keeps its due time, and the node goes back
// to the free list.
inline void drop_pending(uint8_t* rdram, xlate_context* ctx, uint32_t queue, uint32_t node) {
    const uint32_t successor = next_node(rdram, node);
    if (successor != 0) {
        const auto sum = static_cast<uint32_t>(xlate::read(rdram, successor, EventNode::delta)) +
                         static_cast<uint32_t>(xlate::read(rdram, node, EventNode::delta));
        xlate::write(rdram, successor, EventNode::delta, static_cast<int32_t>(sum));
    }
    call(func_80013F00, rdram, ctx, node);
    call(func_80013F30, rdram, ctx, node, EventQueue::free.at(queue));
}

// The two static routines of the player take their arguments in the
// registers the handler holds them in: the tempo event in s7 (player) and
// a1, a MIDI message in s2 (player) and t0.
inline constexpr unsigned kRegT0 = 8;
inline constexpr unsigned kRegS2 = 18;
inline constexpr unsigned kRegS7 = 23;

// Registers set for such a call and given back after it, as the caller's
// own prologue and epilogue keep its saved registers.
class RegisterArguments {
public:
    RegisterArguments(xlate_context* ctx, unsigned first, uint32_t first_value, unsigned second, uint32_t second_value)
        : ctx_(ctx), first_(first), second_(second), saved_first_(xlate::reg(ctx, first)),
          saved_second_(xlate::reg(ctx, second)) {
        xlate::reg(ctx, first) = xlate::n64_reg(first_value);
        xlate::reg(ctx, second) = xlate::n64_reg(second_value);
    }
    ~RegisterArguments() {
        xlate::reg(ctx_, first_) = saved_first_;
        xlate::reg(ctx_, second_) = saved_second_;
    }
    RegisterArguments(const RegisterArguments&) = delete;
    RegisterArguments& operator=(const RegisterArguments&) = delete;

private:
    xlate_context* ctx_;
    unsigned first_, second_;
    gpr saved_first_, saved_second_;
};

// A player's handler loop: runs each event due now until the next is some
// time away, then keeps that delta and moves the player's time on. A take
// from an empty queue (the keep-alive dropped on a full pool) would spin the
// game's loop for ever: `keep_alive(slot, period)` posts a fresh one from the
// frame's slot at +0x18 and the period is the answer.
template <typename Player, typename RunEvent, typename KeepAlive>
int32_t run_due_events(uint8_t* rdram, xlate_context* ctx, uint32_t player, const StackFrame& stack, RunEvent run_event,
                       KeepAlive keep_alive) {
    const uint32_t event = Player::next_event.at(player);
    int32_t delta = 0;
    for (;;) {
        run_event();
        delta = static_cast<int32_t>(call(func_800208E0, rdram, ctx, Player::queue.at(player), event));
        if (xlate::read(rdram, event, AudioEvent::type) == kNoEvent) {
            delta = xlate::read(rdram, player, Player::keep_alive);
            keep_alive(stack.at(0x18), delta);
            break;
        }
        if (delta != 0) {
            break;
        }
        xlate::write(rdram, player, Player::next_delta, 0);
    }
    xlate::write(rdram, player, Player::next_delta, delta);
    const auto time = static_cast<uint32_t>(xlate::read(rdram, player, Player::time));
    xlate::write(rdram, player, Player::time, static_cast<int32_t>(time + static_cast<uint32_t>(delta)));
    return delta;
}

} // namespace brx::audiolib
