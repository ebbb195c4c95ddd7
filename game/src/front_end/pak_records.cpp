// The saved records: a `PakRecord` moved to and from the one work area the
// profile screens edit, the accessors the screens and drawers read records
// through, the owner's name, and the image's set-up at each entry into the
// front end and the note list's release at its exit.
#include "game/front_end/pak_saves.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/heap.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using brx::front_end::pak::clear_bytes;
using brx::front_end::pak::copy_bytes;
using engine::WinLossRecord;
using W = brx::front_end::RecordWorkArea;

namespace {

// Highest value a win/loss count may hold. Loading and storing both clamp to it, so 12000000
// becomes 9999999 in either direction.
constexpr uint32_t kCountLimit = 9999999;
// The share is a whole number of thousandths, rounded down: 5 of 8 gives 1000 * 5 / 8 = 625.
constexpr uint32_t kShareScale = 1000;
// Number of 16-bit values in one tally, and so the number packed into one stream. Reading and
// writing have to agree on it.
constexpr uint32_t kStreamValues = 116;
constexpr uint8_t kLastKind = 3;
constexpr int32_t kRefused = -1;

// Turns a record index into an RDRAM address inside the pak image. The index is not checked here,
// so the numbers that mean the work area have to be sorted out before the call.
uint32_t record_of(const uint8_t* rdram, uint32_t i) {
    return PakSaveImage::records.at(pak::image(rdram), i);
}
uint32_t work_area() {
    return kRecordWorkArea.address;
}
uint32_t work_win_loss() {
    return W::win_loss.at(work_area());
}

// The three texts between a record and the work area, in this order.
void copy_texts(uint8_t* rdram, uint32_t record, bool to_record) {
    const uint32_t pairs[3][2] = {{PakRecord::first_text, W::first_text},
                                  {PakRecord::second_text, W::second_text},
                                  {PakRecord::third_text, W::third_text}};
    for (const auto& p : pairs) {
        const uint32_t in_record = record + p[0];
        const uint32_t in_work = work_area() + p[1];
        // copy_bytes takes the source before the destination, so the two conditionals have to flip
        // together.
        copy_bytes(rdram, to_record ? in_work : in_record, to_record ? in_record : in_work, PakRecord::text_size);
    }
}

// Value k is fetched through func_800BBB78, which gets the address of the byte chosen by
// stream_byte(k) and also k itself. The result is narrowed to the 16 bits of a tally entry.
void read_stream(uint8_t* rdram, xlate_context* ctx, uint32_t stream, auto tally) {
    for (uint32_t k = 0; k < kStreamValues; k++) {
        const uint32_t v = call(func_800BBB78, rdram, ctx, stream + pak::stream_byte(k), k);
        xlate::write(rdram, work_area(), tally, k, static_cast<uint16_t>(v));
    }
}
void write_stream(uint8_t* rdram, xlate_context* ctx, uint32_t stream, auto tally) {
    // func_800BBD30 ORs its value into the stream, so bits left from an earlier save would mix
    // with the new ones if the stream were not zeroed first.
    clear_bytes(rdram, stream, PakRecord::stream_size);
    for (uint32_t k = 0; k < kStreamValues; k++) {
        call(func_800BBD30, rdram, ctx, stream + pak::stream_byte(k), k,
             uint32_t{xlate::read(rdram, work_area(), tally, k)});
    }
}

// The text accessors: a record's text, or the work area's for 16 and 17.
uint32_t text_of(const uint8_t* rdram, uint32_t i, uint32_t record_text, uint32_t work_text, uint32_t swapped_text) {
    // The bit is tested before the number reaches record_of, because a work area number is not an
    // index into the image.
    if ((i & kWorkAreaBit) == 0) {
        return record_of(rdram, i) + record_text;
    }
    // The swapped view only picks another offset; no text is moved in the work area.
    return work_area() + (i == kWorkAreaSwapped ? swapped_text : work_text);
}

} // namespace

// Unpacks the block at argument 1 into the WinLossRecord at argument 0, clamps the counts, then
// derives the total and the share from them. A first count of 3 in a total of 12 gives a share of
// 250.
extern "C" void func_800BB458(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    pak::unpack_win_loss(rdram, arg(ctx, 1), record);
    uint32_t total = 0;
    for (uint32_t c = 0; c < WinLossRecord::counts.count; c++) {
        uint32_t count = xlate::read(rdram, record, WinLossRecord::counts, c);
        if (count > kCountLimit) {
            count = kCountLimit;
            xlate::write(rdram, record, WinLossRecord::counts, c, count);
        }
        // The clamped value is what gets added, so the stored total matches the stored counts.
        total += count;
    }
    const uint32_t a = xlate::read(rdram, record, WinLossRecord::counts, 0);
    xlate::write(rdram, record, WinLossRecord::total, total);
    // A record with no results has total 0 and gets share 0, which avoids a division by zero.
    xlate::write(rdram, record, WinLossRecord::share, total == 0 ? 0u : kShareScale * a / total);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB458, 0x108, func_800BB458);

// Reverse of func_800BB458: clamps the counts in the work record itself, then packs that record to
// argument 1. The clamp stays visible to later readers of the work record, while its total and
// share are not recomputed here.
extern "C" void func_800BB560(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    for (uint32_t c = 0; c < WinLossRecord::counts.count; c++) {
        if (xlate::read(rdram, record, WinLossRecord::counts, c) > kCountLimit) {
            xlate::write(rdram, record, WinLossRecord::counts, c, kCountLimit);
        }
    }
    pak::pack_win_loss(rdram, record, arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB560, 0xA4, func_800BB560);

extern "C" void func_800BBB04(uint8_t* rdram, xlate_context* ctx) {
    // From the image to the caller. The buffer at argument 0 has to hold text_size bytes, since
    // that size is copied whatever the length of the name.
    copy_bytes(rdram, pak::image(rdram) + PakSaveImage::owner_name, arg(ctx, 0), PakRecord::text_size);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BBB04, 0x34, func_800BBB04);

extern "C" void func_800BBB38(uint8_t* rdram, xlate_context* ctx) {
    // From the caller to the image. Unlike the record store, this does not go on to call
    // func_800B9D74.
    copy_bytes(rdram, arg(ctx, 0), pak::image(rdram) + PakSaveImage::owner_name, PakRecord::text_size);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BBB38, 0x30, func_800BBB38);

extern "C" void func_800BBB68(uint8_t* rdram, xlate_context* ctx) {
    // Returns the name's address inside the image and makes no copy, so the caller sees later
    // changes made through func_800BBB38.
    ctx->r2 = xlate::n64_reg(pak::image(rdram) + PakSaveImage::owner_name);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BBB68, 0x10, func_800BBB68);

extern "C" void func_800BBB78(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(uint32_t{pak::stream_value(rdram, arg(ctx, 0), arg(ctx, 1))});
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BBB78, 0x1B8, func_800BBB78);

extern "C" void func_800BBD30(uint8_t* rdram, xlate_context* ctx) {
    // Bits are added to what is already there, so the target bits must be clear beforehand;
    // write_stream sees to that for a whole stream.
    pak::or_stream_value(rdram, arg(ctx, 0), arg(ctx, 1), static_cast<uint16_t>(arg(ctx, 2)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BBD30, 0x228, func_800BBD30);

// Loads record i into the work area. A refused kind returns -1 after the kind alone has been
// written, so the other work area fields keep what they held before.
extern "C" void func_800BBF58(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = record_of(rdram, arg(ctx, 0));
    const uint8_t kind = xlate::read(rdram, record, PakRecord::kind);
    xlate::write(rdram, work_area(), W::kind, uint16_t{kind});
    // Kinds 1 to 3 are loaded; 0 and anything from 4 up are refused.
    if (kind == 0 || kind > kLastKind) {
        ctx->r2 = xlate::n64_reg(kRefused);
        return;
    }
    call(func_800BB458, rdram, ctx, work_win_loss(), record + PakRecord::win_loss.offset);
    read_stream(rdram, ctx, record + PakRecord::stream_1, W::tally_1);
    read_stream(rdram, ctx, record + PakRecord::stream_2, W::tally_2);
    copy_texts(rdram, record, false);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BBF58, 0x164, func_800BBF58);

// Stores the work area into record i, the mirror of func_800BBF58. The kind is narrowed to a byte
// without the load's range test, so the caller must have put a valid one in the work area.
extern "C" void func_800BC0BC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t i = arg(ctx, 0);
    const uint32_t record = record_of(rdram, i);
    xlate::write(rdram, record, PakRecord::kind, static_cast<uint8_t>(xlate::read(rdram, work_area(), W::kind)));
    call(func_800BB560, rdram, ctx, work_win_loss(), record + PakRecord::win_loss.offset);
    write_stream(rdram, ctx, record + PakRecord::stream_1, W::tally_1);
    write_stream(rdram, ctx, record + PakRecord::stream_2, W::tally_2);
    copy_texts(rdram, record, true);
    // Comes last so that the record in the image is complete when its item is passed on. The item
    // number is the record index shifted by kRecordFirstItem.
    ctx->r2 = xlate::n64_reg(call(func_800B9D74, rdram, ctx, i + kRecordFirstItem));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC0BC, 0x198, func_800BC0BC);

// Runs func_800B98C0 on the record's address, then passes the item on as the store does. The
// status is kept in PakSaveWords::result as well as returned.
extern "C" void func_800B9930(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t i = arg(ctx, 0);
    call(func_800B98C0, rdram, ctx, record_of(rdram, i));
    const auto status = static_cast<int32_t>(call(func_800B9D74, rdram, ctx, i + kRecordFirstItem));
    xlate::write(rdram, kPakSaveWords.address, PakSaveWords::result, status);
    ctx->r2 = xlate::n64_reg(status);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B9930, 0x6C, func_800B9930);

extern "C" void func_800BC254(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(text_of(rdram, arg(ctx, 0), PakRecord::first_text, W::first_text, W::first_text));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC254, 0x40, func_800BC254);

// Under the swapped number this yields the third text and func_800BC2EC the second. The two have
// to stay opposite, or one text would appear twice.
extern "C" void func_800BC294(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(text_of(rdram, arg(ctx, 0), PakRecord::second_text, W::second_text, W::third_text));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC294, 0x58, func_800BC294);

extern "C" void func_800BC2EC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(text_of(rdram, arg(ctx, 0), PakRecord::third_text, W::third_text, W::second_text));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC2EC, 0x58, func_800BC2EC);

extern "C" void func_800BC344(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t i = arg(ctx, 0);
    // The kind is 16 bits wide in the work area and 8 bits in a record, so both are widened before
    // the choice.
    const uint32_t kind = (i & kWorkAreaBit) != 0 ? uint32_t{xlate::read(rdram, work_area(), W::kind)}
                                                  : uint32_t{xlate::read(rdram, record_of(rdram, i), PakRecord::kind)};
    ctx->r2 = xlate::n64_reg(kind);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC344, 0x40, func_800BC344);

extern "C" void func_800BC4F8(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, kPakSaveWords.address, PakSaveWords::note, 0);
    xlate::write(rdram, kMenuGlobals.address, MenuGlobals::pak_open, uint8_t{0});
    uint32_t image = xlate::read(rdram, kMenuGlobals.address, MenuGlobals::pak_image);
    // An image from an earlier entry is used again with its contents; only its address is
    // published anew.
    if (image != 0) {
        xlate::write(rdram, kPakSaveWords.address, PakSaveWords::image, image);
    } else {
        image = engine::block_or_exit(call(func_800007F4, rdram, ctx, PakSaveImage::size), "func_800BC4F8",
                                      PakSaveImage::size);
        // The new block's address is recorded in both places before func_800B925C runs. That call
        // belongs to a new block alone, so a kept image does not go through it again.
        xlate::write(rdram, kMenuGlobals.address, MenuGlobals::pak_image, image);
        xlate::write(rdram, kPakSaveWords.address, PakSaveWords::image, image);
        func_800B925C(rdram, ctx);
    }
    xlate::write(rdram, kNoteListBuffer, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC4F8, 0x6C, func_800BC4F8);

extern "C" void func_800BC564(uint8_t* rdram, xlate_context* ctx) {
    func_800BA050(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC564, 0x20, func_800BC564);

// Answers -1 to every call without reading an argument.
extern "C" void func_800BC584(uint8_t*, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(kRefused);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC584, 0x8, func_800BC584);
