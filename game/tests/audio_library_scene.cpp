/*
 * Sets up a synthesizer in emulated memory by running the library's own heap and opening routines,
 * then lets a test attach clients, run audio frames and read the resulting state back out of
 * RDRAM. Client handlers are host functions kept in an array shared by the whole program, so a
 * later scene that uses the same index replaces the earlier scene's handler. The pan, ramp, pitch
 * and tempo constants are planted by a separate function, which the constructor does not call; a
 * test that needs them calls it on the scene's memory.
 */
#include "audio_library_scene.h"

#include <array>
#include <cmath>
#include <vector>

#include "audio_library_routines.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/list_records.h"
#include "game/audio_library/synthesizer.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using audiolib::ListLink;
using audiolib::SynthClient;
using audiolib::SynthConfig;
using audiolib::Synthesizer;

constexpr uint32_t kCountWord = 0x80201FF0;
constexpr uint32_t kEffectDepthScale = rom::kEffectDepthScale.address;
// Records are 0x20 bytes apart, so index 2 has its record at 0x80200040 and its handler at
// 0x80700020.
constexpr uint32_t kClientStride = 0x20;
constexpr std::size_t kHandlerSlots = 4;

std::array<std::function<int32_t(uint32_t)>, kHandlerSlots> g_handlers;

template <std::size_t I>
void client_handler(uint8_t*, xlate_context* ctx) {
    const auto client = static_cast<uint32_t>(ctx->r4);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(g_handlers[I](client)));
}
// Needs one instantiation per slot: if kHandlerSlots grows without a new entry here, the extra
// elements are null.
constexpr std::array<xlate_func_t*, kHandlerSlots> kHandlerFuncs = {client_handler<0>, client_handler<1>,
                                                                    client_handler<2>, client_handler<3>};

} // namespace

// The order matters: the routines are mapped and the heap is made first, then the config is
// filled, and the opening call comes last because it takes both the config and the heap named in
// it.
SynthScene::SynthScene(const SynthSceneConfig& config) {
    install_audio_library();
    ram.set_f64(rom::kFrameMicrosecondsPerSecond.address, config.frame_per_second);
    ram.set_f64(rom::kVoiceMicrosecondsPerSecond.address, config.voice_per_second);
    xlate::test::call(func_80013D60, ram, ctx, xlate::test::regs(kAudioHeap, kAudioHeapArea, kAudioHeapAreaSize));
    xlate::write(ram, kSynthConfig, SynthConfig::virtual_voices, 44);
    xlate::write(ram, kSynthConfig, SynthConfig::physical_voices, static_cast<uint32_t>(config.voices));
    xlate::write(ram, kSynthConfig, SynthConfig::updates, static_cast<uint32_t>(config.updates));
    xlate::write(ram, kSynthConfig, SynthConfig::read_factory, config.read_factory);
    xlate::write(ram, kSynthConfig, SynthConfig::heap, kAudioHeap);
    xlate::write(ram, kSynthConfig, SynthConfig::output_rate, static_cast<uint32_t>(config.rate));
    xlate::write(ram, kSynthConfig, SynthConfig::effect_type, config.effect_type);
    xlate::write(ram, kSynthConfig, SynthConfig::custom_effect, config.effect_list_at);
    ram.set_f64(kEffectDepthScale, config.effect_depth_scale);
    // Words go in four bytes apart, so entry 3 lands 12 bytes past the start. An empty list writes
    // nothing and leaves the memory there as it was.
    for (std::size_t i = 0; i < config.effect_list.size(); i++) {
        ram.set_u32(config.effect_list_at + 4 * static_cast<uint32_t>(i), config.effect_list[i]);
    }
    xlate::test::call(func_80013F8C, ram, ctx, xlate::test::regs(kAudioGlobals, kSynthConfig));
}

// Pushes the record at the head, so clients added as 0 then 1 are linked 1, 0. Use an index once
// per scene: adding the current head again would make it its own successor. An index of 4 or more
// throws at the first lookup, before RDRAM is touched.
uint32_t SynthScene::add_client(uint32_t index, int32_t sample_time, std::function<int32_t(uint32_t)> handler) {
    const uint32_t client = kClients + kClientStride * index;
    const uint32_t address = kHandlers + 0x10 * index;
    g_handlers.at(index) = std::move(handler);
    xlate::overlays::add_loaded_function(address, kHandlerFuncs.at(index));
    xlate::write(ram, client, SynthClient::next, xlate::read(ram, synth(), Synthesizer::clients));
    xlate::write(ram, client, SynthClient::handler, address);
    xlate::write(ram, client, SynthClient::sample_time, sample_time);
    xlate::write(ram, synth(), Synthesizer::clients, client);
    return client;
}

uint32_t SynthScene::frame(uint32_t list, uint32_t output, int32_t samples) {
    return xlate::test::call(func_80016D48, ram, ctx,
                             xlate::test::regs(list, kCountWord, output, static_cast<uint32_t>(samples)))
        .v0_u32();
}

int32_t SynthScene::frame_count() const {
    return ram.s32(kCountWord);
}

// The head is a link and not a voice, so the walk starts at its successor and ends at a zero link.
// The cap of 1000 stops it on a list that loops.
std::vector<uint32_t> SynthScene::voices_on(uint32_t head) const {
    std::vector<uint32_t> out;
    for (uint32_t v = xlate::read(ram, head, ListLink::next); v != 0 && out.size() < 1000;
         v = xlate::read(ram, v, ListLink::next)) {
        out.push_back(v);
    }
    return out;
}

// Reads the pointer from RDRAM at each call, so it gives the synthesizer that is open now.
uint32_t SynthScene::synth() const {
    return ram.u32(audiolib::kSynthesizerWord);
}

uint32_t SynthScene::sample_count() const {
    return static_cast<uint32_t>(xlate::read(ram, synth(), Synthesizer::sample_count));
}

void plant_audio_constants(xlate::test::Rdram& ram) {
    // log2 of each sixteenth's middle, ln 2 and 2^16: the ramp rates' constants.
    constexpr double kRateTable[8] = {-0.912537, -0.752072, -0.607683, -0.476438,
                                      -0.356144, -0.245112, -0.142019, -0.045804};
    // A quarter cosine from 32767 at entry 0 through about 23026 at entry 64 to 0 at entry 127.
    // Entries i and 127 - i act as cosine and sine of one angle, so their squares add up to a
    // constant power.
    for (int32_t i = 0; i < 128; i++) {
        ram.set_u16(rom::kEqualPower.address + 2 * static_cast<uint32_t>(i),
                    static_cast<uint16_t>(std::lround(32767.0 * std::cos(M_PI / 2 * i / 127.0))));
    }
    // Entry j is log2((17 + 2j) / 32): entry 0 is log2(17/32), the middle of 8/16 to 9/16, and
    // entry 7 is log2(31/32).
    for (uint32_t j = 0; j < 8; j++) {
        ram.set_f64(rom::kRateTable.address + 8 * j, kRateTable[j]);
    }
    ram.set_f64(rom::kRateScale.address, 0.6931471805599453);
    ram.set_f64(rom::kRateFractionScale.address, 65536.0);
    // One cent is 1/1200 of an octave, so 1200 steps up multiply a pitch by 2 and 1200 steps down
    // halve it.
    ram.set_f32(rom::kCentRatioUp.address, static_cast<float>(std::pow(2.0, 1.0 / 1200)));
    ram.set_f32(rom::kCentRatioDown.address, static_cast<float>(std::pow(2.0, -1.0 / 1200)));
    ram.set_f64(rom::kResamplerLimit.address, 1.99996);
    ram.set_f32(rom::kResamplerReplacement.address, 1.99996f);
    // Microseconds per quarter note, which makes 120 quarters a minute.
    ram.set_f32(rom::kDefaultTempo.address, 500000.0f);
}

} // namespace brx::test
