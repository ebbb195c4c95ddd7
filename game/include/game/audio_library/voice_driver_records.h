// The three drivers of each physical voice, loader to mixer, and the bank
// records the loader reads: the wave table with its loop and code book.
#pragma once

#include <cstdint>

#include "game/audio_library/driver_records.h"
#include "xlate/record.h"

namespace brx::audiolib {

// `WaveTable::type`.
enum class WaveType : uint8_t {
    adpcm = 0,
    raw16 = 1,
};

// `WaveTable`, its offsets already patched into addresses: base is the
// sample data's cartridge address.
struct WaveTable {
    static constexpr uint32_t size = 0x14;
    static constexpr xlate::Field<uint32_t, 0x00> base{};
    static constexpr xlate::Field<int32_t, 0x04> length{}; // bytes
    static constexpr xlate::Field<WaveType, 0x08> type{};
    static constexpr xlate::Field<uint8_t, 0x09> patched{}; // by the bank set-up
    static constexpr xlate::Field<uint32_t, 0x0C> loop{};   // WaveLoop, 0 = none
    static constexpr xlate::Field<uint32_t, 0x10> book{};   // CodeBook, ADPCM only
};
static_assert(WaveTable::book.end == WaveTable::size);

// `WaveLoop`: sample indexes; ADPCM loops carry the decoder state at the
// loop start behind them.
struct WaveLoop {
    static constexpr uint32_t size = 0x0C;
    static constexpr xlate::Field<int32_t, 0x00> start{};
    static constexpr xlate::Field<uint32_t, 0x04> end{};
    static constexpr xlate::Field<int32_t, 0x08> count{}; // -1 = forever
};
inline constexpr uint32_t kAdpcmLoopStateOffset = WaveLoop::size;
inline constexpr uint32_t kAdpcmStateBytes = 32;

// `CodeBook`: order x predictors x 8 halfword coefficients follow.
struct CodeBook {
    static constexpr uint32_t size = 0x08;
    static constexpr xlate::Field<int32_t, 0x00> order{};
    static constexpr xlate::Field<int32_t, 0x04> predictors{};
};

// `SampleLoader`, the first driver.
struct SampleLoader {
    static constexpr uint32_t size = 72;
    static constexpr xlate::RecordAt<DriverNode, 0x00> node{};
    static constexpr xlate::Field<uint32_t, 0x14> decoder_state{};
    static constexpr xlate::Field<uint32_t, 0x18> loop_state{};
    static constexpr xlate::Field<int32_t, 0x1C> loop_start{};
    static constexpr xlate::Field<uint32_t, 0x20> loop_end{}; // compared unsigned
    static constexpr xlate::Field<int32_t, 0x24> loop_count{};
    static constexpr xlate::Field<uint32_t, 0x28> wave_table{};
    static constexpr xlate::Field<int32_t, 0x2C> book_bytes{};
    static constexpr xlate::Field<uint32_t, 0x30> dma_function{};
    static constexpr xlate::Field<uint32_t, 0x34> dma_state{};
    static constexpr xlate::Field<int32_t, 0x38> position{};  // next output sample
    static constexpr xlate::Field<int32_t, 0x3C> remainder{}; // of the last ADPCM frame, delivered
    static constexpr xlate::Field<int32_t, 0x40> first{};
    static constexpr xlate::Field<uint32_t, 0x44> source{}; // cartridge address of the next byte
};
static_assert(SampleLoader::source.end == SampleLoader::size);

// `Resampler`, the middle driver.
struct Resampler {
    static constexpr uint32_t size = 52;
    static constexpr xlate::RecordAt<DriverNode, 0x00> node{};
    static constexpr xlate::Field<uint32_t, 0x14> state{};
    static constexpr xlate::Field<float, 0x18> ratio{};
    static constexpr xlate::Field<int32_t, 0x1C> unity{};
    static constexpr xlate::Field<float, 0x20> carry{};
    static constexpr xlate::Field<int32_t, 0x24> first{};
    static constexpr xlate::ArrayField<uint32_t, 0x28, 2> unused{};
    static constexpr xlate::Field<int32_t, 0x30> motion{};
};
static_assert(Resampler::motion.end == Resampler::size);

// `EnvelopeMixer`, the last driver and the voice's channel knob. A rate is
// the gain multiplier per 8 samples, integer + fraction / 65536.
struct EnvelopeMixer {
    static constexpr uint32_t size = 76;
    static constexpr xlate::RecordAt<DriverNode, 0x00> node{};
    static constexpr xlate::Field<uint32_t, 0x14> state{};
    static constexpr xlate::Field<int16_t, 0x18> pan{};
    static constexpr xlate::Field<int16_t, 0x1A> volume{}; // Q15, squared
    static constexpr xlate::Field<int16_t, 0x1C> left{};
    static constexpr xlate::Field<int16_t, 0x1E> right{};
    static constexpr xlate::Field<int16_t, 0x20> dry{};
    static constexpr xlate::Field<int16_t, 0x22> wet{};
    static constexpr xlate::Field<uint16_t, 0x24> left_fraction{};
    static constexpr xlate::Field<int16_t, 0x26> left_rate{};
    static constexpr xlate::Field<int16_t, 0x28> left_target{};
    static constexpr xlate::Field<uint16_t, 0x2A> right_fraction{};
    static constexpr xlate::Field<int16_t, 0x2C> right_rate{};
    static constexpr xlate::Field<int16_t, 0x2E> right_target{};
    static constexpr xlate::Field<int32_t, 0x30> segment_position{};
    static constexpr xlate::Field<int32_t, 0x34> segment_length{};
    static constexpr xlate::Field<int32_t, 0x38> first{};
    static constexpr xlate::Field<uint32_t, 0x3C> first_update{};
    static constexpr xlate::Field<uint32_t, 0x40> last_update{};
    static constexpr xlate::Field<uint32_t, 0x44> unused{};
    static constexpr xlate::Field<int32_t, 0x48> motion{};
};
static_assert(EnvelopeMixer::motion.end == EnvelopeMixer::size);

} // namespace brx::audiolib
