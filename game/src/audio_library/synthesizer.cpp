// The synthesizer's lifetime and pools: the library's open and close, the
// creation that carves the driver chain, the physical voices and the
// parameter updates from the heap, and the conversion the voice calls use.
#include "game/audio_library/synthesizer.h"

#include "commands.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/effects_unit.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/audio_library/voice_drivers.h"
#include "game/audio_library/voices.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/heap.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

constexpr uint32_t kCreationFrame = 0x30;
constexpr uint32_t kSampleStepMask = 15;

// `count` blocks of `size` bytes from the config's heap. The game stores a
// zero block unchecked and writes through it; creation ends the process
// naming the size instead.
uint32_t allocate(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t heap, int32_t count,
                  uint32_t size) {
    stack.set_argument(rdram, 0, size);
    const uint32_t block = call(func_80013FC0, rdram, ctx, 0, 0, heap, static_cast<uint32_t>(count));
    return engine::block_or_exit(block, "func_80016FE0", static_cast<uint32_t>(count) * size);
}

// Builds one physical voice's chain: loader, resampler, mixer, each the
// next one's source, the mixer joining the aux bus.
void set_up_voice(uint8_t* rdram, xlate_context* ctx, uint32_t synth, uint32_t voice, uint32_t heap) {
    call(func_80013F30, rdram, ctx, voice, Synthesizer::free_voices.at(synth));
    xlate::write(rdram, voice, PhysicalVoice::owner, 0);
    const uint32_t loader = PhysicalVoice::loader.at(voice);
    const uint32_t resampler = PhysicalVoice::resampler.at(voice);
    const uint32_t mixer = PhysicalVoice::mixer.at(voice);
    const auto source = static_cast<uint32_t>(ParamCode::set_source);
    call(func_80021364, rdram, ctx, loader, xlate::read(rdram, synth, Synthesizer::read_factory), heap);
    call(func_80021B80, rdram, ctx, loader, source, 0u);
    call(func_800212DC, rdram, ctx, resampler, heap);
    call(func_800226D0, rdram, ctx, resampler, source, loader);
    call(func_8002140C, rdram, ctx, mixer, heap);
    call(func_80022AE4, rdram, ctx, mixer, source, resampler);
    call(func_80023630, rdram, ctx, xlate::read(rdram, synth, Synthesizer::aux_buses),
         static_cast<uint32_t>(ParamCode::add_source), mixer);
    xlate::write(rdram, voice, PhysicalVoice::knob, mixer);
}

void clear_list(uint8_t* rdram, uint32_t head) {
    xlate::write(rdram, head, ListLink::next, 0);
    xlate::write(rdram, head, ListLink::previous, 0);
}

} // namespace

// Library open (synthesizer a0, config a1): the audio manager's set-up. The
// word is stored before the creation runs.
extern "C" void func_80013F8C(uint8_t* rdram, xlate_context* ctx) {
    if (xlate::rd_u32(rdram, kSynthesizerWord) != 0) {
        return;
    }
    xlate::wr_u32(rdram, kSynthesizerWord, arg(ctx, 0));
    func_80016FE0(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013F8C, 0x34, func_80013F8C);

// Library close (synthesizer a0); nothing in the game calls it.
extern "C" void func_80013F54(uint8_t* rdram, xlate_context* ctx) {
    if (xlate::rd_u32(rdram, kSynthesizerWord) == 0) {
        return;
    }
    call(func_8001ED50, rdram, ctx, arg(ctx, 0));
    xlate::wr_u32(rdram, kSynthesizerWord, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013F54, 0x38, func_80013F54);

// Synthesizer creation (synthesizer a0, config a1). The allocation order
// fixes the heap's layout.
extern "C" void func_80016FE0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t config = arg(ctx, 1);
    const StackFrame stack(ctx, kCreationFrame);
    const uint32_t heap = xlate::read(rdram, config, SynthConfig::heap);
    const auto voices = static_cast<int32_t>(xlate::read(rdram, config, SynthConfig::physical_voices));

    xlate::write(rdram, synth, Synthesizer::clients, 0);
    xlate::write(rdram, synth, Synthesizer::voice_count, voices);
    xlate::write(rdram, synth, Synthesizer::sample_count, 0);
    xlate::write(rdram, synth, Synthesizer::parameter_time, 0);
    xlate::write(rdram, synth, Synthesizer::output_rate,
                 static_cast<int32_t>(xlate::read(rdram, config, SynthConfig::output_rate)));
    xlate::write(rdram, synth, Synthesizer::chunk_samples, kChunkSamples);
    xlate::write(rdram, synth, Synthesizer::read_factory, xlate::read(rdram, config, SynthConfig::read_factory));

    const uint32_t output = allocate(rdram, ctx, stack, heap, 1, OutputDriver::size);
    call(func_800211F0, rdram, ctx, output);
    xlate::write(rdram, synth, Synthesizer::output, output);

    const uint32_t aux = allocate(rdram, ctx, stack, heap, 1, AuxBus::size);
    xlate::write(rdram, synth, Synthesizer::aux_buses, aux);
    xlate::write(rdram, synth, Synthesizer::aux_bus_count, 1);
    const uint32_t aux_slots = allocate(rdram, ctx, stack, heap, voices, 4);
    call(func_80021288, rdram, ctx, aux, aux_slots, static_cast<uint32_t>(voices));

    const uint32_t main = allocate(rdram, ctx, stack, heap, 1, MixBus::size);
    xlate::write(rdram, synth, Synthesizer::main_bus, main);
    const uint32_t main_slots = allocate(rdram, ctx, stack, heap, voices, 4);
    call(func_80021234, rdram, ctx, main, main_slots, static_cast<uint32_t>(voices));

    if (xlate::read(rdram, config, SynthConfig::effect_type) != 0) {
        call(func_80021990, rdram, ctx, synth, 0u, config, heap);
    } else {
        call(func_80021A30, rdram, ctx, main, static_cast<uint32_t>(ParamCode::add_source), aux);
    }

    clear_list(rdram, Synthesizer::free_voices.at(synth));
    clear_list(rdram, Synthesizer::lame_voices.at(synth));
    clear_list(rdram, Synthesizer::allocated_voices.at(synth));
    const uint32_t voice_array = allocate(rdram, ctx, stack, heap, voices, PhysicalVoice::size);
    for (int32_t i = 0; i < voices; i++) {
        set_up_voice(rdram, ctx, synth, voice_array + PhysicalVoice::size * static_cast<uint32_t>(i), heap);
    }
    call(func_80023740, rdram, ctx, output, static_cast<uint32_t>(ParamCode::set_source), main);

    const auto updates = static_cast<int32_t>(xlate::read(rdram, config, SynthConfig::updates));
    const uint32_t update_array = allocate(rdram, ctx, stack, heap, updates, ParamUpdate::size);
    xlate::write(rdram, synth, Synthesizer::free_updates, 0);
    for (int32_t i = 0; i < updates; i++) {
        const uint32_t update = update_array + ParamUpdate::size * static_cast<uint32_t>(i);
        xlate::write(rdram, update, ParamUpdate::next, xlate::read(rdram, synth, Synthesizer::free_updates));
        xlate::write(rdram, synth, Synthesizer::free_updates, update);
    }
    xlate::write(rdram, synth, Synthesizer::heap, heap);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016FE0, 0x300, func_80016FE0);

// Microseconds to samples (synthesizer a0, microseconds a1): the voice
// calls' ramp times, in the game's single and double steps, cut to a
// multiple of 16.
extern "C" void func_80016C08(uint8_t* rdram, xlate_context* ctx) {
    const auto rate = xlate::read(rdram, arg(ctx, 0), Synthesizer::output_rate);
    const auto microseconds = static_cast<int32_t>(arg(ctx, 1));
    const float product = static_cast<float>(rate) * static_cast<float>(microseconds);
    const double per_second = xlate::rd_f64(rdram, rom::kVoiceMicrosecondsPerSecond.address);
    const float samples = static_cast<float>(static_cast<double>(product) / per_second + 0.5);
    const auto whole = static_cast<uint32_t>(xlate::trunc_w(samples));
    ctx->r2 = xlate::n64_reg(whole & ~kSampleStepMask);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016C08, 0x58, func_80016C08);

// Parameter update take: a voice call's record for one change.
extern "C" void func_80016D10(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = xlate::rd_u32(rdram, kSynthesizerWord);
    const uint32_t update = xlate::read(rdram, synth, Synthesizer::free_updates);
    if (update != 0) {
        xlate::write(rdram, synth, Synthesizer::free_updates, xlate::read(rdram, update, ParamUpdate::next));
        xlate::write(rdram, update, ParamUpdate::next, 0);
    }
    ctx->r2 = xlate::n64_reg(update);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016D10, 0x30, func_80016D10);

// Parameter update give-back (update a0): the envelope mixer after applying it.
extern "C" void func_80016CF8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = xlate::rd_u32(rdram, kSynthesizerWord);
    const uint32_t update = arg(ctx, 0);
    xlate::write(rdram, update, ParamUpdate::next, xlate::read(rdram, synth, Synthesizer::free_updates));
    xlate::write(rdram, synth, Synthesizer::free_updates, update);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016CF8, 0x18, func_80016CF8);

// Voice give-up (synthesizer a0, voice a1): free again at the frame's end.
extern "C" void func_80016C60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t voice = arg(ctx, 1);
    call(func_80013F00, rdram, ctx, voice);
    call(func_80013F30, rdram, ctx, voice, Synthesizer::lame_voices.at(synth));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016C60, 0x38, func_80016C60);

// Lame voices back to the free list (synthesizer a0), at the frame's end.
extern "C" void func_80016C98(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t lame = Synthesizer::lame_voices.at(synth);
    for (uint32_t voice = xlate::read(rdram, lame, ListLink::next); voice != 0;
         voice = xlate::read(rdram, lame, ListLink::next)) {
        call(func_80013F00, rdram, ctx, voice);
        call(func_80013F30, rdram, ctx, voice, Synthesizer::free_voices.at(synth));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016C98, 0x60, func_80016C98);

extern "C" void func_80016C00(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016C00, 0x8, func_80016C00);

extern "C" void func_80016D40(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016D40, 0x8, func_80016D40);
