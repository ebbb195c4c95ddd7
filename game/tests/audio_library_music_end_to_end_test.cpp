// The music heard end to end: a song from the compact writer played by the
// music player through the audio frame and the audio microcode on the "SP
// Task Thread" into a WAV measured with sox (onsets on the tick times, the
// pitches, a stop's fade), and the effects unit's response to an impulse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio_library_scene.h"
#include "audio_library_voice_rig.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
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
#include "testsupport/compact_song.h"
#include "testsupport/files.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rom_builder.h"
#include "testsupport/sox_stat.h"
#include "testsupport/wav_writer.h"
#include "xlate/overlays.h"
#include "xlate/record.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audiolib::test {

namespace {

using brx::test::SynthScene;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// One frame is 544 stereo pairs, about 24.7 ms at this rate, so play(46) yields 25024 pairs or
// roughly 1.13 seconds.
constexpr int32_t kRate = 22050;
constexpr int32_t kFrame = 544;
constexpr uint32_t kList = 0x80300000;
constexpr uint32_t kListBytes = 0x4000;
// A physical address: the task writes here, and play() sets the top bit before reading the samples
// back through the RDRAM view.
constexpr uint32_t kOutput = 0x00340000;
constexpr uint32_t kUcodeData = 0x80380000;
constexpr uint32_t kBankFile = 0x80390000;
constexpr uint32_t kSong = 0x803A0000;
constexpr uint32_t kLineBuffers = 0x80500000;
constexpr uint32_t kMusicPlayer = 0x80044F58;
constexpr uint32_t kPlayerConfig = 0x80044EF8;
constexpr uint32_t kSequence = 0x80044FD8;
constexpr uint32_t kVoice = 0x80210000;
constexpr uint32_t kVoiceConfig = 0x80211000;
constexpr uint32_t kBankRom = 0x1000;
// In samples: 22050 / 50 = 441 Hz. A whole number of samples per cycle lets the loop below close
// without a phase jump.
constexpr double kPeriod = 50.0; // 441 Hz at key 60

std::vector<int16_t> sine(int samples) {
    std::vector<int16_t> out(static_cast<std::size_t>(samples));
    for (int n = 0; n < samples; n++) {
        out[n] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * n / kPeriod)));
    }
    return out;
}

// A looped sine sound for the music, and a click for the effects.
struct Bank {
    Bank() {
        // 1760 samples: a 160-sample lead-in, then a loop of 32 whole periods, so the jump from
        // 1760 back to 160 continues the sine. The loop is needed because 1760 samples last only
        // about 80 ms, while the first note holds for 40 x 5208 us = 208 ms.
        xlate::test::BankWave tone = xlate::test::raw_wave(sine(32 * 50 + 160));
        tone.looped = true;
        tone.loop = {.start = 160, .end = 160 + 32 * 50, .count = -1};
        tone_wave = builder.wave(tone);
        // Two opposite full-size samples cancel in sum, so the click adds no constant offset that
        // could be mistaken for an echo.
        std::vector<int16_t> click(32, 0);
        click[0] = 30000;
        click[1] = -30000;
        click_wave = builder.wave(xlate::test::raw_wave(click));
        // The 10 ms release is what the silence check in the song test relies on: it starts
        // listening 20 ms after the note-off.
        const int envelope = builder.envelope({.attack_time = 0, .decay_time = -1, .release_time = 10000});
        const int map = builder.key_map({});
        piano =
            builder.instrument({.sounds = {builder.sound({.envelope = envelope, .key_map = map, .wave = tone_wave}),
                                           builder.sound({.envelope = envelope, .key_map = map, .wave = click_wave})}});
        bank = builder.bank({.instruments = {piano}});
        // Placed last, when the builder holds both waves. The returned samples_rom goes to
        // func_80014124 along with the file's address in RDRAM.
        placed = builder.place(rom, kBankRom);
    }
    xlate::test::BankBuilder builder;
    xlate::test::RomBuilder rom;
    xlate::test::BankBuilder::Placed placed;
    int tone_wave = 0, click_wave = 0, piano = 0, bank = 0;
};

struct Stat {
    double rms = 0, max = 0, frequency = 0;
};

class Heard {
public:
    // The comma expression registers the read factory before the scene is constructed, because the
    // scene's config refers to it by address. The bank member is declared earlier, so it is
    // complete by the time the body copies its ROM image and file into place.
    explicit Heard(uint8_t effect_type = 0, std::vector<uint32_t> effect_list = {})
        : scene((xlate::overlays::add_loaded_function(brx::test::kReadFactory, func_80004AB8),
                 brx::test::SynthSceneConfig{.voices = 4,
                                             .voice_per_second = 1000000.0,
                                             .effect_type = effect_type,
                                             .effect_list = std::move(effect_list),
                                             .read_factory = brx::test::kReadFactory})),
          dir(xlate::test::fresh_dir("audio-library-music")) {
        // The image is zero-filled to at least 64 KiB, so a read that runs on past the short waves
        // still lands inside it, up to that size.
        std::vector<uint8_t> image = bank.rom.big_endian();
        image.resize(std::max<std::size_t>(image.size(), 0x10000), 0);
        brx::test::install_sample_cache(scene.ram, scene.ctx, std::move(image), kLineBuffers);
        scene.ram.set_bytes(kBankFile, bank.builder.file());
        call(func_80014124, scene.ram, scene.ctx, regs(sx(kBankFile), bank.placed.samples_rom));
        brx::test::plant_audio_constants(scene.ram);
        xlate::test::put_audio_ucode_data(scene.ram, kUcodeData);
        // The callback is process-wide: it answers audio tasks with the audio microcode and every
        // other type with null. The destructor clears it so that it does not outlive this object.
        xlate::rsp::set_callbacks({[](const kestrel::OSTask* t) -> xlate::rsp::RspUcodeFunc* {
            return t->type == kestrel::kTaskTypeAudio ? brx_audio_ucode : nullptr;
        }});
    }
    // Outstanding sample reads are drained while the scene's RDRAM still exists, since members are
    // destroyed only after this body. The error_code overload keeps a failed removal from throwing
    // out of a destructor.
    ~Heard() {
        xlate::rsp::set_callbacks({});
        brx::test::drain_sample_reads(scene.ram);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The game's player on the bank, as the music set-up makes it.
    void create_player() {
        xlate::write(scene.ram, kPlayerConfig, SequencePlayerConfig::voices, 24);
        xlate::write(scene.ram, kPlayerConfig, SequencePlayerConfig::events, 128);
        xlate::write(scene.ram, kPlayerConfig, SequencePlayerConfig::channels, uint8_t{16});
        xlate::write(scene.ram, kPlayerConfig, SequencePlayerConfig::heap, engine::kAudioHeap);
        call(func_80015330, scene.ram, scene.ctx, regs(sx(kMusicPlayer), sx(kPlayerConfig)));
        call(func_800154A0, scene.ram, scene.ctx,
             regs(sx(kMusicPlayer), sx(kBankFile + bank.builder.bank_offset(bank.bank))));
    }
    // The order matters: the sequence is set up over bytes already in RDRAM, the player is given
    // that sequence, and only then is it told to play. Nothing sounds until play() runs frames.
    void play_song(const std::vector<uint8_t>& song) {
        scene.ram.set_bytes(kSong, song);
        call(func_80015A3C, scene.ram, scene.ctx, regs(sx(kSequence), sx(kSong)));
        call(func_80015FA0, scene.ram, scene.ctx, regs(sx(kMusicPlayer), sx(kSequence)));
        call(func_80015FE0, scene.ram, scene.ctx, regs(sx(kMusicPlayer)));
    }
    // A voice of the synthesizer started directly with an effect mix.
    void start_voice(int wave, uint8_t mix) {
        // This start happens outside a player's handler, so the synthesizer's parameter time is
        // set by hand to the current sample count before the voice is allocated and started.
        xlate::write(scene.ram, scene.synth(), audiolib::Synthesizer::parameter_time,
                     static_cast<int32_t>(scene.sample_count()));
        xlate::write(scene.ram, kVoiceConfig, VoiceConfig::priority, int16_t{5});
        xlate::write(scene.ram, kVoiceConfig, VoiceConfig::effect_bus, int16_t{0});
        xlate::write(scene.ram, kVoiceConfig, VoiceConfig::unity_pitch, uint8_t{1});
        call(func_80020D78, scene.ram, scene.ctx, regs(sx(scene.synth()), sx(kVoice), sx(kVoiceConfig)));
        // The pitch ratio 1.0 travels as a raw float word in the fourth register argument; the
        // remaining arguments go on the stack, with the effect mix third.
        xlate::test::CallArgs args = regs(sx(scene.synth()), sx(kVoice), sx(kBankFile + bank.builder.wave_offset(wave)),
                                          xlate::test::float_word(1.0f));
        args.stack = {0x7FFF, 64, mix, 0};
        call(func_80020F10, scene.ram, scene.ctx, args);
    }

    // Each frame builds a command list, runs it as an audio task, waits for its sample reads and
    // appends the output to `out`. A failed ASSERT leaves only this method, so the caller carries
    // on with a shorter recording.
    void play(int frames) {
        for (int f = 0; f < frames; f++) {
            const uint32_t end = scene.frame(kList, kOutput, kFrame);
            ASSERT_LE(end - kList, kListBytes);
            kestrel::OSTask task{};
            task.type = kestrel::kTaskTypeAudio;
            task.ucode_data = kUcodeData;
            task.ucode_data_size = static_cast<uint32_t>(xlate::test::audio_ucode_data().size());
            task.data_ptr = kList;
            // Rounded down to whole 8-byte commands.
            task.data_size = (end - kList) & ~7u;
            bool ok = false;
            // The thread writes `ok` and the main thread reads it only after join(), so the flag
            // needs no lock.
            std::thread sp_task([&] {
                platform::set_current_thread_name("SP Task Thread");
                ok = xlate::rsp::run_task(scene.ram, &task);
            });
            sp_task.join();
            ASSERT_TRUE(ok) << "frame " << f;
            brx::test::drain_sample_reads(scene.ram);
            for (uint32_t i = 0; i < 2 * kFrame; i++) {
                out.push_back(static_cast<int16_t>(scene.ram.u16((0x80000000 | kOutput) + 2 * i)));
            }
        }
    }
    // `from` and `count` are stereo pairs, matching sox's "s" suffix. The whole recording is
    // rewritten on each call, so measurements may be mixed freely with further play(); "remix 1"
    // keeps the left channel.
    Stat stat(int from, int count) {
        const auto wav = dir / "out.wav";
        xlate::test::write_wav(wav, out, 2, kRate);
        const std::string s = xlate::test::sox_stat(
            "'" + wav.string() + "'", "trim " + std::to_string(from) + "s " + std::to_string(count) + "s remix 1",
            dir / "stat.txt");
        const auto value = [&](const std::string& name) { return xlate::test::sox_stat_value(s, name); };
        // The labels are looked up in sox's stat output, so their inner runs of spaces are part of
        // the key.
        return {value("RMS     amplitude"), value("Maximum amplitude"), value("Rough   frequency")};
    }
    // The first left sample from `from` on whose size passes `threshold`.
    int onset(int from, int threshold = 800) const {
        // A negative start is clamped because callers subtract a margin: the first note is due at
        // 0 and searched from -200. Samples are interleaved, so left sample n sits at index 2n. A
        // result of -1 means nothing was loud enough.
        for (int n = std::max(from, 0); 2 * static_cast<std::size_t>(n) < out.size(); n++) {
            if (std::abs(out[2 * static_cast<std::size_t>(n)]) > threshold) {
                return n;
            }
        }
        return -1;
    }

    // Declaration order is construction order: the scene's set-up follows the bank's, and the bank
    // outlives the scene.
    Bank bank;
    SynthScene scene;
    std::filesystem::path dir;
    std::vector<int16_t> out;
};

class MusicHeard : public ::testing::Test {
protected:
    // A missing sox fails the run on CI, so the tests cannot silently drop out there, but only
    // skips elsewhere. Either way the test body does not run.
    void SetUp() override {
        if (!xlate::test::sox_present()) {
            if (std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true") {
                FAIL() << "sox is needed (scripts/install-deps installs it)";
            }
            GTEST_SKIP() << "sox is not installed";
        }
    }
};

// The product needs 64 bits: at 22050 Hz an int32_t would overflow beyond about 97 ms. The result
// is truncated, e.g. 499968 us gives sample 11024.
int sample_of(int32_t microseconds) {
    return static_cast<int>(static_cast<int64_t>(microseconds) * kRate / 1000000);
}

TEST_F(MusicHeard, ASongsNotesStartOnTheirTicksAtTheirPitchesAndAStopFadesOut) {
    Heard h;
    h.create_player();
    // 5208 microseconds a tick, 2604 from tick 120; the bar of key 72 plays twice.
    xlate::test::CompactSongWriter w(96);
    // First arguments are ticks since the track's previous event. Track 0 plays key 72 at tick 96
    // and, through the loop, at 192. Track 1 changes tempo at 120 and starts key 67 at 240; its
    // 400 ticks keep it sounding beyond the 46 recorded frames, ready for the stop.
    w.track(0).note(0, 0, 60, 127, 40).loop_start(0).note(96, 0, 72, 127, 40).loop_end(0, 1, 1).end(0);
    w.track(1).tempo(120, 250000).note(120, 1, 67, 127, 400).end(2000);
    h.play_song(w.bytes());
    h.play(46);
    struct Onset {
        int32_t microseconds;
        double frequency;
    };
    const Onset onsets[] = {{0, 441.0},
                            {96 * 5208, 882.0},
                            {120 * 5208 + 72 * 2604, 882.0},
                            {120 * 5208 + 120 * 2604, 441.0 * std::pow(2.0, 7.0 / 12)}};
    for (const Onset& o : onsets) {
        SCOPED_TRACE(o.microseconds);
        const int expected = sample_of(o.microseconds);
        // Searching from 200 samples early lets a premature note be found and fail, instead of
        // being skipped.
        const int heard = h.onset(expected - 200);
        EXPECT_LE(std::abs(heard - expected), 16) << "heard at " << heard << ", due at " << expected;
        // The window ends 1700 samples after the onset. The shortest note, 40 ticks of 2604 us,
        // lasts about 2296 samples, so its release stays outside.
        const Stat s = h.stat(heard + 200, 1500);
        // Three percent tolerates sox's rough estimate yet still separates neighbouring semitones,
        // which lie about six percent apart.
        EXPECT_NEAR(s.frequency, o.frequency, o.frequency * 0.03);
        EXPECT_GT(s.rms, 0.05);
    }
    // Silence between the notes once their release is over.
    EXPECT_LT(h.stat(sample_of(40 * 5208 + 20000), 2000).rms, 0.001);

    const int stop_at = static_cast<int>(h.out.size() / 2);
    EXPECT_GT(h.stat(stop_at - 1000, 1000).rms, 0.05);
    call(func_80016020, h.scene.ram, h.scene.ctx, regs(sx(kMusicPlayer)));
    h.play(8);
    // The stop runs at the next handler call (at most a keep-alive later) and
    // releases over 50 ms.
    const int silent_from = stop_at + sample_of(16000 + 50000) + 32;
    // The window starts 1487 samples after the stop and ends at 2487, well inside the 8 x 544 =
    // 4352 pairs just played.
    EXPECT_LT(h.stat(silent_from, 1000).rms, 0.001);
    EXPECT_EQ(call(func_80016010, h.scene.ram, h.scene.ctx, regs(sx(kMusicPlayer))).v0_u32(), 0u);
}

// Type 1's list: one section fed back by half after 1100 samples.
const std::vector<uint32_t> kEcho = {1, 2400, 0, 1100, 0x4000, 0, 0x7FFF, 0, 0, 0};

TEST_F(MusicHeard, AnImpulseThroughTheEffectGivesAFiniteDecayingResponse) {
    Heard h(1, kEcho);
    h.create_player();
    h.start_voice(h.bank.click_wave, 127);
    h.play(18);
    const int click = h.onset(0, 100);
    ASSERT_GE(click, 0);
    double previous = 1e9;
    // Echo k is due 1100 x k samples after the click. Each window runs from 100 before to 900
    // after it, so neighbouring windows do not overlap. Halving feedback predicts a ratio near
    // 0.5, and 0.75 leaves margin.
    for (int k = 1; k <= 6; k++) {
        SCOPED_TRACE(k);
        const Stat s = h.stat(click + 1100 * k - 100, 1000);
        EXPECT_GT(s.max, 0.0) << "an echo";
        EXPECT_LT(s.max, 1.0) << "and no clipping";
        EXPECT_LT(s.rms, previous * 0.75) << "each echo weaker";
        previous = s.rms;
    }
}

TEST_F(MusicHeard, EffectTypesZeroAndOneDifferOnlyInTheWetPart) {
    std::vector<int16_t> outs[2][2];
    for (int type = 0; type < 2; type++) {
        for (int wet = 0; wet < 2; wet++) {
            // A new scene for each combination means that runs differ only in effect type and mix,
            // so whole recordings can be compared sample by sample.
            Heard h(static_cast<uint8_t>(type), type == 1 ? kEcho : std::vector<uint32_t>{});
            h.create_player();
            h.start_voice(h.bank.tone_wave, wet == 1 ? 100 : 0);
            h.play(8);
            outs[type][wet] = h.out;
        }
    }
    // Without this check two silent recordings would also compare equal and the dry comparison
    // would prove nothing.
    ASSERT_NE(std::count(outs[0][0].begin(), outs[0][0].end(), int16_t{0}), static_cast<long>(outs[0][0].size()))
        << "the dry voice sounds";
    EXPECT_EQ(outs[0][0], outs[1][0]) << "a dry voice sounds the same with and without the effect";
    EXPECT_NE(outs[0][1], outs[1][1]) << "the wet part goes through the effect";
}

} // namespace

} // namespace brx::audiolib::test
