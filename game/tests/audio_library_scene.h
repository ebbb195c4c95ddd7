// A synthesizer built over a test RDRAM the way the audio manager builds
// the game's: the heap over its region, the config filled and the library
// opened with the library's routines mapped, with distinct constants at the
// two microseconds-per-second addresses. Clients are 20-byte records linked
// at the list head, their handlers test functions at fresh addresses.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "audio_library_routines.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/xlate_context.h"

namespace brx::test {

struct SynthSceneConfig {
    int32_t voices = 36;
    int32_t updates = 128;
    int32_t rate = 22050;
    double frame_per_second = 1000000.0; // at 0x80034378
    double voice_per_second = 999000.0;  // at 0x80034370
    uint8_t effect_type = 0;             // not 0: an effects unit over the parameter list below
    // The parameter list's words, written at its address before the set-up
    // (type 1's preset unless changed; type 6 names it in the config).
    uint32_t effect_list_at = 0x80033B30;
    std::vector<uint32_t> effect_list{};
    double effect_depth_scale = 1000.0; // at 0x80034728: modulation depths per thousand of a tap's span
    uint32_t read_factory = kDmaMaker;  // voices that sound: the audio manager's, 0x80004AB8
};

class SynthScene {
public:
    static constexpr uint32_t kClients = 0x80200000; // client records, 0x20 apart
    static constexpr uint32_t kHandlers = 0x80700000;

    explicit SynthScene(const SynthSceneConfig& config = {});

    // Links client `index` at the head with its sample time; its handler
    // runs `handler` and returns what it returns, in microseconds.
    uint32_t add_client(uint32_t index, int32_t sample_time, std::function<int32_t(uint32_t client)> handler);
    // The audio frame; v0 = the list's end, the count word beside.
    uint32_t frame(uint32_t list, uint32_t output, int32_t samples);
    int32_t frame_count() const;

    // The list of a Synthesizer list head, first to last.
    std::vector<uint32_t> voices_on(uint32_t head) const;

    uint32_t synth() const;
    uint32_t sample_count() const;

    xlate::test::Rdram ram;
    xlate_context ctx = xlate::test::make_context();
};

// The game's constants the library reads from its data segment, as the boot
// would have copied them: the equal-power pan gains, the volume ramp rates,
// the cent ratios, the resampler's limit and the default tempo.
void plant_audio_constants(xlate::test::Rdram& ram);

} // namespace brx::test
