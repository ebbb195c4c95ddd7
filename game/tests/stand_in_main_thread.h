// A stand-in for the game's main thread in boot tests: the creation at
// 0x800110D0 as the game makes it, at 0x80011134 a body that the test
// chooses in place of the game's main loop, and the set-ups that the game's
// body makes first.
#pragma once

#include <cstdint>
#include <functional>

#include "xlate/xlate_context.h"

namespace brx::test {

inline constexpr uint32_t kMainThread = 0x80058820;
inline constexpr int32_t kMainThreadId = 6;
inline constexpr int32_t kMainThreadPriority = 8;
inline constexpr uint32_t kMainThreadStackTop = 0x8005C9D0;
// The main thread is started only while this word of the game's data is 0.
inline constexpr uint32_t kMainThreadGate = 0x8002D270;

// Runs on the main thread with a0 = the boot argument. Set before the boot.
using MainThreadBody = std::function<void(uint8_t* rdram, xlate_context* ctx)>;
void set_main_thread_body(MainThreadBody body);

// The set-ups at the start of the game's main thread, in its order, as far as
// they exist: graphics for a 480-pixel-wide frame, audio, then controllers.
// The file table and the sound effects come after them in the game.
void run_main_thread_set_ups(uint8_t* rdram, xlate_context* ctx);

} // namespace brx::test
