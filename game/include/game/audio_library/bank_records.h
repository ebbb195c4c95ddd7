// The bank files and the song table as stored in the ROM, with offsets in
// place of pointers until their set-up patches them into addresses. The
// patched-flag bytes let records that several others name be patched once.
// Wave tables are in voice_driver_records.h.
#pragma once

#include <cstdint>

#include "xlate/record.h"
#include "xlate/xlate_context.h"

namespace brx::audiolib {

inline constexpr int16_t kBankFileRevision = 0x4231;

// `BankFile`: bank offsets follow.
struct BankFile {
    static constexpr uint32_t size = 0x04;
    static constexpr xlate::Field<int16_t, 0x00> revision{};
    static constexpr xlate::Field<int16_t, 0x02> bank_count{};
};

// `Bank`: instrument offsets follow.
struct Bank {
    static constexpr uint32_t size = 0x0C;
    static constexpr xlate::Field<int16_t, 0x00> instrument_count{};
    static constexpr xlate::Field<uint8_t, 0x02> patched{};
    static constexpr xlate::Field<int32_t, 0x04> sample_rate{};
    static constexpr xlate::Field<uint32_t, 0x08> percussion{}; // 0 = none
};

// `Instrument`: sound offsets follow, in key order.
struct Instrument {
    static constexpr uint32_t size = 0x10;
    static constexpr xlate::Field<uint8_t, 0x00> volume{};
    static constexpr xlate::Field<uint8_t, 0x01> pan{};
    static constexpr xlate::Field<uint8_t, 0x02> priority{};
    static constexpr xlate::Field<uint8_t, 0x03> patched{};
    static constexpr xlate::ArrayField<uint8_t, 0x04, 4> tremolo{}; // type, rate, depth, delay
    static constexpr xlate::ArrayField<uint8_t, 0x08, 4> vibrato{};
    static constexpr xlate::Field<int16_t, 0x0C> bend_range{}; // cents
    static constexpr xlate::Field<int16_t, 0x0E> sound_count{};
};

struct Sound {
    static constexpr uint32_t size = 0x10;
    static constexpr xlate::Field<uint32_t, 0x00> envelope{};
    static constexpr xlate::Field<uint32_t, 0x04> key_map{};
    static constexpr xlate::Field<uint32_t, 0x08> wave_table{};
    static constexpr xlate::Field<uint8_t, 0x0C> pan{};
    static constexpr xlate::Field<uint8_t, 0x0D> volume{};
    static constexpr xlate::Field<uint8_t, 0x0E> patched{};
};

// `Envelope`: times in microseconds, decay -1 = hold until released.
struct Envelope {
    static constexpr uint32_t size = 0x10;
    static constexpr xlate::Field<int32_t, 0x00> attack_time{};
    static constexpr xlate::Field<int32_t, 0x04> decay_time{};
    static constexpr xlate::Field<int32_t, 0x08> release_time{};
    static constexpr xlate::Field<uint8_t, 0x0C> attack_volume{};
    static constexpr xlate::Field<uint8_t, 0x0D> decay_volume{};
};

struct KeyMap {
    static constexpr uint32_t size = 0x08;
    static constexpr xlate::Field<uint8_t, 0x00> velocity_min{};
    static constexpr xlate::Field<uint8_t, 0x01> velocity_max{};
    static constexpr xlate::Field<uint8_t, 0x02> key_min{};
    static constexpr xlate::Field<uint8_t, 0x03> key_max{};
    static constexpr xlate::Field<uint8_t, 0x04> key_base{};
    static constexpr xlate::Field<int8_t, 0x05> detune{}; // cents
};

// `SequenceTable`: entries of (data offset, length) follow.
struct SequenceTable {
    static constexpr uint32_t size = 0x04;
    static constexpr xlate::Field<int16_t, 0x00> revision{};
    static constexpr xlate::Field<int16_t, 0x02> count{};
};
struct SequenceEntry {
    static constexpr uint32_t size = 0x08;
    static constexpr xlate::Field<uint32_t, 0x00> data{};
    static constexpr xlate::Field<int32_t, 0x04> length{};
};

} // namespace brx::audiolib

extern "C" {

// Patches the bank file a0 with its sample data at ROM a1.
void func_80014124(uint8_t* rdram, xlate_context* ctx);
// Patches the instrument a0 of the bank file a1 (a2 ignored, samples at ROM a3).
void func_80014030(uint8_t* rdram, xlate_context* ctx);
// Adds the base a1 to every entry's data word of the sequence table a0.
void func_80014228(uint8_t* rdram, xlate_context* ctx);
}
