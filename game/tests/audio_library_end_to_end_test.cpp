// The library's voices heard end to end: bank waves in a test ROM read
// through the audio manager's sample cache, the audio frame's list run by
// the audio microcode on the "SP Task Thread", the output written to a WAV
// file and measured with sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio_library_scene.h"
#include "audio_library_voice_rig.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voices.h"
#include "game/engine/audio_manager.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "kestrel/os_task.h"
#include "platform/platform.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/bank_builder.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/rom_builder.h"
#include "testsupport/sox_stat.h"
#include "testsupport/wav_writer.h"
#include "xlate/overlays.h"
#include "xlate/record.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audiolib::test {

namespace {

using audiolib::Synthesizer;
using brx::test::SynthScene;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr int32_t kRate = 22050;
// 544 samples are 34 groups of 16. The tests place their measuring windows in multiples of this
// frame.
constexpr int32_t kFrame = 544;
constexpr uint32_t kCommandList = 0x80300000;
// Room for 2048 commands of 8 bytes; play() checks each frame's list against it.
constexpr uint32_t kListBytes = 0x4000;
constexpr uint32_t kOutput = 0x00340000; // physical, as the audio manager passes it
constexpr uint32_t kUcodeData = 0x80380000;
constexpr uint32_t kBankFile = 0x80390000;
constexpr uint32_t kLineBuffers = 0x80500000;
constexpr uint32_t kVoices = 0x80210000; // SynthVoices, 0x20 apart
constexpr uint32_t kConfig = 0x80211000;
constexpr uint32_t kBankRom = 0x1000;
// 50 samples is a whole number, so a window of any multiple of 50 samples holds whole periods and
// its RMS does not depend on where it starts.
constexpr double kPeriod = 50.0; // 441 Hz at 22,050 Hz
constexpr int kLoopPeriods = 32;

// The equal-power curve over the pan range, a quarter of a cosine: eq(0) is 32767, eq(64) about
// 0.703 of that and eq(127) is 0. The left gain is eq(pan) and the right one eq(127 - pan).
int16_t eq(int32_t i) {
    return static_cast<int16_t>(std::lround(32767.0 * std::cos(M_PI / 2 * i / 127.0)));
}

// The phase is 0 at sample 0 and again at each multiple of 50, which the loop points and the
// measuring windows rely on.
std::vector<int16_t> sine(int samples, double amplitude) {
    std::vector<int16_t> out(static_cast<std::size_t>(samples));
    for (int n = 0; n < samples; n++) {
        out[n] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * n / kPeriod)));
    }
    return out;
}

// The pitch travels in an integer register, so the float's bit pattern is passed, not its
// converted value: 1.0 goes as 0x3F800000.
uint32_t bits(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    return b;
}

// sox's stat over a stretch of the WAV (samples), one channel or both mixed.
struct Stat {
    // Amplitudes are fractions of full scale, so a 16-bit level is divided by 32768 before it is
    // compared with them.
    double rms = 0, max = 0, frequency = 0;
};

// Two waves in one bank: a raw and an ADPCM sine looped over 32 periods.
struct Bank {
    Bank() {
        // 160 samples of lead-in and 1600 of loop, so the wave ends exactly where the loop does.
        const std::vector<int16_t> pcm = sine(kLoopPeriods * 50 + 160, 12000);
        const double w = 2 * M_PI / kPeriod;
        // A sampled sine obeys x[n] = 2 cos(w) x[n-1] - x[n-2], so this one predictor follows the
        // wave closely and leaves the ADPCM coder little error to store.
        const std::vector<xlate::test::BookEntry> book = {xlate::test::predictor_entry(2 * std::cos(w), -1)};
        const auto e4 = static_cast<int32_t>(xlate::test::AudioUcodeDataValues::kConstants[4]);
        const auto e5 = static_cast<int32_t>(xlate::test::AudioUcodeDataValues::kConstants[5]);
        // The loop is 32 whole periods long: samples 160 and 1760 are both 10 samples into a
        // period, so the jump back makes no click. Both points are also multiples of 16, the
        // length of an ADPCM frame. A count of -1 repeats without end.
        const xlate::test::BankLoop loop{.start = 160, .end = 160 + kLoopPeriods * 50, .count = -1};
        xlate::test::BankWave raw = xlate::test::raw_wave(pcm);
        raw.looped = true;
        raw.loop = loop;
        raw_index = builder.wave(raw);
        // Besides the coded wave this fills decoded, the reference for the last test, so that the
        // coder's own error is not counted against playback.
        adpcm_index = builder.wave(xlate::test::adpcm_wave(pcm, book, e4, e5, &loop, &decoded));
        const int envelope = builder.envelope({});
        const int key_map = builder.key_map({});
        // The bank set-up patches the waves its sounds reach.
        const int raw_sound = builder.sound({.envelope = envelope, .key_map = key_map, .wave = raw_index});
        const int adpcm_sound = builder.sound({.envelope = envelope, .key_map = key_map, .wave = adpcm_index});
        builder.bank({.instruments = {builder.instrument({.sounds = {raw_sound, adpcm_sound}})}});
        // Placing comes last, once the waves, sounds, instrument and bank have all been added.
        placed = builder.place(rom, kBankRom);
    }
    xlate::test::BankBuilder builder;
    xlate::test::RomBuilder rom;
    xlate::test::BankBuilder::Placed placed;
    int raw_index = 0, adpcm_index = 0;
    std::vector<int16_t> decoded; // the ADPCM wave as the microcode decodes it
};

// Bank waves go into a ROM image behind the sample cache, voice calls change the synthesizer's
// state, play() turns that state into command lists and runs them, and stat() measures the samples
// gathered in out. The state carries on from one play() to the next, so a test that plays several
// sounds frees its voice and lets that take effect before it starts another.
class EndToEnd : public ::testing::Test {
protected:
    // The comma expression in the scene's initializer registers the read factory before the scene
    // is built, because the scene's configuration names it by address. The scene has just two
    // voices, which is what lets a third allocation steal.
    EndToEnd()
        : scene((xlate::overlays::add_loaded_function(brx::test::kReadFactory, func_80004AB8),
                 brx::test::SynthSceneConfig{
                     .voices = 2, .voice_per_second = 1000000.0, .read_factory = brx::test::kReadFactory})),
          dir(xlate::test::fresh_dir("audio-library-end-to-end")) {
        std::vector<uint8_t> image = bank.rom.big_endian();
        // The image is padded with zeros to at least 64 KB.
        image.resize(std::max<std::size_t>(image.size(), 0x10000), 0);
        brx::test::install_sample_cache(scene.ram, scene.ctx, std::move(image), kLineBuffers);
        // The bank file must be in memory before the next call, which patches it in place with the
        // ROM address of its samples.
        scene.ram.set_bytes(kBankFile, bank.builder.file());
        call(func_80014124, scene.ram, scene.ctx, regs(sx(kBankFile), bank.placed.samples_rom));
        brx::test::plant_audio_constants(scene.ram);
        xlate::test::put_audio_ucode_data(scene.ram, kUcodeData);
        scene.add_client(0, 0x7FFFFFFF, [](uint32_t) { return 1000000; });
        // Only audio tasks are given a microcode; a task of another type gets a null function.
        xlate::rsp::set_callbacks({[](const kestrel::OSTask* t) -> xlate::rsp::RspUcodeFunc* {
            return t->type == kestrel::kTaskTypeAudio ? brx_audio_ucode : nullptr;
        }});
    }
    ~EndToEnd() override {
        // The callbacks are global to the process, so they are taken out again. Reads still under
        // way are drained while the scene's memory exists, since the members are destroyed only
        // after this body.
        xlate::rsp::set_callbacks({});
        brx::test::drain_sample_reads(scene.ram);
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Without sox nothing can be measured. A run with CI set to "true" fails then, so that the
    // tests cannot drop out unnoticed; elsewhere they are skipped. Either way the test body does
    // not run.
    void SetUp() override {
        if (!xlate::test::sox_present()) {
            if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true") {
                FAIL() << "sox is needed (scripts/install-deps installs it)";
            }
            GTEST_SKIP() << "sox is not installed";
        }
    }

    // Waves are named to the library by their address inside the bank file in memory, not by their
    // place in ROM.
    uint32_t wave(int index) const { return kBankFile + bank.builder.wave_offset(index); }
    static uint32_t voice(uint32_t i) { return kVoices + 0x20 * i; }

    // Calls made now take effect at the next frame's first sample.
    void at_now() {
        // play() moves the sample count on, so this is called again before each later group of
        // voice calls.
        xlate::write(scene.ram, scene.synth(), Synthesizer::parameter_time, static_cast<int32_t>(scene.sample_count()));
    }
    // Every voice asks with the same priority, 5, and a result of 1 means that it was given one.
    // The unity flag is set only by tests that start their sound at pitch 1.0.
    bool allocate(uint32_t v, bool unity) {
        xlate::write(scene.ram, kConfig, VoiceConfig::priority, int16_t{5});
        xlate::write(scene.ram, kConfig, VoiceConfig::effect_bus, int16_t{0});
        xlate::write(scene.ram, kConfig, VoiceConfig::unity_pitch, static_cast<uint8_t>(unity ? 1 : 0));
        return call(func_80020D78, scene.ram, scene.ctx, regs(sx(scene.synth()), sx(voice(v)), sx(kConfig))).v0 == 1;
    }
    // The first four arguments go in registers, with the pitch as raw bits, and the rest on the
    // stack: volume, pan, a word left at 0, and the ramp time in microseconds.
    void start(uint32_t v, int table, float pitch, int16_t volume, uint8_t pan, int32_t ramp_us) {
        xlate::test::CallArgs args = regs(sx(scene.synth()), sx(voice(v)), sx(wave(table)), bits(pitch));
        args.stack = {static_cast<uint32_t>(volume), pan, 0, static_cast<uint32_t>(ramp_us)};
        call(func_80020F10, scene.ram, scene.ctx, args);
    }
    // Gives the pitch ratio for an interval in cents, as the library itself computes it: 1200
    // cents would double the frequency.
    float cents(int32_t c) { return call(func_80020EC0, scene.ram, scene.ctx, regs(sx(static_cast<uint32_t>(c)))).f0; }

    // `frames` audio frames, each run through the microcode; the
    // interleaved stereo they wrote is appended to `out`.
    void play(int frames) {
        for (int f = 0; f < frames; f++) {
            const uint32_t end = scene.frame(kCommandList, kOutput, kFrame);
            // A fatal assertion here leaves play() but not the test that called it, so the test
            // goes on with less output than it asked for.
            ASSERT_LE(end - kCommandList, kListBytes);
            kestrel::OSTask task{};
            task.type = kestrel::kTaskTypeAudio;
            task.ucode_data = kUcodeData;
            task.ucode_data_size = static_cast<uint32_t>(xlate::test::audio_ucode_data().size());
            task.data_ptr = kCommandList;
            // The size is cut to whole commands of 8 bytes.
            task.data_size = (end - kCommandList) & ~7u;
            bool ok = false;
            // The thread takes the name under which the audio microcode is expected to run before
            // it starts the task. It is joined before ok and the output are read, so the two
            // threads do not touch them at the same time.
            std::thread sp_task([&] {
                platform::set_current_thread_name("SP Task Thread");
                ok = xlate::rsp::run_task(scene.ram, &task);
            });
            sp_task.join();
            ASSERT_TRUE(ok) << "frame " << f;
            // Sample reads begun by this frame are drained before the next frame's list is built.
            brx::test::drain_sample_reads(scene.ram);
            // A frame is 544 pairs of left and right, 1088 values in all. The physical output
            // address is turned back into 0x80340000 to read them.
            for (uint32_t i = 0; i < 2 * kFrame; i++) {
                out.push_back(static_cast<int16_t>(scene.ram.u16((0x80000000 | kOutput) + 2 * i)));
            }
        }
    }

    // sox's stat of samples [from, from + count) of the output; channel 1 is
    // left, 2 right, 0 both mixed.
    Stat stat(int channel, int from, int count) {
        // The file is written anew on each call, because out may have grown or been cleared since
        // the last one.
        const auto wav = dir / "out.wav";
        xlate::test::write_wav(wav, out, 2, kRate);
        const std::string remix = channel == 0 ? "remix 1,2" : "remix " + std::to_string(channel);
        // The s after each number makes sox count samples; without it they would be seconds.
        const std::string s = xlate::test::sox_stat(
            "'" + wav.string() + "'", "trim " + std::to_string(from) + "s " + std::to_string(count) + "s " + remix,
            dir / "stat.txt");
        const auto value = [&](const std::string& name) { return xlate::test::sox_stat_value(s, name); };
        // The names must match sox's labels to the letter, including the runs of spaces.
        return {value("RMS     amplitude"), value("Maximum amplitude"), value("Rough   frequency")};
    }
    // Left samples lie at the even positions of the interleaved output; an index past the end
    // throws.
    int16_t left(int n) const { return out.at(2 * static_cast<std::size_t>(n)); }

    Bank bank;
    SynthScene scene;
    std::filesystem::path dir;
    std::vector<int16_t> out;
};

TEST_F(EndToEnd, RawAndAdpcmSinesPlayAtTheCentsRatiosFrequency) {
    for (const int table : {bank.raw_index, bank.adpcm_index}) {
        for (const int32_t c : {-500, 0, 700}) {
            SCOPED_TRACE(testing::Message() << (table == bank.raw_index ? "raw" : "ADPCM") << ", " << c << " cents");
            // Clearing makes positions in out start from 0 for each sound, although the scene's
            // own sample count runs on.
            out.clear();
            at_now();
            ASSERT_TRUE(allocate(0, false));
            start(0, table, cents(c), 0x7FFF, 64, 0);
            play(40);
            at_now();
            call(func_80020AB0, scene.ram, scene.ctx, regs(sx(scene.synth()), sx(voice(0))));
            // The first and the last of the 40 frames are left out, so neither the start nor the
            // end of the sound falls in the window.
            const Stat s = stat(1, kFrame, 38 * kFrame);
            // From 441 Hz, -500 cents gives about 330 Hz and 700 cents about 661 Hz.
            const double expected = kRate / kPeriod * std::pow(2.0, c / 1200.0);
            EXPECT_NEAR(s.frequency, expected, expected * 0.01);
            EXPECT_GT(s.rms, 0.05) << "it sounds";
            play(2); // the free lands before the next start
        }
    }
}

TEST_F(EndToEnd, LeftAndRightFollowTheEqualPowerGainsOfThePan) {
    // Pan 0 puts everything on the left, 64 is near the middle, and 32 and 100 test the curve on
    // either side of it.
    for (const uint8_t pan : {0, 32, 64, 100}) {
        SCOPED_TRACE(testing::Message() << "pan " << int{pan});
        out.clear();
        at_now();
        ASSERT_TRUE(allocate(0, true));
        start(0, bank.raw_index, 1.0f, 0x7FFF, pan, 0);
        play(8);
        at_now();
        call(func_80020AB0, scene.ram, scene.ctx, regs(sx(scene.synth()), sx(voice(0))));
        const Stat l = stat(1, kFrame, 6 * kFrame);
        const Stat r = stat(2, kFrame, 6 * kFrame);
        // The sine's RMS at full scale is 12000 / sqrt 2.
        const double full = 12000.0 / std::sqrt(2.0) / 32768.0;
        // The fixed 0.002 is needed where the expected level is 0, as on the right at pan 0, since
        // a purely relative margin would shrink to nothing there.
        EXPECT_NEAR(l.rms, full * eq(pan) / 32768.0, 0.002 + 0.01 * l.rms);
        EXPECT_NEAR(r.rms, full * eq(127 - pan) / 32768.0, 0.002 + 0.01 * r.rms);
        play(2);
    }
}

TEST_F(EndToEnd, ARampReachesItsTargetOverTheRampTime) {
    constexpr int32_t kRampUs = 100000;
    // 22050 x 100000 is more than 32 bits can hold signed, hence the 64-bit product. It gives 2205
    // samples, cut down to 2192, a multiple of 16.
    constexpr int kRamp = static_cast<int>(int64_t{kRate} * kRampUs / 1000000) & ~15; // 2192 samples
    at_now();
    ASSERT_TRUE(allocate(0, true));
    start(0, bank.raw_index, 1.0f, 0x7FFF, 64, 0);
    play(4);
    // Nothing was played before and out was not cleared, so the scene's sample count is also an
    // index into the output.
    const int from = static_cast<int>(scene.sample_count());
    at_now();
    call(func_80020B60, scene.ram, scene.ctx, regs(sx(scene.synth()), sx(voice(0)), 0x4000, kRampUs));
    play(10);
    // Windows of 1000, 2000 and 200 samples are 20, 40 and 4 whole periods, so their levels can be
    // compared directly.
    const double before = stat(0, from - 1000, 1000).rms;
    const double after = stat(0, from + kRamp, 2000).rms;
    // Volumes are squared: 0x4000 is a quarter of full.
    EXPECT_NEAR(after / before, 0.25, 0.01);
    const double early = stat(0, from, 200).rms;
    const double middle = stat(0, from + kRamp / 2 - 100, 200).rms;
    const double late = stat(0, from + kRamp - 200, 200).rms;
    EXPECT_GT(early, middle);
    EXPECT_GT(middle, late);
    EXPECT_GT(late, after * 0.98) << "still on the way at the ramp's end";
    EXPECT_NEAR(stat(0, from + kRamp + 3000, 2000).rms, after, after * 0.01) << "and held";
}

// The scene's two voices are both taken when the third sound asks for one. Keeping old and new
// sounds on opposite channels lets the fade and the new start be measured separately.
TEST_F(EndToEnd, AStealFadesTheOldSoundOver448SamplesAndStartsTheNewOne512Later) {
    // The two old sounds on the right only, the thief on the left only.
    at_now();
    ASSERT_TRUE(allocate(0, true));
    // Pan 127 gives a left gain of 0, so until the thief starts the left channel is exactly
    // silent.
    start(0, bank.raw_index, 1.0f, 0x7FFF, 127, 0);
    ASSERT_TRUE(allocate(1, true));
    start(1, bank.raw_index, 1.0f, 0x7FFF, 127, 0);
    play(4);
    const int t = static_cast<int>(scene.sample_count());
    at_now();
    ASSERT_TRUE(allocate(2, false)) << "steals voice 0's";
    start(2, bank.raw_index, 1.5f, 0x7FFF, 0, 0);
    play(8);

    // The two old sounds are the same wave started at the same sample, so they add up in phase and
    // each accounts for half of this level.
    const double both = stat(2, t - 1000, 1000).rms;
    // Whole periods of the sine, early, midway and late in the fade.
    const double early = stat(2, t, 50).rms, midway = stat(2, t + 200, 50).rms;
    // The last whole period inside the fade, which ends at kStealRamp.
    const double late = stat(2, t + kStealRamp - 50, 50).rms;
    EXPECT_LT(early, both * 0.99);
    EXPECT_GT(early, midway);
    EXPECT_GT(midway, late) << "fading";
    // Between the end of the fade and the thief's start 64 samples remain, and only the old sound
    // that was not stolen is on the right, at half the earlier level.
    EXPECT_NEAR(stat(2, t + kStealRamp, kStealOffset - kStealRamp).rms, both / 2, both * 0.02)
        << "the stolen sound is gone after 448 samples";
    EXPECT_NEAR(stat(2, t + 1000, 2000).rms, both / 2, both * 0.02);

    // Finds the end of the unbroken run of zeros that opens the left channel; the first other
    // value stops the search, so later zero crossings do not count.
    int last_silent = -1;
    for (int n = 0; n < t + 2000; n++) {
        if (left(n) == 0) {
            last_silent = n;
        } else {
            break;
        }
    }
    EXPECT_GE(last_silent, t + kStealOffset - 1) << "nothing of the thief before +512";
    // The sine begins at 0, so the thief's own first samples may still read as silence; eight
    // samples of slack allow for that.
    EXPECT_LT(last_silent, t + kStealOffset + 8) << "and then it sounds";
    const Stat thief = stat(1, t + kStealOffset + 100, 4000);
    EXPECT_NEAR(thief.frequency, 1.5 * kRate / kPeriod, 1.5 * kRate / kPeriod * 0.01);
    // The thief at pan 0 has the full gain on the left that each old sound had on the right, which
    // is half of their sum.
    EXPECT_NEAR(thief.rms, both / 2, both * 0.02) << "at the full gain of a lone sound";
}

TEST_F(EndToEnd, AdpcmIsContinuousAcrossPullsAndLoopRestarts) {
    at_now();
    ASSERT_TRUE(allocate(0, true));
    // Pan 0 puts the wave on the left at the highest gain, 32767 of 32768, and pitch 1.0 gives one
    // output sample for each decoded one, so the two can be compared sample by sample.
    start(0, bank.adpcm_index, 1.0f, 0x7FFF, 0, 0);
    const int first = static_cast<int>(scene.sample_count());
    play(12); // over four loop restarts
    // The decoded wave plays straight through its start, then the loop again and again.
    const int loop_start = 160, loop_length = kLoopPeriods * 50;
    const double gain = eq(0) / 32768.0;
    int worst = 0, worst_at = 0;
    for (int n = 0; n < 12 * kFrame; n++) {
        // Up to sample 1759 the output follows the wave directly. At 1760 the index is 160 + 1600
        // % 1600 = 160, the loop's start, and it goes round from there.
        const int k = n < loop_start + loop_length ? n : loop_start + (n - loop_start) % loop_length;
        const int expected = static_cast<int>(std::lround(bank.decoded.at(static_cast<std::size_t>(k)) * gain));
        const int diff = std::abs(left(first + n) - expected);
        // Only the largest difference and its place are kept, so a failure gives one position that
        // can be set against the frame and loop lengths.
        if (diff > worst) {
            worst = diff;
            worst_at = n;
        }
    }
    // The margin is 4 steps of a 16-bit sample, enough for rounding in the gain stages but far
    // below the jump that a lost decoder state would cause at a pull or a loop restart.
    EXPECT_LE(worst, 4) << "at output sample " << worst_at << " (pulls of " << kFrame << ", a loop of " << loop_length
                        << ")";
}

} // namespace

} // namespace brx::audiolib::test
