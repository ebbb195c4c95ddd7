// The renderer's threads: their names, their priorities on a six-step scale
// and the millisecond sleep, all over the platform layer.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace Glint {

// Names the calling thread. Every renderer thread name ("Glint Present",
// "Glint Buffer", ...) fits the 15 bytes Linux keeps.
void setCurrentThreadName(std::string_view name);

// The scale the renderer passes: 0 idle, 1 lowest, 2 below normal, 3 normal,
// 4 above normal, 5 highest; any other index is normal.
platform::ThreadPriority threadPriorityOf(uint32_t index);
// Sets the calling thread's priority from the scale; a refusal by the host
// (raising without the right to) is ignored.
void setCurrentThreadPriority(uint32_t index);

// Sleeps the calling thread; 0 or less only yields.
void sleepMilliseconds(int32_t milliseconds);

} // namespace Glint
