#include "kestrel/audio.h"

#include <atomic>

#include "kestrel/callbacks.h"

namespace kestrel {

namespace {
std::atomic<uint32_t> g_frequency{kDefaultAudioFrequency};
} // namespace

void init_audio() {
    if (const auto& cb = get_audio_callbacks(); cb.set_frequency != nullptr) {
        cb.set_frequency(kDefaultAudioFrequency);
    }
    g_frequency.store(kDefaultAudioFrequency);
}

uint32_t current_audio_frequency() {
    return g_frequency.load();
}

} // namespace kestrel
