// Envelope mixer: the ramps of the left and right volumes towards their
// targets, the group count, the dry and wet outputs, and the state that a
// continue command picks up.

#include <algorithm>
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "audio_ucode_harness.h"

namespace brx::audio_ucode::test {
namespace {

using xlate::test::AudioUcodeDataValues;

// A test seeds the input and the buses in DMEM, builds the parameter commands, appends a mixer
// command and runs the list. It then compares the buses, or the state record written to this RDRAM
// address, with fixed numbers, a second run or a plain integer model. The model rests on gain,
// which scales a volume by a dry or wet level, and on mixed, which adds the scaled input to a bus.
constexpr uint32_t kMixerState = 0x80360000;
// Byte offsets into the sample area. They lie 0x100 apart, so a bus holds 128 samples before it
// runs into the next.
constexpr uint16_t kMixerIn = 0x000, kDryLeft = 0x100, kDryRight = 0x200, kWetLeft = 0x300, kWetRight = 0x400;

// Volume and target are whole numbers, while the rate is a signed 16.16 factor applied once per
// group of eight samples: 0x00011000 is 1.0625.
struct Side {
    uint16_t volume;
    uint16_t target;
    uint32_t rate;
};

// The driver's five set volume commands, then the buffers.
std::vector<AudioCommand> setup(Side left, Side right, uint16_t dry, uint16_t wet, uint16_t count, uint16_t at = 0) {
    // The first argument selects what is set: 0x06 and 0x04 the left and right start, 0x02 and
    // 0x00 the left and right target with rate, 0x08 the dry and wet levels. The last parameter,
    // at, shifts the input and all four buses by the same number of bytes.
    return {cmd_set_volume(0x06, left.volume, 0),
            cmd_set_volume(0x04, right.volume, 0),
            cmd_set_volume(0x02, left.target, left.rate),
            cmd_set_volume(0x00, right.target, right.rate),
            cmd_set_volume(0x08, dry, wet),
            cmd_set_buffers(kMixerIn + at, kDryLeft + at, count),
            cmd_set_aux_buffers(kDryRight + at, kWetLeft + at, kWetRight + at)};
}

int mixed(int o, int s, int g, int keep = 0x7FFF) {
    // Adding 0x4000 before the shift rounds to nearest, with halves going up. Since 0x7FFF is just
    // under 1.0, a bus value of 16384 with no input stays 16384 but 20000 becomes 19999. The sum
    // is 64 bits wide because two products of 2^30 would overflow an int.
    return static_cast<int>(std::clamp<int64_t>((int64_t{keep} * o + int64_t{s} * g + 0x4000) >> 15, -32768, 32767));
}
// For example gain(0x2000, 0x4000) is 0x1000, half the volume.
int gain(int lane_hi, int g) { return std::clamp((lane_hi * g + 0x4000) >> 15, -32768, 32767); }

std::vector<int16_t> ramp_input(std::size_t n) {
    std::vector<int16_t> v(n);
    for (std::size_t i = 0; i < n; i++) {
        // From the 31st step on the value leaves 16 bits and the cast wraps it, so long inputs
        // jump between the signs.
        v[i] = static_cast<int16_t>(20000 - 1733 * static_cast<int>(i));
    }
    return v;
}

class AudioEnvelopeMixer : public AudioUcodeTest {
protected:
    void fill_buses(std::size_t samples) {
        for (uint16_t bus : {kDryLeft, kDryRight, kWetLeft, kWetRight}) {
            std::vector<int16_t> v(samples);
            for (std::size_t i = 0; i < samples; i++) {
                // The bus offset is part of the value, so the buses start at -44, 212, 468 and 724
                // and a mix-up between them shows.
                v[i] = static_cast<int16_t>(bus + 7 * i - 300);
            }
            set_dmem_samples(kSampleBase + bus, v);
        }
    }
    std::vector<int16_t> bus(uint16_t offset, std::size_t n) { return dmem_samples(kSampleBase + offset, n); }
};

TEST_F(AudioEnvelopeMixer, RampsReachTheirTargetAtTheSampleTheRateGives) {
    struct Case {
        Side side;
        std::vector<int16_t> first16;  // dry-left; every later sample is the last value
    };
    // A rate of 1.0 or more is rising and stops a volume above the target; a lower rate is falling
    // and stops one below it. A target on the wrong side of the start is therefore taken at once:
    // rising from 0x1000 with target 0x0800 gives 2048 from the first sample. At exactly 1.0 with
    // a higher target the volume stays at 4096.
    const Case cases[] = {
        {{0x1000, 0x1200, 0x00011000},
         {4128, 4160, 4192, 4224, 4256, 4288, 4320, 4351, 4386, 4420, 4454, 4488, 4522, 4556, 4590, 4608}},
        {{0x1000, 0x0800, 0x00011000}, std::vector<int16_t>(16, 2048)},  // target below the start
        {{0x1000, 0x2000, 0x00008000}, std::vector<int16_t>(16, 8192)},  // falling, target above
        {{0x1000, 0x0800, 0x00010000}, std::vector<int16_t>(16, 2048)},  // 1.0 counts as rising
        {{0x1000, 0x2000, 0x00010000}, std::vector<int16_t>(16, 4096)},
        {{0x1000, 0x2000, 0x0000FFFF}, std::vector<int16_t>(16, 8192)},  // just below 1.0 falls
    };
    for (const Case& c : cases) {
        reset_dmem();
        // Near full-scale input over a cleared bus makes the dry left output equal to the volume.
        set_dmem_samples(kSampleBase + kMixerIn, std::vector<int16_t>(64, 0x7FFF));
        set_dmem_samples(kSampleBase + kDryLeft, std::vector<int16_t>(64, 0));
        auto list = setup(c.side, c.side, 0x7FFF, 0, 0x80);
        list.push_back(cmd_envelope_mixer(kFlagInit | kFlagAux, kMixerState));
        ASSERT_EQ(run(list), kExitDone);
        const auto out = bus(kDryLeft, 64);
        std::vector<int16_t> expected = c.first16;
        // Once the ramp is at its target the remaining samples repeat the last listed value.
        expected.resize(64, c.first16.back());
        EXPECT_EQ(out, expected) << "target " << c.side.target << " rate " << c.side.rate;
    }
}

TEST_F(AudioEnvelopeMixer, ByteCountGivesAtLeastTwoGroups) {
    struct Case {
        int16_t count;
        uint32_t samples;
    };
    // The count is in bytes, rounded up to groups of 16 and never below two groups: 0x22 is 34
    // bytes, so three groups or 24 samples. The count -2 gives the minimum, so it is taken as
    // signed and not as 65534.
    for (const Case c : {Case{0, 16}, Case{16, 16}, Case{32, 16}, Case{-2, 16}, Case{0x22, 24}, Case{0x30, 24}}) {
        reset_dmem();
        // Constant nonzero input over a cleared bus gives 2048 wherever the mixer writes, so the
        // first zero marks where it stopped.
        set_dmem_samples(kSampleBase + kMixerIn, std::vector<int16_t>(40, 0x4000));
        set_dmem_samples(kSampleBase + kDryLeft, std::vector<int16_t>(40, 0));
        auto list = setup({0x1000, 0x1000, 0x10000}, {0x1000, 0x1000, 0x10000}, 0x7FFF, 0, static_cast<uint16_t>(c.count));
        list.push_back(cmd_envelope_mixer(kFlagInit | kFlagAux, kMixerState));
        ASSERT_EQ(run(list), kExitDone);
        const auto out = bus(kDryLeft, 40);
        EXPECT_NE(out[c.samples - 1], 0) << c.count;
        EXPECT_EQ(out[c.samples], 0) << c.count;
    }
}

TEST_F(AudioEnvelopeMixer, EachSideAndBusGetsItsOwnGainAndAuxDecidesTheWetBuses) {
    const Side left{0x2000, 0x2000, 0x10000};  // holds 0x2000
    const Side right{0x0800, 0x0800, 0x10000}; // holds 0x0800
    const auto in = ramp_input(16);
    for (bool aux : {true, false}) {
        reset_dmem();
        set_dmem_samples(kSampleBase + kMixerIn, in);
        fill_buses(16);
        // The buses are read before the run because the mixer adds to them, and the model needs
        // their old values.
        const auto dry_left = bus(kDryLeft, 16), dry_right = bus(kDryRight, 16);
        const auto wet_left = bus(kWetLeft, 16), wet_right = bus(kWetRight, 16);
        const auto discard = dmem_bytes(kEnvelopeWetDiscard, 16);
        auto list = setup(left, right, 0x4000, 0x2000, 0x20);
        list.push_back(cmd_envelope_mixer(kFlagInit | (aux ? kFlagAux : 0), kMixerState));
        ASSERT_EQ(run(list), kExitDone);
        for (int i = 0; i < 16; i++) {
            EXPECT_EQ(bus(kDryLeft, 16)[i], mixed(dry_left[i], in[i], gain(0x2000, 0x4000))) << i;
            EXPECT_EQ(bus(kDryRight, 16)[i], mixed(dry_right[i], in[i], gain(0x0800, 0x4000))) << i;
            if (aux) {
                EXPECT_EQ(bus(kWetLeft, 16)[i], mixed(wet_left[i], in[i], gain(0x2000, 0x2000))) << i;
                EXPECT_EQ(bus(kWetRight, 16)[i], mixed(wet_right[i], in[i], gain(0x0800, 0x2000))) << i;
            }
        }
        // Without the aux flag the wet buses keep their contents, yet the discard area changes:
        // the wet sums are still made and only their destination differs.
        if (!aux) {
            EXPECT_EQ(bus(kWetLeft, 16), wet_left);
            EXPECT_EQ(bus(kWetRight, 16), wet_right);
            EXPECT_NE(dmem_bytes(kEnvelopeWetDiscard, 16), discard);
        }
    }
}

// K other than the image's 0x7FFF weighs each bus's own term, and sums half
// way between two results round up, on buses aligned to whole lines (which
// held volumes run through together) and on buses that are not.
TEST_F(AudioEnvelopeMixer, BusesAreWeighedByKAndHalvesRoundUp) {
    const Side left{0x2000, 0x2000, 0x10000}; // dry gain 0x1000: s x g is s x 2^12
    const Side right{0x0800, 0x0800, 0x10000};
    // With gain 0x1000 an input of 4 adds exactly half a unit. Over a bus value of 0 it gives 1,
    // while -4 gives 0, so the inputs of 4 and -4 tell rounding up from rounding away from zero.
    const std::vector<int16_t> in = {4, 0, 0, 0, 0, 8, -8, 4, -4, 4, 12, 1004, -4, 4, 20, -20};
    const std::vector<int16_t> own = {0, 0x4000, -0x4000, 1, -1, 3, -3, 2, 0, 0x4000, 7, -7, 12345, -12345, 0, 5};
    const uint16_t buses[] = {kDryLeft, kDryRight, kWetLeft, kWetRight};
    // In the order of the buses: 0x1000, 0x0400, 0x0800 and 0x0200.
    const int gains[] = {gain(0x2000, 0x4000), gain(0x0800, 0x4000), gain(0x2000, 0x2000), gain(0x0800, 0x2000)};
    for (const int16_t keep : {int16_t{0x7FFF}, int16_t{0x4000}, int16_t{0x2001}, int16_t{0}, int16_t{-32768}}) {
        // Offset 2 moves every bus by one sample, off the line boundary.
        for (const uint16_t at : {uint16_t{0}, uint16_t{2}}) {
            SCOPED_TRACE(testing::Message() << "K " << keep << " offset " << at);
            reset_dmem();
            // This must follow reset_dmem, which would put the image's own K back.
            set_dmem_s16(kMixKeep, keep);
            set_dmem_samples(kSampleBase + kMixerIn + at, in);
            for (const uint16_t b : buses) {
                set_dmem_samples(kSampleBase + b + at, own);
            }
            auto list = setup(left, right, 0x4000, 0x2000, 0x20, at);
            list.push_back(cmd_envelope_mixer(kFlagInit | kFlagAux, kMixerState));
            ASSERT_EQ(run(list), kExitDone);
            int halves = 0;
            for (int b = 0; b < 4; b++) {
                const auto out = bus(buses[b] + at, 16);
                for (int i = 0; i < 16; i++) {
                    EXPECT_EQ(out[i], mixed(own[i], in[i], gains[b], keep)) << "bus " << buses[b] << " sample " << i;
                    // The sum is half-way when its low 15 bits are exactly 0x4000. Counting such
                    // sums shows that the chosen samples really exercise the rounding rule.
                    halves += ((int64_t{keep} * own[i] + int64_t{in[i]} * gains[b]) & 0x7FFF) == 0x4000;
                }
            }
            EXPECT_GT(halves, 0) << "no sum lies half-way";
        }
    }
}

TEST_F(AudioEnvelopeMixer, LanesAtTheirTargetKeepMovingTheirFractionHalves) {
    // Every group is next(x) = limit(floor(x x rate / 65536)) per lane; once
    // the integer halves sit at the target only the fraction halves change.
    struct Case {
        Side side;
    };
    // The last two products leave 32 bits, above and below.
    const Case cases[] = {{{0x1000, 0x1100, 0x00013579}},
                          {{0x3000, 0x2800, 0x0000ABCD}},
                          {{0x0400, 0x0400, 0x00010001}},
                          {{0x6000, 0x7FFF, 0x00030000}},
                          {{0x6000, 0x1000, 0xFFFD0000}}};
    for (const Case& c : cases) {
        reset_dmem();
        // Two runs of 0xA0 bytes reach past the 0x100 between buses, so they overlap. Only the
        // ramp record is checked, and the ramps do not depend on the samples.
        set_dmem_samples(kSampleBase + kMixerIn, ramp_input(160));
        // Ten groups by an init, ten more by a continue.
        auto list = setup(c.side, c.side, 0x7FFF, 0x4000, 0xA0);
        list.push_back(cmd_envelope_mixer(kFlagInit | kFlagAux, kMixerState));
        list.push_back(cmd_set_buffers(kMixerIn + 0xA0, kDryLeft + 0xA0, 0xA0));
        list.push_back(cmd_set_aux_buffers(kDryRight + 0xA0, kWetLeft + 0xA0, kWetRight + 0xA0));
        list.push_back(cmd_envelope_mixer(kFlagAux, kMixerState));
        ASSERT_EQ(run(list), kExitDone);
        // The lanes of the first group as the init makes them, then 19 more groups.
        const int64_t v = int64_t{c.side.volume} * 65536;
        // The rate is signed: 0xFFFD0000 is -3.0, which counts as falling.
        const int32_t rate = static_cast<int32_t>(c.side.rate);
        const bool rising = rate >= 0x10000;
        auto limit = [&](int64_t x) {
            const int64_t hi = x >> 16;
            if (rising ? hi > c.side.target : hi < c.side.target) {
                // Only the integer half is replaced by the target. The fraction stays and feeds
                // the next multiplication, which is why it keeps changing.
                return (int64_t{c.side.target} << 16) | (x & 0xFFFF);
            }
            return x;
        };
        // The volume one group ahead is saturated to 32 bits before the start is subtracted. With
        // 0x6000 and rate 3.0 the product 73728 does not fit the integer half, so the ramp heads
        // for the largest value instead.
        const int64_t delta = std::clamp<int64_t>((v * rate) >> 16, INT32_MIN, INT32_MAX) - v;
        for (int i = 0; i < 8; i++) {
            // In the first group each lane gets its own weighted part of the step; after that each
            // lane is multiplied by the rate on its own.
            int64_t lane = limit(std::clamp<int64_t>(
                v + ((delta * AudioUcodeDataValues::kEnvelopeWeights[i]) >> 16), INT32_MIN, INT32_MAX));
            for (int g = 1; g < 20; g++) {
                lane = limit(std::clamp<int64_t>((lane * rate) >> 16, INT32_MIN, INT32_MAX));
            }
            // The record holds eight integer halves and then eight fraction halves for the left
            // side, and the same for the right from 0x20. Both sides were given the same ramp, so
            // one model serves both.
            EXPECT_EQ(ram.s16(kMixerState + 2 * i), static_cast<int16_t>(lane >> 16))
                << "rate " << c.side.rate << " lane " << i;
            EXPECT_EQ(ram.u16(kMixerState + 0x10 + 2 * i), static_cast<uint16_t>(lane))
                << "rate " << c.side.rate << " lane " << i;
            EXPECT_EQ(ram.s16(kMixerState + 0x20 + 2 * i), static_cast<int16_t>(lane >> 16));
            EXPECT_EQ(ram.u16(kMixerState + 0x30 + 2 * i), static_cast<uint16_t>(lane));
        }
    }
}

// Ramps already at their targets, over buses that share lines in different
// ways: every group reads its input line and then updates the dry left, dry
// right, wet left and wet right lines in that order, before the next group.
TEST_F(AudioEnvelopeMixer, BusesSharingLinesSeeEachGroupInTurn) {
    struct Case {
        const char* name;
        uint16_t in, dry_left, dry_right, wet_left, wet_right;
    };
    // In the second case the dry right line of one group is the dry left line of the next, so a
    // group must finish before the following one starts. The other overlaps feed a result back as
    // input or add to one line twice.
    const Case cases[] = {{"apart", 0x000, 0x100, 0x200, 0x300, 0x400},
                          {"dry right a line above dry left", 0x000, 0x100, 0x110, 0x300, 0x400},
                          {"input a line below dry left", 0x0F0, 0x100, 0x200, 0x300, 0x400},
                          {"wet left on dry left", 0x000, 0x100, 0x200, 0x100, 0x400},
                          {"input on wet right", 0x400, 0x100, 0x200, 0x300, 0x400}};
    const Side left{0x4000, 0x4000, 0x00010000};
    const Side right{0x2000, 0x2000, 0x00010000};
    constexpr uint16_t kDry = 0x5A82, kWet = 0x3000;
    constexpr std::size_t kArea = 0x300; // samples
    for (const Case& c : cases) {
        reset_dmem();
        // One flat array stands for the sample area, so buses that overlap in DMEM overlap in the
        // model too.
        std::vector<int> model(kArea);
        // The pattern repeats every 37 samples, which is no multiple of 8, so neighbouring lines
        // differ.
        for (std::size_t i = 0; i < kArea; i++) {
            model[i] = static_cast<int16_t>(9000 - 977 * static_cast<int>(i % 37));
        }
        set_dmem_samples(kSampleBase, std::vector<int16_t>(model.begin(), model.end()));
        // Eleven groups: pairs of groups and one left over.
        const std::vector<AudioCommand> list = {cmd_set_volume(0x06, left.volume, 0),
                                                cmd_set_volume(0x04, right.volume, 0),
                                                cmd_set_volume(0x02, left.target, left.rate),
                                                cmd_set_volume(0x00, right.target, right.rate),
                                                cmd_set_volume(0x08, kDry, kWet),
                                                cmd_set_buffers(c.in, c.dry_left, 0xB0),
                                                cmd_set_aux_buffers(c.dry_right, c.wet_left, c.wet_right),
                                                cmd_envelope_mixer(kFlagInit | kFlagAux, kMixerState)};
        ASSERT_EQ(run(list), kExitDone);
        // The order of this table is the order in which the buses are updated, and it matters
        // where two of them share a line.
        const std::pair<uint16_t, int> buses[] = {{c.dry_left, gain(left.target, kDry)},
                                                  {c.dry_right, gain(right.target, kDry)},
                                                  {c.wet_left, gain(left.target, kWet)},
                                                  {c.wet_right, gain(right.target, kWet)}};
        for (int g = 0; g < 11; g++) {
            // The input line is copied first, because a bus update in the same group may write
            // over it.
            int input[8];
            for (int i = 0; i < 8; i++) {
                input[i] = model[c.in / 2 + 8 * g + i];
            }
            for (const auto& [at, g_bus] : buses) {
                for (int i = 0; i < 8; i++) {
                    // Bus offsets are in bytes and the model is indexed by sample, hence the
                    // division by 2.
                    int& o = model[at / 2 + 8 * g + i];
                    o = mixed(o, input[i], g_bus);
                }
            }
        }
        // Comparing the whole area also catches writes outside the buses.
        EXPECT_EQ(dmem_samples(kSampleBase, kArea), std::vector<int16_t>(model.begin(), model.end())) << c.name;
    }
}

TEST_F(AudioEnvelopeMixer, ContinueCommandPicksUpTheStoredRampsAndIgnoresTheParameterBlock) {
    // The left side rises by 1.0625 a group and the right falls by 0.9375, so both directions must
    // survive the split.
    const Side left{0x1000, 0x7000, 0x00011000};
    const Side right{0x6000, 0x1000, 0x0000F000};
    const auto in = ramp_input(32);
    constexpr uint32_t kWhole = 0x80360100;

    // Once as one init of four groups ...
    set_dmem_samples(kSampleBase + kMixerIn, in);
    fill_buses(32);
    auto whole = setup(left, right, 0x5A82, 0x3000, 0x40);
    whole.push_back(cmd_envelope_mixer(kFlagInit | kFlagAux, kWhole));
    ASSERT_EQ(run(whole), kExitDone);
    std::vector<std::vector<int16_t>> expected;
    for (uint16_t b : {kDryLeft, kDryRight, kWetLeft, kWetRight}) {
        expected.push_back(bus(b, 32));
    }

    // ... and as init of two plus continue of two, with other parameters in between.
    reset_dmem();
    // The split run needs the same input and bus contents, since the first run mixed into them.
    set_dmem_samples(kSampleBase + kMixerIn, in);
    fill_buses(32);
    auto split = setup(left, right, 0x5A82, 0x3000, 0x20);
    split.push_back(cmd_envelope_mixer(kFlagInit | kFlagAux, kMixerState));
    // The offset of 0x20 moves the buffers 16 samples on, to where the init stopped. These new
    // offsets must be used, while the volumes, targets, rates and levels set with them must not.
    const auto other = setup({0x0100, 0x0200, 0x20000}, {0x0300, 0x0400, 0x8000}, 0x1111, 0x2222, 0x20, 0x20);
    split.insert(split.end(), other.begin(), other.end());
    split.push_back(cmd_envelope_mixer(kFlagAux, kMixerState));
    ASSERT_EQ(run(split), kExitDone);
    int i = 0;
    for (uint16_t b : {kDryLeft, kDryRight, kWetLeft, kWetRight}) {
        EXPECT_EQ(bus(b, 32), expected[i++]) << "bus " << b;
    }
    // Equal records mean the split leaves the same ramp state as the single run, so a further
    // continue would start from the same place.
    EXPECT_EQ(ram.bytes(kMixerState, 80), ram.bytes(kWhole, 80));
    // The record ends with the parameters of the init: target, rate, target, rate, gains.
    EXPECT_EQ(ram.bytes(kMixerState + 0x40, 16),
              (std::vector<uint8_t>{0x70, 0x00, 0x00, 0x01, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x5A, 0x82,
                                    0x30, 0x00}));
}

} // namespace
} // namespace brx::audio_ucode::test
