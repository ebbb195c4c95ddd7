// One audio frame of the game's library with 36 sounding ADPCM voices (looped
// sines at 36 pitches and pans, read through the audio manager's sample
// cache), 544 samples at 22,050 Hz: the library building its command list,
// then the audio microcode running that list, timed apart in one run.
// lib_x_realtime and ucode_x_realtime are 544 samples of real time over each
// one's time per frame; list_bytes, the largest list (loop restarts and
// volume changes add commands), is set against the audio manager's 16 KiB
// command list buffer, which the frame's list never passes, in
// list_of_buffer.
#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>

#include "audio_library_sine_voices.h"
#include "game/engine/audio_records.h"
#include "kestrel/os_task.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "xlate/rsp_dispatch.h"

namespace {

using brx::test::SineVoices;

constexpr int32_t kRate = 22050;
constexpr int32_t kFrame = 544;
constexpr uint32_t kList = 0x80300000;
constexpr uint32_t kOutput = 0x00380000;
constexpr uint32_t kUcodeData = 0x803A0000;

struct LibraryScene {
    LibraryScene() {
        xlate::test::put_audio_ucode_data(s.scene.ram, kUcodeData);
        task.type = kestrel::kTaskTypeAudio;
        task.ucode_data = kUcodeData;
        task.ucode_data_size = static_cast<uint32_t>(xlate::test::audio_ucode_data().size());
        task.data_ptr = kList;
    }

    // The library's frame, with `changes` volume changes on every voice.
    uint32_t library_frame(int changes = 0) {
        s.change_volumes(changes, kFrame);
        const uint32_t end = s.frame(kList, kOutput, kFrame);
        task.data_size = (end - kList) & ~7u;
        return end - kList;
    }

    SineVoices s;
    kestrel::OSTask task{};
};

// `changes` volume changes on every voice in every timed frame.
void run_frames(benchmark::State& state, int changes) {
    LibraryScene s;
    if (s.s.failure != nullptr) {
        state.SkipWithError(s.s.failure);
        return;
    }
    xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return brx_audio_ucode; }});
    // The starts applied and the cache filled before timing.
    for (int f = 0; f < 4; f++) {
        s.library_frame();
        if (!xlate::rsp::run_task(s.s.scene.ram, &s.task)) {
            state.SkipWithError("the microcode failed the list");
            return;
        }
    }
    bool sounding = false;
    for (uint32_t i = 0; i < 2 * kFrame && !sounding; i++) {
        sounding = s.s.scene.ram.u16((0x80000000 | kOutput) + 2 * i) != 0;
    }
    if (!sounding) {
        state.SkipWithError("the voices are silent");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double library_seconds = 0, ucode_seconds = 0;
    uint32_t list_bytes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        list_bytes = std::max(list_bytes, s.library_frame(changes));
        const auto t1 = Clock::now();
        const bool ok = xlate::rsp::run_task(s.s.scene.ram, &s.task);
        const auto t2 = Clock::now();
        if (!ok) {
            state.SkipWithError("the microcode failed the list");
            break;
        }
        library_seconds += std::chrono::duration<double>(t1 - t0).count();
        ucode_seconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    xlate::rsp::set_callbacks({});
    const double frames = static_cast<double>(state.iterations());
    const double real_time = static_cast<double>(kFrame) / kRate;
    state.counters["lib_x_realtime"] = real_time * frames / library_seconds;
    state.counters["ucode_x_realtime"] = real_time * frames / ucode_seconds;
    state.counters["list_bytes"] = list_bytes;
    state.counters["list_of_buffer"] = static_cast<double>(list_bytes) / brx::engine::kAudioCommandListSize;
}

void BM_AudioLibraryFrame36AdpcmVoices(benchmark::State& state) {
    run_frames(state, 0);
}
BENCHMARK(BM_AudioLibraryFrame36AdpcmVoices)->UseManualTime()->Unit(benchmark::kMicrosecond);

// With one and two volume changes per voice the frame asks for more than the
// buffer holds: list_bytes stays at or under it, voices left out.
void BM_AudioLibraryFrame36AdpcmVoicesVolumeChanges(benchmark::State& state) {
    run_frames(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_AudioLibraryFrame36AdpcmVoicesVolumeChanges)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
