// The resampler: the input counts its pitch asks of the source, the carried
// fraction, the unity shortcut and the game's ratio limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_library_voice_rig.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/rom_data.h"
#include "rsp/audio_command.h"
#include "xlate/record.h"
#include <cstring>

namespace brx::audiolib::test {

namespace {

using audio_ucode::AudioCommand;
using brx::test::VoiceRig;
namespace cmd = audio_ucode;

// The limit and its replacement are different numbers, so a ratio that was replaced can be told
// from one merely held at the limit.
constexpr double kLimit = 1.9999;
constexpr float kReplacement = 1.99f;

// Parameters travel as 32-bit words, so a float is handed over as its bit pattern: 1.5f becomes
// 0x3FC00000, where a numeric cast would give 1.
uint32_t bits(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    return b;
}

// A voice rig whose resampler pulls from the probe, which records what it is asked for. Both
// constants go into RDRAM here, so they are in place before a test's first pull.
struct Rig : VoiceRig {
    Rig() {
        ram.set_f64(rom::kResamplerLimit.address, kLimit);
        ram.set_f32(rom::kResamplerReplacement.address, kReplacement);
        parameter(resampler(), static_cast<uint32_t>(ParamCode::set_source), probe());
    }
    void ratio(float r) { parameter(resampler(), static_cast<uint32_t>(ParamCode::set_pitch), bits(r)); }
    float carry() const { return read(ram, resampler(), Resampler::carry); }
    // The mask drops the top three address bits, which leaves the physical address the resample
    // command is expected to carry.
    uint32_t state() const { return read(ram, resampler(), Resampler::state) & 0x1FFFFFFF; }
};

// Whole samples are asked of the source and the fraction is kept for the next pull. At ratio 1.5,
// 15 outputs need 22.5 inputs: 22 are asked for and 0.5 is carried. The second pull needs 22.5 +
// 0.5, so it asks for 23 and carries 0.
TEST(Resampler, TheCarriedFractionKeepsTheInputCountInTune) {
    struct Case {
        float ratio;
        int32_t samples;
        std::vector<int32_t> asks;
        std::vector<float> carries;
    };
    const Case cases[] = {
        {1.5f, 15, {22, 23}, {0.5f, 0.0f}},
        {0.5f, 160, {80, 80}, {0.0f, 0.0f}},
        {1.0f, 100, {100, 100}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        // Both pulls of a case share one rig so that the carry survives between them; a new rig
        // per case starts the carry and the probe's list afresh.
        Rig rig;
        rig.ratio(c.ratio);
        for (std::size_t i = 0; i < c.asks.size(); i++) {
            rig.pull(rig.resampler(), c.samples, 0x200);
            EXPECT_EQ(VoiceRig::probe_pulls().at(i), c.asks[i]);
            EXPECT_EQ(rig.carry(), c.carries[i]);
        }
    }
}

TEST(Resampler, UnityRatioWithoutTheFlagStillResamplesAtOne) {
    Rig rig;
    const auto list = rig.pull(rig.resampler(), 100, 0x200);
    ASSERT_EQ(list.size(), 2u);
    // The byte count is 100 samples of two bytes. The pitch 0x8000 in the next command is ratio
    // 1.0 times 32768.
    EXPECT_EQ(list[0], cmd::cmd_set_buffers(0x140, 0x200, 200));
    EXPECT_EQ(list[1], cmd::cmd_resample(cmd::kFlagInit, 0x8000, rig.state()));
    const auto next = rig.pull(rig.resampler(), 100, 0x200);
    EXPECT_EQ(next[1], cmd::cmd_resample(0, 0x8000, rig.state())) << "first only once";
}

TEST(Resampler, TheUnityFlagMovesTheSourceSamplesIntoPlace) {
    Rig rig;
    rig.ratio(1.5f);
    // The flag wins over the ratio set just before: 100 samples are asked for, not 150, and a
    // single move replaces the resample command.
    rig.parameter(rig.resampler(), static_cast<uint32_t>(ParamCode::unity_pitch), 0);
    const auto list = rig.pull(rig.resampler(), 100, 0x200);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], cmd::cmd_dmem_move(0x140, 0x200, 200));
    EXPECT_EQ(VoiceRig::probe_pulls(), std::vector<int32_t>{100});
}

TEST(Resampler, ARatioAboveTheLimitIsReplacedAndStaysReplaced) {
    Rig rig;
    rig.ratio(2.5f);
    const auto list = rig.pull(rig.resampler(), 16, 0);
    EXPECT_EQ(read(rig.ram, rig.resampler(), Resampler::ratio), kReplacement);
    // The pitch is the ratio in 1/32768 steps, truncated: 1.99 gives 65208, which fits 16 bits.
    // The requested 2.5 would give 81920, which does not.
    const auto pitch = static_cast<uint16_t>(static_cast<int32_t>(kReplacement * 32768.0f));
    EXPECT_EQ(list.at(1), cmd::cmd_resample(cmd::kFlagInit, pitch, rig.state()));
}

TEST(Resampler, ResetClearsTheNoteAndReachesTheSource) {
    Rig rig;
    rig.ratio(1.5f);
    rig.parameter(rig.resampler(), static_cast<uint32_t>(ParamCode::unity_pitch), 0);
    rig.parameter(rig.resampler(), static_cast<uint32_t>(ParamCode::start), 0);
    // The pull comes between start and reset so that the reset acts on a resampler that has
    // already run.
    rig.pull(rig.resampler(), 15, 0);
    rig.parameter(rig.resampler(), static_cast<uint32_t>(ParamCode::reset), 0);
    EXPECT_EQ(read(rig.ram, rig.resampler(), Resampler::unity), 0);
    EXPECT_EQ(read(rig.ram, rig.resampler(), Resampler::first), 1);
    EXPECT_EQ(read(rig.ram, rig.resampler(), Resampler::motion), 0);
    const auto& seen = VoiceRig::probe_parameters();
    // Two entries means that start and reset were passed on to the source, while the pitch and the
    // unity flag stayed with the resampler.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, static_cast<uint32_t>(ParamCode::start));
    EXPECT_EQ(seen[1].first, static_cast<uint32_t>(ParamCode::reset));
    EXPECT_TRUE(rig.pull(rig.resampler(), 0, 0).empty());
}

} // namespace

} // namespace brx::audiolib::test
