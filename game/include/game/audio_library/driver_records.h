// The synthesis drivers' records: the header every driver begins with, the
// parameter codes its handler takes, the two mix buses and the output
// driver at the end of the chain.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::audiolib {

// `DriverNode::kind`.
enum class DriverKind : int32_t {
    sample_loader = 0,
    resampler = 1,
    output = 3,
    envelope_mixer = 4,
    effect_unit = 5,
    aux_bus = 6,
    main_bus = 7,
};

// The codes of a driver's parameter handler, shared with the types of the
// parameter updates queued on an envelope mixer.
enum class ParamCode : uint32_t {
    free_voice = 0,
    set_source = 1,
    add_source = 2,
    add_update = 3,
    reset = 4,
    set_wave_table = 5,
    set_output = 6,
    set_pitch = 7,
    unity_pitch = 8,
    start = 9,
    volume = 11,
    pan = 12,
    start_with_parameters = 13,
    start_unity = 14,
    stop = 15,
    effect_mix = 16,
};

// `DriverNode`: handlers are N64 function addresses.
struct DriverNode {
    static constexpr uint32_t size = 20;
    static constexpr xlate::Field<uint32_t, 0x00> source{}; // 0 = none
    static constexpr xlate::Field<uint32_t, 0x04> pull{};
    static constexpr xlate::Field<uint32_t, 0x08> parameters{};
    static constexpr xlate::Field<int16_t, 0x0C> input_offset{};
    static constexpr xlate::Field<int16_t, 0x0E> output_offset{};
    static constexpr xlate::Field<DriverKind, 0x10> kind{};
};
static_assert(DriverNode::kind.end == DriverNode::size);

// `MixBus`, the main bus; the aux bus is one with its effects unit behind it.
struct MixBus {
    static constexpr uint32_t size = 32;
    static constexpr xlate::RecordAt<DriverNode, 0x00> node{};
    static constexpr xlate::Field<int32_t, 0x14> source_count{};
    static constexpr xlate::Field<int32_t, 0x18> source_limit{};
    static constexpr xlate::Field<uint32_t, 0x1C> sources{}; // array of driver addresses
};
static_assert(MixBus::node.end == MixBus::source_count.offset);

// The effects unit inside the aux bus: a circular delay line in RDRAM and
// its delay sections.
struct EffectUnit {
    static constexpr uint32_t size = 44;
    static constexpr xlate::RecordAt<DriverNode, 0x00> node{};
    static constexpr xlate::Field<uint32_t, 0x14> line{};     // 16-bit samples
    static constexpr xlate::Field<uint32_t, 0x18> position{}; // where the next block is written
    static constexpr xlate::Field<uint32_t, 0x1C> length{};   // samples
    static constexpr xlate::Field<uint32_t, 0x20> sections{};
    static constexpr xlate::Field<uint8_t, 0x24> section_count{};
    static constexpr xlate::Field<uint32_t, 0x28> section_parameters{}; // handler
};
static_assert(EffectUnit::section_parameters.end == EffectUnit::size);

// `DelaySection`: taps in samples behind the input position, gains Q15.
struct DelaySection {
    static constexpr uint32_t size = 40;
    static constexpr xlate::Field<uint32_t, 0x00> input_tap{};
    static constexpr xlate::Field<uint32_t, 0x04> output_tap{};
    static constexpr xlate::Field<int16_t, 0x08> feed_forward{};
    static constexpr xlate::Field<int16_t, 0x0A> feedback{};
    static constexpr xlate::Field<int16_t, 0x0C> output_gain{};
    static constexpr xlate::Field<float, 0x10> increment{};    // modulation, per sample
    static constexpr xlate::Field<float, 0x14> value{};        // sawtooth between -2 and 2
    static constexpr xlate::Field<int32_t, 0x18> offset{};     // samples the output tap has drifted
    static constexpr xlate::Field<float, 0x1C> depth{};        // samples
    static constexpr xlate::Field<uint32_t, 0x20> filter{};    // LowPassFilter, 0 = none
    static constexpr xlate::Field<uint32_t, 0x24> resampler{}; // Resampler, 0 = no modulation
};
static_assert(DelaySection::resampler.end == DelaySection::size);

// `LowPassFilter`: a pole filter whose coefficients are the pole's powers.
struct LowPassFilter {
    static constexpr uint32_t size = 48;
    static constexpr xlate::Field<int16_t, 0x00> cutoff{}; // Q15
    static constexpr xlate::Field<int16_t, 0x02> gain{};
    static constexpr xlate::ArrayField<int16_t, 0x08, 16> coefficients{};
    static constexpr xlate::Field<uint32_t, 0x28> state{}; // 8 bytes
    static constexpr xlate::Field<int32_t, 0x2C> first{};
};
static_assert(LowPassFilter::first.end == LowPassFilter::size);

struct AuxBus {
    static constexpr uint32_t size = 76;
    static constexpr xlate::RecordAt<MixBus, 0x00> bus{};
    static constexpr xlate::RecordAt<EffectUnit, 0x20> effect_unit{};
};
static_assert(AuxBus::bus.end == AuxBus::effect_unit.offset);
static_assert(AuxBus::effect_unit.end == AuxBus::size);

// `OutputDriver`: where the next chunk is saved, as given.
struct OutputDriver {
    static constexpr uint32_t size = 28;
    static constexpr xlate::RecordAt<DriverNode, 0x00> node{};
    static constexpr xlate::Field<uint32_t, 0x14> output{};
    static constexpr xlate::Field<int32_t, 0x18> first{}; // set at set-up, never read
};
static_assert(OutputDriver::first.end == OutputDriver::size);

} // namespace brx::audiolib
