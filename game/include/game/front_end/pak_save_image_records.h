// `PakSaveImage`, the front end's 0x5000-byte copy of its Controller Pak
// note, kept on the heap and moved to and from the note at the same offsets.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::ArrayField;
using xlate::Field;

struct AssignmentSlot {
    static constexpr uint32_t size = 6;
    static constexpr Field<uint16_t, 0> first{};
    static constexpr Field<uint16_t, 2> second{};
};

struct PakBlock0 {
    static constexpr uint32_t size = 0x60;
    static constexpr Field<uint32_t, 0x00> completed{};
    static constexpr Field<uint32_t, 0x04> availability{}; // page 8 bits high, lockable bits low
    static constexpr Field<uint16_t, 0x08> options_a{};
    static constexpr xlate::RecordAt<AssignmentSlot, 0x0A, 12> slots{};
    static constexpr Field<uint16_t, 0x52> options_b{};
};
static_assert(PakBlock0::slots.end == PakBlock0::options_b.offset);

struct PackedPairEntry {
    static constexpr uint32_t size = 6;
    static constexpr Field<uint16_t, 0> result{};
    static constexpr Field<uint16_t, 2> clock{}; // minutes x 60 + seconds
    static constexpr Field<uint16_t, 4> value{};
};
// Block 1 keeps its entry words at +4; blocks 2 and 3 keep option word A
// there and the entry words at +6.
struct PakDescriptorBlock {
    static constexpr uint32_t size = 0xE0;
    static constexpr Field<uint32_t, 0x00> head{}; // 0 = empty
    static constexpr ArrayField<uint16_t, 0x04, 16> entries{};
    static constexpr xlate::RecordAt<PackedPairEntry, 0x24, 28> pairs{};
};
struct PakSeriesBlock {
    static constexpr uint32_t size = 0xE0;
    static constexpr Field<uint32_t, 0x00> head{};
    static constexpr Field<uint16_t, 0x04> options_a{};
    static constexpr ArrayField<uint16_t, 0x06, 16> entries{};
    static constexpr xlate::RecordAt<PackedPairEntry, 0x26, 28> pairs{};
};
struct PakBracketBlock {
    static constexpr uint32_t size = 0x60;
    static constexpr Field<uint32_t, 0x00> head{};
    static constexpr Field<uint16_t, 0x04> options_a{};
    static constexpr ArrayField<uint16_t, 0x06, 16> entries{};
    static constexpr xlate::RecordAt<PackedPairEntry, 0x26, 8> pairs{};
};
static_assert(PakDescriptorBlock::pairs.end <= PakDescriptorBlock::size &&
              PakSeriesBlock::pairs.end <= PakSeriesBlock::size && PakBracketBlock::pairs.end <= PakBracketBlock::size);

struct PakRecord {
    static constexpr uint32_t size = 656;
    static constexpr uint32_t text_size = 17;
    static constexpr uint32_t first_text = 0x000;
    static constexpr uint32_t second_text = 0x011;
    static constexpr uint32_t third_text = 0x022;
    static constexpr Field<uint8_t, 0x033> kind{}; // 1..3 valid, 0 empty
    static constexpr ArrayField<uint16_t, 0x038, 4> win_loss{};
    static constexpr uint32_t stream_1 = 0x040; // 290 bytes, 116 values
    static constexpr uint32_t stream_2 = 0x162;
    static constexpr uint32_t stream_size = 290;
};

struct PakSaveImage {
    static constexpr uint32_t size = 0x5000;
    static constexpr xlate::RecordAt<PakBlock0, 0x0000> block_0{};
    static constexpr xlate::RecordAt<PakDescriptorBlock, 0x0060> block_1{};
    static constexpr xlate::RecordAt<PakSeriesBlock, 0x0140> block_2{};
    static constexpr xlate::RecordAt<PakBracketBlock, 0x0220> block_3{};
    static constexpr uint32_t reserved = 0x0280;      // 0x160 bytes, only cleared
    static constexpr uint32_t owner_name = 0x27B8;    // 17 bytes
    static constexpr uint32_t owner_entries = 0x27CC; // eight 24-byte entries
    static constexpr xlate::RecordAt<PakRecord, 0x2898, 15> records{};
};
static_assert(PakSaveImage::block_0.end == PakSaveImage::block_1.offset &&
              PakSaveImage::block_1.end == PakSaveImage::block_2.offset &&
              PakSaveImage::block_2.end == PakSaveImage::block_3.offset &&
              PakSaveImage::block_3.end == PakSaveImage::reserved);
static_assert(PakSaveImage::records.end == 0x4F08);
static_assert(PakSaveImage::block_1.offset + PakDescriptorBlock::pairs.end == 0x12C &&
              PakSaveImage::block_2.offset + PakSeriesBlock::pairs.end == 0x20E &&
              PakSaveImage::block_3.offset + PakBracketBlock::pairs.end == 0x276);

} // namespace brx::front_end
