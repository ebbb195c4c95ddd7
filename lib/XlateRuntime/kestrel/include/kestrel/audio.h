// The game's audio interface, served through the program's audio callbacks:
// the output rate, the sample buffers and how much is still queued.
#pragma once

#include <cstdint>

namespace kestrel {

inline constexpr uint32_t kDefaultAudioFrequency = 48000;

// At preparation: set_frequency(48000) when the callback is set; the
// current frequency becomes 48000.
void init_audio();
uint32_t current_audio_frequency();

// Hands the rate to set_frequency (when set) and keeps it as the current one.
void osAiSetFrequency(uint32_t frequency);

// Queues the buffer of 16-bit samples at the N64 address, size bytes long,
// as it lies in RDRAM (word order); a size below 2 queues nothing.
void queue_audio_buffer(uint8_t* rdram, uint32_t buffer, uint32_t size);

// The bytes the game is told are still queued: the callback's frames as
// bytes of 16-bit stereo (100 without it), less three 60 Hz frames at the
// current rate, and never below 0. Holding three frames back keeps that much
// more audio queued than the game would on its own.
uint32_t get_remaining_audio_bytes();

} // namespace kestrel
