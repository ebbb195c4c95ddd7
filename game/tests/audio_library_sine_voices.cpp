/*
 * Encodes a 1,760-sample sine as a looped ADPCM wave, installs it as a bank behind the sample
 * cache and starts it on 36 voices, so that a frame can be built with all of them sounding. The
 * set-up runs in dependency order: cache, bank in RDRAM, audio constants, then an allocation, a
 * pitch conversion and a start for each voice. Callers check failure after construction, and may
 * then queue volume changes before a frame.
 */
#include "audio_library_sine_voices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio_library_voice_rig.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voices.h"
#include "game/engine/audio_manager.h"
#include "game/engine/audio_records.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/bank_builder.h"
#include "testsupport/call.h"
#include "testsupport/rom_builder.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::audiolib;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kBankFile = 0x803B0000;
constexpr uint32_t kLineBuffers = 0x80500000;
constexpr uint32_t kConfig = 0x80211000;
constexpr uint32_t kBankRom = 0x1000;

uint32_t bits(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    return b;
}

// Records lie 0x20 bytes apart, so voice 35 is at 0x80210460 and the array ends at 0x80210480,
// below kConfig.
uint32_t voice(int v) {
    return SineVoices::kSynthVoices + 0x20 * static_cast<uint32_t>(v);
}

} // namespace

// The comma operator registers the read factory's function first, so its address already maps to
// code when the scene is built with it.
SineVoices::SineVoices()
    : scene((xlate::overlays::add_loaded_function(kReadFactory, func_80004AB8),
             SynthSceneConfig{.voices = kVoices, .voice_per_second = 1000000.0, .read_factory = kReadFactory})) {
    // A sine of 50-sample periods, its loop 32 periods behind a 160-sample lead-in.
    std::vector<int16_t> pcm(160 + 1600);
    for (std::size_t n = 0; n < pcm.size(); n++) {
        pcm[n] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * static_cast<double>(n) / 50)));
    }
    // A sampled sine obeys x[n] = 2cos(w)x[n-1] - x[n-2] with w = 2pi/50, so this single predictor
    // follows the wave closely.
    const std::vector<xlate::test::BookEntry> book = {xlate::test::predictor_entry(2 * std::cos(2 * M_PI / 50), -1)};
    // The loop's 1,600 samples are 32 whole periods, so sample 1760 would have the phase of sample
    // 160 and the wave joins without a step.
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
    install_sample_cache(scene.ram, scene.ctx, std::move(image), kLineBuffers);
    scene.ram.set_bytes(kBankFile, bank.file());
    call(func_80014124, scene.ram, scene.ctx, regs(sx(kBankFile), placed.samples_rom));

    plant_audio_constants(scene.ram);
    scene.add_client(0, 0x7FFFFFFF, [](uint32_t) { return 1000000; });

    xlate::write(scene.ram, kConfig, VoiceConfig::priority, int16_t{5});
    xlate::write(scene.ram, kConfig, VoiceConfig::effect_bus, int16_t{0});
    xlate::write(scene.ram, kConfig, VoiceConfig::unity_pitch, uint8_t{0});
    const uint32_t table = kBankFile + bank.wave_offset(wave);
    for (int v = 0; v < kVoices; v++) {
        if (call(func_80020D78, scene.ram, scene.ctx, regs(sx(scene.synth()), sx(voice(v)), sx(kConfig))).v0 != 1) {
            failure = "a voice was not allocated";
            return;
        }
        // -900 to +850 cents, pans across the field.
        const float pitch =
            call(func_80020EC0, scene.ram, scene.ctx, regs(sx(static_cast<uint32_t>(-900 + 50 * v)))).f0;
        xlate::test::CallArgs start = regs(sx(scene.synth()), sx(voice(v)), sx(table), bits(pitch));
        // 7 and 128 share no factor, so the 36 pans all differ: voice 18 gets 126 and voice 19
        // wraps to 5.
        start.stack = {0x5000, static_cast<uint32_t>((7 * v) % 128), 0, 0};
        call(func_80020F10, scene.ram, scene.ctx, start);
    }
}

void SineVoices::change_volumes(int count, int32_t samples) {
    const uint32_t synth = scene.synth();
    const auto now = static_cast<int32_t>(scene.sample_count());
    for (int k = 0; k < count; k++) {
        // Due at whole 16 samples spread over the frame.
        const int32_t at = now + (samples * (k + 1) / (count + 1)) / 16 * 16;
        // The volume call takes no time argument, so the due time goes into the synthesizer first.
        // With 368 samples and two changes the times are 112 and 240 past now, from 122 and 245
        // rounded down.
        xlate::write(scene.ram, synth, audiolib::Synthesizer::parameter_time, at);
        for (int v = 0; v < kVoices; v++) {
            const uint32_t volume = (k + v) % 2 == 0 ? 0x5000 : 0x6000;
            call(func_80020B60, scene.ram, scene.ctx, regs(sx(synth), sx(voice(v)), volume, 0));
        }
    }
}

uint32_t SineVoices::frame(uint32_t list, uint32_t output, int32_t samples) {
    call(func_80004AF0, scene.ram, scene.ctx, {});
    const uint32_t end = scene.frame(list, output, samples);
    drain_sample_reads(scene.ram);
    return end;
}

} // namespace brx::test
