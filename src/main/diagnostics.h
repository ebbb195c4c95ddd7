// Developer aids switched on by environment variables: the one-shot stack
// sample (BRX_SAMPLE) and the delayed capture through an already loaded
// graphics debugger (BRX_RDC_T).
#pragma once

#include <thread>

namespace brx {

// Sleeps whole seconds; tests pass one that only records.
using SleepSeconds = void (*)(int seconds);
void sleep_seconds(int seconds);

// BRX_SAMPLE's delay: the decimal value when at least 2, else 4.
int sample_delay_seconds(const char* value);
// Sleeps the delay, then samples every other thread; the program goes on.
void stack_sample_thread(int delay_seconds, SleepSeconds sleep = sleep_seconds);

// BRX_RDC_T's delay: the decimal value when at least 1, else 8.
int capture_delay_seconds(const char* value);
// When the graphics debugger's library is already loaded and its interface
// answers version 1.1.2, prints the arming line and returns the running
// capture thread (the caller detaches it). Otherwise prints nothing and
// returns an empty thread.
std::thread arm_graphics_capture(SleepSeconds sleep = sleep_seconds);

} // namespace brx
