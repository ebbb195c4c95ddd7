// The envelope mixer: updates applied at their sample inside a pull, the
// start's gains, ramps estimated where an update interrupts them, and the
// free-voice update.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio_library_voice_rig.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voice_drivers.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "rsp/audio_command.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using audio_ucode::AudioCommand;
using audio_ucode::AudioOp;
using brx::test::op;
using brx::test::VoiceRig;
namespace cmd = audio_ucode;

// log2 of each sixteenth's middle, ln 2 and 2^16: rates that reach their
// targets.
constexpr double kRateTable[8] = {-0.912537, -0.752072, -0.607683, -0.476438,
                                  -0.356144, -0.245112, -0.142019, -0.045804};
constexpr double kRateScale = 0.6931471805599453;
constexpr double kFractionScale = 65536.0;

int16_t eq(int32_t i) {
    return static_cast<int16_t>(0x7FFF - 200 * i);
}

// A mixer whose source is a probe that records the pulls and parameters it receives. The tables
// are planted first because the mixer reads them from the game's data when it works out gains and
// rates.
struct Rig : VoiceRig {
    Rig() {
        for (int32_t i = 0; i < 128; i++) {
            ram.set_u16(rom::kEqualPower.address + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(eq(i)));
        }
        for (uint32_t j = 0; j < 8; j++) {
            ram.set_f64(rom::kRateTable.address + 8 * j, kRateTable[j]);
        }
        ram.set_f64(rom::kRateScale.address, kRateScale);
        ram.set_f64(rom::kRateFractionScale.address, kFractionScale);
        parameter(mixer(), static_cast<uint32_t>(ParamCode::set_source), probe());
    }
    // A start with parameters at `delta`.
    void start(uint32_t index, int32_t delta, int16_t volume, uint8_t pan, int32_t ramp) {
        // All fields are filled in before the update is queued. The pitch is the bit pattern of
        // 1.0f, and the mix is 0 in every test here.
        const uint32_t u = update(index, delta, static_cast<uint32_t>(ParamCode::start_with_parameters));
        write(ram, u, StartUpdate::pitch, 0x3F800000u);
        write(ram, u, StartUpdate::volume, volume);
        write(ram, u, StartUpdate::pan, pan);
        write(ram, u, StartUpdate::mix, uint8_t{0});
        write(ram, u, StartUpdate::ramp, ramp);
        write(ram, u, StartUpdate::table, kWaves);
        queue(u);
    }
    template <typename F>
    auto field(F f) const {
        return read(ram, mixer(), f);
    }
};

// The volume is squared in 15-bit fixed point, with the product formed as an int: 0x7000 gives
// 28672 * 28672 >> 15 = 25088.
int16_t squared(int16_t v) {
    return static_cast<int16_t>((v * v) >> 15);
}
// The gain a side should reach. Volume 0x7000 at index 32 gives 25088 * 26367 >> 15 = 20187. The
// left side uses the pan as its index and the right side 127 minus the pan.
int16_t target(int16_t volume, int32_t index) {
    return static_cast<int16_t>((squared(volume) * eq(index)) >> 15);
}

TEST(EnvelopeMixer, AnUpdateAtTheChunkStartAppliesBeforeAnySample) {
    Rig rig;
    rig.start(0, 0, 0x7000, 32, 0);
    rig.pull(rig.mixer(), 160, 0, 0);
    // The second chunk begins at sample 160 and the update is due at that same sample, so no
    // samples may be mixed with the old volume.
    rig.queue(rig.update(1, 160, static_cast<uint32_t>(ParamCode::volume), {0x4000, 0}));
    const auto list = rig.pull(rig.mixer(), 160, 0, 160);

    ASSERT_EQ(list.size(), 8u) << "one sub-frame, with fresh gains";
    // 160 samples of two bytes each make the 320.
    EXPECT_EQ(list[0], cmd::cmd_set_buffers(0x000, 0x440, 320));
    EXPECT_EQ(list[1], cmd::cmd_set_aux_buffers(0x580, 0x6C0, 0x800));
    // The gain falls from 20187 to 6591, the target for volume 0x4000 at index 32.
    EXPECT_EQ(list[4], cmd::cmd_set_volume(cmd::kVolumeLeft, static_cast<uint16_t>(target(0x4000, 32)), 0))
        << "ramp 0 from the reached gain down to the new target: rate 0";
    EXPECT_EQ(op(list[7]), AudioOp::EnvelopeMixer);
    // One pull for each chunk: the empty stretch before the update asks the source for nothing.
    EXPECT_EQ(VoiceRig::probe_pulls(), (std::vector<int32_t>{160, 160}));
}

TEST(EnvelopeMixer, AnUpdateAtTheChunkEndAppliesAfterAllItsSamples) {
    Rig rig;
    rig.start(0, 0, 0x7000, 32, 0);
    // Due at sample 160 of a chunk covering samples 0 to 159. It is still taken in this pull,
    // which the new pan and the emptied list below show.
    rig.queue(rig.update(1, 160, static_cast<uint32_t>(ParamCode::pan), {100}));
    const auto list = rig.pull(rig.mixer(), 160, 0, 0);
    EXPECT_EQ(list.size(), 8u) << "the start's sub-frame only; the last one has 0 samples";
    EXPECT_EQ(VoiceRig::probe_pulls(), std::vector<int32_t>{160});
    EXPECT_EQ(rig.field(EnvelopeMixer::pan), 100);
    // Both ends of the list have to be cleared. A tail left behind would make the next update hang
    // from one already taken off.
    EXPECT_EQ(rig.field(EnvelopeMixer::first_update), 0u);
    EXPECT_EQ(rig.field(EnvelopeMixer::last_update), 0u);
    EXPECT_EQ(rig.field(EnvelopeMixer::first), 1);
}

TEST(EnvelopeMixer, AStartWithoutARampJumpsToTheTargetsAndOneWithARampStartsAtOne) {
    {
        Rig rig;
        rig.start(0, 0, 0x7000, 32, 0);
        rig.pull(rig.mixer(), 16, 0, 0);
        // With no ramp the gains are at their targets at once: 20187 on the left and, with index
        // 95, 10540 on the right.
        EXPECT_EQ(rig.field(EnvelopeMixer::left), target(0x7000, 32));
        EXPECT_EQ(rig.field(EnvelopeMixer::right), target(0x7000, 127 - 32));
        EXPECT_EQ(rig.field(EnvelopeMixer::motion), 1);
    }
    {
        Rig rig;
        rig.start(0, 0, 0x7000, 32, 320);
        const auto list = rig.pull(rig.mixer(), 16, 0, 0);
        // Still 1 after 16 samples of the ramp, because the record holds the gain at the start of
        // the segment. The value reached is worked out only when an update interrupts it.
        EXPECT_EQ(rig.field(EnvelopeMixer::left), 1);
        EXPECT_EQ(rig.field(EnvelopeMixer::right), 1);
        EXPECT_EQ(list.at(2), cmd::cmd_set_volume(cmd::kVolumeCurrent | cmd::kVolumeLeft, 1, 0));
        // The pitch goes to the source; the wave table and start too.
        const auto& seen = VoiceRig::probe_parameters();
        // The order matters: the source gets its wave table before it is started, and the pitch
        // comes last.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].first, static_cast<uint32_t>(ParamCode::set_wave_table));
        EXPECT_EQ(seen[1].first, static_cast<uint32_t>(ParamCode::start));
        EXPECT_EQ(seen[2], std::make_pair(static_cast<uint32_t>(ParamCode::set_pitch), 0x3F800000u));
    }
}

// The reference's prologue: the cent ratios (unused here), the rate table
// and scales the rig plants.
std::vector<uint32_t> reference_constants() {
    std::vector<uint32_t> in;
    xlate::test::append_float(in, 1.0f);
    xlate::test::append_float(in, 1.0f);
    for (double t : kRateTable) {
        xlate::test::append_double(in, t);
    }
    xlate::test::append_double(in, kRateScale);
    xlate::test::append_double(in, kFractionScale);
    return in;
}

// Gains of a ramp from 1 to `target` over `length` samples after each of
// `samples`, from the C version of the arithmetic run on the console's CPU.
std::vector<int16_t> reference_gains(int16_t target, int32_t length, const std::vector<int32_t>& samples) {
    std::vector<uint32_t> in = reference_constants();
    // First run: the leading 1 asks for the rate from gain 1 to the target over the length. The
    // answer is two words, which the second run takes as they are.
    in.push_back(1);
    xlate::test::append_double(in, 1.0);
    xlate::test::append_double(in, target);
    in.push_back(static_cast<uint32_t>(length));
    const std::vector<uint32_t> rate = xlate::test::run_mips_reference("voice_math", in);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is added
    // by hand. The empty result then stops the test at its size check, and rate[0] and rate[1] are
    // not read.
    if (rate.size() != 2) {
        ADD_FAILURE() << "the reference gave " << rate.size() << " words for the rate";
        return {};
    }
    in = reference_constants();
    // Second run, again after the constants: one request for each sample count, all from gain 1
    // with the same rate, giving one word each in the same order.
    for (const int32_t n : samples) {
        in.push_back(2);
        xlate::test::append_float(in, 1.0f);
        in.insert(in.end(), {static_cast<uint32_t>(n), rate[0], rate[1]});
    }
    std::vector<int16_t> gains;
    for (const uint32_t word : xlate::test::run_mips_reference("voice_math", in)) {
        float gain = 0;
        // The word holds the bits of a float, so it is copied and not converted. The cast below
        // then drops the fraction.
        std::memcpy(&gain, &word, 4);
        gains.push_back(static_cast<int16_t>(gain));
    }
    return gains;
}

TEST(EnvelopeMixer, AVolumeUpdateMidRampEstimatesTheGainsInEightSampleSteps) {
    // Chosen around a step of 8: 800, 803 and 807 all hold 100 whole steps, and 808 holds 101.
    const std::vector<int32_t> at = {800, 803, 807, 808};
    const std::vector<int16_t> gains = reference_gains(target(0x7000, 32), 1600, at);
    ASSERT_EQ(gains.size(), at.size());
    EXPECT_EQ(gains[0], gains[1]) << "803 samples are 100 whole steps of 8, as 800 are";
    EXPECT_EQ(gains[0], gains[2]);
    EXPECT_NE(gains[0], gains[3]) << "808 are one step more";
    EXPECT_GT(gains[0], 1) << "the ramp has moved";
    for (std::size_t i = 0; i < at.size(); i++) {
        SCOPED_TRACE(at[i]);
        Rig rig;
        rig.start(0, 0, 0x7000, 32, 1600);
        rig.pull(rig.mixer(), at[i], 0, 0);
        rig.queue(rig.update(1, at[i], static_cast<uint32_t>(ParamCode::volume), {0x6000, 800}));
        // A pull of 0 samples applies the update and mixes nothing, so the fields show the
        // estimate itself and the new segment still stands at position 0.
        rig.pull(rig.mixer(), 0, 0, at[i]);
        EXPECT_EQ(rig.field(EnvelopeMixer::left), gains[i]);
        EXPECT_EQ(rig.field(EnvelopeMixer::segment_position), 0);
        EXPECT_EQ(rig.field(EnvelopeMixer::segment_length), 800);
        // 0x6000 squared in 15-bit fixed point is 0x4800; the record keeps the squared volume, not
        // the one sent.
        EXPECT_EQ(rig.field(EnvelopeMixer::volume), squared(0x6000));
    }
}

TEST(EnvelopeMixer, APanUpdateKeepsTheSegmentAndRampsOverItsWholeLengthAgain) {
    Rig rig;
    rig.start(0, 0, 0x7000, 32, 1600);
    rig.pull(rig.mixer(), 100, 0, 0);
    rig.queue(rig.update(1, 100, static_cast<uint32_t>(ParamCode::pan), {90}));
    rig.pull(rig.mixer(), 160, 0, 100);
    EXPECT_EQ(rig.field(EnvelopeMixer::segment_length), 1600);
    // The position runs on through the pan change, 100 + 160 = 260, where a volume update would
    // have set it back to 0.
    EXPECT_EQ(rig.field(EnvelopeMixer::segment_position), 260);
    const int16_t from = rig.field(EnvelopeMixer::left);

    xlate_context ctx = xlate::test::make_context();
    // The rate function is called directly with the mixer's own inputs. The two gains go in f12
    // and f14, and the length and the address for the fraction go on the stack at 0x10 and 0x14.
    ctx.f12.d = from;
    ctx.f14.d = target(0x7000, 90);
    ctx.r29 = 0x807D0000;
    constexpr uint32_t kFraction = 0x807C0000;
    // The whole 1600 samples, not the 1500 that were left when the pan changed.
    rig.ram.set_u32(0x807D0010, 1600);
    rig.ram.set_u32(0x807D0014, kFraction);
    func_80022BC4(rig.ram, &ctx);
    EXPECT_EQ(rig.field(EnvelopeMixer::left_rate), static_cast<int16_t>(ctx.r2));
    EXPECT_EQ(rig.field(EnvelopeMixer::left_fraction), rig.ram.u16(kFraction));
}

TEST(EnvelopeMixer, AFreeVoiceUpdateWritesNothingAndReturnsTheVoice) {
    Rig rig;
    rig.queue(rig.update(0, 0, static_cast<uint32_t>(ParamCode::free_voice), {VoiceRig::kVoice}));
    // Set to a value other than 0 beforehand, so the check below can tell that the update cleared
    // it.
    write(rig.ram, VoiceRig::kVoice, PhysicalVoice::steal_offset, 512);
    EXPECT_TRUE(rig.pull(rig.mixer(), 160, 0, 0).empty());
    EXPECT_EQ(read(rig.ram, VoiceRig::kVoice, PhysicalVoice::steal_offset), 0);
    EXPECT_EQ(read(rig.ram, audiolib::Synthesizer::lame_voices.at(VoiceRig::kSynth), ListLink::next), VoiceRig::kVoice);
    // The used update goes back to the free list, just as the voice goes to the head of the idle
    // ones.
    EXPECT_EQ(read(rig.ram, VoiceRig::kSynth, audiolib::Synthesizer::free_updates), VoiceRig::kUpdates);
    EXPECT_TRUE(VoiceRig::probe_pulls().empty());
}

TEST(EnvelopeMixer, AStopRunsItsSamplesThenStopsTheVoice) {
    Rig rig;
    rig.start(0, 0, 0x7000, 32, 0);
    rig.queue(rig.update(1, 48, static_cast<uint32_t>(ParamCode::stop)));
    const auto list = rig.pull(rig.mixer(), 160, 0, 0);
    // Of the 160 samples asked for, only the 48 before the stop are pulled, which makes 96 bytes
    // in the buffer command. The other 112 ask nothing of the source.
    EXPECT_EQ(VoiceRig::probe_pulls(), std::vector<int32_t>{48});
    EXPECT_EQ(list.at(0), cmd::cmd_set_buffers(0, 0x440, 96));
    EXPECT_EQ(rig.field(EnvelopeMixer::motion), 0);
    EXPECT_EQ(rig.field(EnvelopeMixer::first), 1);
}

} // namespace

} // namespace brx::audiolib::test
