// One second of a dense song through the game's music player: sixteen
// tracks of notes every 12 ticks on 24 voice states and 24 physical voices,
// the effects unit of type 1 on, 41 frames of 544 samples at 22,050 Hz. The
// library's frames (player handler, voices, effects, list building) and the
// microcode's runs of their lists are timed apart in one run:
// lib_x_realtime and ucode_x_realtime are one second over each one's time,
// lib_over_ucode the library's time over the microcode's.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio_library_scene.h"
#include "audio_library_voice_rig.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/engine/audio_manager.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "kestrel/os_task.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/bank_builder.h"
#include "testsupport/call.h"
#include "testsupport/compact_song.h"
#include "testsupport/rom_builder.h"
#include "xlate/overlays.h"
#include "xlate/record.h"
#include "xlate/rsp_dispatch.h"

namespace {

using namespace brx::audiolib;
using brx::test::SynthScene;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr int32_t kRate = 22050;
constexpr int32_t kFrame = 544;
constexpr int kFramesPerSecond = 41; // 22,304 samples
constexpr int kVoices = 24;
// The RDRAM constants are 0x80000000-based virtual addresses, except kOutput, which is physical;
// code that reads the output through scene.ram has to OR in 0x80000000 first.
constexpr uint32_t kList = 0x80300000;
constexpr uint32_t kOutput = 0x00380000;
constexpr uint32_t kUcodeData = 0x803A0000;
constexpr uint32_t kBankFile = 0x803B0000;
constexpr uint32_t kSong = 0x803C0000;
constexpr uint32_t kLineBuffers = 0x80500000;
constexpr uint32_t kPlayer = 0x80044F58;
constexpr uint32_t kPlayerConfig = 0x80044EF8;
constexpr uint32_t kSequence = 0x80044FD8;
constexpr uint32_t kBankRom = 0x1000;
// Type 1's list: a fed-back echo and a low-passed, modulated tap.
const std::vector<uint32_t> kEffect = {2, 4000, 0,    1100, 0x4000, 0,      0x5000, 0,  0,
                                       0, 1100, 2000, 0,    0x2000, 0x3000, 200,    30, 0x4000};

struct MusicScene {
    // The comma expression registers func_80004AB8 at kReadFactory before SynthScene is
    // constructed, because the config hands that address to the scene. The constructor's body then
    // works from the bottom up: samples and bank, player, song, and last the task fields that stay
    // the same from frame to frame.
    MusicScene()
        : scene((xlate::overlays::add_loaded_function(brx::test::kReadFactory, func_80004AB8),
                 brx::test::SynthSceneConfig{.voices = kVoices,
                                             .voice_per_second = 1000000.0,
                                             .effect_type = 1,
                                             .effect_list = kEffect,
                                             .read_factory = brx::test::kReadFactory})) {
        // A sine with a period of 50 samples. The loop from 160 to 1760 covers 1600 samples,
        // exactly 32 periods, so the wave meets itself without a jump: both ends lie 0.2 of a
        // period into a cycle (160 / 50 = 3.2, 1760 / 50 = 35.2). The end is also the length of
        // the data, so the two sizes have to change together.
        std::vector<int16_t> pcm(160 + 1600);
        for (std::size_t n = 0; n < pcm.size(); n++) {
            pcm[n] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * static_cast<double>(n) / 50)));
        }
        xlate::test::BankBuilder bank;
        xlate::test::BankWave tone = xlate::test::raw_wave(pcm);
        tone.looped = true;
        tone.loop = {.start = 160, .end = 1760, .count = -1};
        const int wave = bank.wave(tone);
        const int sound = bank.sound({.envelope = bank.envelope({.attack_time = 1000,
                                                                 .decay_time = 40000,
                                                                 .release_time = 30000,
                                                                 .attack_volume = 127,
                                                                 .decay_volume = 90}),
                                      .key_map = bank.key_map({}),
                                      .wave = wave});
        const int b = bank.bank({.instruments = {bank.instrument({.sounds = {sound}})}});
        xlate::test::RomBuilder rom;
        // Placing the bank yields the ROM address of its samples, which the bank call below needs
        // along with the RDRAM address of the bank file. The image is taken only after that, and
        // padded with zeros to at least 64 KiB.
        const auto placed = bank.place(rom, kBankRom);
        std::vector<uint8_t> image = rom.big_endian();
        image.resize(std::max<std::size_t>(image.size(), 0x10000), 0);
        brx::test::install_sample_cache(scene.ram, scene.ctx, std::move(image), kLineBuffers);
        scene.ram.set_bytes(kBankFile, bank.file());
        call(func_80014124, scene.ram, scene.ctx, regs(sx(kBankFile), placed.samples_rom));

        brx::test::plant_audio_constants(scene.ram);
        xlate::test::put_audio_ucode_data(scene.ram, kUcodeData);

        // The configuration record has to be complete before func_80015330 gets its address. The
        // bank is handed over afterwards, to the player which that call has set up.
        xlate::write(scene.ram, kPlayerConfig, SequencePlayerConfig::voices, kVoices);
        xlate::write(scene.ram, kPlayerConfig, SequencePlayerConfig::events, 128);
        xlate::write(scene.ram, kPlayerConfig, SequencePlayerConfig::channels, uint8_t{16});
        xlate::write(scene.ram, kPlayerConfig, SequencePlayerConfig::heap, brx::engine::kAudioHeap);
        call(func_80015330, scene.ram, scene.ctx, regs(sx(kPlayer), sx(kPlayerConfig)));
        call(func_800154A0, scene.ram, scene.ctx, regs(sx(kPlayer), sx(kBankFile + bank.bank_offset(b))));

        // Sixteen tracks, a note every 12 ticks each (62.5 ms), looped for ever.
        xlate::test::CompactSongWriter w(96);
        for (uint32_t t = 0; t < 16; t++) {
            xlate::test::CompactTrack& track = w.track(t);
            track.loop_start(t);
            for (int n = 0; n < 16; n++) {
                // The keys run from 36 to 83. Track 3's note 5 gives (15 + 35) % 48 = 2, so key
                // 38. As 7 and 48 share no factor, the sixteen notes of a track all have different
                // keys, and the 5 * t offset starts each track on a different one.
                track.note(12, static_cast<uint8_t>(t), static_cast<uint8_t>(36 + (5 * t + 7 * n) % 48), 100, 10);
            }
            track.loop_end(0, 0xFF, 0xFF);
        }
        // The bytes are taken once every track is written. The three calls below depend on their
        // order: the sequence is set up from the song, then given to the player, and only then is
        // the player called on its own.
        scene.ram.set_bytes(kSong, w.bytes());
        call(func_80015A3C, scene.ram, scene.ctx, regs(sx(kSequence), sx(kSong)));
        call(func_80015FA0, scene.ram, scene.ctx, regs(sx(kPlayer), sx(kSequence)));
        call(func_80015FE0, scene.ram, scene.ctx, regs(sx(kPlayer)));

        task.type = kestrel::kTaskTypeAudio;
        task.ucode_data = kUcodeData;
        task.ucode_data_size = static_cast<uint32_t>(xlate::test::audio_ucode_data().size());
        task.data_ptr = kList;
    }

    // Builds one frame's command list at kList and points the task at it, so each call must be
    // followed by a run of the task before the next call overwrites the list. Sample reads are
    // drained here, which puts their cost on the library's side of the timing and finishes them
    // before the microcode starts.
    void library_frame() {
        call(func_80004AF0, scene.ram, scene.ctx, {});
        const uint32_t end = scene.frame(kList, kOutput, kFrame);
        brx::test::drain_sample_reads(scene.ram);
        // Commands are 8 bytes long, so the size is cut down to a whole number of them: an end at
        // 0x80300A44 would give 0xA40.
        task.data_size = (end - kList) & ~7u;
    }

    SynthScene scene;
    kestrel::OSTask task{};
};

void BM_MusicPlayerDenseSongOneSecond(benchmark::State& state) {
    MusicScene s;
    // The callbacks are global and outlive this function, so each way out resets them to an empty
    // set.
    xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return brx_audio_ucode; }});
    bool sounding = false;
    // Eight untimed frames, about 197 ms of sound, bring the song past its first notes, so that
    // the timed part starts with voices already in use.
    for (int f = 0; f < 8; f++) {
        s.library_frame();
        if (!xlate::rsp::run_task(s.scene.ram, &s.task)) {
            state.SkipWithError("the microcode failed the list");
            xlate::rsp::set_callbacks({});
            return;
        }
        // A stereo frame is 2 * 544 = 1088 halfwords. One nonzero value in any of the eight frames
        // is enough, and the search stops there for good.
        for (uint32_t i = 0; i < 2 * kFrame && !sounding; i++) {
            sounding = s.scene.ram.u16((0x80000000 | kOutput) + 2 * i) != 0;
        }
    }
    if (!sounding) {
        state.SkipWithError("the song is silent");
        xlate::rsp::set_callbacks({});
        return;
    }
    using Clock = std::chrono::steady_clock;
    double library_seconds = 0, ucode_seconds = 0;
    for (auto _ : state) {
        // The scene is not rebuilt between iterations: the song plays on from where the last one
        // stopped, which its endless loops allow.
        double library = 0, ucode = 0;
        for (int f = 0; f < kFramesPerSecond; f++) {
            const auto t0 = Clock::now();
            s.library_frame();
            const auto t1 = Clock::now();
            const bool ok = xlate::rsp::run_task(s.scene.ram, &s.task);
            const auto t2 = Clock::now();
            if (!ok) {
                state.SkipWithError("the microcode failed the list");
                break;
            }
            library += std::chrono::duration<double>(t1 - t0).count();
            ucode += std::chrono::duration<double>(t2 - t1).count();
        }
        library_seconds += library;
        ucode_seconds += ucode;
        // The reported time is the sum of the two measured parts, which leaves out the work
        // between them.
        state.SetIterationTime(library + ucode);
    }
    xlate::rsp::set_callbacks({});
    // The true length of the audio is used, not a flat second: 41 * 544 / 22050 is about 1.0115 s
    // per iteration. Ten iterations with 0.1 s spent in the library would give a lib_x_realtime of
    // about 101.
    const double seconds = static_cast<double>(state.iterations()) * kFramesPerSecond * kFrame / kRate;
    state.counters["lib_x_realtime"] = seconds / library_seconds;
    state.counters["ucode_x_realtime"] = seconds / ucode_seconds;
    state.counters["lib_over_ucode"] = library_seconds / ucode_seconds;
    state.counters["voices_sounding"] = static_cast<double>([&] {
        int n = 0;
        // Walks the player's linked list of voice states as it stands after the last frame. A zero
        // link ends it, and the limit of 1000 ends the walk even if the links form a ring.
        for (uint32_t vs = xlate::read(s.scene.ram, kPlayer, SequencePlayer::first_voice); vs != 0 && n < 1000;
             vs = xlate::read(s.scene.ram, vs, VoiceState::next)) {
            n++;
        }
        return n;
    }());
}
BENCHMARK(BM_MusicPlayerDenseSongOneSecond)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
