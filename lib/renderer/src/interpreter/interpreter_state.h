// What the display-list interpreter keeps in the display-list State, and
// the few State operations it calls. The State's own source defines the
// functions below; the interpreter needs nothing else of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "xlate/trace_counter.h"

namespace Glint {

class State;
struct GBI;

// Return addresses of display-list calls. Bounded: a list that calls itself
// fills it, and the call is refused instead of growing without end.
class DisplayListStack {
public:
    static constexpr std::size_t kMaxDepth = 64;

    // False (with a one-time message) when the stack is full.
    bool push(const uint8_t* command);
    // The most recent entry, or null when the stack is empty.
    const uint8_t* pop();
    void clear() { depth_ = 0; }
    std::size_t depth() const { return depth_; }

private:
    std::array<const uint8_t*, kMaxDepth> entries_{};
    std::size_t depth_ = 0;
    xlate::TraceOnce overflowReport_;
};

// The RDP model's fields for RDP-list mode: command lengths and the bytes of
// a command cut off at the end of a span.
struct RDPListState {
    static constexpr std::size_t kMaxCommandBytes = 22 * 8;

    RDPListState();

    const GBI* rdpOnlyGBI = nullptr;
    std::array<uint8_t, 256> commandLength{}; // in 8-byte words, by opcode & 0x3F
    uint32_t carryLength = 0;
    uint32_t carryRemaining = 0;
    std::array<uint8_t, kMaxCommandBytes> carryData{};
};

uint8_t* stateRDRAM(State& state);
DisplayListStack& stateDisplayListStack(State& state);
RDPListState& stateRDPListState(State& state);
// Starts the display-list timer; the end returns its total in milliseconds.
void stateStartProfiling(State& state);
double stateEndProfiling(State& state);
// Stores the list's address and counts the list.
void stateBeginDisplayList(State& state, uint32_t listAddress);
void stateCheckFramebufferRAM(State& state);
// Closes the draw call under construction.
void stateFlush(State& state);
// Hands a new command table to the RSP model (NoN flag and constant map).
void stateSetRSPGBI(State& state, const GBI& gbi);

} // namespace Glint
