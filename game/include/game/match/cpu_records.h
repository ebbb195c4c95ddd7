// The CPU opponents' per-participant context, the work words of the CPU
// entry, the routine table of its 48 states and the choice lists.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::match {

// Flag word +0x50: the state flags of the choice lists and the group bits.
enum class CpuFlags : uint32_t {
    state_1 = 0x1,
    state_2 = 0x2,
    state_4 = 0x4,
    group_first = 0x10000, // bits 16..24, exactly one set each frame
    group_mask = 0x1FF0000,
};
inline constexpr uint32_t kCpuStateFlags = 0x7;

struct CpuContext {
    static constexpr uint32_t size = 0x54;
    static constexpr xlate::Field<int16_t, 0x00> mode_mark{}; // 4 lets states 40..42 act
    static constexpr xlate::Field<int16_t, 0x02> state{};     // 0..47
    static constexpr xlate::Field<int16_t, 0x04> phase{};
    static constexpr xlate::Field<uint16_t, 0x06> held{};
    static constexpr xlate::Field<uint16_t, 0x08> pressed{};
    static constexpr xlate::Field<uint16_t, 0x0A> saved_command{};
    static constexpr xlate::Field<uint8_t, 0x0C> stick{}; // 0x50 for a pushed stick
    static constexpr xlate::Field<int16_t, 0x0E> countdown{};
    static constexpr xlate::Field<int16_t, 0x10> level{};
    static constexpr xlate::Field<int16_t, 0x12> skill{}; // a chance in thousandths
    static constexpr xlate::Field<int16_t, 0x14> own_situation{};
    static constexpr xlate::Field<int16_t, 0x16> own_health{};
    static constexpr xlate::Field<int16_t, 0x18> own_meter{};
    static constexpr xlate::Field<int16_t, 0x1A> own_struggle{};
    static constexpr xlate::Field<int16_t, 0x1C> opponent_situation{};
    static constexpr xlate::Field<int16_t, 0x1E> opponent_health{};
    static constexpr xlate::Field<int16_t, 0x20> opponent_meter{};
    static constexpr xlate::Field<int16_t, 0x22> opponent_struggle{};
    static constexpr xlate::Field<int16_t, 0x24> opponent_action{};
    static constexpr xlate::Field<float, 0x28> perceived_distance{};
    static constexpr xlate::Field<float, 0x2C> dx{};
    static constexpr xlate::Field<float, 0x30> planar_distance{};
    static constexpr xlate::Field<float, 0x34> dz{};
    static constexpr xlate::Field<int32_t, 0x38> heading{};
    static constexpr xlate::ArrayField<float, 0x40, 4> corner_distance{};
    static constexpr xlate::Field<uint32_t, 0x50> flags{}; // CpuFlags
};

inline constexpr xlate::Block<CpuContext, 0x800F1710, 4> kCpuContexts{};

// Valid while the CPU entry runs: the own and the opponent's participant
// record and the own context.
struct CpuWorkWords {
    static constexpr uint32_t size = 12;
    static constexpr xlate::Field<uint32_t, 0x0> own{};
    static constexpr xlate::Field<uint32_t, 0x4> opponent{};
    static constexpr xlate::Field<uint32_t, 0x8> context{};
};
inline constexpr xlate::Block<CpuWorkWords, 0x800F1860> kCpuWorkWords{};
static_assert(kCpuContexts.end == kCpuWorkWords.address, "the work words follow the contexts");

// The routine of state k at word k, called through the function lookup.
struct CpuRoutineEntry {
    static constexpr uint32_t size = 4;
    static constexpr xlate::Field<uint32_t, 0> function{};
};
inline constexpr uint32_t kCpuStateCount = 48;
inline constexpr xlate::Block<CpuRoutineEntry, 0x800E7AE0, kCpuStateCount> kCpuRoutineTable{};

// One entry of a choice list; a list ends at threshold -1, whose state and
// flags are used like any other entry's.
struct ChoiceEntry {
    static constexpr uint32_t size = 6;
    static constexpr xlate::Field<int16_t, 0x0> threshold{};
    static constexpr xlate::Field<int16_t, 0x2> state{};
    static constexpr xlate::Field<uint16_t, 0x4> flags{};
};
inline constexpr int16_t kChoiceListEnd = -1;

// One entry of a value list, ended like a choice list at threshold -1.
struct ValueEntry {
    static constexpr uint32_t size = 4;
    static constexpr xlate::Field<int16_t, 0x0> threshold{};
    static constexpr xlate::Field<uint16_t, 0x2> value{};
};

// A corner point of the overlay's data: x and z.
struct CornerPoint {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<float, 0x0> x{};
    static constexpr xlate::Field<float, 0x4> z{};
};

} // namespace brx::match
