// The voice drivers over a test RDRAM: an audio heap, the audio manager's
// sample cache reading a test ROM by PI DMA, and a loader, resampler and
// envelope mixer set up the way the synthesizer sets up a physical voice.
// Wave tables, loops and code books are built in RDRAM as the bank set-up
// leaves them; pulls return the command words they wrote.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rsp/audio_command.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/xlate_context.h"

namespace brx::test {

// The operation a command word names.
inline audio_ucode::AudioOp op(const audio_ucode::AudioCommand& c) {
    return static_cast<audio_ucode::AudioOp>(c.w0 >> 24);
}

// The audio manager's DMA maker, as the game's synthesizer config names it.
inline constexpr uint32_t kReadFactory = 0x80004AB8;

// The audio manager's sample cache reading `rom` by PI DMA: its DMA maker and
// sample DMA function mapped, the cache lines linked over buffers from
// `line_buffers` and the cartridge handle opened.
void install_sample_cache(xlate::test::Rdram& ram, xlate_context& ctx, std::vector<uint8_t> rom, uint32_t line_buffers);
// Delivers the PI messages the cache's reads left.
void drain_sample_reads(uint8_t* rdram);

struct Wave {
    uint32_t base = 0; // ROM offset
    int32_t length = 0;
    bool adpcm = false;
    // A loop record when count != 0 or `looped`.
    bool looped = false;
    int32_t loop_start = 0;
    uint32_t loop_end = 0;
    int32_t loop_count = 0;
    int32_t order = 2;
    int32_t predictors = 1;
};

class VoiceRig {
public:
    static constexpr uint32_t kHeap = 0x80400000;
    static constexpr uint32_t kHeapArea = 0x80400100;
    static constexpr uint32_t kHeapBytes = 0x40000;
    static constexpr uint32_t kLineBuffers = 0x80500000;
    static constexpr uint32_t kVoice = 0x80580000; // a PhysicalVoice's drivers
    static constexpr uint32_t kWaves = 0x80590000; // wave tables, 0x100 apart
    static constexpr uint32_t kList = 0x80600000;
    static constexpr uint32_t kCursor = 0x80610000;

    explicit VoiceRig(std::vector<uint8_t> rom = std::vector<uint8_t>(0x10000, 0x11));
    ~VoiceRig();
    VoiceRig(const VoiceRig&) = delete;
    VoiceRig& operator=(const VoiceRig&) = delete;

    uint32_t loader() const;
    uint32_t resampler() const;
    uint32_t mixer() const;

    // A wave table in RDRAM (slot 0..15); its address.
    uint32_t wave(uint32_t slot, const Wave& w);
    // A driver's parameter handler call.
    void parameter(uint32_t driver, uint32_t code, uint32_t value);
    // A pull of the driver with the cursor at `cursor`: the commands written.
    std::vector<audio_ucode::AudioCommand> pull(uint32_t driver, int32_t samples, uint16_t cursor = 0,
                                                int32_t offset = 0);
    uint16_t cursor() const;
    // Where the cache made the ROM byte at `rom` readable, for the load
    // commands that fetched it (physical).
    uint32_t cached(uint32_t rom) const;

    // A driver that notes what it is asked: each pull's samples (it writes
    // nothing) and each parameter code with its value.
    static constexpr uint32_t kProbe = 0x805A0000;
    uint32_t probe();
    static std::vector<int32_t>& probe_pulls();
    static std::vector<std::pair<uint32_t, uint32_t>>& probe_parameters();

    // A Synthesizer as the library word names it, for the mixer's returns
    // of updates and voices; ParamUpdates built at kUpdates, 0x20 apart.
    static constexpr uint32_t kSynth = 0x80620000;
    static constexpr uint32_t kUpdates = 0x80630000;
    uint32_t update(uint32_t index, int32_t delta, uint32_t type, std::vector<uint32_t> data = {});
    // Queues the update on the mixer.
    void queue(uint32_t update);

    xlate::test::Rdram ram;
    xlate_context ctx = xlate::test::make_context();
};

} // namespace brx::test
