// Typed fields of records in RDRAM. A record is a struct of constexpr field
// objects and its `size`; the field's type carries its offset, width and
// signedness, so code reads `read(rdram, node, SceneNode::flags)` instead of a
// bare offset and width. Access goes through rd_*/wr_*, which keep the byte
// and halfword XOR; no C++ struct is ever laid over RDRAM.
//
//   struct SchedulerTask {
//       static constexpr uint32_t size = 0x58;
//       static constexpr xlate::Field<uint32_t, 0x00> next{};
//       static constexpr xlate::ArrayField<int16_t, 0x10, 4> counts{};   // 4 halfwords
//       static constexpr xlate::RecordAt<OSTask, 0x18> task{};           // nested record
//   };
//
// An element index is bounded by its count: an index past the last element
// (a count read from a damaged record) reaches the last element, never the
// field behind the array, and the first such index of each array is
// reported on standard error. In a constant expression it does not compile.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "xlate/rdram.h"

namespace xlate {

// The value types a field may hold: fixed-width integers, float, double, and
// enumerations over an integer (flag words and value sets).
template <typename T>
concept FieldValue = std::is_arithmetic_v<T> || std::is_enum_v<T>;

namespace record_detail {

template <typename T>
using storage_t = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;

template <typename T, std::integral A>
T load(const uint8_t* rdram, A addr) {
    using S = storage_t<T>;
    static_assert(sizeof(S) == 1 || sizeof(S) == 2 || sizeof(S) == 4 || sizeof(S) == 8, "no such RDRAM width");
    S v;
    if constexpr (std::is_same_v<S, float>) {
        v = rd_f32(rdram, addr);
    } else if constexpr (std::is_same_v<S, double>) {
        v = rd_f64(rdram, addr);
    } else if constexpr (sizeof(S) == 1) {
        v = static_cast<S>(rd_u8(rdram, addr));
    } else if constexpr (sizeof(S) == 2) {
        v = static_cast<S>(rd_u16(rdram, addr));
    } else if constexpr (sizeof(S) == 4) {
        v = static_cast<S>(rd_u32(rdram, addr));
    } else {
        v = static_cast<S>(rd_u64(rdram, addr));
    }
    return static_cast<T>(v);
}

template <typename T, std::integral A>
void store(uint8_t* rdram, A addr, T value) {
    using S = storage_t<T>;
    const S v = static_cast<S>(value);
    if constexpr (std::is_same_v<S, float>) {
        wr_f32(rdram, addr, v);
    } else if constexpr (std::is_same_v<S, double>) {
        wr_f64(rdram, addr, v);
    } else if constexpr (sizeof(S) == 1) {
        wr_u8(rdram, addr, static_cast<uint8_t>(v));
    } else if constexpr (sizeof(S) == 2) {
        wr_u16(rdram, addr, static_cast<uint16_t>(v));
    } else if constexpr (sizeof(S) == 4) {
        wr_u32(rdram, addr, static_cast<uint32_t>(v));
    } else {
        wr_u64(rdram, addr, static_cast<uint64_t>(v));
    }
}

// The last element's index for an index past `count`, reported once for
// each kind of array (Array, the field or block type).
template <typename Array>
[[gnu::cold]] uint32_t bounded_index(uint32_t offset, uint32_t count, uint32_t index) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true, std::memory_order_relaxed)) {
        std::fprintf(stderr,
                     "[xlate] element %u of a %u-element record array at 0x%X is out of range; the last is used\n",
                     index, count, offset);
    }
    return count - 1;
}

} // namespace record_detail

// One value at a fixed offset of its record.
template <FieldValue T, uint32_t Offset>
struct Field {
    using type = T;
    static constexpr uint32_t offset = Offset;
    static constexpr uint32_t width = sizeof(T);
    static constexpr uint32_t end = Offset + sizeof(T);
};

// A field whose offset is known only at run time: an element of an array.
template <FieldValue T>
struct FieldAt {
    using type = T;
    uint32_t offset;
    static constexpr uint32_t width = sizeof(T);
};

// Count values of T from Offset, Stride bytes apart.
template <FieldValue T, uint32_t Offset, uint32_t Count, uint32_t Stride = sizeof(T)>
struct ArrayField {
    static_assert(Count > 0 && Stride >= sizeof(T));
    using type = T;
    static constexpr uint32_t offset = Offset;
    static constexpr uint32_t count = Count;
    static constexpr uint32_t stride = Stride;
    static constexpr uint32_t end = Offset + (Count - 1) * Stride + sizeof(T);

    constexpr FieldAt<T> operator[](uint32_t index) const {
        if (index >= Count) [[unlikely]] {
            index = record_detail::bounded_index<ArrayField>(Offset, Count, index);
        }
        return {Offset + index * Stride};
    }
};

// A record of type R embedded at Offset (Count of them, Stride apart).
template <typename R, uint32_t Offset, uint32_t Count = 1, uint32_t Stride = R::size>
struct RecordAt {
    static_assert(Count > 0 && Stride >= R::size);
    using record = R;
    static constexpr uint32_t offset = Offset;
    static constexpr uint32_t count = Count;
    static constexpr uint32_t stride = Stride;
    static constexpr uint32_t end = Offset + (Count - 1) * Stride + R::size;

    // The N64 address of element `index` of a record at `base`.
    constexpr uint32_t at(uint32_t base, uint32_t index = 0) const {
        if (index >= Count) [[unlikely]] {
            index = record_detail::bounded_index<RecordAt>(Offset, Count, index);
        }
        return base + Offset + index * Stride;
    }
};

// A fixed block of Count records of R at an N64 address, Stride apart.
template <typename R, uint32_t Address, uint32_t Count = 1, uint32_t Stride = R::size>
struct Block {
    static_assert(Count > 0 && Stride >= R::size);
    using record = R;
    static constexpr uint32_t address = Address;
    static constexpr uint32_t count = Count;
    static constexpr uint32_t stride = Stride;
    static constexpr uint32_t end = Address + (Count - 1) * Stride + R::size;

    constexpr uint32_t at(uint32_t index = 0) const {
        if (index >= Count) [[unlikely]] {
            index = record_detail::bounded_index<Block>(Address, Count, index);
        }
        return Address + index * Stride;
    }
};

// One value of T at a fixed N64 address: a global of the game's own, whose
// width is its type rather than a comment.
template <FieldValue T, uint32_t Address>
struct Global {
    using type = T;
    static constexpr uint32_t address = Address;
    static constexpr uint32_t width = sizeof(T);
    static constexpr uint32_t end = Address + sizeof(T);
};

template <FieldValue T, uint32_t Address>
T read(const uint8_t* rdram, Global<T, Address>) {
    return record_detail::load<T>(rdram, Address);
}
template <FieldValue T, uint32_t Address, typename V>
requires std::convertible_to<V, T> || std::is_enum_v<T>
void write(uint8_t* rdram, Global<T, Address>, V value) {
    record_detail::store<T>(rdram, Address, static_cast<T>(value));
}

template <FieldValue T, uint32_t Offset, std::integral A>
T read(const uint8_t* rdram, A record, Field<T, Offset>) {
    return record_detail::load<T>(rdram, static_cast<uint32_t>(record) + Offset);
}
template <FieldValue T, std::integral A>
T read(const uint8_t* rdram, A record, FieldAt<T> field) {
    return record_detail::load<T>(rdram, static_cast<uint32_t>(record) + field.offset);
}
template <FieldValue T, uint32_t Offset, uint32_t Count, uint32_t Stride, std::integral A>
T read(const uint8_t* rdram, A record, ArrayField<T, Offset, Count, Stride> field, uint32_t index) {
    return read(rdram, record, field[index]);
}

template <FieldValue T, uint32_t Offset, std::integral A, typename V>
requires std::convertible_to<V, T> || std::is_enum_v<T>
void write(uint8_t* rdram, A record, Field<T, Offset>, V value) {
    record_detail::store<T>(rdram, static_cast<uint32_t>(record) + Offset, static_cast<T>(value));
}
template <FieldValue T, std::integral A, typename V>
requires std::convertible_to<V, T> || std::is_enum_v<T>
void write(uint8_t* rdram, A record, FieldAt<T> field, V value) {
    record_detail::store<T>(rdram, static_cast<uint32_t>(record) + field.offset, static_cast<T>(value));
}
template <FieldValue T, uint32_t Offset, uint32_t Count, uint32_t Stride, std::integral A, typename V>
requires std::convertible_to<V, T> || std::is_enum_v<T>
void write(uint8_t* rdram, A record, ArrayField<T, Offset, Count, Stride> field, uint32_t index, V value) {
    write(rdram, record, field[index], value);
}

// The N64 address of a field, for code that hands it on (a queue pointer, a
// copy source).
template <typename F, std::integral A>
constexpr uint32_t address_of(A record, F field) {
    return static_cast<uint32_t>(record) + field.offset;
}

// Bits of a flag word, named by an enumeration of the word's own.
template <typename E>
requires std::is_enum_v<E>
constexpr std::underlying_type_t<E> bits(E flag) {
    return static_cast<std::underlying_type_t<E>>(flag);
}

} // namespace xlate
