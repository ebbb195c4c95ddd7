// The renderer's threads: their priorities on a six-step scale and the
// millisecond sleep, over the platform layer. Threads start through
// platform::start_thread and name themselves with
// platform::set_current_thread_name; every name ("Glint Present", "Glint
// Buffer", ...) fits the 15 bytes Linux keeps.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace Glint {

// The scale the renderer passes: 0 idle, 1 lowest, 2 below normal, 3 normal,
// 4 above normal, 5 highest; any other index is normal.
platform::ThreadPriority threadPriorityOf(uint32_t index);
// Sets the calling thread's priority from the scale; a refusal by the host
// (raising without the right to) is ignored.
void setCurrentThreadPriority(uint32_t index);

// Sleeps the calling thread; 0 or less only yields.
void sleepMilliseconds(int32_t milliseconds);

} // namespace Glint
