// The roster: its page table, the selectable records and the variant table
// built from their names.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

using xlate::Field;

struct RosterPage {
    static constexpr uint32_t size = 16;
    static constexpr Field<uint32_t, 0x0> records{}; // array of record addresses
    static constexpr Field<uint32_t, 0x4> count{};
    static constexpr Field<uint32_t, 0x8> menu_word_a{};
    static constexpr Field<uint32_t, 0xC> menu_word_b{};

    // The front end's names: the page's mode descriptors and their count.
    static constexpr auto descriptors = menu_word_a;
    static constexpr auto descriptor_count = menu_word_b;
};
inline constexpr uint32_t kRosterPageCount = 6;
inline constexpr xlate::Block<RosterPage, 0x800372C8, kRosterPageCount> kRosterPages{};

enum class RosterFlags : uint8_t { two_bit_value = 0x03, bit_2 = 0x04, bit_3 = 0x08 };
struct RosterRecord {
    static constexpr uint32_t size = 0x18;
    static constexpr Field<uint16_t, 0x00> image_index{}; // into the image numbers at 0x80035FF0
    static constexpr Field<uint16_t, 0x02> id{};
    static constexpr Field<uint8_t, 0x04> character{}; // 0..43
    static constexpr Field<uint8_t, 0x05> flags{};     // RosterFlags
    static constexpr Field<uint32_t, 0x08> name{};     // a marked text
    static constexpr Field<uint32_t, 0x0C> second_text{};
    static constexpr Field<uint32_t, 0x10> word_10{};
    static constexpr Field<uint32_t, 0x14> word_14{};
};
inline constexpr uint32_t kDefaultRosterRecord = 0x8003734C;
// u16 image numbers, indexed by a record's image_index.
inline constexpr uint32_t kRosterImageNumbers = 0x80035FF0;
// Zero-terminated u16 ids; the front end keeps one bit per position.
inline constexpr uint32_t kRosterIdList = 0x80037334;
// The current mode descriptor of the front end; its +0x0C is passed through.
inline constexpr uint32_t kRosterModeWord = 0x80060548;
inline constexpr uint32_t kRosterModeField = 0x0C;
// An id with this bit names the record searched from the last page back.
inline constexpr uint16_t kLastPageIdBit = 0x1000;

// `RosterVariant`: variant v of character n at table + (4n + v) * 56.
struct RosterVariant {
    static constexpr uint32_t size = 56;
    static constexpr uint32_t display_name = 0;    // 33 bytes, byte 32 always 0
    static constexpr uint32_t marked_name = 33;    // 17 bytes, byte 49 always 0
    static constexpr uint32_t display_length = 32; // bytes of text before the terminator at +32
    static constexpr uint32_t marked_length = 16;  // before the terminator at +49
    static constexpr xlate::ArrayField<uint8_t, 50, 5> parameters{};
};
inline constexpr uint32_t kRosterCharacters = 44;
inline constexpr uint32_t kRosterVariants = 4;
inline constexpr uint32_t kRosterVariantTableWord = 0x80037344;
inline constexpr uint32_t kRosterVariantTableBytes = kRosterCharacters * kRosterVariants * RosterVariant::size;
static_assert(kRosterVariantTableBytes == 9856);

} // namespace brx::engine
