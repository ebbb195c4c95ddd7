// Audio real time: a minute of game audio through the whole output path (the
// audio interface wrappers, the OS layer, the output callbacks and SDL's
// queue) into SDL's disk driver, driven as fast as the device plays. The game
// side behaves like the game: each retrace it asks osAiGetLength and hands
// over one retrace of audio once the level reported has fallen to 0. Checks
// that every second of game time delivered exactly the game's rate to the
// device with no underrun, and reports the share of one core the path takes
// per second of audio (CPU time of the game thread, its waits left out).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio_output.h"
#include "kestrel/audio.h"
#include "kestrel/callbacks.h"
#include "testsupport/call.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/os_wrappers.h"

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

} // namespace
