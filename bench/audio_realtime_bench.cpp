// Audio real time: a minute of game audio through the whole output path (the
// audio interface wrappers, the OS layer, the output callbacks and SDL's
// queue) into SDL's disk driver, driven as fast as the device plays. The game
// side behaves like the game: each retrace it asks osAiGetLength and hands
// over one retrace of audio once the level reported has fallen to 0. Checks
// that every second of game time delivered exactly the game's rate to the
// device with no underrun, and reports the share of one core the path takes
// per second of audio (CPU time of the game thread, its waits left out).
//
// "Audio real time, game library": the same minute made by the game's audio
// library instead of a test tone (a looped song and a sound effect every
// half second, on the game's voice counts with effect type 1), each frame run
// by the audio microcode and handed over through the same path, back to back
// as fast as the pipeline allows. The shares of one core per second of audio
// of the library's frames and of the microcode are measured apart, and set
// against the output path's own share measured in the same run.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio_library_scene.h"
#include "audio_library_voice_rig.h"
#include "audio_output.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/sound_player.h"
#include "game/engine/audio_manager.h"
#include "game/engine/audio_records.h"
#include "game/engine/sound_requests_records.h"
#include "game/rom_data.h"
#include "kestrel/audio.h"
#include "kestrel/callbacks.h"
#include "kestrel/os_task.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/bank_builder.h"
#include "testsupport/call.h"
#include "testsupport/compact_song.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/rom_builder.h"
#include "xlate/calling.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/record.h"
#include "xlate/rsp_dispatch.h"

namespace {

constexpr int kGameSeconds = 60;
constexpr int kRetracesPerSecond = 60;
// The device plays about four times faster than a sound card, and stays the
// slowest part as a sound card is. Faster still would shrink the game's
// slack below the wake-up delays a busy host gives a sleeping thread.
constexpr uint32_t kSpeedUp = 4;
constexpr auto kPollInterval = std::chrono::microseconds(100);
// The game's two alternating audio buffers.
constexpr uint32_t kBuffers[2] = {0x80300000, 0x80310000};

xlate::test::CallArgs regs(uint64_t a0, uint64_t a1 = 0) {
    xlate::test::CallArgs args;
    args.a0 = a0;
    args.a1 = a1;
    return args;
}

// Audio frames in retrace n when `rate` frames are spread over each second.
uint32_t frames_in_retrace(uint64_t n, uint32_t rate) {
    return static_cast<uint32_t>((n + 1) * rate / kRetracesPerSecond - n * rate / kRetracesPerSecond);
}

// Frames of the test tone in the device's file: the tone is never 0, the
// device's own padding always is.
uint64_t tone_frames_played(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    uint64_t samples = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        samples += (bytes[i] != 0 || bytes[i + 1] != 0) ? 1 : 0;
    }
    return samples / 2;
}

void BM_AudioRealTime(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const std::filesystem::path file = xlate::test::fresh_dir("audio-bench") / "played.raw";
    const uint32_t buffer_ms = std::max<uint32_t>(1, (brx::kAudioDeviceSamples * 1000u / rate + 2) / kSpeedUp);
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIODELAY", std::to_string(buffer_ms).c_str(), 1);
    SDL_setenv("SDL_DISKAUDIOFILE", file.string().c_str(), 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    kestrel::set_audio_callbacks({
        .queue_samples = brx::queue_samples,
        .get_frames_remaining = brx::get_frames_remaining,
        .set_frequency = brx::set_frequency,
    });

    xlate::test::Rdram rdram;
    const uint32_t most_frames = frames_in_retrace(0, rate) + 1;
    for (const uint32_t buffer : kBuffers) {
        for (uint32_t f = 0; f < most_frames; f++) {
            const auto level = static_cast<int16_t>(1 + f % 1000);
            rdram.set_u16(buffer + 4 * f, static_cast<uint16_t>(level));
            rdram.set_u16(buffer + 4 * f + 2, static_cast<uint16_t>(-level));
        }
    }
    // How long the device takes to play the three retraces osAiGetLength
    // holds back: a wait of the game thread longer than that is the host's
    // stall, and audio that ran dry across it is not the path's doing.
    const auto slack = std::chrono::duration<double, std::milli>(3.0 * (rate / kRetracesPerSecond) * buffer_ms /
                                                                 brx::kAudioDeviceSamples);

    uint64_t frames_queued = 0;
    uint64_t frames_played = 0;
    uint64_t path_underruns = 0;
    uint64_t stall_underruns = 0;
    double audio_seconds = 0;
    double real_seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // Opens a fresh device at the game's rate.
        xlate::test::call(xlate::os::osAiSetFrequency, rdram, regs(rate));
        if (brx::audio_output_device() == 0 || brx::audio_output_rate() != rate) {
            state.SkipWithError("the device did not open at the game's rate");
            break;
        }
        uint64_t underruns_seen = 0;
        for (uint64_t n = 0; n < uint64_t{kGameSeconds} * kRetracesPerSecond; n++) {
            // The retrace: the game waits, without using the processor, until
            // the level it is told is 0.
            state.PauseTiming();
            bool stalled = false;
            auto checked = std::chrono::steady_clock::now();
            while (kestrel::get_remaining_audio_bytes() > 0) {
                std::this_thread::sleep_for(kPollInterval);
                const auto now = std::chrono::steady_clock::now();
                stalled = stalled || now - checked > slack;
                checked = now;
            }
            state.ResumeTiming();

            const xlate::test::CallResult length = xlate::test::call(xlate::os::osAiGetLength, rdram, regs(0));
            benchmark::DoNotOptimize(length.v0);
            const uint32_t frames = frames_in_retrace(n, rate);
            xlate::test::call(xlate::os::osAiSetNextBuffer, rdram,
                              regs(xlate::test::sx(kBuffers[n & 1]), uint64_t{frames} * brx::kAudioBytesPerFrame));
            frames_queued += frames;

            const uint64_t underruns = brx::audio_output_statistics().total_underruns();
            // The first buffer finds an empty device by nature.
            if (n > 0 && underruns != underruns_seen) {
                (stalled ? stall_underruns : path_underruns) += underruns - underruns_seen;
            }
            underruns_seen = underruns;
        }
        state.PauseTiming();
        while (brx::get_frames_remaining() > 0) {
            std::this_thread::sleep_for(kPollInterval);
        }
        real_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        audio_seconds += kGameSeconds;
        brx::close_audio_device(); // finishes the file
        frames_played += tone_frames_played(file);
        state.ResumeTiming();
    }
    kestrel::set_audio_callbacks({});
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::filesystem::remove_all(file.parent_path());

    if (audio_seconds == 0) {
        return;
    }
    const double queued_per_game_second = static_cast<double>(frames_queued) / audio_seconds;
    if (frames_played != frames_queued || queued_per_game_second != rate) {
        state.SkipWithError(("played " + std::to_string(frames_played) + " of " + std::to_string(frames_queued) +
                             " frames queued; the game's rate is " + std::to_string(rate))
                                .c_str());
    } else if (path_underruns > 0) {
        state.SkipWithError((std::to_string(path_underruns) + " underruns with the game thread on time").c_str());
    }
    state.counters["frames_per_game_s"] = static_cast<double>(frames_played) / audio_seconds;
    state.counters["underruns"] = static_cast<double>(path_underruns);
    state.counters["stall_underruns"] = static_cast<double>(stall_underruns);
    // CPU seconds of the game thread's path per second of audio.
    state.counters["core_share"] =
        benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["game_s_per_real_s"] = audio_seconds / real_seconds;
}
BENCHMARK(BM_AudioRealTime)
    ->Name("Audio real time")
    ->Arg(22050)
    ->Arg(32000)
    ->Arg(48000)
    ->ArgName("rate")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- The game's library ------------------------------------------------------

using xlate::test::sx;

constexpr uint32_t kGameRate = 22050;
// The audio manager's frame at 22,050 Hz with the device keeping up.
constexpr int32_t kGameFrame = 368;
constexpr int kVoices = 36;
constexpr uint32_t kList = 0x80300000;
constexpr uint32_t kListBytes = 0x4000;
constexpr uint32_t kOutput = 0x00380000; // physical, as the audio manager passes it
constexpr uint32_t kUcodeData = 0x803A0000;
constexpr uint32_t kBankFile = 0x803B0000;
constexpr uint32_t kSong = 0x803C0000;
constexpr uint32_t kLineBuffers = 0x80500000;
constexpr uint32_t kBankRom = 0x1000;
constexpr uint32_t kSoundPlayer = 0x800450D8;
// Type 1's list: a fed-back echo and a low-passed, modulated tap.
const std::vector<uint32_t> kEffect = {2, 4000, 0,    1100, 0x4000, 0,      0x5000, 0,  0,
                                       0, 1100, 2000, 0,    0x2000, 0x3000, 200,    30, 0x4000};
// A sound effect starts every 30 frames and is stopped 20 frames later.
constexpr int kEffectEvery = 30;
constexpr int kEffectFrames = 20;

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<int16_t> bench_sine(double period, int samples, double amplitude) {
    std::vector<int16_t> out(static_cast<std::size_t>(samples));
    for (std::size_t n = 0; n < out.size(); n++) {
        out[n] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * static_cast<double>(n) / period)));
    }
    return out;
}

// The game's players over one bank: an ADPCM tone for the song and three
// raw sounds for the effects, the sound player with the game's 20 sounds.
struct GameAudio {
    GameAudio()
        : scene((xlate::overlays::add_loaded_function(brx::test::kReadFactory, func_80004AB8),
                 brx::test::SynthSceneConfig{.voices = kVoices,
                                             .voice_per_second = 1000000.0,
                                             .effect_type = 1,
                                             .effect_list = kEffect,
                                             .read_factory = brx::test::kReadFactory})) {
        using namespace brx::audiolib;
        using xlate::test::call;
        using xlate::test::regs;
        xlate::test::BankBuilder bank;
        const std::vector<int16_t> pcm = bench_sine(50, 160 + 1600, 8000);
        const double w = 2 * M_PI / 50;
        const std::vector<xlate::test::BookEntry> book = {xlate::test::predictor_entry(2 * std::cos(w), -1)};
        const auto e4 = static_cast<int32_t>(xlate::test::AudioUcodeDataValues::kConstants[4]);
        const auto e5 = static_cast<int32_t>(xlate::test::AudioUcodeDataValues::kConstants[5]);
        const xlate::test::BankLoop loop{.start = 160, .end = 1760, .count = -1};
        const int tone = bank.wave(xlate::test::adpcm_wave(pcm, book, e4, e5, &loop));
        const int envelope = bank.envelope({.attack_time = 1000,
                                            .decay_time = 40000,
                                            .release_time = 30000,
                                            .attack_volume = 127,
                                            .decay_volume = 90});
        const int map = bank.key_map({});
        const int music =
            bank.instrument({.sounds = {bank.sound({.envelope = envelope, .key_map = map, .wave = tone})}});
        std::vector<int> effects;
        for (const double period : {40.0, 31.0, 23.0}) {
            xlate::test::BankWave wave = xlate::test::raw_wave(bench_sine(period, 4000, 9000));
            effects.push_back(bank.sound({.envelope = bank.envelope({.attack_time = 5000,
                                                                     .decay_time = 200000,
                                                                     .release_time = 80000,
                                                                     .attack_volume = 127,
                                                                     .decay_volume = 100}),
                                          .key_map = map,
                                          .wave = bank.wave(wave)}));
        }
        const int sounds = bank.instrument({.sounds = effects});
        const int b = bank.bank({.instruments = {music, sounds}});
        xlate::test::RomBuilder rom;
        const auto placed = bank.place(rom, kBankRom);
        std::vector<uint8_t> image = rom.big_endian();
        image.resize(std::max<std::size_t>(image.size(), 0x10000), 0);
        brx::test::install_sample_cache(scene.ram, scene.ctx, std::move(image), kLineBuffers);
        scene.ram.set_bytes(kBankFile, bank.file());
        call(func_80014124, scene.ram, scene.ctx, regs(sx(kBankFile), placed.samples_rom));
        brx::test::plant_audio_constants(scene.ram);
        scene.ram.set_f64(brx::rom::kSoundLargestDelay.address, 5.0e7);
        scene.ram.set_f64(brx::rom::kSoundPitchFloor.address, 0.0001);
        scene.ram.set_f32(brx::rom::kSoundPitchReplacement.address, 0.0001f);
        xlate::test::put_audio_ucode_data(scene.ram, kUcodeData);

        // The music player as the game's set-up makes it.
        const uint32_t music_config = brx::engine::kMusicConfigBlock.address;
        xlate::write(scene.ram, music_config, SequencePlayerConfig::voices, 24);
        xlate::write(scene.ram, music_config, SequencePlayerConfig::events, 128);
        xlate::write(scene.ram, music_config, SequencePlayerConfig::channels, uint8_t{16});
        xlate::write(scene.ram, music_config, SequencePlayerConfig::heap, brx::engine::kAudioHeap);
        call(func_80015330, scene.ram, scene.ctx, regs(sx(kMusicPlayer), sx(music_config)));
        call(func_800154A0, scene.ram, scene.ctx, regs(sx(kMusicPlayer), sx(kBankFile + bank.bank_offset(b))));
        const uint32_t sound_config = brx::engine::kSoundConfigBlock.address;
        xlate::write(scene.ram, sound_config, brx::engine::SoundConfig::sounds, 20u);
        xlate::write(scene.ram, sound_config, brx::engine::SoundConfig::events, 128u);
        xlate::write(scene.ram, sound_config, brx::engine::SoundConfig::heap, brx::engine::kAudioHeap);
        call(func_80016664, scene.ram, scene.ctx, regs(sx(kSoundPlayer), sx(sound_config)));
        for (const int e : effects) {
            effect_sounds.push_back(kBankFile + bank.sound_offset(e));
        }

        // Eight tracks of chords and runs, looped for ever.
        xlate::test::CompactSongWriter song(96);
        for (uint32_t t = 0; t < 8; t++) {
            xlate::test::CompactTrack& track = song.track(t);
            track.loop_start(t);
            for (int n = 0; n < 16; n++) {
                track.note(24, static_cast<uint8_t>(t), static_cast<uint8_t>(40 + (5 * t + 7 * n) % 36), 100, 20);
            }
            track.loop_end(0, 0xFF, 0xFF);
        }
        scene.ram.set_bytes(kSong, song.bytes());
        call(func_80015A3C, scene.ram, scene.ctx, regs(sx(kMusicSequence), sx(kSong)));
        call(func_80015FA0, scene.ram, scene.ctx, regs(sx(kMusicPlayer), sx(kMusicSequence)));
        call(func_80015FE0, scene.ram, scene.ctx, regs(sx(kMusicPlayer)));

        task.type = kestrel::kTaskTypeAudio;
        task.ucode_data = kUcodeData;
        task.ucode_data_size = static_cast<uint32_t>(xlate::test::audio_ucode_data().size());
        task.data_ptr = kList;
    }

    // The requests the game's sound code makes before frame f: a new effect
    // every kEffectEvery frames, its stop kEffectFrames later, and the free
    // of every slot that has stopped sounding.
    void requests(int f) {
        using xlate::test::call;
        using xlate::test::regs;
        for (auto it = stopping.begin(); it != stopping.end();) {
            call(func_800167A0, scene.ram, scene.ctx, regs(sx(kSoundPlayer), *it));
            if (call(func_800167C0, scene.ram, scene.ctx, regs(sx(kSoundPlayer))).v0_u32() == 0) {
                call(func_80016830, scene.ram, scene.ctx, regs(sx(kSoundPlayer), *it));
                it = stopping.erase(it);
            } else {
                ++it;
            }
        }
        if (f % kEffectEvery == kEffectFrames && playing >= 0) {
            call(func_800167A0, scene.ram, scene.ctx, regs(sx(kSoundPlayer), static_cast<uint32_t>(playing)));
            call(func_800167E0, scene.ram, scene.ctx, regs(sx(kSoundPlayer)));
            stopping.push_back(static_cast<uint32_t>(playing));
            playing = -1;
        }
        if (f % kEffectEvery == 0) {
            const uint32_t sound = effect_sounds[static_cast<std::size_t>(f / kEffectEvery) % effect_sounds.size()];
            playing = call(func_80016880, scene.ram, scene.ctx, regs(sx(kSoundPlayer), sx(sound))).v0_s32();
            if (playing >= 0) {
                const float pitch = 0.75f + 0.25f * static_cast<float>((f / kEffectEvery) % 3);
                call(func_800167A0, scene.ram, scene.ctx, regs(sx(kSoundPlayer), static_cast<uint32_t>(playing)));
                call(func_800169B0, scene.ram, scene.ctx, regs(sx(kSoundPlayer), xlate::float_word(pitch)));
                call(func_80016AD0, scene.ram, scene.ctx, regs(sx(kSoundPlayer)));
                effects_played++;
            }
        }
    }

    // The audio manager's frame step: the cache's ageing, the library's
    // frame, the sample reads it left delivered. False when the list
    // overflows its buffer.
    bool library_frame() {
        xlate::test::call(func_80004AF0, scene.ram, scene.ctx, {});
        const uint32_t end = scene.frame(kList, kOutput, kGameFrame);
        brx::test::drain_sample_reads(scene.ram);
        task.data_size = (end - kList) & ~7u;
        return end - kList <= kListBytes;
    }

    static constexpr uint32_t kMusicPlayer = 0x80044F58;
    static constexpr uint32_t kMusicSequence = 0x80044FD8;
    brx::test::SynthScene scene;
    kestrel::OSTask task{};
    std::vector<uint32_t> effect_sounds;
    int32_t playing = -1;
    std::vector<uint32_t> stopping;
    int effects_played = 0;
};

void BM_AudioRealTimeGameLibrary(benchmark::State& state) {
    const std::filesystem::path file = xlate::test::fresh_dir("audio-bench-game") / "played.raw";
    SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
    SDL_setenv("SDL_DISKAUDIODELAY", "0", 1); // the device takes what it is given at once
    SDL_setenv("SDL_DISKAUDIOFILE", file.string().c_str(), 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    kestrel::set_audio_callbacks({
        .queue_samples = brx::queue_samples,
        .get_frames_remaining = brx::get_frames_remaining,
        .set_frequency = brx::set_frequency,
    });
    xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return brx_audio_ucode; }});

    const int frames = kGameSeconds * static_cast<int>(kGameRate) / kGameFrame;
    double library = 0, ucode = 0, path = 0, audio_seconds = 0, real_seconds = 0;
    int peak = 0, effects = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        GameAudio game;
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        xlate::test::call(xlate::os::osAiSetFrequency, game.scene.ram, regs(kGameRate));
        if (brx::audio_output_device() == 0 || brx::audio_output_rate() != kGameRate) {
            state.SkipWithError("the device did not open at the game's rate");
            failed = true;
            break;
        }
        for (int f = 0; f < frames && !failed; f++) {
            const double t0 = thread_seconds();
            game.requests(f);
            const bool list_fits = game.library_frame();
            const double t1 = thread_seconds();
            const bool ran = xlate::rsp::run_task(game.scene.ram, &game.task);
            const double t2 = thread_seconds();
            const xlate::test::CallResult length = xlate::test::call(xlate::os::osAiGetLength, game.scene.ram, regs(0));
            benchmark::DoNotOptimize(length.v0);
            xlate::test::call(xlate::os::osAiSetNextBuffer, game.scene.ram,
                              regs(sx(0x80000000 | kOutput), uint64_t{kGameFrame} * brx::kAudioBytesPerFrame));
            const double t3 = thread_seconds();
            library += t1 - t0;
            ucode += t2 - t1;
            path += t3 - t2;
            if (!list_fits || !ran) {
                state.SkipWithError(list_fits ? "the microcode failed a list" : "a frame's list overflowed");
                failed = true;
            }
            peak = std::max(peak, brx::audio_output_statistics().window().peak);
        }
        audio_seconds += static_cast<double>(frames) * kGameFrame / kGameRate;
        real_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        effects += game.effects_played;
        state.PauseTiming();
        brx::close_audio_device();
        state.ResumeTiming();
    }
    xlate::rsp::set_callbacks({});
    kestrel::set_audio_callbacks({});
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::filesystem::remove_all(file.parent_path());
    if (failed || audio_seconds == 0) {
        return;
    }
    if (peak == 0) {
        state.SkipWithError("the minute was silent");
        return;
    }
    // CPU seconds per second of audio: the share of one core each part takes.
    state.counters["lib_core_share"] = library / audio_seconds;
    state.counters["ucode_core_share"] = ucode / audio_seconds;
    state.counters["path_core_share"] = path / audio_seconds;
    // Set against the output path of the same run.
    state.counters["lib_over_path"] = library / path;
    state.counters["ucode_over_path"] = ucode / path;
    state.counters["lib_over_ucode"] = library / ucode;
    state.counters["effects_per_s"] = effects / audio_seconds;
    state.counters["game_s_per_real_s"] = audio_seconds / real_seconds;
}
BENCHMARK(BM_AudioRealTimeGameLibrary)
    ->Name("Audio real time, game library")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
