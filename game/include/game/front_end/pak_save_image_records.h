// `PakSaveImage`, the front end's 0x5000-byte copy of its Controller Pak
// note, kept on the heap and moved to and from the note at the same offsets.
#pragma once

#include <cstdint>

#include "game/engine/hand_over_records.h"
#include "game/system_library/pak_records.h"
#include "xlate/record.h"

namespace brx::front_end {

using xlate::ArrayField;
using xlate::Block;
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
    static constexpr uint32_t reserved_end = 0x03E0;  // items 0..4 end here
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

// One row of the item table (overlay data): the range of item n, moved to
// and from the note at the same offset. Rows 0..3 also give the checksummed
// length; the checksum word follows it.
struct PakItemEntry {
    static constexpr uint32_t size = 8;
    static constexpr Field<uint16_t, 0> offset{};
    static constexpr Field<uint16_t, 2> length{};
    static constexpr Field<uint16_t, 4> checked{};
};
inline constexpr uint32_t kChecksumRegions = 4;
inline constexpr uint32_t kRecordFirstItem = 22;
inline constexpr uint32_t kLastItem = 36;

// The pak layer's handle of the front end's pak (controller port 1).
inline constexpr Block<syslib::PakHandle, 0x800E3AC0> kPakHandle{};

// The game's note: company and game codes beside the name and extension of
// the overlay's data.
inline constexpr uint32_t kCompanyCode = 0x354B;
inline constexpr uint32_t kGameCode = 0x4E515845; // "NQXE"
inline constexpr uint32_t kPakChannel = 0;

// Statuses of the pak saves: the pak layer's, and these of their own.
inline constexpr int32_t kPakDone = 0;
inline constexpr int32_t kPakChanged = 2;
inline constexpr int32_t kPakNoNote = 5;
inline constexpr int32_t kPakDamagedId = 10;
inline constexpr int32_t kPakIsRumble = 64;
inline constexpr uint32_t kWholeImageItem = 40;

// The overlay's words of the pak saves.
struct PakSaveWords {
    static constexpr uint32_t size = 0x1C;
    static constexpr Field<uint32_t, 0x00> image{};  // PakSaveImage address
    static constexpr Field<int32_t, 0x04> result{};  // status of the last pak operation
    static constexpr Field<int32_t, 0x08> note{};    // the game's note number
    static constexpr Field<uint32_t, 0x0C> queue{};  // SI event queue of the polling lock
    static constexpr Field<int32_t, 0x10> free{};    // free bytes of the pak
    static constexpr Field<int32_t, 0x14> used{};    // used notes
    static constexpr Field<int32_t, 0x18> maximum{}; // most notes
};
inline constexpr Block<PakSaveWords, 0x800E3B28> kPakSaveWords{};
static_assert(kPakHandle.end == kPakSaveWords.address);
// One note of the note list: the pak layer's note state, then its name and
// extension as display text (two bytes a character).
struct PakNoteEntry {
    static constexpr uint32_t size = 80;
    static constexpr Field<uint32_t, 0x00> bytes{};
    static constexpr Field<uint32_t, 0x04> game{};
    static constexpr Field<uint16_t, 0x08> company{};
    static constexpr uint32_t extension = 0x0A; // 4 pak character codes
    static constexpr uint32_t name = 0x0E;      // 16 pak character codes
    static constexpr uint32_t text = 0x20;      // 48 bytes
    static constexpr uint32_t text_size = 48;
    static constexpr uint32_t name_codes = 16;
    static constexpr uint32_t extension_codes = 4;
};
static_assert(PakNoteEntry::text == syslib::NoteState::size);

// The note list's heap buffer, 0 when none (a word of the overlay's data).
inline constexpr xlate::Global<uint32_t, 0x800D5D20> kNoteListBuffer{};

// The one record being edited, shown or moved to and from a `PakRecord`
// (main BSS). Its texts are copied 17 bytes long, so each copy also carries
// the first byte behind its 16.
struct RecordWorkArea {
    static constexpr uint32_t size = 0x3E8;
    static constexpr uint32_t first_text = 0x000;
    static constexpr Field<uint16_t, 0x010> kind{};
    static constexpr xlate::RecordAt<engine::WinLossRecord, 0x014> win_loss{};
    static constexpr uint32_t second_text = 0x028;
    static constexpr uint32_t third_text = 0x038;
    static constexpr ArrayField<uint16_t, 0x048, 232> tally_1{}; // two 464-byte tallies
    static constexpr ArrayField<uint16_t, 0x218, 232> tally_2{};
};
static_assert(RecordWorkArea::tally_2.end == RecordWorkArea::size);
inline constexpr Block<RecordWorkArea, 0x80061040> kRecordWorkArea{};
// Record numbers of the accessors with this bit reach the work area; 17
// swaps its second and third texts.
inline constexpr uint32_t kWorkAreaBit = 0x10;
inline constexpr uint32_t kWorkAreaSwapped = 17;

} // namespace brx::front_end
