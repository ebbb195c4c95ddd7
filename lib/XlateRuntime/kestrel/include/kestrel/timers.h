// The Timer Thread and the two small OS calls that sit beside the clock.
#pragma once

#include <cstdint>

namespace kestrel {

// Starts and detaches the Timer Thread.
void init_timers(uint8_t* rdram);
// Body of the Timer Thread. Nothing in this program hands it a timer (the
// game's timers are translated code keeping their list in RDRAM): it waits on
// its empty action queue until the runtime exits.
void timer_thread_func(uint8_t* rdram);

// KSEG0 and KSEG1 (0x80000000 up to 0xC0000000) map to physical addresses;
// any other address stays as it is.
uint32_t osVirtualToPhysical(uint32_t address);

// The game's raw PI routines ask whether the PI is busy: never, since
// cartridge DMA completes at once.
int32_t __osPiDeviceBusy();

} // namespace kestrel
