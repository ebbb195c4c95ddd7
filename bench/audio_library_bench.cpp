// One audio frame of the game's library with 36 sounding ADPCM voices (looped
// sines at 36 pitches and pans, read through the audio manager's sample
// cache), 544 samples at 22,050 Hz: the library building its command list,
// then the audio microcode running that list, timed apart in one run.
// lib_x_realtime and ucode_x_realtime are 544 samples of real time over each
// one's time per frame; list_bytes, the largest list (loop restarts add
// commands), is set against the audio manager's 16 KiB command list buffer
// in list_of_buffer.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "audio_library_scene.h"
#include "audio_library_voice_rig.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voices.h"
#include "game/engine/audio_manager.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "kestrel/os_task.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/bank_builder.h"
#include "testsupport/call.h"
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
constexpr int kVoices = 36;
constexpr uint32_t kList = 0x80300000; // room well past the game's 16 KiB
constexpr uint32_t kOutput = 0x00380000;
constexpr uint32_t kUcodeData = 0x803A0000;
constexpr uint32_t kBankFile = 0x803B0000;
constexpr uint32_t kLineBuffers = 0x80500000;
constexpr uint32_t kSynthVoices = 0x80210000;
constexpr uint32_t kConfig = 0x80211000;
constexpr uint32_t kBankRom = 0x1000;

uint32_t bits(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    return b;
}

struct LibraryScene {
    LibraryScene()
        : scene((xlate::overlays::add_loaded_function(brx::test::kReadFactory, func_80004AB8),
                 brx::test::SynthSceneConfig{
                     .voices = kVoices, .voice_per_second = 1000000.0, .read_factory = brx::test::kReadFactory})) {
        // A sine of 50-sample periods, its loop 32 periods behind a 160-sample lead-in.
        std::vector<int16_t> pcm(160 + 1600);
        for (std::size_t n = 0; n < pcm.size(); n++) {
            pcm[n] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * static_cast<double>(n) / 50)));
        }
        const std::vector<xlate::test::BookEntry> book = {
            xlate::test::predictor_entry(2 * std::cos(2 * M_PI / 50), -1)};
        const xlate::test::BankLoop loop{.start = 160, .end = 1760, .count = -1};
        xlate::test::BankBuilder bank;
        const int wave = bank.wave(
            xlate::test::adpcm_wave(pcm, book, static_cast<int32_t>(xlate::test::AudioUcodeDataValues::kConstants[4]),
                                    static_cast<int32_t>(xlate::test::AudioUcodeDataValues::kConstants[5]), &loop));
        const int sound = bank.sound({.envelope = bank.envelope({}), .key_map = bank.key_map({}), .wave = wave});
        bank.bank({.instruments = {bank.instrument({.sounds = {sound}})}});
        xlate::test::RomBuilder rom;
        const auto placed = bank.place(rom, kBankRom);
        std::vector<uint8_t> image = rom.big_endian();
        image.resize(std::max<std::size_t>(image.size(), 0x10000), 0);
        brx::test::install_sample_cache(scene.ram, scene.ctx, std::move(image), kLineBuffers);
        scene.ram.set_bytes(kBankFile, bank.file());
        call(func_80014124, scene.ram, scene.ctx, regs(sx(kBankFile), placed.samples_rom));

        brx::test::plant_audio_constants(scene.ram);
        xlate::test::put_audio_ucode_data(scene.ram, kUcodeData);
        scene.add_client(0, 0x7FFFFFFF, [](uint32_t) { return 1000000; });

        xlate::write(scene.ram, kConfig, VoiceConfig::priority, int16_t{5});
        xlate::write(scene.ram, kConfig, VoiceConfig::effect_bus, int16_t{0});
        xlate::write(scene.ram, kConfig, VoiceConfig::unity_pitch, uint8_t{0});
        const uint32_t table = kBankFile + bank.wave_offset(wave);
        for (uint32_t v = 0; v < kVoices; v++) {
            const uint32_t voice = kSynthVoices + 0x20 * v;
            if (call(func_80020D78, scene.ram, scene.ctx, regs(sx(scene.synth()), sx(voice), sx(kConfig))).v0 != 1) {
                failure = "a voice was not allocated";
                return;
            }
            // -900 to +850 cents, pans across the field.
            const float pitch =
                call(func_80020EC0, scene.ram, scene.ctx, regs(sx(static_cast<uint32_t>(-900 + 50 * int32_t(v))))).f0;
            xlate::test::CallArgs start = regs(sx(scene.synth()), sx(voice), sx(table), bits(pitch));
            start.stack = {0x5000, (7 * v) % 128, 0, 0};
            call(func_80020F10, scene.ram, scene.ctx, start);
        }
        task.type = kestrel::kTaskTypeAudio;
        task.ucode_data = kUcodeData;
        task.ucode_data_size = static_cast<uint32_t>(xlate::test::audio_ucode_data().size());
        task.data_ptr = kList;
    }

    // The library's frame as the audio manager runs it: the cache aged, the
    // list built, the cache's PI reads delivered.
    uint32_t library_frame() {
        call(func_80004AF0, scene.ram, scene.ctx, {});
        const uint32_t end = scene.frame(kList, kOutput, kFrame);
        brx::test::drain_sample_reads(scene.ram);
        task.data_size = (end - kList) & ~7u;
        return end - kList;
    }

    SynthScene scene;
    kestrel::OSTask task{};
    const char* failure = nullptr;
};

void BM_AudioLibraryFrame36AdpcmVoices(benchmark::State& state) {
    LibraryScene s;
    if (s.failure != nullptr) {
        state.SkipWithError(s.failure);
        return;
    }
    xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return brx_audio_ucode; }});
    // The starts applied and the cache filled before timing.
    for (int f = 0; f < 4; f++) {
        s.library_frame();
        if (!xlate::rsp::run_task(s.scene.ram, &s.task)) {
            state.SkipWithError("the microcode failed the list");
            return;
        }
    }
    bool sounding = false;
    for (uint32_t i = 0; i < 2 * kFrame && !sounding; i++) {
        sounding = s.scene.ram.u16((0x80000000 | kOutput) + 2 * i) != 0;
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
        list_bytes = std::max(list_bytes, s.library_frame());
        const auto t1 = Clock::now();
        const bool ok = xlate::rsp::run_task(s.scene.ram, &s.task);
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
BENCHMARK(BM_AudioLibraryFrame36AdpcmVoices)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
