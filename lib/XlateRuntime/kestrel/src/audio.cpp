/*
 * Connects the game's audio output to the host's audio callbacks: it forwards rate changes and
 * sample buffers and works out how many queued bytes the game is told of. The last rate is kept
 * here because that answer depends on it. A callback that is null is skipped.
 */
#include "kestrel/audio.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>

#include "kestrel/callbacks.h"
#include "xlate/rdram.h"

namespace kestrel {

namespace {
std::atomic<uint32_t> g_frequency{kDefaultAudioFrequency};

// Reported when nothing can say how much is queued.
constexpr uint64_t kUnknownQueuedBytes = 100;
constexpr uint64_t kBytesPerFrame = 4; // 16-bit stereo
} // namespace

void init_audio() {
    osAiSetFrequency(kDefaultAudioFrequency);
}

uint32_t current_audio_frequency() {
    return g_frequency.load();
}

void osAiSetFrequency(uint32_t frequency) {
    if (const auto& cb = get_audio_callbacks(); cb.set_frequency != nullptr) {
        cb.set_frequency(frequency);
    }
    g_frequency.store(frequency);
}

void queue_audio_buffer(uint8_t* rdram, uint32_t buffer, uint32_t size) {
    const auto& cb = get_audio_callbacks();
    // The callback counts 16-bit samples, so 1600 bytes are 800 samples; a size of 0 or 1 holds
    // none.
    if (size > 1 && cb.queue_samples != nullptr) {
        cb.queue_samples(reinterpret_cast<int16_t*>(xlate::host_ptr(rdram, buffer)), size / 2);
    }
}

uint32_t get_remaining_audio_bytes() {
    const auto& cb = get_audio_callbacks();
    // Counted in 64 bits from a 32-bit frame count, so nothing wraps.
    uint64_t queued = kUnknownQueuedBytes;
    if (cb.get_frames_remaining != nullptr) {
        const std::size_t frames = cb.get_frames_remaining();
        queued = std::min<uint64_t>(frames, std::numeric_limits<uint32_t>::max()) * kBytesPerFrame;
    }
    // Three sixtieths of a second are hidden from the game: at 32000 Hz, 533 * 12 = 6396 bytes, so
    // 2000 queued frames report 8000 - 6396 = 1604.
    const auto held_back = static_cast<uint64_t>((current_audio_frequency() / 60) * 12.0);
    if (queued < held_back) {
        return 0;
    }
    const uint64_t remaining = queued - held_back;
    return remaining > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                            : static_cast<uint32_t>(remaining);
}

} // namespace kestrel
