// The front end's Controller Pak saves: the save image with its checksums,
// defaults and packed fields, the game-setup blocks and the saved records.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::front_end::pak {

// Byte runs of RDRAM copied (in increasing address order) and cleared.
void copy_bytes(uint8_t* rdram, uint32_t from, uint32_t to, uint32_t count);
void clear_bytes(uint8_t* rdram, uint32_t at, uint32_t count);

// The image's address (the overlay word) and item n's row of the item table.
uint32_t image(const uint8_t* rdram);
uint32_t item_offset(const uint8_t* rdram, uint32_t n);
uint32_t item_length(const uint8_t* rdram, uint32_t n);

// Verifies the checksum regions that lie wholly in [start, end) of the
// image; a failing one gets its defaults. Returns how many failed.
int32_t verify_regions(uint8_t* rdram, xlate_context* ctx, uint32_t start, uint32_t end);

// Option words A (match options 0..9) and B (general options), packed from
// and unpacked into the live option bytes.
uint16_t pack_options_a(const uint8_t* rdram);
void unpack_options_a(uint8_t* rdram, uint16_t word);
uint16_t pack_options_b(const uint8_t* rdram);
void unpack_options_b(uint8_t* rdram, uint16_t word);

// A `PortAssignment` to and from the assignment slot at `slot`.
void pack_slot(uint8_t* rdram, uint32_t assignment, uint32_t slot);
void unpack_slot(uint8_t* rdram, uint32_t slot, uint32_t assignment);

// A `SetupPairEntry` to and from the three words of a `PackedPairEntry`.
void pack_pair(uint8_t* rdram, uint32_t pair, uint32_t packed);
void unpack_pair(uint8_t* rdram, uint32_t packed, uint32_t pair);

// A `WinLossRecord`'s three counts to and from four packed halfwords
// (20 bits each; total and share are not stored).
void pack_win_loss(uint8_t* rdram, uint32_t record, uint32_t packed);
void unpack_win_loss(uint8_t* rdram, uint32_t packed, uint32_t record);

// Value k of a stream starts in byte (20 k) / 8 at bit 2 (k & 3): read from,
// and ORed into, the bytes from `byte` on.
uint16_t stream_value(const uint8_t* rdram, uint32_t byte, uint32_t k);
void or_stream_value(uint8_t* rdram, uint32_t byte, uint32_t k, uint16_t value);
inline uint32_t stream_byte(uint32_t k) {
    return 20 * k / 8;
}

} // namespace brx::front_end::pak

extern "C" {
// The image.
void func_800B92C0(uint8_t* rdram, xlate_context* ctx); // (region k) v0 = its checksum
void func_800B931C(uint8_t* rdram, xlate_context* ctx); // stores the four checksums
void func_800B93A8(uint8_t* rdram, xlate_context* ctx); // v0 = regions failed (now defaults)
void func_800B8B84(uint8_t* rdram, xlate_context* ctx); // (item n) its defaults, live state too
void func_800B925C(uint8_t* rdram, xlate_context* ctx); // a fresh image
void func_800B8B10(uint8_t* rdram, xlate_context* ctx); // clears the owner area
void func_800B98C0(uint8_t* rdram, xlate_context* ctx); // (PakRecord) clears it

// The game-setup blocks: status (0 holds a setup, -1 empty), store (the
// item's write status), load; block 1 by mode descriptor, 2 league, 3 bracket.
void func_800BA22C(uint8_t* rdram, xlate_context* ctx); // block 2 status
void func_800BA254(uint8_t* rdram, xlate_context* ctx); // block 3 status
void func_800BA27C(uint8_t* rdram, xlate_context* ctx); // block 1 status
void func_800BA2A4(uint8_t* rdram, xlate_context* ctx); // block 2 store
void func_800BA55C(uint8_t* rdram, xlate_context* ctx); // block 2 load
void func_800BA838(uint8_t* rdram, xlate_context* ctx); // block 3 store
void func_800BAAF4(uint8_t* rdram, xlate_context* ctx); // block 3 load
void func_800BADCC(uint8_t* rdram, xlate_context* ctx); // block 1 store
void func_800BB06C(uint8_t* rdram, xlate_context* ctx); // block 1 load
void func_800BB268(uint8_t* rdram, xlate_context* ctx); // (keep local) stores block 0, written unless a0
void func_800BB358(uint8_t* rdram, xlate_context* ctx); // restores block 0; v0 = the result word
void func_800BB604(uint8_t* rdram, xlate_context* ctx); // v0 = 0
void func_800BB60C(uint8_t* rdram, xlate_context* ctx); // v0 = 0
void func_800BB614(uint8_t* rdram, xlate_context* ctx); // v0 = 0
void func_800BB624(uint8_t* rdram, xlate_context* ctx); // v0 = 0
void func_800BB62C(uint8_t* rdram, xlate_context* ctx); // (11, 9, 10) option word A of block 0, 2, 3 restored
void func_800BB8B8(uint8_t* rdram, xlate_context* ctx); // stores option word A of the mode type
void func_800BC384(uint8_t* rdram, xlate_context* ctx); // (assignment, slot) packs; v0 = the slot
void func_800BC408(uint8_t* rdram, xlate_context* ctx); // (assignment, slot) unpacks

// Saved records and the accessors.
void func_800BB458(uint8_t* rdram, xlate_context* ctx); // (win-loss, packed) unpacks
void func_800BB560(uint8_t* rdram, xlate_context* ctx); // (win-loss, destination) packs
void func_800BBB78(uint8_t* rdram, xlate_context* ctx); // (byte, k) v0 = stream value
void func_800BBD30(uint8_t* rdram, xlate_context* ctx); // (byte, k, value) ORs it in
void func_800BBB04(uint8_t* rdram, xlate_context* ctx); // (destination) copies the owner's name out
void func_800BBB38(uint8_t* rdram, xlate_context* ctx); // (source) copies it in
void func_800BBB68(uint8_t* rdram, xlate_context* ctx); // v0 = owner's name
void func_800BBF58(uint8_t* rdram, xlate_context* ctx); // (i) record i into the work area
void func_800BC0BC(uint8_t* rdram, xlate_context* ctx); // (i) the work area into record i, written
void func_800B9930(uint8_t* rdram, xlate_context* ctx); // (i) clears record i, written
void func_800BC254(uint8_t* rdram, xlate_context* ctx); // (i) v0 = record (first text)
void func_800BC294(uint8_t* rdram, xlate_context* ctx); // (i) v0 = second text
void func_800BC2EC(uint8_t* rdram, xlate_context* ctx); // (i) v0 = third text
void func_800BC344(uint8_t* rdram, xlate_context* ctx); // (i) v0 = kind
void func_800BC4F8(uint8_t* rdram, xlate_context* ctx); // set-up at each front-end entry
void func_800BC564(uint8_t* rdram, xlate_context* ctx); // exit: the note list goes
void func_800BC584(uint8_t* rdram, xlate_context* ctx); // v0 = -1

// Note access; the ones marked locked suspend the controller polling.
void func_800B9488(uint8_t* rdram, xlate_context* ctx); // empty
void func_800B9C9C(uint8_t* rdram, xlate_context* ctx); // empty
void func_800B9554(uint8_t* rdram, xlate_context* ctx); // v0 = the result word
void func_800B96C4(uint8_t* rdram, xlate_context* ctx); // opens the pak
void func_800B976C(uint8_t* rdram, xlate_context* ctx); // makes sure of pak and note
void func_800B999C(uint8_t* rdram, xlate_context* ctx); // creates the note, writes the image
void func_800B99FC(uint8_t* rdram, xlate_context* ctx); // deletes the note
void func_800B9A48(uint8_t* rdram, xlate_context* ctx); // (offset, length) writes a range
void func_800B9B54(uint8_t* rdram, xlate_context* ctx); // (offset, length) reads, verifies, repairs
void func_800B9C24(uint8_t* rdram, xlate_context* ctx); // the whole-image load
void func_800B9CA4(uint8_t* rdram, xlate_context* ctx); // locked: makes sure of pak and note
void func_800B9CE8(uint8_t* rdram, xlate_context* ctx); // locked: (item n) loads it, 40 the whole image
void func_800B9D74(uint8_t* rdram, xlate_context* ctx); // locked: (item n) writes it
void func_800B9DCC(uint8_t* rdram, xlate_context* ctx); // locked: (offset, length) writes a range
void func_800B9E14(uint8_t* rdram, xlate_context* ctx); // locked: creates the note
void func_800B9E58(uint8_t* rdram, xlate_context* ctx); // locked: deletes the note; a fresh image
void func_800BA1E0(uint8_t* rdram, xlate_context* ctx); // locked: repairs the ID area

// The note list and the save-data reset.
void func_800B95AC(uint8_t* rdram, xlate_context* ctx); // (codes, text, n) v0 = the text's end
void func_800B9E9C(uint8_t* rdram, xlate_context* ctx); // builds the note list; v0 = the result word
void func_800BA050(uint8_t* rdram, xlate_context* ctx); // frees the note list
void func_800BA088(uint8_t* rdram, xlate_context* ctx); // (i) v0 = entry i's text, or the no-note text
void func_800BA0C8(uint8_t* rdram, xlate_context* ctx); // (i) v0 = entry i's bytes, 0 past the list
void func_800BA108(uint8_t* rdram, xlate_context* ctx); // v0 = used notes
void func_800BA114(uint8_t* rdram, xlate_context* ctx); // v0 = free bytes
void func_800BA120(uint8_t* rdram, xlate_context* ctx); // (PakNoteEntry) deletes its note
void func_800BA168(uint8_t* rdram, xlate_context* ctx); // locked: (i) deletes entry i's note; -1 past the list
void func_800BC490(uint8_t* rdram, xlate_context* ctx); // the save-data reset
void func_800BC58C(uint8_t* rdram, xlate_context* ctx); // locked: sixteen 256-byte test notes
}
