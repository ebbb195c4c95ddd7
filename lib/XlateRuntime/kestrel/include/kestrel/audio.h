// The audio rate the game's audio runs at, set through the program's audio
// callbacks.
#pragma once

#include <cstdint>

namespace kestrel {

inline constexpr uint32_t kDefaultAudioFrequency = 48000;

// At preparation: set_frequency(48000) when the callback is set; the
// current frequency becomes 48000.
void init_audio();
uint32_t current_audio_frequency();

} // namespace kestrel
