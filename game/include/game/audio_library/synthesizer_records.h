// The synthesizer's own records: the synthesizer and the config it is built
// from, the client each player begins with, the physical voices with their
// three voice drivers, the parameter updates the voice calls queue, and the
// players' voice record the priority setter writes. Where the synthesizer
// and its config sit is the audio manager's choice (its kSynthesizerBlock
// and kSynthConfigBlock).
#pragma once

#include <cstdint>

#include "game/audio_library/driver_records.h"
#include "game/audio_library/list_records.h"
#include "xlate/record.h"

namespace brx::audiolib {

// `SynthConfig`, what the synthesizer is built from. The effect bus count
// and the custom effect list are read only by the effects unit.
struct SynthConfig {
    static constexpr uint32_t size = 0x24;
    static constexpr xlate::Field<uint32_t, 0x00> virtual_voices{};
    static constexpr xlate::Field<uint32_t, 0x04> physical_voices{};
    static constexpr xlate::Field<uint32_t, 0x08> updates{};
    static constexpr xlate::Field<uint32_t, 0x0C> effect_buses{};
    static constexpr xlate::Field<uint32_t, 0x10> read_factory{}; // the sample cache's callback factory
    static constexpr xlate::Field<uint32_t, 0x14> heap{};
    static constexpr xlate::Field<uint32_t, 0x18> output_rate{};
    static constexpr xlate::Field<uint8_t, 0x1C> effect_type{}; // 0 = no effects unit
    static constexpr xlate::Field<uint32_t, 0x20> custom_effect{};
};
static_assert(SynthConfig::custom_effect.end == SynthConfig::size);

// `Synthesizer`, the library's globals record: clients, the physical
// voices' lists, the parameter-update pool and the driver chain's ends.
// Times are output samples.
struct Synthesizer {
    static constexpr uint32_t size = 0x50;
    static constexpr xlate::Field<uint32_t, 0x00> clients{}; // first SynthClient, 0 = none
    static constexpr xlate::RecordAt<ListLink, 0x04> free_voices{};
    static constexpr xlate::RecordAt<ListLink, 0x0C> allocated_voices{};
    static constexpr xlate::RecordAt<ListLink, 0x14> lame_voices{}; // given up this frame
    static constexpr xlate::Field<int32_t, 0x1C> parameter_time{};  // of the client being run, a multiple of 16
    static constexpr xlate::Field<int32_t, 0x20> sample_count{};    // produced since creation
    static constexpr xlate::Field<uint32_t, 0x24> read_factory{};
    static constexpr xlate::Field<uint32_t, 0x28> heap{};
    static constexpr xlate::Field<uint32_t, 0x2C> free_updates{}; // first free ParamUpdate, 0 = none
    static constexpr xlate::Field<uint32_t, 0x30> main_bus{};
    static constexpr xlate::Field<uint32_t, 0x34> aux_buses{};
    static constexpr xlate::Field<uint32_t, 0x38> output{};
    static constexpr xlate::Field<int32_t, 0x3C> voice_count{};
    static constexpr xlate::Field<int32_t, 0x40> aux_bus_count{};
    static constexpr xlate::Field<int32_t, 0x44> output_rate{};
    static constexpr xlate::Field<int32_t, 0x48> chunk_samples{}; // the most one pull produces
};
static_assert(Synthesizer::free_voices.end == Synthesizer::allocated_voices.offset);
static_assert(Synthesizer::lame_voices.end == Synthesizer::parameter_time.offset);

// `SynthClient`, the first member of each player record.
struct SynthClient {
    static constexpr uint32_t size = 20;
    static constexpr xlate::Field<uint32_t, 0x00> next{};
    static constexpr xlate::Field<uint32_t, 0x04> data{};
    static constexpr xlate::Field<uint32_t, 0x08> handler{}; // v0 = microseconds to its next call
    static constexpr xlate::Field<uint32_t, 0x0C> call_time{};
    static constexpr xlate::Field<int32_t, 0x10> sample_time{}; // absolute output sample of its next call
};
static_assert(SynthClient::sample_time.end == SynthClient::size);

// `PhysicalVoice`: one voice's driver chain, sample loader to envelope mixer.
struct PhysicalVoice {
    static constexpr uint32_t size = 220;
    static constexpr xlate::RecordAt<ListLink, 0x00> link{}; // free, allocated or lame list
    static constexpr xlate::Field<uint32_t, 0x08> owner{};   // SynthVoice, 0 = none
    static constexpr xlate::Field<uint32_t, 0x0C> knob{};    // the driver that takes parameter updates
    static constexpr xlate::RecordAt<DriverNode, 0x10> loader{};
    static constexpr xlate::RecordAt<DriverNode, 0x58> resampler{};
    static constexpr xlate::RecordAt<DriverNode, 0x8C> mixer{};
    static constexpr xlate::Field<int32_t, 0xD8> steal_offset{};
};
static_assert(PhysicalVoice::steal_offset.end == PhysicalVoice::size);
// The voice drivers' record sizes, which their set-ups own.
inline constexpr uint32_t kSampleLoaderSize = 72;
inline constexpr uint32_t kResamplerSize = 52;
inline constexpr uint32_t kEnvelopeMixerSize = 76;
static_assert(PhysicalVoice::loader.offset + kSampleLoaderSize == PhysicalVoice::resampler.offset);
static_assert(PhysicalVoice::resampler.offset + kResamplerSize == PhysicalVoice::mixer.offset);
static_assert(PhysicalVoice::mixer.offset + kEnvelopeMixerSize == PhysicalVoice::steal_offset.offset);

// `ParamUpdate`: a change an envelope mixer applies at sample `delta`.
struct ParamUpdate {
    static constexpr uint32_t size = 28;
    static constexpr xlate::Field<uint32_t, 0x00> next{}; // 0 when handed over
    static constexpr xlate::Field<int32_t, 0x04> delta{};
    static constexpr xlate::Field<int16_t, 0x08> type{}; // a ParamCode
    static constexpr xlate::ArrayField<uint32_t, 0x0C, 4> data{};
};
static_assert(ParamUpdate::data.end == ParamUpdate::size);
// The data of the two start updates, read over a ParamUpdate.
struct StartUpdate {
    static constexpr xlate::Field<int16_t, 0x0A> unity{};
    static constexpr xlate::Field<uint32_t, 0x0C> pitch{};       // f32 bits; start with parameters
    static constexpr xlate::Field<uint32_t, 0x0C> plain_table{}; // start
    static constexpr xlate::Field<int16_t, 0x10> volume{};
    static constexpr xlate::Field<uint8_t, 0x12> pan{};
    static constexpr xlate::Field<uint8_t, 0x13> mix{};
    static constexpr xlate::Field<int32_t, 0x14> ramp{};
    static constexpr xlate::Field<uint32_t, 0x18> table{};
};
static_assert(StartUpdate::table.end == ParamUpdate::size);

// `SynthVoice`, a player's voice: the fields the synthesizer calls use.
struct SynthVoice {
    static constexpr uint32_t size = 28;
    static constexpr xlate::RecordAt<ListLink, 0x00> link{};
    static constexpr xlate::Field<uint32_t, 0x08> physical{}; // PhysicalVoice, 0 = none
    static constexpr xlate::Field<uint32_t, 0x0C> wave_table{};
    static constexpr xlate::Field<uint32_t, 0x10> data{};
    static constexpr xlate::Field<int16_t, 0x14> state{};
    static constexpr xlate::Field<int16_t, 0x16> priority{};
    static constexpr xlate::Field<int16_t, 0x18> effect_bus{};
    static constexpr xlate::Field<int16_t, 0x1A> unity_pitch{};
};
static_assert(SynthVoice::unity_pitch.end == SynthVoice::size);

} // namespace brx::audiolib
