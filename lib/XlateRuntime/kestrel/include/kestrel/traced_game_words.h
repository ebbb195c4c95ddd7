// The game's RDRAM words that the OS layer's own traces read: the frame
// hand-over at start-up and the game's mode on the VI tick. They are rows of
// the game's engine address table; game/include/game/engine/addresses.h
// names them from here, so each address is written once.
#pragma once

#include <cstdint>

namespace kestrel {

// The graphics thread's request queue (one message: a frame is requested);
// its first sends are traced.
inline constexpr uint32_t kPresentQueue = 0x80040FC0;
// The frame record handed with that message, shown by the trace.
inline constexpr uint32_t kPresentPointer = 0x80040FFC;
// The game's mode word, shown by the tick trace.
inline constexpr uint32_t kGameModeWord = 0x80034834;

} // namespace kestrel
