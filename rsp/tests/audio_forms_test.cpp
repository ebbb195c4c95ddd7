// The builds of the signal-processing handlers side by side: the best the
// host has against the SSE2 build, over lines that run across the end of
// DMEM, where the wider forms must take them one at a time.

#include <vector>

#include <gtest/gtest.h>

#include "audio_ucode_harness.h"
#include "rsp/audio_ucode.h"

namespace brx::audio_ucode::test {
namespace {

constexpr uint32_t kFormsState = 0x80380000;
constexpr uint16_t kDmemEnd = 0x1000 - kSampleBase; // the end of DMEM as a sample-area offset

class AudioForms : public AudioUcodeTest {
protected:
    void TearDown() override { use_signal_forms(SignalForms::Best); }

    // DMEM after the list, from the image and a pattern over the sample area.
    std::vector<uint8_t> after(const std::vector<AudioCommand>& list, SignalForms forms) {
        use_signal_forms(forms);
        reset_dmem();
        std::vector<int16_t> pattern((0x1000 - kSampleBase) / 2);
        for (std::size_t i = 0; i < pattern.size(); i++) {
            pattern[i] = static_cast<int16_t>(12000 - 3119 * static_cast<int>(i % 23));
        }
        set_dmem_samples(kSampleBase, pattern);
        EXPECT_EQ(run(list), kExitDone);
        return dmem_bytes(0, 0x1000);
    }
};

// Pinned ramps (volume at the target, rate 1), so the groups take the run
// that the wider forms do two at a time.
std::vector<AudioCommand> pinned_envelope(uint16_t in, uint16_t dry_left, uint16_t dry_right, uint16_t count) {
    return {cmd_set_volume(0x06, 0x3000, 0),
            cmd_set_volume(0x04, 0x2000, 0),
            cmd_set_volume(0x02, 0x3000, 0x00010000),
            cmd_set_volume(0x00, 0x2000, 0x00010000),
            cmd_set_volume(0x08, 0x5A82, 0x3000),
            cmd_set_buffers(in, dry_left, count),
            cmd_set_aux_buffers(dry_right, 0x300, 0x400),
            cmd_envelope_mixer(kFlagInit | kFlagAux, kFormsState)};
}

TEST_F(AudioForms, LinesAcrossTheEndOfDmemWrapInEveryBuild) {
    struct Case {
        const char* name;
        std::vector<AudioCommand> list;
    };
    const Case cases[] = {
        {"envelope mixer, a bus across the end", pinned_envelope(0x000, kDmemEnd - 0x10, 0x200, 0x40)},
        {"envelope mixer, the input across the end", pinned_envelope(kDmemEnd - 0x20, 0x100, 0x200, 0x60)},
        {"mix, the input across the end", {cmd_set_buffers(0, 0, 0x40), cmd_mix(0x5A82, kDmemEnd - 0x10, 0x100)}},
        {"mix, the output across the end", {cmd_set_buffers(0, 0, 0x40), cmd_mix(0x5A82, 0x100, kDmemEnd - 0x30)}},
        {"resample, the stream across the end",
         {cmd_set_buffers(kDmemEnd - 0x20, 0x100, 0x40), cmd_resample(kFlagInit, 0x6000, kFormsState)}},
        {"ADPCM decode, frames across the end",
         {cmd_set_buffers(kDmemEnd - 0x0D, 0x100, 0x40), cmd_adpcm_decode(kFlagInit, kFormsState)}},
    };
    for (const Case& c : cases) {
        const auto best = after(c.list, SignalForms::Best);
        EXPECT_EQ(best, after(c.list, SignalForms::Sse41)) << c.name;
        EXPECT_EQ(best, after(c.list, SignalForms::Sse2)) << c.name;
    }
}

} // namespace
} // namespace brx::audio_ucode::test
