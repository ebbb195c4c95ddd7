// One second of game audio through the translated audio microcode: 60 tasks
// of a list like the synthesizer's, run through the task runner. Each task
// makes 368 stereo samples in sub-frames of 160, 160 and 48: eight ADPCM
// voices decoded, resampled, enveloped and mixed into the dry and wet buses,
// the effects bus through its delay line, pole filter and modulated tap,
// then interleaved and saved. x_realtime is audio seconds per second of the
// benchmark's CPU time.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "rsp/audio_command.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/rsp_dispatch.h"

namespace {

using namespace brx::audio_ucode;

constexpr uint32_t kData = 0x80100000;
constexpr uint32_t kList = 0x80110000;
constexpr uint32_t kBook = 0x80120000;
constexpr uint32_t kPoleBook = 0x80120100;
// Voice v owns 0x100 bytes here, cut into 0x40-byte blocks by voice_state. The last block in use
// is voice 7's envelope state at 0x80130780, well below kEffectState.
constexpr uint32_t kStates = 0x80130000;  // per voice: decode, resample, envelope
constexpr uint32_t kEffectState = 0x80138000;
constexpr uint32_t kVoiceData = 0x80140000;
constexpr uint32_t kDelayLine = 0x80200000;
constexpr uint32_t kOutput = 0x80300000;
constexpr int kVoices = 8;
constexpr int kTasksPerSecond = 60;

// Sample-area offsets: voice work below the buses.
constexpr uint16_t kDecoded = 0x000, kPacked = 0x2C0, kResampled = 0x1E0;
// Each bus holds one full sub-frame of 160 16-bit samples, 0x140 bytes, so the four sit end to end
// and a longer sub-frame would run into the next bus. Lower down, the packed input at 0x2C0 lies
// inside the resampler's output (0x1E0 to 0x320). That works because the decoder has consumed the
// packed bytes before the resampler writes there.
constexpr uint16_t kMainLeft = 0x440, kMainRight = 0x580, kWetLeft = 0x6C0, kWetRight = 0x800;

uint32_t voice_state(int v, int which) { return kStates + 0x100 * static_cast<uint32_t>(v) + 0x40 * which; }

// Builds the command list of one task. With first set, the decoder, resampler, envelope and effect
// states are initialised in the first sub-frame; without it they carry on from what the previous
// task left in memory, so a list built with false must follow a run of one built with true. The
// steady list comes to 284 commands, the first one to 319, because all eight voices set up their
// ramps there.
std::vector<AudioCommand> task_list(bool first) {
    std::vector<AudioCommand> l;
    const uint16_t sub_frames[] = {160, 160, 48};
    uint32_t out_offset = 0;
    bool started = !first;
    for (uint16_t samples : sub_frames) {
        const auto bytes = static_cast<uint16_t>(2 * samples);
        l.push_back(cmd_clear(kMainLeft, bytes));
        l.push_back(cmd_clear(kMainRight, bytes));
        l.push_back(cmd_clear(kWetLeft, bytes));
        l.push_back(cmd_clear(kWetRight, bytes));
        // Loaded again for every sub-frame because the effects section below replaces the code
        // book with the pole filter's. The four 32-byte entries match the predictors 0 to 3 found
        // in the voice data.
        l.push_back(cmd_load_code_book(4 * 32, kBook));
        for (int v = 0; v < kVoices; v++) {
            const auto pitch = static_cast<uint16_t>(0x5000 + 0x0C00 * v);  // 0.63 to 1.28
            // Input samples needed at this pitch, plus 8 spare, rounded up to whole frames of 16.
            // Voice 7 (pitch 0xA400) with 160 samples gives 205 + 8 + 15 = 228, so 14 frames: 126
            // packed bytes and 448 decoded ones.
            const auto frames = static_cast<uint16_t>((samples * 2 * pitch / 0x10000 + 8 + 15) / 16);
            const uint8_t init = started ? 0 : kFlagInit;
            l.push_back(cmd_set_buffers(kPacked, 0, static_cast<uint16_t>(9 * frames)));
            l.push_back(cmd_load_buffer(kVoiceData + 0x1000 * static_cast<uint32_t>(v)));
            l.push_back(cmd_set_buffers(kPacked, kDecoded, static_cast<uint16_t>(32 * frames)));
            l.push_back(cmd_adpcm_decode(init, voice_state(v, 0)));
            // The resampler starts 32 bytes into the decoded area. With that offset, the largest
            // case of 14 frames ends at 32 + 448 = 0x1E0, exactly where kResampled begins, so a
            // higher pitch or a longer sub-frame needs a new layout.
            l.push_back(cmd_set_buffers(kDecoded + 32, kResampled, bytes));
            l.push_back(cmd_resample(init, pitch, voice_state(v, 1)));
            l.push_back(cmd_set_buffers(kResampled, kMainLeft, bytes));
            l.push_back(cmd_set_aux_buffers(kMainRight, kWetLeft, kWetRight));
            // A fresh ramp for the first voice of every task, and all of them at the start.
            const bool ramp = !started || (v == 0 && samples == 160 && out_offset == 0);
            if (ramp) {
                // The terms in v matter only in the first task, where every voice takes this path.
                // In later tasks only voice 0 does, and the values are 0x1000 and 0x1800.
                l.push_back(cmd_set_volume(0x06, static_cast<uint16_t>(0x1000 + 0x200 * v), 0));
                l.push_back(cmd_set_volume(0x04, static_cast<uint16_t>(0x1800 - 0x100 * v), 0));
                l.push_back(cmd_set_volume(0x02, 0x2400, 0x00010800));
                l.push_back(cmd_set_volume(0x00, 0x0C00, 0x0000F400));
                l.push_back(cmd_set_volume(0x08, 0x7FFF, 0x2000));
            }
            l.push_back(cmd_envelope_mixer(ramp ? (kFlagInit | kFlagAux) : kFlagAux, voice_state(v, 2)));
        }
        // Set only after the voice loop, so that all eight voices of the very first sub-frame get
        // the init flag.
        started = true;
        // Effects: the wet bus into the delay line, low-pass, modulated tap, back to the mains.
        l.push_back(cmd_set_buffers(kDecoded, 0, bytes));
        l.push_back(cmd_load_buffer(kDelayLine));
        l.push_back(cmd_mix(0x5A82, kWetLeft, kDecoded));
        l.push_back(cmd_mix(0x5A82, kWetRight, kDecoded));
        l.push_back(cmd_load_code_book(32, kPoleBook));
        // Input and output are the same area, so the filter works in place and the save after it
        // writes the filtered samples back to kDelayLine. The next sub-frame loads them from
        // there, which makes the effect feed back.
        l.push_back(cmd_set_buffers(kDecoded, kDecoded, bytes));
        // The flag started is already true by now, so the first sub-frame of the first task is
        // recognised by out_offset instead.
        l.push_back(cmd_pole_filter(first && out_offset == 0 ? kFlagInit : 0, 0x3000, kEffectState));
        l.push_back(cmd_save_buffer(kDelayLine));
        l.push_back(cmd_set_buffers(kDecoded + 32, kResampled, bytes));
        l.push_back(cmd_resample(first && out_offset == 0 ? kFlagInit : 0, 0x7F40, kEffectState + 0x20));
        l.push_back(cmd_mix(0x7FFF, kResampled, kMainLeft));
        l.push_back(cmd_mix(0xDA83, kResampled, kMainRight));
        // Output.
        l.push_back(cmd_set_buffers(0, kDecoded, bytes));
        l.push_back(cmd_interleave(kMainLeft, kMainRight));
        l.push_back(cmd_set_buffers(0, kDecoded, static_cast<uint16_t>(2 * bytes)));
        l.push_back(cmd_save_buffer(kOutput + out_offset));
        // A stereo sample takes 4 bytes, so the sub-frames advance this by 640, 640 and 192, and a
        // task fills 1472 bytes of output.
        out_offset += 2u * bytes;
    }
    return l;
}

struct Scene {
    xlate::test::Rdram ram;
    kestrel::OSTask task{};

    Scene() {
        xlate::test::put_audio_ucode_data(ram, kData);
        // The fixed seed gives every run the same data. The loops below draw from one generator in
        // turn, so changing the number of draws in one changes everything filled after it.
        std::mt19937 rng(1234);
        for (uint32_t i = 0; i < 4 * 32; i += 2) {
            ram.set_u16(kBook + i, static_cast<uint16_t>(static_cast<int16_t>(rng() % 4096) - 2048));
        }
        for (uint32_t i = 0; i < 32; i += 2) {
            ram.set_u16(kPoleBook + i, static_cast<uint16_t>(static_cast<int16_t>(rng() % 8192) - 4096));
        }
        // Compressed voices: scales 4 to 9, predictors 0 to 3, codes at random.
        for (uint32_t v = 0; v < kVoices; v++) {
            for (uint32_t i = 0; i < 0x1000; i++) {
                const uint8_t b = static_cast<uint8_t>(rng());
                // Every ninth byte is a frame header, with the scale in the high four bits and the
                // predictor in the low two. For b = 11 it is (4 + 5) << 4 | 3 = 0x93.
                ram.set_u8(kVoiceData + 0x1000 * v + i, i % 9 == 0 ? static_cast<uint8_t>(((4 + b % 6) << 4) | (b & 3)) : b);
            }
        }
        xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return brx_audio_ucode; }});
        task.type = kestrel::kTaskTypeAudio;
        task.ucode_data = kData;
        task.ucode_data_size = static_cast<uint32_t>(xlate::test::kAudioUcodeDataSize);
        task.data_ptr = kList;
    }

    // Stores each command as two 32-bit words and sets the size the task runner is given, so it
    // has to run before run_task. A shorter list may leave the tail of a longer one in memory, but
    // data_size excludes it.
    void put(const std::vector<AudioCommand>& list) {
        for (std::size_t i = 0; i < list.size(); i++) {
            ram.set_u32(kList + 8 * static_cast<uint32_t>(i), list[i].w0);
            ram.set_u32(kList + 8 * static_cast<uint32_t>(i) + 4, list[i].w1);
        }
        task.data_size = static_cast<uint32_t>(8 * list.size());
    }
};

void run_one_second(benchmark::State& state, SignalForms forms) {
    use_signal_forms(forms);
    Scene scene;
    // One untimed task initialises the saved states, then the steady list replaces it and is
    // replayed unchanged by every timed task.
    scene.put(task_list(true));
    if (!xlate::rsp::run_task(scene.ram, &scene.task)) {
        state.SkipWithError("the first task failed");
        return;
    }
    scene.put(task_list(false));
    for (auto _ : state) {
        for (int t = 0; t < kTasksPerSecond; t++) {
            if (!xlate::rsp::run_task(scene.ram, &scene.task)) {
                state.SkipWithError("a task failed");
                return;
            }
        }
        benchmark::ClobberMemory();
    }
    // The library multiplies this value by the iteration count and divides by the time. Since an
    // iteration is one second of audio, 100 iterations in 2 seconds report 50.
    state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["commands_per_task"] = static_cast<double>(scene.task.data_size / 8);
    xlate::rsp::set_callbacks({});
    use_signal_forms(SignalForms::Best);
}

void BM_AudioUcodeOneSecond(benchmark::State& state) {
    run_one_second(state, SignalForms::Best);
}
BENCHMARK(BM_AudioUcodeOneSecond)->Unit(benchmark::kMillisecond);

// The SSE4.1 and the SSE2 builds of the signal-processing handlers beside it.
void BM_AudioUcodeOneSecondSse41Forms(benchmark::State& state) {
    run_one_second(state, SignalForms::Sse41);
}
BENCHMARK(BM_AudioUcodeOneSecondSse41Forms)->Unit(benchmark::kMillisecond);

void BM_AudioUcodeOneSecondSse2Forms(benchmark::State& state) {
    run_one_second(state, SignalForms::Sse2);
}
BENCHMARK(BM_AudioUcodeOneSecondSse2Forms)->Unit(benchmark::kMillisecond);

} // namespace
