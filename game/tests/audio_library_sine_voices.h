// The audio library's heaviest frame: 36 sounding ADPCM voices (looped sines
// at 36 pitches and pans, read through the audio manager's sample cache) at
// 22,050 Hz, for the library's benchmark and the test of its list room.
#pragma once

#include <cstdint>

#include "audio_library_scene.h"

namespace brx::test {

struct SineVoices {
    static constexpr int kVoices = 36;
    static constexpr uint32_t kSynthVoices = 0x80210000; // SynthVoices, 0x20 apart

    SineVoices();

    // `count` volume changes on every voice, due inside the next frame of
    // `samples`.
    void change_volumes(int count, int32_t samples);
    // The frame as the audio manager runs it: the sample cache aged, the
    // list built, the cache's PI reads delivered; v0 = the list's end.
    uint32_t frame(uint32_t list, uint32_t output, int32_t samples);

    SynthScene scene;
    const char* failure = nullptr; // what failed in the set-up
};

} // namespace brx::test
