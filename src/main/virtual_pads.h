// Test pads for unattended runs (BRX_VPADS): SDL virtual controllers that
// press one button each on a timer. Main thread only.
#pragma once

#include <cstdint>

namespace brx {

// BRX_VPADS as a pad count: its decimal value clamped to 0..4; unset or not a number: 0.
int virtual_pad_count(const char* value);

// First call: attaches the pads BRX_VPADS asks for. Every call: pad i holds
// its button i for 500 ms of every 2 s, 250 ms after pad i - 1.
void update_virtual_pads();

// Where the pads read the time; SDL's millisecond ticks unless a test sets
// another. Null puts SDL's back.
using TickSource = uint32_t (*)();
void set_virtual_pad_ticks(TickSource ticks);
// Detaches the pads, so the next update reads BRX_VPADS again.
void reset_virtual_pads();

} // namespace brx
